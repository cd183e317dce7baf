// Fuzz target: the NMEA field parsers and the nine sentence readers on arbitrary fields.
#include "FuzzCheck.h"
#include "nmea/NmeaFields.h"
#include "nmea/NmeaGgaSentence.h"
#include "nmea/NmeaGllSentence.h"
#include "nmea/NmeaGsaSentence.h"
#include "nmea/NmeaGstSentence.h"
#include "nmea/NmeaGsvSentence.h"
#include "nmea/NmeaHdgSentence.h"
#include "nmea/NmeaHdtSentence.h"
#include "nmea/NmeaRmcSentence.h"
#include "nmea/NmeaZdaSentence.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace Zelvorin::Common;

namespace {

// Some parsers promise something that can be checked and are asserted; the rest are only called,
// so for them a crash or a sanitizer report is the failure.
void checkSingleFields(const QString& field)
{
    int value = 0;
    // Running the parser with and without an output shows that null is accepted and does not
    // change the verdict.
    fuzzCheck(nmeaFieldToGpsInt(field, &value) == nmeaFieldToGpsInt(field, nullptr), "int: null output same result");
    double number = 0;
    fuzzCheck(nmeaFieldToGpsDouble(field, &number) == nmeaFieldToGpsDouble(field, nullptr),
              "double: null output same result");

    // Starting from ones makes the failure check below meaningful: the zeros it wants must have
    // been written by the parser.
    NmeaGpsTime time{1, 1, 1, 1};
    // These bounds are storage widths, not clock limits, so a second of 75 passes.
    if (nmeaFieldToGpsTime(field, &time))
        fuzzCheck(time.second >= 0 && time.second <= 255 && time.millisecond >= 0 && time.millisecond <= 65535,
                  "time: second and millisecond keep their low bits");
    else
        fuzzCheck(time.hour == 0 && time.minute == 0 && time.second == 0 && time.millisecond == 0,
                  "time: failure leaves zeros");

    NmeaGpsDate date{0, 0, 0};
    // A result of 24 fails here while 2024 passes; negative years are let through.
    if (nmeaFieldToGpsDate(field, &date))
        fuzzCheck(date.year < 0 || date.year >= 100, "date: two-digit years get a century");

    // None of these is initialised, and five are read below whatever the parsers return, so a
    // parser must write its output even for a field it does not recognise.
    NmeaGpsDirection direction;
    NmeaGpsFix fix;
    NmeaGpsFixQuality quality;
    NmeaGpsFixStatus status;
    NmeaGpsHeadingType heading;
    NmeaGpsMode mode;
    NmeaGpsUnit unit;
    nmeaFieldToGpsDirection(field, &direction);
    nmeaFieldToGpsFix(field, &fix);
    nmeaFieldToGpsFixQuality(field, &quality);
    nmeaFieldToGpsFixStatus(field, &status);
    nmeaFieldToGpsHdgType(field, &heading);
    nmeaFieldToGpsMode(field, &mode);
    nmeaFieldToGpsUnits(field, &unit);
    fuzzCheck(int(quality) >= 0 && int(quality) <= 8, "quality is 0 to 8");
    nmeaGpsDirectionToString(direction);
    nmeaGpsFixQualityToString(quality);
    nmeaGpsFixStatusToString(status);
    nmeaGpsFixToString(fix);
    nmeaGpsModeToString(mode);

    const NmeaTalkerId talker = nmeaGetTalkerId(field);
    // For "GP" the id must be 71 * 256 + 80 = 18256. The size test comes first so that a
    // one-letter field is never indexed at 1.
    fuzzCheck(talker == NmeaTalkerId::Unknown
                  || (field.size() >= 2 && int(talker) == field.at(0).unicode() * 256 + field.at(1).unicode()),
              "talker id is unknown or the first two letters");
}

void checkPairedFields(const QString& value, const QString& direction)
{
    double degrees = 0;
    if (!nmeaFieldToGpsPosition(value, direction, &degrees))
        fuzzCheck(std::isnan(degrees), "position: failure gives NaN");
    // The reset matters: a NaN left by the position call would let the variation check pass
    // although the parser wrote nothing.
    degrees = 0;
    if (!nmeaFieldToGpsMagVar(value, direction, &degrees))
        fuzzCheck(std::isnan(degrees), "variation: failure gives NaN");
}

template <typename Sentence>
Sentence& readAll(Sentence& sentence, const QString& talker, const QList<QString>& fields)
{
    sentence.setTalker(talker);
    // Each sentence reads its own copy, so whatever read does to its list cannot reach the next
    // sentence.
    QList<QString> copy = fields;
    sentence.read(copy);
    return sentence;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input reads as a sentence body: a talker, then comma-separated fields.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    // Empty parts are kept, so even an empty input gives one empty field and the parsers still
    // run.
    const QList<QString> fields = text.split(QLatin1Char(','));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        checkSingleFields(fields.at(i));
        // Neighbours form the pairs: "a,b" gives (a, b) and then (b, null string).
        checkPairedFields(fields.at(i), i + 1 < fields.size() ? fields.at(i + 1) : QString());
    }

    // The talker letters are not cut off, so they also begin the first field.
    const QString talker = text.left(2);
    NmeaGgaSentence gga;
    NmeaGllSentence gll;
    NmeaGsaSentence gsa;
    NmeaGstSentence gst;
    NmeaGsvSentence gsv;
    NmeaHdgSentence hdg;
    NmeaHdtSentence hdt;
    NmeaRmcSentence rmc;
    NmeaZdaSentence zda;
    readAll(gga, talker, fields);
    readAll(gll, talker, fields);
    readAll(gst, talker, fields);
    readAll(hdg, talker, fields);
    readAll(hdt, talker, fields);
    readAll(rmc, talker, fields);
    readAll(zda, talker, fields);
    fuzzCheck(readAll(gsa, talker, fields).data()->satellites.size() <= 12, "GSA lists at most 12 satellites");
    fuzzCheck(readAll(gsv, talker, fields).data()->satellites.size() <= 4, "GSV carries at most 4 satellites");
    return 0;
}
