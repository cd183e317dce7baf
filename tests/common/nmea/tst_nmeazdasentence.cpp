/*
 * Checks that NmeaZdaSentence::read decodes a time, a date with a four-digit year and a zone
 * offset in hours and minutes. The record is seeded with nines in the date and zone, which shows
 * how far read got before it failed. A line with too few fields is refused before even the time is
 * stored.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaZdaSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaZdaSentence : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("zoneHours");
        QTest::addColumn<int>("zoneMinutes");
        QTest::newRow("utc") << "GPZDA,201530.00,04,07,2002,00,00" << true << 4 << 7 << 2002 << 0 << 0;
        // Only the hours carry the sign, so this zone reads as -5 and 30.
        QTest::newRow("local zone") << "GPZDA,201530.00,31,12,1999,-05,30" << true << 31 << 12 << 1999 << -5 << 30;
        // Empty zone fields count as zero: they replace the seeded nines and do not fail the line.
        QTest::newRow("empty zone") << "GPZDA,201530.00,04,07,2002,," << true << 4 << 7 << 2002 << 0 << 0;
        // Fields are stored from left to right until one fails. Day 4 is kept, the bad month
        // becomes 0, and the year and the zone still hold their seed of 9.
        QTest::newRow("bad month") << "GPZDA,201530.00,04,July,2002,00,00" << false << 4 << 0 << 9 << 9 << 9;
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, zoneHours);
        QFETCH(int, zoneMinutes);

        NmeaZdaSentence zda;
        zda = NmeaGpsZda{NmeaGpsTime{}, NmeaGpsDate{9, 9, 9}, 9, 9};
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(zda.read(fields), ok);
        QCOMPARE(zda->time.hour, 20);
        QCOMPARE(zda->time.minute, 15);
        QCOMPARE(zda->time.second, 30);
        QCOMPARE(zda->date.day, day);
        QCOMPARE(zda->date.month, month);
        QCOMPARE(zda->date.year, year);
        QCOMPARE(zda->zoneHours, zoneHours);
        QCOMPARE(zda->zoneMinutes, zoneMinutes);
    }

    void tooFewFields()
    {
        NmeaZdaSentence zda;
        QList<QString> fields = nmeaFields("GPZDA,201530.00,04,07,2002,00");
        QVERIFY(!zda.read(fields));
        QCOMPARE(zda->time.hour, 0);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaZdaSentence)
#include "tst_nmeazdasentence.moc"
