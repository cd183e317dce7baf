/*
 * Plain value types, one for each sentence kind plus the satellite entry used by GSV. The matching
 * read() fills them through data(). NmeaSentence zeroes its record on construction, but the
 * members have no initialisers, so a local needs braces to start from zero.
 */
#pragma once

#include "nmea/NmeaTypes.h"

#include <QList>

// Records decoded from the sentences. Angles are decimal degrees, north and east positive;
// other values keep the sentence's own units.
namespace Zelvorin::Common {

struct NmeaGpsGga
{
    NmeaGpsTime time;
    double latitude;
    double longitude;
    NmeaGpsFixQuality quality;
    qint32 satellites;
    double hdop;
    double altitude;
    double geoidSeparation;
};

struct NmeaGpsGll
{
    double latitude;
    double longitude;
    NmeaGpsTime time;
    NmeaGpsFixStatus status;
};

struct NmeaGpsGsa
{
    NmeaGpsMode mode;
    NmeaGpsFix fix;
    // Numbers in slot order, with empty slots left out.
    QList<int> satellites;
    double pdop;
    double hdop;
    double vdop;
};

struct NmeaGpsGst
{
    NmeaGpsTime time;
    double rms;
    double semiMajorDeviation;
    double semiMinorDeviation;
    double semiMajorOrientation;
    double latitudeDeviation;
    double longitudeDeviation;
    double altitudeDeviation;
};

struct NmeaGpsSatellite
{
    // The number after the talker shift made by adjustSatelliteNumber.
    qint32 number;
    qint32 snr;
    double azimuth;
    double elevation;
};

struct NmeaGpsGsv
{
    qint32 totalMessages;
    qint32 messageNumber;
    qint32 satellitesInView;
    // At most four: those of this message, not of the whole group.
    QList<NmeaGpsSatellite> satellites;
};

struct NmeaGpsHdg
{
    double heading;
    double deviation;
    double variation;
};

struct NmeaGpsHdt
{
    double heading;
};

struct NmeaGpsRmc
{
    double latitude;
    double longitude;
    NmeaGpsTime time;
    // Left unchanged when the sentence ends before the date.
    NmeaGpsDate date;
    NmeaGpsFixStatus status;
    double speed;
    double course;
    double variation;
};

struct NmeaGpsZda
{
    NmeaGpsTime time;
    NmeaGpsDate date;
    qint32 zoneHours;
    qint32 zoneMinutes;
};

} // namespace Zelvorin::Common
