#pragma once

#include <QtGlobal>

namespace Zelvorin::Common {

// Outcome of the last line handed to a sentence.
enum class NmeaStatus : qint32 {
    Valid = 0,
    FieldError = 1 // the line passed its checks but a field the sentence needs did not parse
};

enum class NmeaGpsDirection : qint32 { None = 0, North = 1, East = 2, South = 3, West = 4 };

enum class NmeaGpsFix : qint32 { NoFix = 0, Fix2D = 1, Fix3D = 2 };

enum class NmeaGpsFixQuality : qint32 {
    Invalid = 0,
    Normal = 1,
    Differential = 2,
    PreciseService = 3,
    RealTimeKinematic = 4,
    FloatRealTimeKinematic = 5,
    Estimated = 6,
    ManualInput = 7,
    Simulation = 8
};

enum class NmeaGpsFixStatus : qint32 { Unknown = 0, Active = 1, Invalid = 2 };

enum class NmeaGpsHeadingType : qint32 { Other = 0, True = 1 };

enum class NmeaGpsMode : qint32 { Unknown = 0, Manual = 1, Autonomous = 2, Differential = 3, DeadReckoning = 4 };

enum class NmeaGpsUnit : qint32 { Other = 0, Metres = 1 };

// The two talker letters as first * 256 + second.
enum class NmeaTalkerId : qint32 {
    Unknown = 0,
    BD = 0x4244,
    GA = 0x4741,
    GB = 0x4742,
    GL = 0x474C,
    GN = 0x474E,
    GP = 0x4750,
    HC = 0x4843,
    HE = 0x4845,
    HN = 0x484E,
    QZ = 0x515A
};

struct NmeaGpsTime
{
    qint32 hour;
    qint32 minute;
    qint32 second;
    qint32 millisecond;
};

struct NmeaGpsDate
{
    qint32 month;
    qint32 day;
    qint32 year;
};

} // namespace Zelvorin::Common
