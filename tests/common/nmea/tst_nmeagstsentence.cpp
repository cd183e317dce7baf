/*
 * Checks that NmeaGstSentence::read fills a time, an rms, five deviations and an orientation from
 * the eight fields after the header, and what the record holds after a refused line. The failure
 * rows show that the field count is tested before anything is stored and that the values are then
 * stored in line order.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaGstSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaGstSentence : public QObject
{
    Q_OBJECT

private slots:
    void read()
    {
        NmeaGstSentence gst;
        QList<QString> fields = nmeaFields("GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031");
        QVERIFY(gst.read(fields));
        QCOMPARE(gst->time.hour, 17);
        QCOMPARE(gst->time.minute, 28);
        QCOMPARE(gst->time.second, 14);
        QCOMPARE(gst->rms, 0.006);
        QCOMPARE(gst->semiMajorDeviation, 0.023);
        QCOMPARE(gst->semiMinorDeviation, 0.020);
        QCOMPARE(gst->semiMajorOrientation, 273.6);
        QCOMPARE(gst->latitudeDeviation, 0.023);
        QCOMPARE(gst->longitudeDeviation, 0.020);
        QCOMPARE(gst->altitudeDeviation, 0.031);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("altitudeDeviation");
        // The rms of 0.006 is well formed here, yet it stays 0.0 because the short line is refused
        // first.
        QTest::newRow("7 fields") << "GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020" << 0.0 << 0.0;
        // Only the eighth value is bad, so the rms before it has been stored and remains after the
        // failure.
        QTest::newRow("bad last value") << "GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,x" << 0.006 << 0.0;
        QTest::newRow("bad time") << "GPGST,17a814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031" << 0.0 << 0.0;
    }

    void failures()
    {
        QFETCH(QString, body);
        QFETCH(double, rms);
        QFETCH(double, altitudeDeviation);
        NmeaGstSentence gst;
        QList<QString> fields = nmeaFields(body);
        QVERIFY(!gst.read(fields));
        QCOMPARE(gst->rms, rms);
        QCOMPARE(gst->altitudeDeviation, altitudeDeviation);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaGstSentence)
#include "tst_nmeagstsentence.moc"
