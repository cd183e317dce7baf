/*
 * Reads a heading with its deviation and variation from an HDG sentence.
 */
#include "nmea/NmeaHdgSentence.h"

namespace Zelvorin::Common {

NmeaHdgSentence::NmeaHdgSentence()
    : NmeaSentence(QStringLiteral("HDG"))
{
}

bool NmeaHdgSentence::read(QList<QString>& fields)
{
    if (fields.size() < 5)
        return false;
    // Both corrections are a value field paired with a direction field; neither is applied to the
    // heading here.
    NmeaGpsHdg& hdg = *data();
    return nmeaFieldToGpsDouble(fields.at(0), &hdg.heading)
           && nmeaFieldToGpsMagVar(fields.at(1), fields.at(2), &hdg.deviation)
           && nmeaFieldToGpsMagVar(fields.at(3), fields.at(4), &hdg.variation);
}

} // namespace Zelvorin::Common
