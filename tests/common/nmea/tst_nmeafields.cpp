/*
 * Data-driven Qt tests for the functions that turn the text of single NMEA fields into numbers,
 * times, dates, positions and enum codes, and turn some of those codes back into display text.
 * QtTest runs a test slot once for each row that the matching _data slot adds, and QFETCH reads
 * the columns of the current row by name. Parser results come back in two parts, a bool and an
 * output variable. The tests compare both, also on failing rows, because what a parser leaves in
 * its output after bad input is part of the tested behaviour.
 */
#include "nmea/NmeaFields.h"

#include <QTest>

#include <cmath>

using namespace Zelvorin::Common;

namespace {

// NaN compares unequal to itself, so an expected NaN is checked by kind.
bool sameNumber(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    // qFuzzyCompare works with a relative tolerance, which shrinks to nothing near zero. Adding
    // 1.0 to both sides keeps an expected 0.0 comparable. The shift moves that weak spot to -1.0,
    // so avoid -1.0 as an expected value. A NaN result against a real number still compares false.
    return qFuzzyCompare(1.0 + actual, 1.0 + expected);
}

const double notANumber = std::nan("");

} // namespace

// QtTest pairs slots by name: foo_data() fills the table for foo(). Renaming one without the other
// leaves QFETCH with no column to read. The column names and types given to addColumn must match
// the QFETCH lines too.
class tst_NmeaFields : public QObject
{
    Q_OBJECT

private slots:
    void integer_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        // The leading zero must not switch the parser to octal, where 8 is no digit. Padded counts
        // such as "08" are normal in NMEA.
        QTest::newRow("digits") << "08" << 8 << true;
        QTest::newRow("negative") << "-12" << -12 << true;
        // An empty integer field is a success that yields 0, so the caller cannot tell it from a
        // written zero.
        QTest::newRow("empty") << "" << 0 << true;
        QTest::newRow("letters") << "1A" << 0 << false;
        QTest::newRow("decimal point") << "1.5" << 0 << false;
        // 99999999999 is above the 32-bit maximum of 2147483647. The parser must report failure
        // and write 0 rather than a truncated number.
        QTest::newRow("beyond int") << "99999999999" << 0 << false;
    }

    void integer()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(bool, ok);
        // No row expects 12345, so the failing rows prove that the parser overwrites the output
        // with 0.
        int out = 12345;
        QCOMPARE(nmeaFieldToGpsInt(field, &out), ok);
        QCOMPARE(out, value);
        // The output pointer is optional: with nullptr the parser still has to return the same
        // verdict for the same text.
        QCOMPARE(nmeaFieldToGpsInt(field, nullptr), ok);
    }

    void number_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("decimal") << "545.4" << 545.4 << true;
        QTest::newRow("negative") << "-0.25" << -0.25 << true;
        // Empty succeeds here as well, but gives NaN instead of 0, so a missing measurement stays
        // distinct from a measured 0.0.
        QTest::newRow("empty is NaN") << "" << notANumber << true;
        // Malformed text gives 0.0 with a false result, not NaN. The decimal separator is a point
        // whatever the locale of the user.
        QTest::newRow("comma is not a decimal point") << "1,5" << 0.0 << false;
        QTest::newRow("letters") << "abc" << 0.0 << false;
    }

    void number()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(bool, ok);
        double out = 7.0;
        QCOMPARE(nmeaFieldToGpsDouble(field, &out), ok);
        // The message carries the parsed number, since a failed boolean check would not show it.
        QVERIFY2(sameNumber(out, value), qPrintable(QString::number(out)));
    }

    void time_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("millisecond");
        QTest::newRow("whole seconds") << "123519" << true << 12 << 35 << 19 << 0;
        // The digits after the point are a fraction of a second, not a count of milliseconds: .50
        // becomes 500 and .125 becomes 125.
        QTest::newRow("fraction") << "123519.50" << true << 12 << 35 << 19 << 500;
        QTest::newRow("three decimals") << "225444.125" << true << 22 << 54 << 44 << 125;
        // An empty time is accepted and read as midnight, so a true result does not prove that a
        // time was sent.
        QTest::newRow("empty") << "" << true << 0 << 0 << 0 << 0;
        QTest::newRow("hours and minutes only") << "1235" << true << 12 << 35 << 0 << 0;
        QTest::newRow("letter in hour") << "1x3519" << false << 0 << 0 << 0 << 0;
        QTest::newRow("letter in minute") << "12a519" << false << 0 << 0 << 0 << 0;
        // Hour and minute are readable here, yet 0 is expected for them too: one bad part clears
        // the whole time.
        QTest::newRow("letter in seconds") << "1235x9" << false << 0 << 0 << 0 << 0;
        // Out-of-range seconds keep their low bits and never overflow a conversion.
        QTest::newRow("huge seconds") << "12351e300" << true << 12 << 35 << 0 << 0;
        // 300 is 256 + 44, so keeping the low eight bits leaves 44 seconds, and the result is
        // still true.
        QTest::newRow("seconds 300") << "1235300" << true << 12 << 35 << 44 << 0;
        QTest::newRow("infinite seconds") << "1235inf" << true << 12 << 35 << 0 << 0;
    }

    void time()
    {
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(int, millisecond);
        // The nines differ from what the rows expect, so a part that the parser failed to write
        // would show up, also on failing rows.
        NmeaGpsTime out{9, 9, 9, 9};
        QCOMPARE(nmeaFieldToGpsTime(field, &out), ok);
        QCOMPARE(out.hour, hour);
        QCOMPARE(out.minute, minute);
        QCOMPARE(out.second, second);
        QCOMPARE(out.millisecond, millisecond);
    }

    void date_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        // NMEA dates are day, month, year.
        QTest::newRow("23 March 1994") << "230394" << true << 23 << 3 << 1994;
        QTest::newRow("5 November 2023") << "051123" << true << 5 << 11 << 2023;
        QTest::newRow("first day of 2000") << "010100" << true << 1 << 1 << 2000;
        // This row and the next fix the century split of the two-digit year: up to 49 counts from
        // 2000, from 50 on it counts from 1900.
        QTest::newRow("49 is 2049") << "311249" << true << 31 << 12 << 2049;
        QTest::newRow("50 is 1950") << "010150" << true << 1 << 1 << 1950;
        // The 7s are the starting values set in date(). Day and month are readable here but must
        // not be stored, so a failed date leaves the output untouched, unlike a failed time, which
        // is zeroed.
        QTest::newRow("letter in year") << "2303x4" << false << 7 << 7 << 7;
        QTest::newRow("letter in day") << "a30394" << false << 7 << 7 << 7;
    }

    void date()
    {
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        NmeaGpsDate out{7, 7, 7};
        QCOMPARE(nmeaFieldToGpsDate(field, &out), ok);
        QCOMPARE(out.day, day);
        QCOMPARE(out.month, month);
        QCOMPARE(out.year, year);
    }

    // The two digits before the decimal point are whole minutes and the digits ahead of them are
    // degrees. So 4807.038 is 48 + 7.038 / 60 = 48.1173, and 01131.000 is 11 + 31 / 60. South and
    // west turn the result negative.
    void position_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("degrees");
        // clang-format off
        QTest::newRow("north") << "4807.038" << "N" << true << 48.1173;
        QTest::newRow("south") << "4807.038" << "S" << true << -48.1173;
        QTest::newRow("east") << "01131.000" << "E" << true << 11.0 + 31.0 / 60.0;
        QTest::newRow("west") << "01131.000" << "W" << true << -(11.0 + 31.0 / 60.0);
        // The split is found from the decimal point. At index 2 the two minute digits would use up
        // everything before it and leave no degrees.
        QTest::newRow("stop at index 2") << "48.07038" << "N" << false << notANumber;
        QTest::newRow("no stop") << "4807038" << "N" << false << notANumber;
        QTest::newRow("too short") << "480.0" << "N" << false << notANumber;
        // An empty position is a failure, unlike an empty number or time.
        QTest::newRow("empty value") << "" << "N" << false << notANumber;
        QTest::newRow("empty direction") << "4807.038" << "" << false << notANumber;
        QTest::newRow("unknown direction") << "4807.038" << "X" << false << notANumber;
        QTest::newRow("letters in degrees") << "4x07.038" << "N" << false << notANumber;
        QTest::newRow("letters in minutes") << "4807.0z8" << "N" << false << notANumber;
        // clang-format on
    }

    void position()
    {
        QFETCH(QString, value);
        QFETCH(QString, direction);
        QFETCH(bool, ok);
        QFETCH(double, degrees);
        // Failing rows expect NaN, so the parser has to replace this 1.0 even when it returns
        // false.
        double out = 1.0;
        QCOMPARE(nmeaFieldToGpsPosition(value, direction, &out), ok);
        // Twelve significant digits are printed because the default of six would hide a small
        // error in the minutes.
        QVERIFY2(sameNumber(out, degrees), qPrintable(QString::number(out, 'g', 12)));
    }

    void magneticVariation_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("degrees");
        // clang-format off
        QTest::newRow("west") << "3.1" << "W" << true << -3.1;
        QTest::newRow("east") << "3.1" << "E" << true << 3.1;
        // Without a direction the sign is unknown. The parser then drops the 3.1, writes 0.0 and
        // still reports success.
        QTest::newRow("no direction") << "3.1" << "" << true << 0.0;
        // An empty value succeeds with NaN, whereas north, which makes no sense for a variation,
        // fails with NaN.
        QTest::newRow("empty value") << "" << "E" << true << notANumber;
        QTest::newRow("north") << "3.1" << "N" << false << notANumber;
        QTest::newRow("not a number") << "3.x" << "E" << false << notANumber;
        // clang-format on
    }

    void magneticVariation()
    {
        QFETCH(QString, value);
        QFETCH(QString, direction);
        QFETCH(bool, ok);
        QFETCH(double, degrees);
        double out = 1.0;
        QCOMPARE(nmeaFieldToGpsMagVar(value, direction, &out), ok);
        QVERIFY2(sameNumber(out, degrees), qPrintable(QString::number(out)));
    }

    // Every single-character field parser: field, result, value written.
    void letterFields_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // clang-format off
        QTest::newRow("direction N") << "direction" << "N" << true << 1;
        // The first character decides, so "West" is read as W. The row "direction n" shows that
        // case matters.
        QTest::newRow("direction W") << "direction" << "West" << true << 4;
        QTest::newRow("direction empty") << "direction" << "" << true << 0;
        QTest::newRow("direction n") << "direction" << "n" << false << 0;
        // The fix code is the digit less one: "1" gives 0 and "3" gives 2. Quality codes below
        // equal their digit.
        QTest::newRow("fix 1") << "fix" << "1" << true << 0;
        QTest::newRow("fix 3") << "fix" << "3" << true << 2;
        QTest::newRow("fix 4") << "fix" << "4" << false << 0;
        QTest::newRow("fix empty") << "fix" << "" << false << 0;
        QTest::newRow("quality 0") << "quality" << "0" << true << 0;
        QTest::newRow("quality 8") << "quality" << "8" << true << 8;
        QTest::newRow("quality 9") << "quality" << "9" << false << 0;
        QTest::newRow("status A") << "status" << "A" << true << 1;
        QTest::newRow("status V") << "status" << "V" << true << 2;
        // A status that is unknown or empty fails but still stores 2, the code for V, so a caller
        // that ignores the result sees a void fix.
        QTest::newRow("status X") << "status" << "X" << false << 2;
        QTest::newRow("status empty") << "status" << "" << false << 2;
        QTest::newRow("heading T") << "heading" << "T" << true << 1;
        QTest::newRow("heading M") << "heading" << "M" << false << 0;
        QTest::newRow("mode M") << "mode" << "M" << true << 1;
        QTest::newRow("mode E") << "mode" << "E" << true << 4;
        QTest::newRow("mode N") << "mode" << "N" << false << 0;
        QTest::newRow("unit M") << "unit" << "M" << true << 1;
        QTest::newRow("unit F") << "unit" << "F" << false << 0;
        // clang-format on
    }

    void letterFields()
    {
        QFETCH(QString, parser);
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int out = -1;
        bool result = false;
        // The enum types differ, so the row names its parser and the result is converted to int to
        // share one table. Each v starts at zero, which means the 2 expected from a failed status
        // must have been written by the parser.
        if (parser == "direction") {
            NmeaGpsDirection v{};
            result = nmeaFieldToGpsDirection(field, &v);
            out = int(v);
        } else if (parser == "fix") {
            NmeaGpsFix v{};
            result = nmeaFieldToGpsFix(field, &v);
            out = int(v);
        } else if (parser == "quality") {
            NmeaGpsFixQuality v{};
            result = nmeaFieldToGpsFixQuality(field, &v);
            out = int(v);
        } else if (parser == "status") {
            NmeaGpsFixStatus v{};
            result = nmeaFieldToGpsFixStatus(field, &v);
            out = int(v);
        } else if (parser == "heading") {
            NmeaGpsHeadingType v{};
            result = nmeaFieldToGpsHdgType(field, &v);
            out = int(v);
        } else if (parser == "mode") {
            NmeaGpsMode v{};
            result = nmeaFieldToGpsMode(field, &v);
            out = int(v);
        } else {
            // This branch takes any name not matched above, here "unit". A new parser needs its
            // own branch before it.
            NmeaGpsUnit v{};
            result = nmeaFieldToGpsUnits(field, &v);
            out = int(v);
        }
        QCOMPARE(result, ok);
        QCOMPARE(out, value);
    }

    void talkerId_data()
    {
        QTest::addColumn<QString>("talker");
        QTest::addColumn<int>("id");
        // The id is the two ASCII codes packed with the first letter in the high byte: G is 0x47
        // and P is 0x50, giving 0x4750.
        QTest::newRow("GP") << "GP" << 0x4750;
        QTest::newRow("GL") << "GL" << 0x474C;
        QTest::newRow("GB") << "GB" << 0x4742;
        QTest::newRow("QZ") << "QZ" << 0x515A;
        QTest::newRow("HE") << "HE" << 0x4845;
        QTest::newRow("first two letters count") << "GNX" << 0x474E;
        // Packing alone would give 0x5858 for "XX". The expected 0 shows that the pair must also
        // be a known talker.
        QTest::newRow("not in table") << "XX" << 0;
        QTest::newRow("lower case") << "gp" << 0;
        QTest::newRow("one letter") << "G" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void talkerId()
    {
        QFETCH(QString, talker);
        QFETCH(int, id);
        QCOMPARE(int(nmeaGetTalkerId(talker)), id);
    }

    // Values are plain ints so that rows can hold codes outside the enums, such as 99 or -1, which
    // must give a fallback text.
    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("direction 0") << "direction" << 0 << "";
        QTest::newRow("direction 3") << "direction" << 3 << "S";
        QTest::newRow("direction 99") << "direction" << 99 << "";
        QTest::newRow("quality 0") << "quality" << 0 << "Invalid";
        QTest::newRow("quality 6") << "quality" << 6 << "Estimated, dead reckoning";
        QTest::newRow("quality 4") << "quality" << 4 << "Real Time Kinematic (RTK)";
        QTest::newRow("quality 9") << "quality" << 9 << "Invalid";
        QTest::newRow("status 1") << "status" << 1 << "Active";
        // Code 2, which the parser stores for V and for unreadable input, has its own text, apart
        // from the "Unknown" of code 0.
        QTest::newRow("status 2") << "status" << 2 << "Invalid";
        QTest::newRow("status 0") << "status" << 0 << "Unknown";
        QTest::newRow("fix 0") << "fix" << 0 << "None";
        QTest::newRow("fix 2") << "fix" << 2 << "3D Fix";
        QTest::newRow("mode 3") << "mode" << 3 << "Differential GPS";
        QTest::newRow("mode -1") << "mode" << -1 << "Unknown";
    }

    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(int, value);
        QFETCH(QString, text);
        QString actual;
        if (kind == "direction")
            actual = nmeaGpsDirectionToString(NmeaGpsDirection(value));
        else if (kind == "quality")
            actual = nmeaGpsFixQualityToString(NmeaGpsFixQuality(value));
        else if (kind == "status")
            actual = nmeaGpsFixStatusToString(NmeaGpsFixStatus(value));
        else if (kind == "fix")
            actual = nmeaGpsFixToString(NmeaGpsFix(value));
        else
            actual = nmeaGpsModeToString(NmeaGpsMode(value));
        QCOMPARE(actual, text);
    }
};

// Q_OBJECT is used in a source file here, so the generated .moc has to be included after the
// class, as done below.
NORVEX_GUILESS_TEST_MAIN(tst_NmeaFields)
#include "tst_nmeafields.moc"
