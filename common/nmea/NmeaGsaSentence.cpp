/*
 * Reads mode, fix, satellite numbers and dilution values from a GSA sentence.
 */
#include "nmea/NmeaGsaSentence.h"

namespace Zelvorin::Common {

namespace {

const int firstSatelliteField = 2;
const int lastSatelliteField = 13;

} // namespace

NmeaGsaSentence::NmeaGsaSentence()
    : NmeaSentence(QStringLiteral("GSA"))
{
}

bool NmeaGsaSentence::read(QList<QString>& fields)
{
    if (fields.size() < 17)
        return false;
    NmeaGpsGsa& gsa = *data();
    // Checked ahead of the satellite slots, so a failure here leaves the previous satellite list
    // in place.
    if (!nmeaFieldToGpsMode(fields.at(0), &gsa.mode) || !nmeaFieldToGpsFix(fields.at(1), &gsa.fix)
        || !nmeaFieldToGpsDouble(fields.at(14), &gsa.pdop) || !nmeaFieldToGpsDouble(fields.at(15), &gsa.hdop)
        || !nmeaFieldToGpsDouble(fields.at(16), &gsa.vdop))
        return false;

    // Receivers leave unused slots empty anywhere in the twelve, not only at the end.
    QList<int> satellites;
    // Starts true so that twelve empty slots give success and an empty list.
    bool ok = true;
    for (int i = firstSatelliteField; i <= lastSatelliteField; ++i) {
        if (fields.at(i).isEmpty())
            continue;
        int number = 0;
        ok = nmeaFieldToGpsInt(fields.at(i), &number);
        if (!ok)
            break;
        satellites.append(number);
    }
    // Replaces the list even after a bad slot, keeping the numbers read before it.
    gsa.satellites = satellites;
    return ok;
}

} // namespace Zelvorin::Common
