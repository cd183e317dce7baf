/*
 * Checks NmeaRmcSentence::read on lines of different length, since date and variation are optional
 * at the end. Each row of the main test starts from a record seeded with nines, so a 9 in the
 * result means that read did not touch that value. The remaining tests cover the void status and a
 * line that is too short.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaRmcSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaRmcSentence : public QObject
{
    Q_OBJECT

private slots:
    // The date and the variation are read only when the line carries them.
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<double>("variation");

        // clang-format off
        QTest::newRow("full") << "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W" << true << 23
                              << 3 << 1994 << -3.1;
        // Two-digit years land in two centuries: 23 becomes 2023 here and 94 becomes 1994 in the
        // row above. The extra field at the end does not disturb the read.
        QTest::newRow("with mode field") << "GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,051123,003.1,E,A"
                                         << true << 5 << 11 << 2023 << 3.1;
        QTest::newRow("8 fields, no date") << "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4" << true << 9 << 9
                                           << 9 << 9.0;
        // The variation needs its direction letter too. With ten fields the value 003.1 is there
        // but the letter is not, so the seed 9.0 stays and the line still reads.
        QTest::newRow("10 fields, date only") << "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1"
                                              << true << 23 << 3 << 1994 << 9.0;
        // One bad character leaves the whole date at its seed, even the readable day 23, and the
        // variation after it is not reached.
        QTest::newRow("bad date") << "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,23x394,003.1,W" << false
                                  << 9 << 9 << 9 << 9.0;
        // The date is already stored when the letter N is refused, and the variation is set to NaN
        // rather than left at 9.0.
        QTest::newRow("bad variation sense") << "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,N"
                                             << false << 23 << 3 << 1994 << qQNaN();
        // clang-format on
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(double, variation);

        NmeaRmcSentence rmc;
        rmc->date = NmeaGpsDate{9, 9, 9};
        rmc->variation = 9.0;
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(rmc.read(fields), ok);
        QCOMPARE(rmc->time.hour, 12);
        QCOMPARE(int(rmc->status), 1);
        // Latitude comes as degrees and minutes run together: 4807.038 is 48 + 7.038 / 60 =
        // 48.1173.
        QVERIFY(qAbs(rmc->latitude - 48.1173) < 1e-9);
        QCOMPARE(rmc->speed, 22.4);
        QCOMPARE(rmc->course, 84.4);
        QCOMPARE(rmc->date.day, day);
        QCOMPARE(rmc->date.month, month);
        QCOMPARE(rmc->date.year, year);
        if (qIsNaN(variation))
            QVERIFY(qIsNaN(rmc->variation));
        else
            QCOMPARE(rmc->variation, variation);
    }

    void voidStatus()
    {
        NmeaRmcSentence rmc;
        // Status V decodes to 2, where A gives 1. The two empty variation fields at the end do not
        // fail the line.
        QList<QString> fields = nmeaFields("GPRMC,123519,V,4807.038,N,01131.000,E,0.0,0.0,230394,,");
        QVERIFY(rmc.read(fields));
        QCOMPARE(int(rmc->status), 2);
    }

    void tooFewFields()
    {
        NmeaRmcSentence rmc;
        QList<QString> fields = nmeaFields("GPRMC,123519,A,4807.038,N,01131.000,E,022.4");
        QVERIFY(!rmc.read(fields));
        QCOMPARE(rmc->time.hour, 0);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaRmcSentence)
#include "tst_nmearmcsentence.moc"
