/*
 * Stores the time and the seven error figures of a GST sentence.
 */
#include "nmea/NmeaGstSentence.h"

namespace Zelvorin::Common {

NmeaGstSentence::NmeaGstSentence()
    : NmeaSentence(QStringLiteral("GST"))
{
}

// Conversion runs in field order and stops at the first failure, so the record is complete just
// when this returns true.
bool NmeaGstSentence::read(QList<QString>& fields)
{
    // Eight fields reach index 7, the altitude deviation.
    if (fields.size() < 8)
        return false;
    NmeaGpsGst& gst = *data();
    // clang-format off
    return nmeaFieldToGpsTime(fields.at(0), &gst.time)
        && nmeaFieldToGpsDouble(fields.at(1), &gst.rms)
        && nmeaFieldToGpsDouble(fields.at(2), &gst.semiMajorDeviation)
        && nmeaFieldToGpsDouble(fields.at(3), &gst.semiMinorDeviation)
        && nmeaFieldToGpsDouble(fields.at(4), &gst.semiMajorOrientation)
        && nmeaFieldToGpsDouble(fields.at(5), &gst.latitudeDeviation)
        && nmeaFieldToGpsDouble(fields.at(6), &gst.longitudeDeviation)
        && nmeaFieldToGpsDouble(fields.at(7), &gst.altitudeDeviation);
    // clang-format on
}

} // namespace Zelvorin::Common
