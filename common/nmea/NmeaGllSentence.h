/*
 * Ties the GLL record to its reader; naming itself as Derived lets the base's clone() build this
 * type.
 */
#pragma once

#include "nmea/NmeaRecords.h"
#include "nmea/NmeaSentence.h"
#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

class ZELVORIN_COMMON_EXPORT NmeaGllSentence : public NmeaSentence<NmeaGpsGll, NmeaGllSentence>
{
public:
    NmeaGllSentence();
    using NmeaSentence::operator=;

    bool read(QList<QString>& fields) override;
};

} // namespace Zelvorin::Common
