/*
 * Turns the split fields of a GGA sentence into the record held by the base class.
 */
#include "nmea/NmeaGgaSentence.h"

namespace Zelvorin::Common {

NmeaGgaSentence::NmeaGgaSentence()
    : NmeaSentence(QStringLiteral("GGA"))
{
}

// The && chain stops at the first field that fails to convert, so after a false the earlier
// members already hold new values while the later ones keep what they had.
bool NmeaGgaSentence::read(QList<QString>& fields)
{
    // Field 9 carries the altitude unit; the geoidal separation is field 10.
    if (fields.size() < 11)
        return false;
    NmeaGpsGga& gga = *data();
    // clang-format off
    return nmeaFieldToGpsTime(fields.at(0), &gga.time)
        && nmeaFieldToGpsPosition(fields.at(1), fields.at(2), &gga.latitude)
        && nmeaFieldToGpsPosition(fields.at(3), fields.at(4), &gga.longitude)
        && nmeaFieldToGpsFixQuality(fields.at(5), &gga.quality)
        && nmeaFieldToGpsInt(fields.at(6), &gga.satellites)
        && nmeaFieldToGpsDouble(fields.at(7), &gga.hdop)
        && nmeaFieldToGpsDouble(fields.at(8), &gga.altitude)
        && nmeaFieldToGpsDouble(fields.at(10), &gga.geoidSeparation);
    // clang-format on
}

} // namespace Zelvorin::Common
