#include "app/ConnectionSession.h"
#include "connection/ControllerWatch.h"
#include "services/AuthClientService.h"

#include "DelayedLink.h"
#include "LogCapture.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

const std::string SessionEventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
constexpr int SessionWaitMs = 20000;

// A job of the session current when it is made, named as a command the operator gave, that
// never lands by itself; counts how often its session's end dropped it.
struct HeldJob
{
    HeldJob(AppData& data, const QString& name)
        : ticket(std::make_shared<JobTicket>(name))
    {
        ticket->onDropped = [this] { ++drops; };
        data.session.enlist(ticket);
    }

    std::shared_ptr<JobTicket> ticket;
    int drops = 0;
};

} // namespace

class TestConnectionSession : public QObject
{
    Q_OBJECT

public:
    explicit TestConnectionSession(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aSessionEndsWithItsLogin();
    void aHeldReportNamesItsController();

private:
    QString isolationError;
};

void TestConnectionSession::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    LogCapture::install();
}

void TestConnectionSession::cleanupTestCase()
{
    LogCapture::uninstall();
}

// A session is the login's. A cut that the channel mends within the grace keeps it, and its
// watch; a cut longer than the grace loses the login and ends the session: a job of it not landed
// is dropped and named once in the log, and the login's watch ends. What is given after the loss
// (as the next Login is) belongs to the next session, which that login does not end.
void TestConnectionSession::aSessionEndsWithItsLogin()
{
    struct Row
    {
        const char* what;
        std::chrono::milliseconds grace;
        bool ends; // the link refuses for 3 s past the grace
    };
    const Row rows[] = {{"a cut mended within the grace", 3000ms, false},
                        {"a cut longer than the grace", 3000ms, true}};
    ModelBench bench;
    QVERIFY(bench.startServing());
    DelayedLink link(bench.controller->target());
    QVERIFY(link.start());
    ClientChannel& channel = bench.data->clientChannel;
    channel.connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), SessionWaitMs);
    QCOMPARE(bench.auth->login(QStringLiteral("operator"), QStringLiteral("secret")).code(), 0);
    QVERIFY(bench.startStreams(SessionEventsPath));
    for (const Row& row : rows) {
        // Never below what a reconnection needs at least (one gRPC back-off, a state poll and a
        // handshake over the measured round trip; with room, as the round trip moves), so the channel keeps
        // the grace the row gives.
        CallLimits limits = channel.limits();
        limits.reconnectGrace = 0ms;
        channel.watch()->setLimits(limits);
        limits.reconnectGrace = std::max(row.grace, channel.reconnectGrace() + 500ms);
        channel.watch()->setLimits(limits);
        QCOMPARE(channel.reconnectGrace(), limits.reconnectGrace);
        const std::chrono::milliseconds refuseFor = row.ends ? limits.reconnectGrace + 3s : 0ms;
        LogCapture::clear();
        HeldJob job(*bench.data, QStringLiteral("Azimuth Standby"));
        const std::shared_ptr<ControllerWatch> watch = channel.watch();
        const size_t opens = bench.controller->calls(SessionEventsPath).size();
        QSignalSpy lost(&channel, &ClientChannel::channelDisconnected);
        link.cut(refuseFor);
        if (!row.ends) {
            // Back: the streams opened again on their own, under the same login.
            QTRY_VERIFY_WITH_TIMEOUT(bench.controller->calls(SessionEventsPath).size() > opens, SessionWaitMs);
            QVERIFY(bench.controller->waitForOpenStreams(SessionEventsPath, 1, 10s));
            QCOMPARE(lost.count(), 0);
            QVERIFY2(!job.ticket->isDropped(), row.what);
            QCOMPARE(job.drops, 0);
            QCOMPARE(channel.watch(), watch);
            QVERIFY(!watch->isEnded());
            QVERIFY2(LogCapture::all().filter(QStringLiteral("Azimuth Standby")).isEmpty(), row.what);
            continue;
        }
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, SessionWaitMs);
        QVERIFY2(job.ticket->isDropped(), row.what);
        QCOMPARE(job.drops, 1);
        const QStringList said = LogCapture::all().filter(QStringLiteral("Azimuth Standby"));
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.front(), QStringLiteral("Not sent, the connection to %1 ended: Azimuth Standby")
                                   .arg(QString::fromStdString(link.target())));
        QVERIFY(watch->isEnded());
        QVERIFY(channel.watch() != watch);
        QVERIFY(!channel.watch()->isEnded());

        HeldJob next(*bench.data, QStringLiteral("Azimuth Manual"));
        QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), SessionWaitMs);
        QCOMPARE(bench.auth->login(QStringLiteral("operator"), QStringLiteral("secret")).code(), 0);
        QVERIFY(bench.startStreams(SessionEventsPath));
        QCOMPARE(next.drops, 0);
        QVERIFY(!next.ticket->isDropped());
        // The host's going ends it, and says so once.
        channel.disconnectFromHost();
        QCOMPARE(next.drops, 1);
        QCOMPARE(job.drops, 1);
        QCOMPARE(LogCapture::all().filter(QStringLiteral("Azimuth Manual")).size(), 1);
    }
}

// What is held for after the next login names the controller it is about, as that login may be
// to another: held after a session's end, the ended one's; held once the next login settled,
// that one's. It is told after the next login, and only then.
void TestConnectionSession::aHeldReportNamesItsController()
{
    ModelBench bench;
    QVERIFY(bench.startServing());
    QVERIFY(bench.connectAndLogin());
    QVERIFY(bench.startStreams(SessionEventsPath));
    const QString first = QString::fromStdString(bench.controller->target());
    HeldJob job(*bench.data, QStringLiteral("Apply"));
    QObject fromFirst;
    int toldFirst = 0;
    // As an owner does from its drop handler: the session has ended when it holds its report.
    job.ticket->onDropped = [&] {
        QMetaObject::invokeMethod(
            &fromFirst, [&] { bench.data->session.tellAfterLogin(&fromFirst, [&] { ++toldFirst; }); },
            Qt::QueuedConnection);
    };
    QTemporaryDir where;
    QVERIFY(where.isValid());
    const std::unique_ptr<ControllerDouble> second = bench.anotherController(where);
    QVERIFY(second->start());
    bench.data->clientChannel.connectToHost(QString::fromStdString(second->target()));
    QTRY_VERIFY_WITH_TIMEOUT(bench.data->clientChannel.isConnected(), SessionWaitMs);
    QVERIFY(job.ticket->isDropped());
    QCOMPARE(fromFirst.property(ConnectionSession::ControllerProperty).toString(), first);
    QCOMPARE(toldFirst, 0);
    QCOMPARE(bench.auth->login(QStringLiteral("operator"), QStringLiteral("secret")).code(), 0);
    bench.data->clientChannel.startAsyncStreams();
    QTRY_COMPARE_WITH_TIMEOUT(toldFirst, 1, SessionWaitMs);
    QCOMPARE(fromFirst.property(ConnectionSession::ControllerProperty).toString(), first);

    // Once that login settled, what is held is about it.
    HeldJob next(*bench.data, QStringLiteral("Apply"));
    QObject fromSecond;
    bench.data->session.tellAfterLogin(&fromSecond, [] {});
    QCOMPARE(fromSecond.property(ConnectionSession::ControllerProperty).toString(),
             QString::fromStdString(second->target()));
    bench.data->clientChannel.disconnectFromHost();
}

NORVEX_ISOLATED_TEST_MAIN(TestConnectionSession)

#include "tst_connectionsession.moc"
