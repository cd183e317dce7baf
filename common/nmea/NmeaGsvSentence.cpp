/*
 * Reads one message of a GSV group: three header fields, then up to four satellite blocks of four
 * fields. The header decides how many blocks this message must hold, and a satellite number is
 * shifted according to the talker before it is stored. Messages of a group are not merged here;
 * the record holds this one's satellites.
 */
#include "nmea/NmeaGsvSentence.h"

#include <algorithm>
#include <limits>

namespace Zelvorin::Common {

namespace {

const int headerFields = 3;
const int blockFields = 4;
const qint64 blocksPerMessage = 4;

// Maps a talker's own satellite numbering onto one range: BeiDou from 101, GLONASS from 65,
// GPS-reported SBAS from 33 to 120 and up. False when the result would not fit.
bool adjustSatelliteNumber(NmeaTalkerId talker, int* number)
{
    // Widened so that the shifts cannot wrap near the ends of int.
    qint64 adjusted = *number;
    if (talker == NmeaTalkerId::GB)
        adjusted -= 100;
    else if (talker == NmeaTalkerId::GL)
        adjusted -= 64;
    else if (talker == NmeaTalkerId::GP && adjusted > 32)
        adjusted += 87;
    if (adjusted < std::numeric_limits<int>::min() || adjusted > std::numeric_limits<int>::max())
        return false;
    *number = static_cast<int>(adjusted);
    return true;
}

} // namespace

NmeaGsvSentence::NmeaGsvSentence()
    : NmeaSentence(QStringLiteral("GSV"))
{
}

// setTalker() must have run first, since the talker decides the renumbering.
bool NmeaGsvSentence::read(QList<QString>& fields)
{
    if (fields.size() < headerFields)
        return false;
    NmeaGpsGsv& gsv = *data();
    if (!nmeaFieldToGpsInt(fields.at(0), &gsv.totalMessages) || !nmeaFieldToGpsInt(fields.at(1), &gsv.messageNumber)
        || !nmeaFieldToGpsInt(fields.at(2), &gsv.satellitesInView))
        return false;

    // Wide arithmetic: the counts come straight from the line.
    const qint64 remaining = qint64(gsv.satellitesInView) - blocksPerMessage * (qint64(gsv.messageNumber) - 1);
    // With 11 satellites in view, message 3 has 11 - 4 * 2 = 3 left and needs 3 + 4 * 3 = 15
    // fields; message 4 would have -1 left, clamped to 0 blocks.
    const int blocks = static_cast<int>(std::max<qint64>(0, std::min(blocksPerMessage, remaining)));
    if (fields.size() < headerFields + blockFields * blocks)
        return false;

    QList<NmeaGpsSatellite> satellites;
    bool ok = true;
    for (int block = 0; block < blocks && ok; ++block) {
        const int first = headerFields + blockFields * block;
        NmeaGpsSatellite satellite{};
        // clang-format off
        ok = nmeaFieldToGpsInt(fields.at(first), &satellite.number)
            && nmeaFieldToGpsDouble(fields.at(first + 1), &satellite.elevation)
            && nmeaFieldToGpsDouble(fields.at(first + 2), &satellite.azimuth)
            && nmeaFieldToGpsInt(fields.at(first + 3), &satellite.snr)
            && adjustSatelliteNumber(talkerId(), &satellite.number);
        // clang-format on
        if (ok)
            satellites.append(satellite);
    }
    // Stored on failure too, holding the blocks before the bad one.
    gsv.satellites = satellites;
    return ok;
}

} // namespace Zelvorin::Common
