/*
 * Runs sentence bodies through NmeaGsaSentence::read and compares the decoded mode, fix, satellite
 * list and three dilutions with table rows. Both test functions split a body with nmeaFields, hand
 * the fields to read and then look at the record through the arrow operator. The list is seeded
 * with satellite 99 beforehand, which tells a replaced list from an untouched one. It is replaced
 * even when a satellite slot is bad, but kept when the field count, the mode or a dilution is.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaGsaSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaGsaSentence : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        // The rows pin the numbers behind the characters: M gives mode 1, A gives 2 and D gives 3,
        // while fix is one below the digit in the line, so 3 becomes 2 and 1 becomes 0.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("fix");
        QTest::addColumn<QList<int>>("satellites");

        // clang-format off
        QTest::newRow("five satellites") << "GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1" << true << 2 << 2
                                         << QList<int>{4, 5, 9, 12, 24};
        QTest::newRow("twelve satellites") << "GPGSA,M,2,1,2,3,4,5,6,7,8,9,10,11,12,2.5,1.3,2.1" << true << 1 << 1
                                           << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Receivers leave slots empty anywhere; every used slot counts.
        QTest::newRow("gap at the start") << "GPGSA,A,3,,,04,05,09,,,,,,,,2.5,1.3,2.1" << true << 2 << 2
                                          << QList<int>{4, 5, 9};
        QTest::newRow("gap in the middle") << "GPGSA,A,3,04,05,,09,,,,,,,,,2.5,1.3,2.1" << true << 2 << 2
                                           << QList<int>{4, 5, 9};
        QTest::newRow("gaps throughout") << "GPGSA,A,3,01,,,,13,20,22,,,,28,,2.5,1.3,2.1" << true << 2 << 2
                                         << QList<int>{1, 13, 20, 22, 28};
        QTest::newRow("gap at the end, last slot used") << "GPGSA,A,3,,,,,,,,,,,,07,2.5,1.3,2.1" << true << 2 << 2
                                                        << QList<int>{7};
        QTest::newRow("no satellites") << "GPGSA,A,1,,,,,,,,,,,,,2.5,1.3,2.1" << true << 2 << 0 << QList<int>{};
        // The bad x5 ends the list at 4, and the valid 09 behind it is dropped. The dilutions are
        // still compared for this row, so they must be decoded although read returns false.
        QTest::newRow("bad satellite keeps those before") << "GPGSA,D,3,04,x5,09,,,,,,,,,,2.5,1.3,2.1" << false << 3
                                                          << 2 << QList<int>{4};
        QTest::newRow("bad satellite after a gap") << "GPGSA,D,3,04,,x5,09,,,,,,,,,2.5,1.3,2.1" << false << 3 << 2
                                                   << QList<int>{4};
        // clang-format on
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(int, mode);
        QFETCH(int, fix);
        QFETCH(QList<int>, satellites);

        NmeaGsaSentence gsa;
        gsa->satellites = {99};
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(gsa.read(fields), ok);
        QCOMPARE(int(gsa->mode), mode);
        QCOMPARE(int(gsa->fix), fix);
        QCOMPARE(gsa->satellites, satellites);
        QCOMPARE(gsa->pdop, 2.5);
        QCOMPARE(gsa->hdop, 1.3);
        QCOMPARE(gsa->vdop, 2.1);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("body");
        // The count leaves out the header: mode and fix, twelve satellite slots and two dilutions
        // make 2 + 12 + 2 = 16, one short of the lines that read.
        QTest::newRow("16 fields") << "GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3";
        QTest::newRow("bad mode") << "GPGSA,X,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1";
        QTest::newRow("bad dilution") << "GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,x";
    }

    // A header that does not parse leaves the satellite list alone.
    void failures()
    {
        QFETCH(QString, body);
        NmeaGsaSentence gsa;
        gsa->satellites = {99};
        QList<QString> fields = nmeaFields(body);
        QVERIFY(!gsa.read(fields));
        QCOMPARE(gsa->satellites, QList<int>{99});
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaGsaSentence)
#include "tst_nmeagsasentence.moc"
