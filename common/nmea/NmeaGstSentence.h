/*
 * Brings in the base assignments, which its own implicit one would hide, so a GST record can be
 * assigned directly.
 */
#pragma once

#include "nmea/NmeaRecords.h"
#include "nmea/NmeaSentence.h"
#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

class ZELVORIN_COMMON_EXPORT NmeaGstSentence : public NmeaSentence<NmeaGpsGst, NmeaGstSentence>
{
public:
    NmeaGstSentence();
    using NmeaSentence::operator=;

    bool read(QList<QString>& fields) override;
};

} // namespace Zelvorin::Common
