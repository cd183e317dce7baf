/*
 * Fills the GLL record from a split line, taking the position first and the time after it.
 */
#include "nmea/NmeaGllSentence.h"

namespace Zelvorin::Common {

NmeaGllSentence::NmeaGllSentence()
    : NmeaSentence(QStringLiteral("GLL"))
{
}

bool NmeaGllSentence::read(QList<QString>& fields)
{
    // Six fields reach index 5, the status; further ones are ignored.
    if (fields.size() < 6)
        return false;
    NmeaGpsGll& gll = *data();
    // clang-format off
    return nmeaFieldToGpsPosition(fields.at(0), fields.at(1), &gll.latitude)
        && nmeaFieldToGpsPosition(fields.at(2), fields.at(3), &gll.longitude)
        && nmeaFieldToGpsTime(fields.at(4), &gll.time)
        && nmeaFieldToGpsFixStatus(fields.at(5), &gll.status);
    // clang-format on
}

} // namespace Zelvorin::Common
