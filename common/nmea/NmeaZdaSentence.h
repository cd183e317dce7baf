/*
 * Binds the ZDA record to its reader; the base template provides storage, accessors and a clone()
 * of this type.
 */
#pragma once

#include "nmea/NmeaRecords.h"
#include "nmea/NmeaSentence.h"
#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

class ZELVORIN_COMMON_EXPORT NmeaZdaSentence : public NmeaSentence<NmeaGpsZda, NmeaZdaSentence>
{
public:
    NmeaZdaSentence();
    using NmeaSentence::operator=;

    bool read(QList<QString>& fields) override;
};

} // namespace Zelvorin::Common
