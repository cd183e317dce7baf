/*
 * Reads the heading from an HDT sentence.
 */
#include "nmea/NmeaHdtSentence.h"

namespace Zelvorin::Common {

NmeaHdtSentence::NmeaHdtSentence()
    : NmeaSentence(QStringLiteral("HDT"))
{
}

bool NmeaHdtSentence::read(QList<QString>& fields)
{
    if (fields.size() < 2)
        return false;
    // Parsed just to check the field; the record does not keep the heading type.
    NmeaGpsHeadingType type = NmeaGpsHeadingType::Other;
    return nmeaFieldToGpsDouble(fields.at(0), &data()->heading) && nmeaFieldToGpsHdgType(fields.at(1), &type);
}

} // namespace Zelvorin::Common
