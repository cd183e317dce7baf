/*
 * Tests reading GLL sentences into a record of position, time and status, including what the
 * record holds after a failed read.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaGllSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaGllSentence : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("status");

        // clang-format off
        QTest::newRow("active") << "GPGLL,4807.038,N,01131.000,E,225444,A" << true << 48.1173
                                << 11.0 + 31.0 / 60.0 << 1;
        // The eighth part, a mode letter, is optional: the row above succeeds without it. 12311.12
        // west is -(123 + 11.12 / 60).
        QTest::newRow("with mode field") << "GPGLL,4916.45,N,12311.12,W,225444,A,A" << true << 49.0 + 16.45 / 60.0
                                         << -(123.0 + 11.12 / 60.0) << 1;
        QTest::newRow("void") << "GNGLL,3345.123,S,15112.500,E,225444,V" << true << -(33.0 + 45.123 / 60.0)
                              << 151.0 + 12.5 / 60.0 << 2;
        // Status is read after position and time, so those are already stored when X fails, and
        // the status itself becomes 2, as for V.
        QTest::newRow("unknown status") << "GPGLL,4807.038,N,01131.000,E,225444,X" << false << 48.1173
                                        << 11.0 + 31.0 / 60.0 << 2;
        // clang-format on
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, status);

        NmeaGllSentence gll;
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(gll.read(fields), ok);
        QVERIFY(qAbs(gll->latitude - latitude) < 1e-9);
        QVERIFY(qAbs(gll->longitude - longitude) < 1e-9);
        // Every body in the table carries 225444, so the expected time is fixed here.
        QCOMPARE(gll->time.hour, 22);
        QCOMPARE(gll->time.minute, 54);
        QCOMPARE(gll->time.second, 44);
        QCOMPARE(gll->time.millisecond, 0);
        QCOMPARE(int(gll->status), status);
    }

    void tooFewFieldsLeavesRecord()
    {
        NmeaGllSentence gll;
        // Without the status there are six parts instead of seven. The position is valid, so the
        // zeros below show that the count is checked before anything is stored.
        QList<QString> fields = nmeaFields("GPGLL,4807.038,N,01131.000,E,225444");
        QVERIFY(!gll.read(fields));
        QCOMPARE(gll->latitude, 0.0);
        QCOMPARE(gll->time.hour, 0);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaGllSentence)
#include "tst_nmeagllsentence.moc"
