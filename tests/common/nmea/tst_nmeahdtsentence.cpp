/*
 * Checks that NmeaHdtSentence::read accepts a heading only with the letter T, and what it leaves
 * in the record when it refuses a line.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaHdtSentence.h"

#include <QTest>

using namespace Zelvorin::Common;

class tst_NmeaHdtSentence : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("heading");
        QTest::newRow("true heading") << "HEHDT,274.07,T" << true << 274.07;
        // The heading is stored before the letter is checked, so it stays in the record after the
        // refusal.
        QTest::newRow("magnetic is refused") << "HEHDT,274.07,M" << false << 274.07;
        QTest::newRow("no type letter") << "HEHDT,274.07," << false << 274.07;
        QTest::newRow("bad heading") << "HEHDT,27x,T" << false << 0.0;
        QTest::newRow("one field") << "HEHDT,274.07" << false << -1.0;
    }

    void read()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(double, heading);
        NmeaHdtSentence hdt;
        // The seed separates two failures: an unreadable heading overwrites it with 0.0, while a
        // line with too few fields leaves -1.0.
        hdt->heading = -1.0;
        QList<QString> fields = nmeaFields(body);
        QCOMPARE(hdt.read(fields), ok);
        QCOMPARE(hdt->heading, heading);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaHdtSentence)
#include "tst_nmeahdtsentence.moc"
