/*
 * Checks what the sentence classes have in common, using GGA, GSA and HDT objects: the fresh
 * state, the talker, cloning and assignment. The tests keep two kinds of state apart, the decoded
 * record reached through the arrow operator and the data about the line, such as talker, text and
 * status. Cloning carries over neither, and assignment carries only the record.
 */
#include "nmea/NmeaGgaSentence.h"
#include "nmea/NmeaGsaSentence.h"
#include "nmea/NmeaHdtSentence.h"

#include <QTest>

#include <memory>

using namespace Zelvorin::Common;

class tst_NmeaSentence : public QObject
{
    Q_OBJECT

private slots:
    void freshSentence()
    {
        NmeaGgaSentence gga;
        QCOMPARE(gga.mnemonic(), QStringLiteral("GGA"));
        QCOMPARE(gga.receiveTime(), 0);
        QVERIFY(gga.sentence().isEmpty());
        QVERIFY(gga.id().isEmpty());
        QCOMPARE(gga.status(), NmeaStatus::Valid);
        QCOMPARE(gga.talkerId(), NmeaTalkerId::Unknown);
        QCOMPARE(gga->satellites, 0);
        QCOMPARE(gga->altitude, 0.0);
    }

    void talkerSetsId_data()
    {
        QTest::addColumn<QString>("talker");
        QTest::addColumn<int>("id");
        QTest::newRow("GPS") << "GP" << int(NmeaTalkerId::GP);
        QTest::newRow("compass") << "HC" << int(NmeaTalkerId::HC);
        QTest::newRow("proprietary") << "PG" << 0;
    }

    void talkerSetsId()
    {
        QFETCH(QString, talker);
        QFETCH(int, id);
        NmeaHdtSentence hdt;
        // A known talker is set first, so the proprietary row also shows that an unrecognised
        // talker resets the id to 0 instead of keeping the one for GL.
        hdt.setTalker(QStringLiteral("GL"));
        hdt.setTalker(talker);
        QCOMPARE(hdt.talker(), talker);
        QCOMPARE(int(hdt.talkerId()), id);
    }

    // A clone is a new, empty sentence of the same class.
    void cloneIsEmpty()
    {
        NmeaGsaSentence gsa;
        gsa->satellites = {4, 5};
        gsa.setSentence(QStringLiteral("$GPGSA,...\r\n"));
        gsa.setStatus(NmeaStatus::FieldError);

        // The caller owns what clone returns, so it goes straight into a unique_ptr. The cast
        // below then checks the concrete class behind the INmeaSentence pointer.
        const std::unique_ptr<INmeaSentence> copy(gsa.clone());
        auto* clone = dynamic_cast<NmeaGsaSentence*>(copy.get());
        QVERIFY(clone);
        QCOMPARE(clone->mnemonic(), QStringLiteral("GSA"));
        QVERIFY(clone->data()->satellites.isEmpty());
        QVERIFY(clone->sentence().isEmpty());
        QCOMPARE(clone->status(), NmeaStatus::Valid);
    }

    // Assignment carries the record and nothing of the line bookkeeping.
    void assignmentCopiesRecordOnly()
    {
        NmeaHdtSentence source;
        source->heading = 274.07;
        source.setTalker(QStringLiteral("HE"));
        source.setSentence(QStringLiteral("$HEHDT,274.07,T\r\n"));

        NmeaHdtSentence copied;
        copied = source;
        QCOMPARE(copied->heading, 274.07);
        QCOMPARE(copied.talkerId(), NmeaTalkerId::Unknown);
        QVERIFY(copied.sentence().isEmpty());

        NmeaHdtSentence moved;
        // Moving follows the same rule as copying: the heading arrives and the talker stays empty.
        moved = std::move(copied);
        QCOMPARE(moved->heading, 274.07);
        QVERIFY(moved.talker().isEmpty());

        // A bare record can be assigned to a sentence, and a sentence converts back to its record,
        // without any line being read.
        moved = NmeaGpsHdt{12.5};
        const NmeaGpsHdt record = moved;
        QCOMPARE(record.heading, 12.5);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_NmeaSentence)
#include "tst_nmeasentence.moc"
