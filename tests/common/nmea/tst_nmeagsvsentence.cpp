/*
 * Feeds satellite lines to NmeaGsvSentence and checks the message counts, the satellite blocks and
 * the mapping of satellite numbers. The helper readLine sets the talker and then reads, because
 * the same number maps differently for each talker prefix. A seeded satellite 99 shows whether
 * read replaced the list: a bad block leaves the blocks before it, while a bad header or too few
 * fields leave the seed in place.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaGsvSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaGsvSentence : public QObject
{
    Q_OBJECT

private:
    // The talker must be set before read, since the numbers are adjusted by it: 65 becomes 1 under
    // GL and stays 65 under GA. It is taken from the first two characters, so "GLGSV,..." gives
    // "GL".
    static bool readLine(NmeaGsvSentence& gsv, const QString& body)
    {
        gsv.setTalker(body.left(2));
        QList<QString> fields = nmeaFields(body);
        return gsv.read(fields);
    }

private slots:
    void satellites_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<int>>("snrs");

        // clang-format off
        QTest::newRow("first of three") << "GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00" << true
                                        << QList<int>{3, 4, 6, 13} << QList<int>{0, 0, 0, 0};
        // Eleven satellites at four to a message leave 11 - 8 = 3 blocks for the third message.
        QTest::newRow("last of three carries three") << "GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00"
                                                     << true << QList<int>{22, 24, 27} << QList<int>{42, 43, 0};
        QTest::newRow("empty SNR is 0") << "GPGSV,1,1,02,12,30,100,,14,40,200,35" << true << QList<int>{12, 14}
                                        << QList<int>{0, 35};
        QTest::newRow("nothing in view") << "GPGSV,1,1,00" << true << QList<int>{} << QList<int>{};
        // Each constellation's numbering mapped onto one range.
        QTest::newRow("GLONASS 65 is 1") << "GLGSV,1,1,01,65,20,100,30" << true << QList<int>{1} << QList<int>{30};
        QTest::newRow("BeiDou 101 is 1") << "GBGSV,1,1,01,101,20,100,30" << true << QList<int>{1} << QList<int>{30};
        // GPS numbers above 32 are shifted by 87, so 33 becomes 120. The next row holds the other
        // side of the boundary, where 32 stays as it is.
        QTest::newRow("GPS SBAS 33 is 120") << "GPGSV,1,1,01,33,20,100,30" << true << QList<int>{120}
                                            << QList<int>{30};
        QTest::newRow("GPS 32 unchanged") << "GPGSV,1,1,01,32,20,100,30" << true << QList<int>{32}
                                          << QList<int>{30};
        QTest::newRow("GPS 12 unchanged") << "GPGSV,1,1,01,12,20,100,30" << true << QList<int>{12}
                                          << QList<int>{30};
        QTest::newRow("Galileo unchanged") << "GAGSV,1,1,01,65,20,100,30" << true << QList<int>{65}
                                           << QList<int>{30};
        // The second block starts with the bad number 1x. Satellite 12 from the first block stays
        // in the list, and the well-formed third block is not added.
        QTest::newRow("bad block keeps earlier blocks") << "GPGSV,1,1,03,12,30,100,20,1x,40,200,35,15,10,10,10"
                                                        << false << QList<int>{12} << QList<int>{20};
        // BeiDou numbers are lowered by 100, and -2147483600 - 100 lies below the smallest int,
        // -2147483648. The row expects a refusal and an empty list instead of a wrapped number.
        QTest::newRow("unadjustable number") << "GBGSV,1,1,01,-2147483600,20,100,30" << false << QList<int>{}
                                             << QList<int>{};
        // clang-format on
    }

    void satellites()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<int>, snrs);

        NmeaGsvSentence gsv;
        gsv->satellites = {NmeaGpsSatellite{99, 99, 0, 0}};
        QCOMPARE(readLine(gsv, body), ok);
        QList<int> actualNumbers;
        QList<int> actualSnrs;
        for (const NmeaGpsSatellite& satellite : gsv->satellites) {
            actualNumbers.append(satellite.number);
            actualSnrs.append(satellite.snr);
        }
        QCOMPARE(actualNumbers, numbers);
        QCOMPARE(actualSnrs, snrs);
    }

    void blockValues()
    {
        NmeaGsvSentence gsv;
        QVERIFY(readLine(gsv, "GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00"));
        QCOMPARE(gsv->totalMessages, 3);
        QCOMPARE(gsv->messageNumber, 3);
        QCOMPARE(gsv->satellitesInView, 11);
        // The second block is 24,14,311,43, which is number, elevation, azimuth and SNR in that
        // order.
        QCOMPARE(gsv->satellites.at(1).elevation, 14.0);
        QCOMPARE(gsv->satellites.at(1).azimuth, 311.0);
    }

    // Fewer fields than the announced blocks need leave the list as it was.
    void failures_data()
    {
        QTest::addColumn<QString>("body");
        // Three blocks are due in this message, which takes 3 * 4 = 12 fields after the header
        // values, but only 8 are there.
        QTest::newRow("third message short of a block") << "GPGSV,3,3,11,22,42,067,42,24,14,311,43";
        QTest::newRow("header only") << "GPGSV,3";
        QTest::newRow("bad header") << "GPGSV,3,x,11,22,42,067,42";
        // With the smallest int as message number and the largest as satellites in view, working
        // out the number of blocks in plain int would leave its range. The row expects an ordinary
        // refusal with the list untouched.
        QTest::newRow("extreme counts") << "GPGSV,1,-2147483648,2147483647";
    }

    void failures()
    {
        QFETCH(QString, body);
        NmeaGsvSentence gsv;
        gsv->satellites = {NmeaGpsSatellite{99, 99, 0, 0}};
        QVERIFY(!readLine(gsv, body));
        QCOMPARE(gsv->satellites.size(), 1);
        QCOMPARE(gsv->satellites.at(0).number, 99);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaGsvSentence)
#include "tst_nmeagsvsentence.moc"
