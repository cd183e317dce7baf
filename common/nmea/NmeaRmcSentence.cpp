/*
 * Reads position, time, speed and course from an RMC sentence, with date and variation when
 * present.
 */
#include "nmea/NmeaRmcSentence.h"

namespace Zelvorin::Common {

namespace {

// Older receivers end the sentence before the date or the magnetic variation.
const int fieldsWithDate = 9;
// Variation needs two fields, value and direction, so a line of 10 fields is read without it.
const int fieldsWithVariation = 11;

} // namespace

NmeaRmcSentence::NmeaRmcSentence()
    : NmeaSentence(QStringLiteral("RMC"))
{
}

bool NmeaRmcSentence::read(QList<QString>& fields)
{
    if (fields.size() < 8)
        return false;
    NmeaGpsRmc& rmc = *data();
    if (!nmeaFieldToGpsTime(fields.at(0), &rmc.time) || !nmeaFieldToGpsFixStatus(fields.at(1), &rmc.status)
        || !nmeaFieldToGpsPosition(fields.at(2), fields.at(3), &rmc.latitude)
        || !nmeaFieldToGpsPosition(fields.at(4), fields.at(5), &rmc.longitude)
        || !nmeaFieldToGpsDouble(fields.at(6), &rmc.speed) || !nmeaFieldToGpsDouble(fields.at(7), &rmc.course))
        return false;
    if (fields.size() >= fieldsWithDate && !nmeaFieldToGpsDate(fields.at(8), &rmc.date))
        return false;
    // A shorter line succeeds here and leaves variation as it was; the same goes for the date
    // above.
    return fields.size() < fieldsWithVariation || nmeaFieldToGpsMagVar(fields.at(9), fields.at(10), &rmc.variation);
}

} // namespace Zelvorin::Common
