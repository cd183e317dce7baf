/*
 * Tests how a GGA sentence is read into a position record. nmeaFields() turns a sentence body,
 * written without dollar sign or checksum, into the field list that read() consumes, and the
 * record is then inspected through data() or the arrow operator. Besides complete sentences, the
 * tests fix how far the record has changed when read() returns false, because fields are stored
 * one after another.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaGgaSentence.h"

#include <QTest>

#include <cmath>

using namespace Zelvorin::Common;

class tst_NmeaGgaSentence : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("satellites");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("separation");

        // The separation is the field after the altitude's unit letter.
        // clang-format off
        QTest::newRow("full fix") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"
                                  << true << 1 << 8 << 545.4 << 46.9;
        QTest::newRow("negative separation") << "GNGGA,001043.00,4807.038,N,01131.000,E,4,12,0.6,12.0,M,-3.5,M,1.0,0000"
                                             << true << 4 << 12 << 12.0 << -3.5;
        // An empty separation does not fail the sentence; it is stored as NaN.
        QTest::newRow("separation empty") << "GPGGA,123519,4807.038,N,01131.000,E,2,05,1.2,545.4,M,,M,,"
                                          << true << 2 << 5 << 545.4 << std::nan("");
        // Counting GPGGA, this body has twelve parts and the separation is the last. The unit and
        // the differential fields after it may be missing.
        QTest::newRow("ends after separation") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9"
                                               << true << 1 << 8 << 545.4 << 46.9;
        // clang-format on
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(int, quality);
        QFETCH(int, satellites);
        QFETCH(double, altitude);
        QFETCH(double, separation);

        NmeaGgaSentence gga;
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(gga.read(fields), ok);
        const NmeaGpsGga& record = *gga.data();
        // All rows share one position, so it is not a column. The tolerance of 1e-9 degrees is
        // about 0.1 mm on the ground.
        QVERIFY(qAbs(record.latitude - 48.1173) < 1e-9);
        QVERIFY(qAbs(record.longitude - (11.0 + 31.0 / 60.0)) < 1e-9);
        QCOMPARE(int(record.quality), quality);
        QCOMPARE(record.satellites, satellites);
        QCOMPARE(record.altitude, altitude);
        if (std::isnan(separation))
            QVERIFY(std::isnan(record.geoidSeparation));
        else
            QCOMPARE(record.geoidSeparation, separation);
    }

    void timeRead()
    {
        NmeaGgaSentence gga;
        QList<QString> fields = nmeaFields("GPGGA,123519.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        QVERIFY(gga.read(fields));
        QCOMPARE(gga->time.hour, 12);
        QCOMPARE(gga->time.minute, 35);
        QCOMPARE(gga->time.second, 19);
        QCOMPARE(gga->time.millisecond, 250);
        QCOMPARE(gga->hdop, 0.9);
    }

    // Fields before the failing one keep their new values; later ones keep the old record.
    void failures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("latitudeRead");
        QTest::addColumn<bool>("altitudeRead");
        // Eleven parts, one short of the separation: read() must refuse before it stores the
        // position.
        QTest::newRow("too few fields") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M" << false << false;
        // The empty time parses, but the empty latitude fails, so the altitude is never reached.
        QTest::newRow("no fix, empty position") << "GPGGA,,,,,,0,00,99.99,,,,,," << false << false;
        QTest::newRow("bad quality") << "GPGGA,123519,4807.038,N,01131.000,E,X,08,0.9,545.4,M,46.9,M,," << true
                                     << false;
        // The separation comes after the altitude, so 545.4 is already stored when "4x" makes
        // read() return false.
        QTest::newRow("bad separation") << "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,4x,M,," << true
                                        << true;
    }

    void failures()
    {
        QFETCH(QString, body);
        QFETCH(bool, latitudeRead);
        QFETCH(bool, altitudeRead);
        NmeaGgaSentence gga;
        NmeaGpsGga old{};
        old.latitude = -1.0;
        old.altitude = -2.0;
        // The record is preloaded with values that no sentence here contains, so an untouched
        // altitude shows as -2.0 and cannot pass for a parsed or zeroed one.
        gga = old;

        QList<QString> fields = nmeaFields(body);
        QVERIFY(!gga.read(fields));
        // Comparing against the flag checks both directions: a latitude stored when it should not
        // be fails as well.
        QCOMPARE(qAbs(gga->latitude - 48.1173) < 1e-9, latitudeRead);
        QCOMPARE(gga->altitude, altitudeRead ? 545.4 : -2.0);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaGgaSentence)
#include "tst_nmeaggasentence.moc"
