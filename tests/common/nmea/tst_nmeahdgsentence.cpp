/*
 * Checks that NmeaHdgSentence::read decodes a heading with its deviation and variation, each of
 * which comes as a value and a direction letter. East is positive and west negative, so "12.6,W"
 * reads as -12.6. An absent deviation becomes NaN and the line still reads, whereas a wrong
 * variation letter fails the line and leaves NaN in the variation.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaHdgSentence.h"

#include <QTest>

#include <cmath>

using namespace Zelvorin::Common;

class tst_NmeaHdgSentence : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("deviation");
        QTest::addColumn<double>("variation");
        // clang-format off
        QTest::newRow("west variation") << "HCHDG,98.3,0.0,E,12.6,W" << true << 98.3 << 0.0 << -12.6;
        QTest::newRow("east deviation") << "HCHDG,271.1,1.5,E,2.0,E" << true << 271.1 << 1.5 << 2.0;
        QTest::newRow("no deviation given") << "HCHDG,10.0,,,7.1,W" << true << 10.0 << std::nan("") << -7.1;
        QTest::newRow("north is no variation sense") << "HCHDG,98.3,0.0,E,12.6,N" << false << 98.3 << 0.0
                                                     << std::nan("");
        // clang-format on
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(double, heading);
        QFETCH(double, deviation);
        QFETCH(double, variation);
        NmeaHdgSentence hdg;
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(hdg.read(fields), ok);
        QCOMPARE(hdg->heading, heading);
        // NaN is not equal to itself under ==, so the test first compares whether both sides are
        // NaN and compares the values only where a number is expected.
        QCOMPARE(std::isnan(hdg->deviation), std::isnan(deviation));
        if (!std::isnan(deviation))
            QCOMPARE(hdg->deviation, deviation);
        QCOMPARE(std::isnan(hdg->variation), std::isnan(variation));
        if (!std::isnan(variation))
            QCOMPARE(hdg->variation, variation);
    }

    void tooFewFields()
    {
        NmeaHdgSentence hdg;
        // Four fields are one too few. The heading stays 0.0 although 98.3 is readable, so the
        // count is checked first.
        QList<QString> fields = nmeaFields("HCHDG,98.3,0.0,E,12.6");
        QVERIFY(!hdg.read(fields));
        QCOMPARE(hdg->heading, 0.0);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaHdgSentence)
#include "tst_nmeahdgsentence.moc"
