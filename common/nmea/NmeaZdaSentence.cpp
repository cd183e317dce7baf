/*
 * Reads time, date and zone offset from a ZDA sentence.
 */
#include "nmea/NmeaZdaSentence.h"

namespace Zelvorin::Common {

NmeaZdaSentence::NmeaZdaSentence()
    : NmeaSentence(QStringLiteral("ZDA"))
{
}

bool NmeaZdaSentence::read(QList<QString>& fields)
{
    // Six fields reach index 5, the zone minutes.
    if (fields.size() < 6)
        return false;
    // Day, month and year come as separate fields, unlike the single date field of RMC.
    NmeaGpsZda& zda = *data();
    // The year is already four digits here.
    // clang-format off
    return nmeaFieldToGpsTime(fields.at(0), &zda.time)
        && nmeaFieldToGpsInt(fields.at(1), &zda.date.day)
        && nmeaFieldToGpsInt(fields.at(2), &zda.date.month)
        && nmeaFieldToGpsInt(fields.at(3), &zda.date.year)
        && nmeaFieldToGpsInt(fields.at(4), &zda.zoneHours)
        && nmeaFieldToGpsInt(fields.at(5), &zda.zoneMinutes);
    // clang-format on
}

} // namespace Zelvorin::Common
