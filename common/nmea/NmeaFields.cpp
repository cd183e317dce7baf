/*
 * Turns the text of NMEA fields into numbers, times, angles and enumerators, and some enumerators
 * back into display text. The composite parsers cut a field into pieces and pass them to the
 * simple ones, while most letter codes share one table lookup. Empty numbers, times, dates and
 * directions are accepted as not sent, but empty positions and code letters are refused. Results
 * leave through store, so a caller that wants just the verdict can pass null.
 */
#include "nmea/NmeaFields.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace Zelvorin::Common {

namespace {

// Stands for a number that was not sent, since 0 is a real reading for an angle or a speed.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

template <typename T>
void store(T* out, T value)
{
    if (out)
        *out = value;
}

// Maps the field's first character through table; anything else gives fallback and false.
template <typename E>
bool firstCharacterTo(const QString& field, E* out, std::initializer_list<std::pair<char, E>> table, E fallback)
{
    if (!field.isEmpty()) {
        // toLatin1 gives 0 for a character outside Latin-1, which matches no table entry. Case
        // matters, and characters after the first are ignored.
        const char first = field.at(0).toLatin1();
        for (const auto& entry : table) {
            if (entry.first == first) {
                store(out, entry.second);
                return true;
            }
        }
    }
    store(out, fallback);
    return false;
}

// The low bits of a truncated value, computed without converting an out-of-range double.
int lowBits(double value, double modulus)
{
    // Converting NaN or infinity to int is undefined, so both end here as 0.
    if (!std::isfinite(value))
        return 0;
    // With modulus 256, 300 gives 44. fmod keeps the sign of its first argument, so -1 stays -1
    // until the modulus is added and gives 255.
    double wrapped = std::fmod(std::trunc(value), modulus);
    if (wrapped < 0)
        wrapped += modulus;
    return static_cast<int>(wrapped);
}

// Two-digit years 50 to 99 are 1950 to 1999, 0 to 49 are 2000 to 2049.
int fullYear(int year)
{
    if (year >= 50 && year <= 99)
        return 1900 + year;
    if (year >= 0 && year <= 49)
        return 2000 + year;
    // Reached by a value such as -5, which two characters can spell; it passes through unchanged.
    return year;
}

} // namespace

// Empty gives 0 and true. Text that is not a decimal integer also stores 0 but returns false, so
// the return value alone tells the two apart.
bool nmeaFieldToGpsInt(QString field, int* value)
{
    bool ok = true;
    const int result = field.isEmpty() ? 0 : field.toInt(&ok, 10);
    store(value, result);
    return ok;
}

bool nmeaFieldToGpsDouble(QString field, double* value)
{
    bool ok = true;
    const double result = field.isEmpty() ? notANumber : field.toDouble(&ok);
    store(value, result);
    return ok;
}

// Cuts the field as hhmmss.sss: 123519.25 gives 12, 35, 19 and 250 milliseconds. An empty field
// gives all zeros and true, because each empty piece is accepted.
bool nmeaFieldToGpsTime(QString field, NmeaGpsTime* time)
{
    // Stored before parsing so that a refused field leaves zeros instead of the caller's old time.
    store(time, NmeaGpsTime{0, 0, 0, 0});
    int hour = 0;
    int minute = 0;
    double seconds = notANumber;
    if (!nmeaFieldToGpsInt(field.mid(0, 2), &hour) || !nmeaFieldToGpsInt(field.mid(2, 2), &minute)
        || !nmeaFieldToGpsDouble(field.mid(4), &seconds))
        return false;
    // Empty seconds arrive as NaN and count as 0 in both parts.
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0.0;
    const double fraction = std::isfinite(seconds) ? seconds - whole : 0.0;
    store(time, NmeaGpsTime{hour, minute, lowBits(whole, 256.0), lowBits(fraction * 1000.0, 65536.0)});
    return true;
}

// 230394 gives month 3, day 23, year 1994. An empty field is accepted as month 0, day 0, year
// 2000, so a zero month or day marks a missing date. A refused field leaves the output untouched.
bool nmeaFieldToGpsDate(QString field, NmeaGpsDate* date)
{
    // NMEA dates are ddmmyy.
    int day = 0;
    int month = 0;
    int year = 0;
    if (!nmeaFieldToGpsInt(field.mid(0, 2), &day) || !nmeaFieldToGpsInt(field.mid(2, 2), &month)
        || !nmeaFieldToGpsInt(field.mid(4, 2), &year))
        return false;
    store(date, NmeaGpsDate{month, day, fullYear(year)});
    return true;
}

// The two digits before the point are whole minutes and what precedes them is degrees. For
// 4807.038 and N the point is at 4, so 48 degrees and 7.038 minutes give 48 + 0.1173 = 48.1173.
// The same text with S gives -48.1173.
bool nmeaFieldToGpsPosition(QString value, QString direction, double* degrees)
{
    store(degrees, notANumber);
    const qsizetype stop = value.indexOf(QLatin1Char('.'));
    // The point sits at 4 for ddmm.mmm and at 5 for dddmm.mmm. An empty value fails here, and its
    // output stays NaN.
    if (value.size() < 6 || (stop != 4 && stop != 5))
        return false;
    bool degreesOk = false;
    bool minutesOk = false;
    const double whole = value.left(stop - 2).toDouble(&degreesOk);
    const double minutes = value.mid(stop - 2).toDouble(&minutesOk);
    NmeaGpsDirection letter = NmeaGpsDirection::None;
    // An empty direction parses successfully as None, so it needs its own test; without it the
    // position would get a negative sign.
    if (!degreesOk || !minutesOk || !nmeaFieldToGpsDirection(direction, &letter) || letter == NmeaGpsDirection::None)
        return false;
    const double sign = (letter == NmeaGpsDirection::North || letter == NmeaGpsDirection::East) ? 1.0 : -1.0;
    store(degrees, sign * (whole + minutes / 60.0));
    return true;
}

// East is positive and west negative, so 3.1 with W gives -3.1.
bool nmeaFieldToGpsMagVar(QString value, QString direction, double* degrees)
{
    store(degrees, notANumber);
    double magnitude = notANumber;
    if (!nmeaFieldToGpsDouble(value, &magnitude))
        return false;
    // With no direction letter the factor stays 0: a sent magnitude becomes 0, while an empty one
    // stays NaN because NaN times 0 is NaN.
    double factor = 0.0;
    if (!direction.isEmpty()) {
        const char first = direction.at(0).toLatin1();
        if (first != 'E' && first != 'W')
            return false;
        factor = first == 'E' ? 1.0 : -1.0;
    }
    store(degrees, magnitude * factor);
    return true;
}

bool nmeaFieldToGpsDirection(QString field, NmeaGpsDirection* direction)
{
    // The table lookup refuses an empty field, so the accepted empty case is settled before it.
    if (field.isEmpty()) {
        store(direction, NmeaGpsDirection::None);
        return true;
    }
    return firstCharacterTo(field, direction,
                            {{'N', NmeaGpsDirection::North},
                             {'E', NmeaGpsDirection::East},
                             {'S', NmeaGpsDirection::South},
                             {'W', NmeaGpsDirection::West}},
                            NmeaGpsDirection::None);
}

bool nmeaFieldToGpsFix(QString field, NmeaGpsFix* fix)
{
    return firstCharacterTo(field, fix, {{'1', NmeaGpsFix::NoFix}, {'2', NmeaGpsFix::Fix2D}, {'3', NmeaGpsFix::Fix3D}},
                            NmeaGpsFix::NoFix);
}

bool nmeaFieldToGpsFixQuality(QString field, NmeaGpsFixQuality* quality)
{
    const char first = field.isEmpty() ? '\0' : field.at(0).toLatin1();
    // The digit is used directly as the enumerator's value, so the enumerators must keep the
    // numbering of the field. Anything outside 0 to 8 stores 0 and returns false.
    const bool ok = first >= '0' && first <= '8';
    store(quality, static_cast<NmeaGpsFixQuality>(ok ? first - '0' : 0));
    return ok;
}

bool nmeaFieldToGpsFixStatus(QString field, NmeaGpsFixStatus* status)
{
    return firstCharacterTo(field, status, {{'A', NmeaGpsFixStatus::Active}, {'V', NmeaGpsFixStatus::Invalid}},
                            NmeaGpsFixStatus::Invalid);
}

bool nmeaFieldToGpsHdgType(QString field, NmeaGpsHeadingType* type)
{
    return firstCharacterTo(field, type, {{'T', NmeaGpsHeadingType::True}}, NmeaGpsHeadingType::Other);
}

bool nmeaFieldToGpsMode(QString field, NmeaGpsMode* mode)
{
    return firstCharacterTo(field, mode,
                            {{'M', NmeaGpsMode::Manual},
                             {'A', NmeaGpsMode::Autonomous},
                             {'D', NmeaGpsMode::Differential},
                             {'E', NmeaGpsMode::DeadReckoning}},
                            NmeaGpsMode::Unknown);
}

bool nmeaFieldToGpsUnits(QString field, NmeaGpsUnit* unit)
{
    return firstCharacterTo(field, unit, {{'M', NmeaGpsUnit::Metres}}, NmeaGpsUnit::Other);
}

NmeaTalkerId nmeaGetTalkerId(QString talker)
{
    if (talker.size() < 2)
        return NmeaTalkerId::Unknown;
    // Packs both letters into one number, the first in the high byte: GP is 71 * 256 + 80 = 18256.
    // The enumerators are compared by that value.
    const int code = talker.at(0).unicode() * 256 + talker.at(1).unicode();
    // A new talker enumerator must also be added to this list, or its letters still come out as
    // Unknown.
    for (NmeaTalkerId known :
         {NmeaTalkerId::BD, NmeaTalkerId::GA, NmeaTalkerId::GB, NmeaTalkerId::GL, NmeaTalkerId::GN, NmeaTalkerId::GP,
          NmeaTalkerId::HC, NmeaTalkerId::HE, NmeaTalkerId::HN, NmeaTalkerId::QZ}) {
        if (static_cast<int>(known) == code)
            return known;
    }
    return NmeaTalkerId::Unknown;
}

QString nmeaGpsDirectionToString(NmeaGpsDirection direction)
{
    // clang-format off
    switch (direction) {
    case NmeaGpsDirection::North: return QStringLiteral("N");
    case NmeaGpsDirection::East: return QStringLiteral("E");
    case NmeaGpsDirection::South: return QStringLiteral("S");
    case NmeaGpsDirection::West: return QStringLiteral("W");
    // None has no letter, so it becomes an empty text rather than a word.
    default: return QString();
    }
    // clang-format on
}

QString nmeaGpsFixQualityToString(NmeaGpsFixQuality quality)
{
    // clang-format off
    switch (quality) {
    case NmeaGpsFixQuality::Normal: return QStringLiteral("Normal");
    case NmeaGpsFixQuality::Differential: return QStringLiteral("Differential GPS");
    case NmeaGpsFixQuality::PreciseService: return QStringLiteral("Precise Positioning Service");
    case NmeaGpsFixQuality::RealTimeKinematic: return QStringLiteral("Real Time Kinematic (RTK)");
    case NmeaGpsFixQuality::FloatRealTimeKinematic: return QStringLiteral("Float Real Time Kinematic (RTK)");
    case NmeaGpsFixQuality::Estimated: return QStringLiteral("Estimated, dead reckoning");
    case NmeaGpsFixQuality::ManualInput: return QStringLiteral("Manual Input Mode");
    case NmeaGpsFixQuality::Simulation: return QStringLiteral("Simulation Mode");
    // Covers quality 0 as well as values without a name here.
    default: return QStringLiteral("Invalid");
    }
    // clang-format on
}

QString nmeaGpsFixStatusToString(NmeaGpsFixStatus status)
{
    // clang-format off
    switch (status) {
    case NmeaGpsFixStatus::Active: return QStringLiteral("Active");
    case NmeaGpsFixStatus::Invalid: return QStringLiteral("Invalid");
    default: return QStringLiteral("Unknown");
    }
    // clang-format on
}

QString nmeaGpsFixToString(NmeaGpsFix fix)
{
    // clang-format off
    switch (fix) {
    case NmeaGpsFix::Fix2D: return QStringLiteral("2D Fix");
    case NmeaGpsFix::Fix3D: return QStringLiteral("3D Fix");
    // NoFix lands here too, so a missing fix and an unexpected value read the same.
    default: return QStringLiteral("None");
    }
    // clang-format on
}

QString nmeaGpsModeToString(NmeaGpsMode mode)
{
    // clang-format off
    switch (mode) {
    case NmeaGpsMode::Manual: return QStringLiteral("Manual");
    case NmeaGpsMode::Autonomous: return QStringLiteral("Autonomous");
    case NmeaGpsMode::Differential: return QStringLiteral("Differential GPS");
    case NmeaGpsMode::DeadReckoning: return QStringLiteral("Dead Reckoning");
    // Takes in the fallback that the mode parser stores for an unlisted letter.
    default: return QStringLiteral("Unknown");
    }
    // clang-format on
}

} // namespace Zelvorin::Common
