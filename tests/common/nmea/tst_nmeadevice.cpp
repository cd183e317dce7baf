/*
 * Feeds raw bytes to NmeaDevice and checks which lines it counts, accepts and dispatches.
 * FeedDevice plays the source, TestSentence keeps the decoded fields, and Recorder takes a
 * snapshot at each readyRead; sentences must be registered and recorders attached before bytes are
 * fed. Two counters are kept apart throughout: lines parsed, which includes rejected ones, and
 * lines valid, which includes those nobody registered for. Later tests cover resynchronising,
 * ownership, switching sources, UDP peer filtering and the connection watchdog.
 */
#include "NmeaTestLine.h"
#include "nmea/NmeaDevice.h"
#include "nmea/NmeaGgaSentence.h"
#include "nmea/NmeaRmcSentence.h"
#include "nmea/NmeaSentence.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using namespace Zelvorin::Common;

namespace {

// A serial-port-like source: bytes fed in are announced with readyRead at once.
class FeedDevice : public QIODevice
{
public:
    // Unbuffered keeps QIODevice from holding a read-ahead copy, so m_pending stays the one place
    // where unread bytes wait.
    FeedDevice() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    // A sequential device has no size or position to seek to, so a reader must go by
    // bytesAvailable and readyRead, as with a serial port or socket.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    // The signal is emitted from inside this call, so a directly connected reader has handled the
    // bytes before feed returns. The tests rely on that and check results right after it without
    // an event loop.
    void feed(const QByteArray& bytes)
    {
        m_pending += bytes;
        emit readyRead();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Hands out at most what is pending and removes it, so bytes not asked for stay for the
        // next read. With nothing pending it returns 0, meaning no data yet.
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

// Keeps the fields it is handed, so a test sees exactly what the device dispatched.
class TestSentence : public NmeaSentence<QList<QString>, TestSentence>
{
public:
    TestSentence()
        : NmeaSentence(QStringLiteral("TST"))
    {
    }
    // The fields are stored before the verdict is returned, so a rejected line still leaves its
    // fields visible to the recorder.
    bool read(QList<QString>& fields) override
    {
        *data() = fields;
        return accept;
    }
    // Set to false to simulate fields that cannot be decoded; the device then reports FieldError
    // for the sentence.
    bool accept = true;
};

// Copies of a sentence's state. They have to be copies because the same sentence object is filled
// again by the next line.
struct Dispatch
{
    QString talker;
    QString id;
    QString line;
    QList<QString> fields;
    NmeaStatus status;
};

// Records every readyRead of a sentence, with what the sentence held at that moment.
class Recorder : public QObject
{
public:
    // The recorder is the context object of the connection, so destroying it disconnects the
    // lambda before its list of dispatches is gone.
    explicit Recorder(TestSentence* sentence)
    {
        connect(sentence, &INmeaSentence::readyRead, this, [this, sentence](INmeaSentence* emitter) {
            QCOMPARE(emitter, sentence);
            // Everything is read while readyRead is being delivered, when talker, line, fields and
            // status still belong to the same input line.
            dispatches.append(
                {sentence->talker(), sentence->id(), sentence->sentence(), *sentence->data(), sentence->status()});
        });
    }
    QList<QString> lines() const
    {
        QList<QString> result;
        for (const Dispatch& d : dispatches)
            result.append(d.line);
        return result;
    }
    QList<Dispatch> dispatches;
};

} // namespace

class tst_NmeaDevice : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row. Sentences are released through deferred deletion,
    // and no event loop runs between tests to carry it out, so the events are flushed here.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // One line per row: whether it passes the line check.
    void lineCheck_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");

        QTest::newRow("checksummed") << nmeaLine("GPTST,1,2") << true;
        // The checksum is the XOR of the bytes between the dollar sign and the asterisk: GPTST and
        // the comma give 0x68, then a (0x61) gives 0x09 and b (0x62) gives 0x6B.
        QTest::newRow("upper-case checksum letters") << QByteArray("$GPTST,ab*6B\r\n") << true;
        QTest::newRow("lower-case checksum letters") << QByteArray("$GPTST,ab*6b\r\n") << true;
        QTest::newRow("no checksum") << QByteArray("$GPTST,1,2\r\n") << true;
        // The length limits count the whole line, with the dollar sign and CR LF: 6 + 2 = 8 here.
        // At the upper end 7 + 246 + 2 = 255 is the longest accepted line.
        QTest::newRow("exactly 8 characters") << QByteArray("$GPTST\r\n") << true;
        QTest::newRow("7 characters") << QByteArray("$GPTS\r\n") << false;
        QTest::newRow("255 characters") << QByteArray("$GPTST," + QByteArray(246, 'x') + "\r\n") << true;
        QTest::newRow("256 characters") << QByteArray("$GPTST," + QByteArray(247, 'x') + "\r\n") << false;
        // The checksum in this row is right; the line fails because it does not begin with the
        // dollar sign.
        QTest::newRow("leading space") << QByteArray(" " + nmeaLine("GPTST,1,2")) << false;
        QTest::newRow("stray byte before dollar") << QByteArray("\x01" + nmeaLine("GPTST,1,2")) << false;
        QTest::newRow("bad checksum") << QByteArray("$GPTST,1,2*00\r\n") << false;
        QTest::newRow("checksum not hexadecimal") << QByteArray("$GPTST,1,2*G1\r\n") << false;
        QTest::newRow("one checksum digit") << QByteArray("$GPTST,1,2*5\r\n") << false;
        // chopped(2) takes off CR LF so that the extra text lands directly behind a correct
        // checksum.
        QTest::newRow("text after checksum") << QByteArray(nmeaLine("GPTST,1,2").chopped(2) + ",3\r\n") << false;
        // nmeaLine computes a matching checksum for this row and the next, so the address alone
        // causes the rejection.
        QTest::newRow("lower-case address") << nmeaLine("gptst,1,2") << false;
        QTest::newRow("digit in address") << nmeaLine("GP7ST,1,2") << false;

        // The checksum covers the bytes as received, so a byte that is not UTF-8 (line noise,
        // a wrong baud rate) still counts and a line checksummed without it is dropped.
        const auto withBytes = [](const QByteArray& inserted, bool counted) {
            const QByteArray head = "GPTST,a";
            const QByteArray tail = "b";
            if (counted)
                return nmeaLine(head + inserted + tail);
            // The checksum is computed first and the byte slipped in afterwards, as line noise
            // would do. The 1 skips the dollar sign, so the insertion point is index 8, right
            // after the a.
            return nmeaLine(head + tail).insert(1 + head.size(), inserted);
        };
        const QList<std::pair<const char*, QByteArray>> insertions{{"byte 0x80", "\x80"},
                                                                   {"byte 0xBF", "\xBF"},
                                                                   {"byte 0xFE", "\xFE"},
                                                                   {"byte 0xFF", "\xFF"},
                                                                   {"degree sign", "\xC2\xB0"}};
        for (const auto& [name, inserted] : insertions) {
            QTest::addRow("%s, checksum without it", name) << withBytes(inserted, false) << false;
            QTest::addRow("%s, checksum with it", name) << withBytes(inserted, true) << true;
        }
        // Only 0xB0 goes into the checksum, then 0xC2 is put in front of it to form a UTF-8 degree
        // sign. A check made on decoded text would see code 0xB0 and accept the line; a check on
        // the raw bytes rejects it.
        QTest::newRow("degree sign, checksum over its Latin-1 code")
            << nmeaLine("GPTST,a\xB0").insert(8, '\xC2') << false;
        QTest::newRow("GLL with 0xFF, checksum without it")
            << QByteArray("$GPGLL,4916.45,N,12311.12,W,225444,A\xFF*31\r\n") << false;
        // The two GLL rows differ by exactly the extra byte: 0x31 XOR 0xFF is 0xCE.
        QTest::newRow("GLL with 0xFF, checksum with it")
            << QByteArray("$GPGLL,4916.45,N,12311.12,W,225444,A\xFF*CE\r\n") << true;
    }

    void lineCheck()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        // Registration hands the sentence to the device, which is why the tests create it with new
        // and do not delete it themselves.
        device.registerSentence(sentence);

        source.feed(line);

        // A rejected line still counts as parsed; the valid counter is what tells the two cases
        // apart.
        QCOMPARE(device.sentencesParsed(), 1u);
        QCOMPARE(device.sentencesValid(), valid ? 1u : 0u);
        // Only TST is registered; a valid line of another kind is counted and not dispatched.
        QCOMPARE(recorder.dispatches.size(), valid && line.startsWith("$GPTST") ? 1 : 0);
        if (!recorder.dispatches.isEmpty())
            QCOMPARE(recorder.dispatches.first().line, QString::fromUtf8(line));
    }

    // A line whose checksum counts every byte is read: fields are decoded from UTF-8, a byte
    // that is not UTF-8 becoming a replacement character in its own field.
    void fieldsDecoded()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        // The second literal is split because a hex escape takes as many hex digits as follow:
        // written together, the C would become part of the escape.
        source.feed(nmeaLine("GPTST,a\xC3,b")
                    + nmeaLine("GPTST,\xC2\xB0"
                               "C"));
        QCOMPARE(recorder.dispatches.size(), 2);
        // 0xC3 announces a two-byte UTF-8 sequence, but a comma follows. The comma must still
        // separate the fields, so the damage stays within the first one.
        QCOMPARE(recorder.dispatches.at(0).fields, (QList<QString>{QStringLiteral("a\uFFFD"), "b"}));
        QCOMPARE(recorder.dispatches.at(1).fields, QList<QString>{QStringLiteral("\u00B0C")});
    }

    void dispatchHandsOverTheLine()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        // The empty middle field must be kept as an empty string; dropping it would shift c into
        // the wrong position.
        const QByteArray line = nmeaLine("GNTST,a,,c");
        // The receive time is taken from the clock during feed, so it can only be bounded by
        // readings just before and just after.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        source.feed(line);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(recorder.dispatches.size(), 1);
        const Dispatch& d = recorder.dispatches.first();
        QCOMPARE(d.talker, QStringLiteral("GN"));
        QCOMPARE(d.id, QStringLiteral("TST"));
        QCOMPARE(d.line, QString::fromLatin1(line));
        QCOMPARE(d.fields, (QList<QString>{"a", "", "c"}));
        QCOMPARE(d.status, NmeaStatus::Valid);
        QCOMPARE(sentence->talkerId(), NmeaTalkerId::GN);
        QVERIFY(sentence->receiveTime() >= before && sentence->receiveTime() <= after);
    }

    // A line that passed its checks but whose fields did not decode is reported as such.
    void fieldFailureReported()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        sentence->accept = false;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        source.feed(nmeaLine("GPTST,1"));
        QCOMPARE(recorder.dispatches.size(), 1);
        // readyRead is emitted even when the fields are rejected, so a listener has to look at the
        // status before it uses the data.
        QCOMPARE(recorder.dispatches.first().status, NmeaStatus::FieldError);

        sentence->accept = true;
        source.feed(nmeaLine("GPTST,2"));
        // The status belongs to the latest line; an earlier FieldError does not stick.
        QCOMPARE(recorder.dispatches.last().status, NmeaStatus::Valid);
    }

    void realSentences()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        auto* gga = new NmeaGgaSentence;
        auto* rmc = new NmeaRmcSentence;
        QSignalSpy ggaSpy(gga, &INmeaSentence::readyRead);
        QSignalSpy rmcSpy(rmc, &INmeaSentence::readyRead);
        device.registerSentence(gga);
        device.registerSentence(rmc);

        // Both sentences arrive in one read, and each must reach its own handler exactly once.
        source.feed("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
                    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");

        QCOMPARE(ggaSpy.size(), 1);
        QCOMPARE(gga->status(), NmeaStatus::Valid);
        QCOMPARE(gga->data()->altitude, 545.4);
        QCOMPARE(gga->data()->geoidSeparation, 46.9);
        QCOMPARE(rmcSpy.size(), 1);
        QCOMPARE(rmc->status(), NmeaStatus::Valid);
        QCOMPARE(rmc->data()->date.day, 23);
        QCOMPARE(rmc->data()->date.month, 3);
        // The field reads 003.1 with W. Variation to the west is negative, so it becomes -3.1.
        QCOMPARE(rmc->data()->variation, -3.1);
    }

    // How the bytes are cut into reads must not change which lines come out.
    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QString>>("lines");
        QTest::addColumn<int>("parsed");

        const QByteArray a = nmeaLine("GPTST,a");
        const QByteArray b = nmeaLine("GPTST,b");
        // clang-format off
        QTest::newRow("two lines in one read") << QList<QByteArray>{a + b} << QList<QString>{a, b} << 2;
        QTest::newRow("line split over two reads") << QList<QByteArray>{a.left(5), a.mid(5)} << QList<QString>{a}
                                                   << 1;
        // The first read ends in CR and the second starts with LF, so the line end has to be
        // recognised across two reads.
        QTest::newRow("split between CR and LF") << QList<QByteArray>{a.chopped(1), a.right(1) + b}
                                                 << QList<QString>{a, b} << 2;
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> bytes;
            for (const char c : a + b)
                bytes.append(QByteArray(1, c));
            return bytes;
        }() << QList<QString>{a, b} << 2;
        // The two sentences merge into one line that ends at the CR LF of the second. It is
        // counted once and fails its check, so nothing is dispatched.
        QTest::newRow("LF alone does not end a line") << QList<QByteArray>{"$GPTST,x\n" + a}
                                                      << QList<QString>{} << 1;
        // The first 8 bytes of b have no line end yet, so they count as received bytes but not as
        // a parsed line.
        QTest::newRow("unfinished line waits") << QList<QByteArray>{a + b.left(8)} << QList<QString>{a} << 1;
        // The noise ends in CR LF and therefore counts as a line, which gives 3 parsed for 2
        // dispatched.
        QTest::newRow("garbage line between") << QList<QByteArray>{a + "noise\r\n" + b} << QList<QString>{a, b}
                                              << 3;
        // clang-format on
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QString>, lines);
        QFETCH(int, parsed);
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        qint64 total = 0;
        for (const QByteArray& read : reads) {
            source.feed(read);
            total += read.size();
        }
        QCOMPARE(recorder.lines(), lines);
        QCOMPARE(device.sentencesParsed(), quint32(parsed));
        // Bytes are counted as they arrive, including those of rejected and unfinished lines.
        QCOMPARE(device.bytesReceived(), quint64(total));
    }

    // A source that never sends CR LF must not grow the buffer; the device resynchronises
    // on the next sentence start.
    void streamWithoutLineEnds_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        const QByteArray line = nmeaLine("GPTST,ok");
        // 5000 bytes is far beyond the 255-character line limit, so this cannot be the beginning
        // of an acceptable line.
        const QByteArray junk(5000, 'x');
        QTest::newRow("junk then sentence in one read") << QList<QByteArray>{junk + line};
        QTest::newRow("junk then sentence split") << QList<QByteArray>{junk + line.left(6), line.mid(6)};
        // The dollar sign in front of the junk looks like a sentence start. It must be given up,
        // or the real sentence that follows would be swallowed as its tail.
        QTest::newRow("unfinished sentence start far back") << QList<QByteArray>{'$' + junk, line};
        // The first read ends in the dollar sign of the real sentence. Dropping the whole buffer
        // at that point would lose it, and the rest could no longer be recognised.
        QTest::newRow("sentence start kept across the drop") << QList<QByteArray>{junk + line.left(1), line.mid(1)};
        QTest::newRow("junk ending in CR") << QList<QByteArray>{junk + "\r", "\n" + line};
        // About one million bytes without a line end (2000 reads of 512) arrive before the
        // sentence, which must still be found.
        QTest::newRow("long junk in many reads") << QList<QByteArray>(2000, QByteArray(512, 'y')) + QList{line};
    }

    void streamWithoutLineEnds()
    {
        QFETCH(QList<QByteArray>, reads);
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        for (const QByteArray& read : reads)
            source.feed(read);

        QCOMPARE(recorder.dispatches.size(), 1);
        QCOMPARE(recorder.dispatches.first().fields, QList<QString>{"ok"});
    }

    void overlongLineCounted()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        source.feed("$GPTST," + QByteArray(400, 'x') + "\r\n" + nmeaLine("GPTST,next"));
        // Here the overlong line does end in CR LF, so it is counted as a rejected line and not
        // silently discarded.
        QCOMPARE(device.sentencesParsed(), 2u);
        QCOMPARE(device.sentencesValid(), 1u);
    }

    void unregisteredIdentifierCounted()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);
        source.feed(nmeaLine("GPXYZ,1") + nmeaLine("GPTS,1"));
        QCOMPARE(device.sentencesParsed(), 2u);
        // Validity is judged by the line alone: both lines count as valid although neither is
        // meant for the registered TST sentence.
        QCOMPARE(device.sentencesValid(), 2u);
        QVERIFY(recorder.dispatches.isEmpty());
    }

    void laterRegistrationReplaces()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        auto* first = new TestSentence;
        auto* second = new TestSentence;
        Recorder firstRecorder(first);
        Recorder secondRecorder(second);
        device.registerSentence(first);
        device.registerSentence(second);
        // Registering null has no effect; the second sentence still receives the line below.
        device.registerSentence(nullptr);

        source.feed(nmeaLine("GPTST,1"));
        QVERIFY(firstRecorder.dispatches.isEmpty());
        QCOMPARE(secondRecorder.dispatches.size(), 1);
        delete first; // displaced, so still the caller's
    }

    void destructionReleasesSentences()
    {
        QPointer<TestSentence> sentence = new TestSentence;
        {
            NmeaDevice device;
            device.registerSentence(sentence);
        }
        // The sentence outlives the device until deferred deletions are delivered. After that the
        // QPointer turns null, which shows that the device really released it.
        QVERIFY(sentence);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sentence);
    }

    void setDevice()
    {
        FeedDevice first;
        FeedDevice second;
        NmeaDevice device(&first);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        first.feed(nmeaLine("GPTST,1") + "$GPTST,unfinished");
        // Setting the current source again returns null and resets nothing: the parsed count stays
        // at 1.
        QCOMPARE(device.setDevice(&first), nullptr);
        QCOMPARE(device.sentencesParsed(), 1u);

        // A real change returns the previous source, which stays with the caller, and restarts the
        // counters at 0.
        QCOMPARE(device.setDevice(&second), &first);
        QCOMPARE(device.device(), &second);
        QCOMPARE(device.sentencesParsed(), 0u);
        QCOMPARE(device.bytesReceived(), 0u);

        // The old source is no longer heard; the unfinished line was dropped with the buffer.
        first.feed(nmeaLine("GPTST,old"));
        // Had the unfinished text survived, the tail would have completed a valid line without
        // checksum. Instead it counts as one rejected line, giving 2 parsed and 1 valid.
        second.feed(",tail\r\n" + nmeaLine("GPTST,2"));
        QCOMPARE(recorder.dispatches.size(), 2);
        QCOMPARE(recorder.dispatches.last().fields, QList<QString>{"2"});
        QCOMPARE(device.sentencesParsed(), 2u);
        QCOMPARE(device.sentencesValid(), 1u);
    }

    void destroyedSourceForgotten()
    {
        NmeaDevice device;
        {
            FeedDevice source;
            device.setDevice(&source);
        }
        // The device must notice by itself that its source was destroyed. The direct readReady
        // call below shows that reading without a source is harmless and does not mark it as
        // connected.
        QCOMPARE(device.device(), nullptr);
        device.readReady();
        QVERIFY(!device.connected());
    }

    void udpPeerFilter()
    {
        QUdpSocket peer;
        QUdpSocket stranger;
        QUdpSocket socket;
        // Port 0 lets the system choose a free port, so parallel test runs do not collide.
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        socket.connectToHost(QHostAddress::LocalHost, peer.localPort());
        QVERIFY(socket.waitForConnected(5000));

        NmeaDevice device(&socket);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        // The stranger sends first, so a datagram wrongly let through would normally be recorded
        // ahead of the peer's and show up in the checks below.
        stranger.writeDatagram(nmeaLine("GPTST,stranger"), QHostAddress::LocalHost, socket.localPort());
        peer.writeDatagram(nmeaLine("GPTST,peer"), QHostAddress::LocalHost, socket.localPort());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.dispatches.size(), 1, 10000);
        QCOMPARE(recorder.dispatches.first().fields, QList<QString>{"peer"});
    }

    void udpWithoutPeerDropsAll()
    {
        QUdpSocket sender;
        QUdpSocket socket;
        QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        NmeaDevice device;
        device.setDevice(&socket);
        auto* sentence = new TestSentence;
        Recorder recorder(sentence);
        device.registerSentence(sentence);

        sender.writeDatagram(nmeaLine("GPTST,1"), QHostAddress::LocalHost, socket.localPort());
        // Waits until the datagram has really been read; without this, an empty list could just
        // mean that it had not arrived. Traffic marks the device as connected even though the
        // content is dropped and not counted.
        QTRY_VERIFY_WITH_TIMEOUT(!socket.hasPendingDatagrams() && device.connected(), 10000);
        QVERIFY(recorder.dispatches.isEmpty());
        QCOMPARE(device.bytesReceived(), 0u);
    }

    // Ten silent watchdog periods drop the connected state; the next data restores it.
    void watchdog()
    {
        FeedDevice source;
        NmeaDevice device(&source);
        QSignalSpy spy(&device, &NmeaDevice::connectedChanged);
        QVERIFY(!device.connected());

        // An incomplete line is enough: the connected state follows incoming data, not valid
        // sentences.
        source.feed("$GP");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QVERIFY(device.connected());

        // wait runs the event loop, which the watchdog timer needs to fire, and returns at the
        // first change; 20 seconds is only the upper bound.
        QVERIFY(spy.wait(20000));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
        QVERIFY(!device.connected());

        source.feed("TST\r\n");
        // Three signals in all: connected, lost, connected again. The last comes directly out of
        // feed, so no waiting is needed.
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(2).at(0).toBool(), true);
    }
};

// The socket and watchdog tests depend on events being delivered, and for that Qt needs a
// QCoreApplication object.
NORVEX_GUILESS_TEST_MAIN(tst_NmeaDevice)
#include "tst_nmeadevice.moc"
