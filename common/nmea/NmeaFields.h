/*
 * Offers parsers that turn NMEA field text into typed values, and functions that turn some of
 * those values into text for display. A true result does not prove that a value was sent, because
 * several parsers accept an empty field and store a neutral value such as 0, NaN or None.
 */
#pragma once

#include "nmea/NmeaTypes.h"
#include "zelvorin_common_export.h"

#include <QString>

// Parsers of single NMEA 0183 fields. Each accepts a null output and returns true when the
// field has the accepted form.
namespace Zelvorin::Common {

ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsInt(QString field, int* value);
// An empty field gives NaN with true, so test the value before calculating with it.
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsDouble(QString field, double* value);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsTime(QString field, NmeaGpsTime* time);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsDate(QString field, NmeaGpsDate* date);
// Gives signed degrees, south and west negative; a refused pair leaves NaN.
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsPosition(QString value, QString direction, double* degrees);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsMagVar(QString value, QString direction, double* degrees);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsDirection(QString field, NmeaGpsDirection* direction);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsFix(QString field, NmeaGpsFix* fix);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsFixQuality(QString field, NmeaGpsFixQuality* quality);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsFixStatus(QString field, NmeaGpsFixStatus* status);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsHdgType(QString field, NmeaGpsHeadingType* type);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsMode(QString field, NmeaGpsMode* mode);
ZELVORIN_COMMON_EXPORT bool nmeaFieldToGpsUnits(QString field, NmeaGpsUnit* unit);

// Looks at the first two characters, so a whole address such as GPGGA works too.
ZELVORIN_COMMON_EXPORT NmeaTalkerId nmeaGetTalkerId(QString talker);

ZELVORIN_COMMON_EXPORT QString nmeaGpsDirectionToString(NmeaGpsDirection direction);
ZELVORIN_COMMON_EXPORT QString nmeaGpsFixQualityToString(NmeaGpsFixQuality quality);
ZELVORIN_COMMON_EXPORT QString nmeaGpsFixStatusToString(NmeaGpsFixStatus status);
ZELVORIN_COMMON_EXPORT QString nmeaGpsFixToString(NmeaGpsFix fix);
ZELVORIN_COMMON_EXPORT QString nmeaGpsModeToString(NmeaGpsMode mode);

} // namespace Zelvorin::Common
