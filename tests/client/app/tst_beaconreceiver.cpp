/*
 * Runs a BeaconReceiver on a real UDP socket and watches its beaconReceived signal while datagrams
 * arrive over loopback or, in one test, by multicast between two network namespaces. A test starts
 * the receiver, attaches a spy, sends, and then lets the event loop run until the awaited beacon
 * shows up. The tests share one fixed port, so each has to leave it free for the next, which the
 * receivers and sockets do by going out of scope. Without a network namespace of its own the whole
 * run is skipped.
 */
#include "app/BeaconReceiver.h"

#include "BeaconSender.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QTest>
#include <QThread>

using Zelvorin::Beacon;
using Zelvorin::BeaconReceiver;
using Zelvorin::Testing::BeaconSender;

namespace {

constexpr quint16 kPort = 6666;

QByteArray beaconNamed(const QByteArray& name)
{
    // The hardware id follows from the name, "HW-alpha" for "alpha", so beacons of different names
    // differ in both texts.
    return BeaconSender::datagram({name, "HW-" + name, 50051});
}

QStringList names(const QSignalSpy& spy)
{
    // Names come out in the order of the signals and repeats are kept, so a comparison checks
    // order and count too.
    QStringList result;
    for (const QList<QVariant>& emission : spy)
        result << emission.at(0).value<Beacon>().name();
    return result;
}

// Whether a socket that refuses sharing can take the port, i.e. nobody listens on it.
bool portFree()
{
    // The probe lives just for this call; its destructor gives the port back, so asking does not
    // occupy it.
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, kPort, QAbstractSocket::DontShareAddress);
}

} // namespace

class TestBeaconReceiver : public QObject
{
    Q_OBJECT

public:
    explicit TestBeaconReceiver(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void onlyWellFormedAnnounced_data();
    void onlyWellFormedAnnounced();
    void startAgainKeepsListening();
    void stopReleasesPort();
    void bindRefused();
    void multicastBeaconFromController();
    void senderBeyondItsShareDropped();
    void oneBatchPerTurn();

private:
    QString m_isolationError;
};

void TestBeaconReceiver::initTestCase()
{
    // A skip in initTestCase skips all the test functions, so none of them binds the port outside
    // an isolated namespace.
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("receiver tests need a network namespace of their own, and " + m_isolationError));
}

void TestBeaconReceiver::onlyWellFormedAnnounced_data()
{
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::addColumn<QStringList>("announced");

    const QByteArray good = beaconNamed("alpha");
    QByteArray badChecksum = good;
    // Byte 60 lies in the payload, and the checksum is not made right again, so this datagram has
    // the proper length and header but a wrong sum.
    badChecksum[60] = 'x';

    // clang-format off
    QTest::newRow("one beacon") << QList<QByteArray>{good} << QStringList{"alpha"};
    QTest::newRow("repeats announced each time") << QList<QByteArray>{good, good} << QStringList{"alpha", "alpha"};
    // The good beacon comes last on purpose: it is announced only if the receiver has read past
    // the bad datagrams, the zero-length one included, rather than stopping at them.
    QTest::newRow("malformed dropped")
        << QList<QByteArray>{good.left(127), good + 'x', badChecksum, QByteArray(65507, 'Z'), QByteArray(), good}
        << QStringList{"alpha"};
    QTest::newRow("two controllers") << QList<QByteArray>{good, beaconNamed("beta")} << QStringList{"alpha", "beta"};
    // clang-format on
}

// Loopback keeps datagram order, so the last marker beacon shows everything before it was read.
void TestBeaconReceiver::onlyWellFormedAnnounced()
{
    QFETCH(QList<QByteArray>, datagrams);
    QFETCH(QStringList, announced);

    BeaconReceiver receiver(kPort);
    QVERIFY(receiver.start());
    QSignalSpy spy(&receiver, &BeaconReceiver::beaconReceived);
    BeaconSender sender;
    // All of a row comes from one sender, so its datagrams and the marker together must stay
    // within BeaconReceiver::SenderBudget, or good ones would be dropped.
    for (const QByteArray& datagram : datagrams)
        QVERIFY(sender.send(datagram, QHostAddress::LocalHost, kPort));
    QVERIFY(sender.send(beaconNamed("marker"), QHostAddress::LocalHost, kPort));

    QTRY_VERIFY(names(spy).contains(QStringLiteral("marker")));
    // The whole list is compared, so a malformed datagram that got announced would show up as an
    // extra name before the marker.
    QCOMPARE(names(spy), announced << QStringLiteral("marker"));
    const Beacon first = spy.first().at(0).value<Beacon>();
    QCOMPARE(first.address(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(first.port(), quint16(50051));
    QVERIFY(first.time().isValid());
}

void TestBeaconReceiver::startAgainKeepsListening()
{
    BeaconReceiver receiver(kPort);
    QVERIFY(receiver.start());
    QVERIFY(receiver.start());
    QSignalSpy spy(&receiver, &BeaconReceiver::beaconReceived);
    // The temporary sender is gone after this statement; the datagram already waits in the
    // receiver's socket queue and is read once the event loop runs.
    QVERIFY(BeaconSender().send(beaconNamed("again"), QHostAddress::LocalHost, kPort));
    QTRY_COMPARE(names(spy), QStringList{"again"});
}

void TestBeaconReceiver::stopReleasesPort()
{
    BeaconReceiver receiver(kPort);
    // Stopping a receiver that never started counts as success, as does stopping it twice below.
    QVERIFY(receiver.stop());
    QVERIFY(receiver.start());
    QVERIFY(!portFree());
    QVERIFY(receiver.stop());
    QVERIFY(portFree());
    QVERIFY(receiver.stop());
}

void TestBeaconReceiver::bindRefused()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, kPort, QAbstractSocket::DontShareAddress));
    BeaconReceiver receiver(kPort);
    // Has to be set before the start that logs the message. Qt Test also fails the test if the
    // message never comes, so this checks the logging as well.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Failed to bind socket with error: .+"));
    QVERIFY(!receiver.start());
    holder.close();
    // A refused start must leave nothing behind that keeps a later one from binding.
    QVERIFY(receiver.start());
}

// A controller in one namespace, the client in another, a veth pair between them: the beacon
// has to arrive through the group join on the client's interface.
void TestBeaconReceiver::multicastBeaconFromController()
{
    using NetworkNamespace::Named;
    // The process id keeps names apart between runs at the same time. It also keeps the interface
    // names short: three letters and at most seven digits stay under Linux's limit of 15
    // characters.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const Named controller(QStringLiteral("nvx-ctl-") + tag);
    const Named client(QStringLiteral("nvx-cli-") + tag);
    const QString namespaceErrors = (QStringList{controller.error(), client.error()}).join(QStringLiteral("; "));
    if (!controller.error().isEmpty() || !client.error().isEmpty())
        QSKIP(qPrintable("named network namespaces are not available (needs root and iproute2): " + namespaceErrors));

    const QString ctlIf = QStringLiteral("nvc") + tag;
    const QString cliIf = QStringLiteral("nvl") + tag;
    // Creates both ends of the pair directly in their namespaces. The helper returns an error
    // text, so an empty string means success.
    QCOMPARE(NetworkNamespace::ip({"link", "add", ctlIf, "netns", controller.name(), "type", "veth", "peer", "name",
                                   cliIf, "netns", client.name()}),
             QString());
    QCOMPARE(controller.run({"addr", "add", "10.66.0.1/24", "dev", ctlIf}), QString());
    QCOMPARE(controller.run({"link", "set", ctlIf, "up"}), QString());
    // The new namespace has no default route, so without this one the sender would find no way to
    // the multicast group.
    QCOMPARE(controller.run({"route", "add", "224.0.0.0/4", "dev", ctlIf}), QString());
    QCOMPARE(client.run({"addr", "add", "10.66.0.2/24", "dev", cliIf}), QString());
    QCOMPARE(client.run({"link", "set", cliIf, "up"}), QString());

    BeaconReceiver receiver(kPort);
    {
        // A socket stays in the network namespace it was created in, so the receiver has to start
        // inside this block and keeps hearing the client's side after it.
        const NetworkNamespace::Enter inClient(client);
        QVERIFY(inClient.entered());
        // The carrier comes up a moment after the link; only running interfaces are joined.
        QTRY_VERIFY(QNetworkInterface::interfaceFromName(cliIf).flags().testFlag(QNetworkInterface::IsRunning));
        QVERIFY(receiver.start());
    }
    QSignalSpy spy(&receiver, &BeaconReceiver::beaconReceived);

    QProcess sender;
    sender.start(QStringLiteral("ip"),
                 {"netns", "exec", controller.name(), QStringLiteral(BEACON_SENDER), "--to",
                  BeaconReceiver::multicastGroup().toString(), "--to-port", QString::number(kPort), "--name",
                  "Mast <b>7</b>", "--hardware-id", "KMRB-00A1", "--port", "50061", "--count", "150"});
    QVERIFY2(sender.waitForStarted(), qPrintable(sender.errorString()));
    // A failed check returns from the test early, and the guard still ends the process then. Being
    // declared after the namespaces, it runs before they are destroyed.
    const auto stopSender = qScopeGuard([&sender] {
        sender.kill();
        sender.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);

    const Beacon beacon = spy.first().at(0).value<Beacon>();
    QCOMPARE(beacon.name(), QStringLiteral("Mast <b>7</b>"));
    QCOMPARE(beacon.hardwareId(), QStringLiteral("KMRB-00A1"));
    // The address is that of the controller's end of the pair, so the beacon did cross it; the
    // port is the one given in the payload, not the UDP source port.
    QCOMPARE(beacon.uri(), QStringLiteral("10.66.0.1:50061"));
}

// One sender flooding is heard only up to its share, while another sender is still heard.
void TestBeaconReceiver::senderBeyondItsShareDropped()
{
    BeaconReceiver receiver(kPort);
    QVERIFY(receiver.start());
    QSignalSpy spy(&receiver, &BeaconReceiver::beaconReceived);
    BeaconSender flood;
    // Must be more than twice SenderBudget, or the upper bound below could not fail.
    const int sent = 100;
    for (int index = 0; index < sent; ++index)
        QVERIFY(flood.send(BeaconSender::datagram({"flood", "HW", quint32(40000 + index)}), QHostAddress::LocalHost,
                           kPort));
    QUdpSocket other;
    // Another loopback address makes this a sender with a share of its own; port 0 lets the system
    // pick one.
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QCOMPARE(other.writeDatagram(beaconNamed("other"), QHostAddress::LocalHost, kPort), qint64(128));

    // This beacon was sent last, so once it is heard the flood before it has been read and can be
    // counted.
    QTRY_VERIFY(names(spy).contains(QStringLiteral("other")));
    const auto flooded = names(spy).count(QStringLiteral("flood"));
    // The sends may straddle the turn of a second, which renews the share once.
    QVERIFY2(flooded >= 1 && flooded <= 2 * BeaconReceiver::SenderBudget, qPrintable(QString::number(flooded)));
}

// Datagrams waiting all at once are read a batch per turn of the event loop, so other events
// come between the batches; none is lost on the way.
void TestBeaconReceiver::oneBatchPerTurn()
{
    BeaconReceiver receiver(kPort);
    QVERIFY(receiver.start());
    QSignalSpy spy(&receiver, &BeaconReceiver::beaconReceived);
    // From senders of their own, so no sender's share limits them.
    const int senders = BeaconReceiver::BatchSize + 36;
    for (int index = 0; index < senders; ++index) {
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(index + 1)), 0));
        QCOMPARE(socket.writeDatagram(BeaconSender::datagram({"many", "HW", quint32(40000 + index)}),
                                      QHostAddress::LocalHost, kPort),
                 qint64(128));
    }
    // One pass of the loop at a time, each without waiting.
    QElapsedTimer waited;
    waited.start();
    // Ends at the first pass that announces something. The sleep between passes runs no events, so
    // nothing is read outside processEvents.
    while (spy.isEmpty() && waited.elapsed() < 5000) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    // Holds for an empty spy too, after five seconds of silence; the next line is what then fails,
    // as it waits for all the beacons.
    QVERIFY2(spy.size() <= BeaconReceiver::BatchSize, qPrintable(QString::number(spy.size())));
    QTRY_COMPARE(spy.size(), senders);
}

NORVEX_ISOLATED_TEST_MAIN(TestBeaconReceiver)

#include "tst_beaconreceiver.moc"
