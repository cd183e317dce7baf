/*
 * Gives HDT its record type and reader; the base holds the storage, so no data members are added.
 */
#pragma once

#include "nmea/NmeaRecords.h"
#include "nmea/NmeaSentence.h"
#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

class ZELVORIN_COMMON_EXPORT NmeaHdtSentence : public NmeaSentence<NmeaGpsHdt, NmeaHdtSentence>
{
public:
    NmeaHdtSentence();
    using NmeaSentence::operator=;

    bool read(QList<QString>& fields) override;
};

} // namespace Zelvorin::Common
