#include "TransportCode.h"
#include "services/CallOutcome.h"
#include "connection/ClientChannel.h"
#include "connection/ControllerWatch.h"
#include "connection/LivenessCheck.h"

#include "AuthControllerFixture.h"
#include "DelayedLink.h"
#include "TestCertificates.h"
#include "LogCapture.h"

#include <google/protobuf/descriptor.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* LogoutPath = "/Zelvorin.Norvex.Auth.GrpcService/Logout";
// Long enough for several state polls and gRPC's reconnection back-off.
constexpr int ConnectTimeoutMs = 10000;

// How a stream ends over and over.
enum class StreamEnd
{
    ControllerEnds, // with OK, while the channel stays READY
    ControllerCuts, // UNAVAILABLE, as a transport that went, while the channel stays READY
    LinkCut,        // the link drops the connection and takes a new one at once
};

struct RepeatedEndCase
{
    const char* tag;
    StreamEnd end;
    int openForMs; // how long each open stream carries nothing before it ends
    enum Wait
    {
        AtOnce,   // no back-off: open again as soon as the channel is READY
        First,    // every wait the first
        Doubling, // each wait twice the one before
    } wait;
    bool messageFirst = false; // each open stream carries one message before it ends
};

const RepeatedEndCase repeatedEndCases[] = {
    {"a quiet stream cut again and again", StreamEnd::ControllerCuts, 900, RepeatedEndCase::AtOnce},
    {"a quiet stream the controller ends after a while, again and again", StreamEnd::ControllerEnds, 900,
     RepeatedEndCase::First},
    {"a stream the controller ends as soon as it opens", StreamEnd::ControllerEnds, 0, RepeatedEndCase::Doubling},
    {"a stream cut as soon as it opens", StreamEnd::ControllerCuts, 0, RepeatedEndCase::Doubling},
    {"a quiet stream whose link is cut again and again", StreamEnd::LinkCut, 900, RepeatedEndCase::AtOnce},
    {"a stream cut after one message", StreamEnd::ControllerCuts, 0, RepeatedEndCase::Doubling, true},
    {"a stream ended after one message", StreamEnd::ControllerEnds, 0, RepeatedEndCase::Doubling, true},
};

} // namespace

class TestClientChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rootCertificates_data();
    void rootCertificates();
    void disconnectFromHost_data();
    void disconnectFromHost();
    void disconnectAtAStalledControllerDoesNotWait();
    void dropAndRestartBringsWorkingStreams();
    void streamsStartedWhileDownAreOpenedAgain();
    void startTwiceOpensOneStream();
    void restartReopensAnEndedStream();
    void streamEndedWhileReadyIsReopenedAlone_data();
    void streamEndedWhileReadyIsReopenedAlone();
    void ownRestartIsNoLoss();
    void repeatedEnds_data();
    void repeatedEnds();
    void reasonProbeCallsASchemaMethod();
    void farLinkStreamingIsNeverMarkedAStallIs();
    void quietControllerOverAFarLinkIsAskedNotMarked();
    void probesAskAtTheirOwnPace_data();
    void probesAskAtTheirOwnPace();
    void cutOverAFarLinkComesBackWithoutLogin_data();
    void cutOverAFarLinkComesBackWithoutLogin();
    void oldConnectionTellsTheNewOneNothing();

private:
    void makeChannel();
    bool connectAndLogin();
    int logouts() const { return int(session.controller->calls(LogoutPath).size()); }

    AuthServiceSession session;
    std::unique_ptr<ClientChannel> channel;
    QStringList signalsSeen;
};

void TestClientChannel::initTestCase()
{
    LogCapture::install();
}

void TestClientChannel::cleanupTestCase()
{
    LogCapture::uninstall();
}

void TestClientChannel::init()
{
    QVERIFY(session.start());
    LogCapture::clear();
    signalsSeen.clear();
}

void TestClientChannel::cleanup()
{
    channel.reset();
    session.stop();
}

// Records the five signals in order.
void TestClientChannel::makeChannel()
{
    channel = std::make_unique<ClientChannel>(session.manager.get());
    const auto record = [this](const char* name) {
        return [this, name] { signalsSeen << QString::fromLatin1(name); };
    };
    connect(channel.get(), &ClientChannel::hostDisconnected, this, record("hostDisconnected"));
    connect(channel.get(), &ClientChannel::channelConnected, this, record("channelConnected"));
    connect(channel.get(), &ClientChannel::channelDisconnected, this, record("channelDisconnected"));
    connect(channel.get(), &ClientChannel::streamsStarted, this, record("streamsStarted"));
    connect(channel.get(), &ClientChannel::streamsStopped, this, record("streamsStopped"));
    // As the main window does: a dropped channel ends the login.
    connect(channel.get(), &ClientChannel::channelDisconnected, session.auth.data(),
            &AuthClientService::onChannelDisconnected);
}

bool TestClientChannel::connectAndLogin()
{
    channel->connectToHost(QString::fromStdString(session.controller->target()));
    if (!QTest::qWaitFor([this] { return channel->isConnected(); }, ConnectTimeoutMs))
        return false;
    return session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")) == 0;
}

void TestClientChannel::rootCertificates_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("reachesReady");
    QTest::newRow("the controller's CA") << "controller" << true;
    QTest::newRow("no ca.crt") << "none" << false;
    QTest::newRow("another CA") << "other" << false;
}

// Without a trusted root the channel stays short of READY and every call fails in transport.
void TestClientChannel::rootCertificates()
{
    QFETCH(QString, certificate);
    QFETCH(bool, reachesReady);
    QTemporaryDir elsewhere;
    if (certificate != "controller")
        QVERIFY(QDir::setCurrent(elsewhere.path()));
    if (certificate == "other") {
        const TestCertificates authority = TestCertificates::create();
        QVERIFY(authority.isValid());
        QFile file(elsewhere.filePath("ca.crt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(authority.caCertificate));
    }
    makeChannel();
    // Read when connecting, not when the channel object is made.
    QCOMPARE(LogCapture::count(QStringLiteral("Failed to read CA cert")), 0);

    QSignalSpy failed(channel.get(), &ClientChannel::connectionFailed);
    const QString target = QString::fromStdString(session.controller->target());
    channel->connectToHost(target);
    const bool connected =
        QTest::qWaitFor([this] { return channel->isConnected(); }, reachesReady ? ConnectTimeoutMs : 3500);
    QCOMPARE(connected, reachesReady);
    QCOMPARE(signalsSeen.contains("channelConnected"), reachesReady);
    const Core::Status login = session.auth->login(QStringLiteral("admin"), QStringLiteral("secret"));
    // Without ca.crt there is no channel at all, never one that trusts the public authorities:
    // nothing is sent, and the reason says where the file is looked for.
    QCOMPARE(Zelvorin::Testing::transportCode(login), reachesReady ? 0 : certificate == "none" ? 1 : 8);
    QCOMPARE(LogCapture::count(QStringLiteral("Failed to read CA cert")), certificate == "none" ? 1 : 0);
    if (certificate == "none") {
        const QString expected = QStringLiteral("No connection: the authority file ca.crt is missing or unreadable. "
                                                "It is looked for as %1.")
                                     .arg(QDir(elsewhere.path()).absoluteFilePath(QStringLiteral("ca.crt")));
        QCOMPARE(channel->lastFailure(), expected);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.front().front().toString(), expected);
        QVERIFY(session.controller->calls().empty());
        QCOMPARE(channel->host(), target);
        // Dropping that host is a disconnection like any other.
        channel->disconnectFromHost();
        QCOMPARE(signalsSeen, QStringList({"hostDisconnected"}));
        QVERIFY(channel->host().isEmpty());
    }
}

void TestClientChannel::disconnectFromHost_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no channel") << "none" << false << QStringList();
    QTest::newRow("never ready") << "unreachable" << false << QStringList({"hostDisconnected"});
    QTest::newRow("connected") << "connected" << false
                               << QStringList({"streamsStopped", "channelDisconnected", "hostDisconnected"});
    QTest::newRow("connect while connected")
        << "connected" << true
        << QStringList({"streamsStopped", "channelDisconnected", "hostDisconnected", "channelConnected"});
}

void TestClientChannel::disconnectFromHost()
{
    QFETCH(QString, before);
    QFETCH(bool, reconnect);
    QFETCH(QStringList, expected);
    makeChannel();
    if (before == "unreachable") {
        const std::string target = session.controller->target();
        session.controller->stop();
        channel->connectToHost(QString::fromStdString(target));
        QVERIFY(!QTest::qWaitFor([this] { return channel->isConnected(); }, 1500));
    } else if (before == "connected") {
        QVERIFY(connectAndLogin());
        channel->startAsyncStreams();
        QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
        QVERIFY(!session.auth->accessToken().token().empty());
    }
    const std::string token = session.auth->accessToken().token();
    signalsSeen.clear();

    if (reconnect) {
        channel->connectToHost(QString::fromStdString(session.controller->target()));
        QVERIFY(QTest::qWaitFor([this] { return channel->isConnected(); }, ConnectTimeoutMs));
        QCOMPARE(channel->host(), QString::fromStdString(session.controller->target()));
    } else {
        channel->disconnectFromHost();
        QVERIFY(channel->host().isEmpty());
        QVERIFY(!channel->isConnected());
    }
    QCOMPARE(signalsSeen, expected);
    QVERIFY(session.auth->accessToken().token().empty());
    // A connected channel sent the logout, with the login it ends, before it went; the call
    // outlives the channel, so the controller gets it.
    if (before == "connected") {
        QVERIFY(session.controller->waitForCalls(LogoutPath, 1, 5s));
        QTRY_VERIFY(session.controller->calls(LogoutPath).front().ended.has_value());
        const std::vector<RecordedCall> sent = session.controller->calls(LogoutPath);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(int(sent.front().metadata.count("accesstoken")), 1);
        QCOMPARE(sent.front().metadata.find("accesstoken")->second, token);
    } else {
        QCOMPARE(logouts(), 0);
    }
    // The streams were cancelled on the controller's side too.
    QTRY_COMPARE(session.controller->openStreams(EventsPath), 0);
    // Without a channel the services send nothing.
    if (!reconnect)
        QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 1);
}

// A change of server while the controller answers nothing: the logout is sent and not waited for,
// so the window runs on at once (a timer of the event loop ticks right after), the call is still
// held by the controller when the channel is gone, and it ends at its own short deadline.
void TestClientChannel::disconnectAtAStalledControllerDoesNotWait()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    session.controller->clearCalls();
    session.controller->setStalled(true);

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    bool returned = false;
    int ticksAtReturn = -1;
    QTimer::singleShot(0, this, [&] {
        channel->disconnectFromHost();
        returned = true;
        ticksAtReturn = ticks;
        ticker.start();
    });
    QTRY_VERIFY(returned);
    QVERIFY(channel->host().isEmpty());
    QVERIFY(session.auth->accessToken().token().empty());
    QVERIFY(session.controller->waitForCalls(LogoutPath, 1, 5s));
    // Still held when the channel was gone: nobody waited for its answer.
    QVERIFY(!session.controller->calls(LogoutPath).front().ended.has_value());
    QTRY_VERIFY(ticks > ticksAtReturn + 10);
    const std::optional<std::chrono::milliseconds> deadline = session.controller->calls(LogoutPath).front().deadline;
    QVERIFY(deadline.has_value());
    QVERIFY2(*deadline <= 3s, qPrintable(QString::number(deadline->count())));
    QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(LogoutPath).front().ended.has_value(), 10000);
    session.controller->setStalled(false);
}

// A drop is reported once, in order; the login ends with it; after the controller is back, a
// new login and a start of the streams bring events again.
void TestClientChannel::dropAndRestartBringsWorkingStreams()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    signalsSeen.clear();

    session.controller->stop();
    QTRY_VERIFY_WITH_TIMEOUT(signalsSeen.contains("channelDisconnected"), ConnectTimeoutMs);
    QVERIFY(session.auth->accessToken().token().empty());
    QVERIFY(session.controller->start());
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCOMPARE(signalsSeen, QStringList({"streamsStopped", "channelDisconnected", "channelConnected"}));

    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QStringList created;
    connect(session.auth.data(), &AuthClientService::userCreated, this,
            [&created](const Norvex::Auth::UserAccount& account) {
                created << QString::fromStdString(account.username());
            });
    Norvex::Auth::Event event;
    event.mutable_accountcreated()->set_username("newcomer");
    QCOMPARE(session.controller->push(EventsPath, event), 1);
    QTRY_COMPARE(created, QStringList({"newcomer"}));
    QVERIFY(QTest::qWaitFor([this] { return !session.controller->calls(KeepAlivePath).empty(); }, 5000));
}

// The login dialog may start the streams just after the channel went down; those streams are
// dead, and must not keep the next start from opening new ones.
void TestClientChannel::streamsStartedWhileDownAreOpenedAgain()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    session.controller->stop();
    QTRY_VERIFY_WITH_TIMEOUT(signalsSeen.contains("channelDisconnected"), ConnectTimeoutMs);
    channel->startAsyncStreams();
    // The next look at the channel, still down, stops them.
    QTRY_COMPARE_WITH_TIMEOUT(signalsSeen.count("streamsStopped"), 2, ConnectTimeoutMs);
    QVERIFY(session.controller->start());
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);

    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
}

void TestClientChannel::startTwiceOpensOneStream()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    signalsSeen.clear();
    channel->startAsyncStreams();
    channel->startAsyncStreams();
    QCOMPARE(signalsSeen, QStringList({"streamsStarted", "streamsStarted"}));
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(session.controller->calls(EventsPath).size()), 1);
}

void TestClientChannel::restartReopensAnEndedStream()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(session.controller->endStreams(EventsPath, grpc::Status(grpc::StatusCode::INTERNAL, "ended")), 1);
    QTRY_COMPARE(session.controller->openStreams(EventsPath), 0);
    signalsSeen.clear();

    channel->restartAsyncStreams();
    QCOMPARE(signalsSeen, QStringList({"streamsStopped", "streamsStarted"}));
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(session.controller->calls(EventsPath).size()), 2);
}

void TestClientChannel::streamEndedWhileReadyIsReopenedAlone_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("the controller ended it with OK") << "ok";
    QTest::newRow("the controller ended it with an error") << "error";
    QTest::newRow("the controller cut its streams") << "cut";
}

// A stream that ends while the channel reads READY is opened again by itself after a back-off:
// the login and the channel stay, nothing is stopped, and what follows it is told.
void TestClientChannel::streamEndedWhileReadyIsReopenedAlone()
{
    QFETCH(QString, end);
    makeChannel();
    QVERIFY(connectAndLogin());
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QSignalSpy reopened(channel.get(), &ClientChannel::streamReopened);
    signalsSeen.clear();

    if (end == "cut") {
        QVERIFY(session.controller->cutStreams() >= 1);
    } else {
        const grpc::Status status = end == "ok" ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, "ended");
        QCOMPARE(session.controller->endStreams(EventsPath, status), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, ConnectTimeoutMs);
    QCOMPARE(reopened.front().front().toString(), session.auth->id());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(session.controller->calls(EventsPath).size()), 2);
    QStringList created;
    connect(session.auth.data(), &AuthClientService::userCreated, this,
            [&created](const Norvex::Auth::UserAccount& account) {
                created << QString::fromStdString(account.username());
            });
    Norvex::Auth::Event event;
    event.mutable_accountcreated()->set_username("after");
    QCOMPARE(session.controller->push(EventsPath, event), 1);
    QTRY_COMPARE(created, QStringList({"after"}));
    // Past two state polls: the channel never counted it as a loss.
    QTest::qWait(2100);
    QVERIFY(signalsSeen.isEmpty());
    QVERIFY(channel->isConnected());
    QVERIFY(!session.auth->accessToken().token().empty());
    QCOMPARE(logouts(), 0);
}

// Over 300 ms each way no keep-alive comes back within its 500 ms; the controller is still alive
// as long as its stream carries something, and is marked only once it falls silent.
void TestClientChannel::farLinkStreamingIsNeverMarkedAStallIs()
{
    makeChannel();
    DelayedLink link(session.controller->target(), 300ms);
    QVERIFY(link.start());
    QSignalSpy answering(channel.get(), &ClientChannel::answeringChanged);
    channel->connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 10s));
    QSignalSpy received(session.auth.data(), &AuthClientService::userCreated);
    // A stream that carries something every half second, as statuses do (more often still).
    QTimer pushes;
    int pushed = 0;
    connect(&pushes, &QTimer::timeout, this, [&] {
        Norvex::Auth::Event event;
        event.mutable_accountcreated()->set_username("status");
        pushed += session.controller->push(EventsPath, event);
    });
    pushes.start(500);
    QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(KeepAlivePath).size() >= 6, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 10, 20000);
    QCOMPARE(answering.count(), 0);
    QVERIFY(!channel->watch()->isNotAnswering());
    // The round trip is the link's, measured from what the client sent anyway.
    QVERIFY2(channel->watch()->smoothedRoundTrip() >= 600ms,
             qPrintable(QString::number(channel->watch()->smoothedRoundTrip().count())));

    // A stall: the stream and everything else fall silent.
    pushes.stop();
    session.controller->setStalled(true);
    QTRY_VERIFY_WITH_TIMEOUT(channel->watch()->isNotAnswering(), 10000);
    QTRY_COMPARE(answering.count(), 1);
    QCOMPARE(answering.at(0).at(0).toBool(), false);
    session.controller->setStalled(false);
    pushes.start(500);
    QTRY_VERIFY_WITH_TIMEOUT(!channel->watch()->isNotAnswering(), 10000);
    QTRY_COMPARE(answering.count(), 2);
    QVERIFY(channel->isConnected());
}

// Over 300 ms each way to a controller whose stream sends once every 5 s: where it sends nothing
// the channel asks it, and its answers keep it from being marked; a command given while it is
// marked goes out, and its answer lifts the mark.
void TestClientChannel::quietControllerOverAFarLinkIsAskedNotMarked()
{
    makeChannel();
    session.controller->setStreamCadence(5s);
    DelayedLink link(session.controller->target(), 300ms);
    QVERIFY(link.start());
    QSignalSpy answering(channel.get(), &ClientChannel::answeringChanged);
    channel->connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 10s));
    const std::string probePath = LivenessCheck::ProbeMethod;
    QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(probePath).size() >= 8, 30000);
    QCOMPARE(answering.count(), 0);
    QVERIFY(!channel->watch()->isNotAnswering());

    // Stalled, it is marked; a command given meanwhile still reaches it, and once it answers
    // again that answer lifts the mark. The probes held meanwhile are left unanswered, so the
    // command's answer is the one that does. Its deadline is the silence limit, which a loaded
    // machine must not outrun: raised, now that the mark stands.
    session.controller->setStalled(true);
    QTRY_VERIFY_WITH_TIMEOUT(channel->watch()->isNotAnswering(), 10000);
    CallLimits roomy = channel->watch()->limits();
    roomy.livenessFloor = 20s;
    channel->watch()->setLimits(roomy);
    CallScript unanswered;
    unanswered.neverAnswer = true;
    session.controller->script(probePath, unanswered);
    const std::string createPath = "/Zelvorin.Norvex.Auth.GrpcService/CreateUser";
    Core::Status command(1);
    bool markedAfter = true;
    const std::shared_ptr<ControllerWatch> watch = channel->watch();
    std::thread operatorSide([&] {
        command = session.auth->createUser(QStringLiteral("new"), QStringLiteral("First"), QStringLiteral("Last"),
                                           Norvex::Auth::USER_ROLE_VIEW);
        markedAfter = watch->isNotAnswering();
    });
    const bool reached = session.controller->waitForCalls(createPath, 1, 5s);
    session.controller->setStalled(false);
    operatorSide.join();
    QVERIFY(reached);
    QCOMPARE(command.code(), 0);
    QVERIFY(!markedAfter);
    QVERIFY(!channel->watch()->isNotAnswering());
    QTRY_COMPARE(answering.count(), 2);
    QCOMPARE(answering.at(1).at(0).toBool(), true);
    QVERIFY(channel->isConnected());
    QVERIFY(!session.auth->accessToken().token().empty());
}

void TestClientChannel::probesAskAtTheirOwnPace_data()
{
    // The code the controller refuses every keep-alive and probe with at once; 0: none.
    QTest::addColumn<int>("refusal");
    QTest::newRow("a quiet controller whose keep-alive comes back in time") << 0;
    QTest::newRow("every probe refused as unavailable") << int(grpc::StatusCode::UNAVAILABLE);
    QTest::newRow("every probe refused as exhausted") << int(grpc::StatusCode::RESOURCE_EXHAUSTED);
    QTest::newRow("every probe refused as unknown") << int(grpc::StatusCode::UNKNOWN);
    QTest::newRow("every probe refused as internal") << int(grpc::StatusCode::INTERNAL);
}

// The probe runs for real against a quiet controller (its streams send once every 5 s), over
// 150 ms each way. A keep-alive answered in time is life enough: no probe goes out. A controller
// that refuses the keep-alive and every probe at once, as an overloaded one does, is asked at
// most once per probeAfter, however soon each refusal comes.
void TestClientChannel::probesAskAtTheirOwnPace()
{
    QFETCH(int, refusal);
    makeChannel();
    session.controller->setStreamCadence(5s);
    const std::string probePath = LivenessCheck::ProbeMethod;
    if (refusal != 0) {
        CallScript refused;
        refused.error = grpc::Status(grpc::StatusCode(refusal), "overloaded");
        session.controller->script(probePath, refused);
        session.controller->script(KeepAlivePath, refused);
    }
    DelayedLink link(session.controller->target(), 150ms);
    QVERIFY(link.start());
    channel->connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 10s));
    if (refusal == 0) {
        QSignalSpy answering(channel.get(), &ClientChannel::answeringChanged);
        QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(KeepAlivePath).size() >= 8, 20000);
        QCOMPARE(int(session.controller->calls(probePath).size()), 0);
        QCOMPARE(answering.count(), 0);
        return;
    }
    // Counted from the first probe over a window, by when each reached the controller.
    QVERIFY(session.controller->waitForCalls(probePath, 1, 10s));
    const std::chrono::milliseconds window = 6s;
    QTest::qWait(int(window.count()) + 500);
    const std::chrono::milliseconds after = channel->watch()->probeAfter();
    const std::vector<RecordedCall> probes = session.controller->calls(probePath);
    const auto first = probes.front().arrived;
    const auto within = std::count_if(probes.begin(), probes.end(),
                                      [&](const RecordedCall& call) { return call.arrived - first <= window; });
    const long most = long(window / after) + 1;
    QVERIFY2(within >= 2 && within <= most, qPrintable(QStringLiteral("%1 probes in %2 ms, one per %3 ms at most")
                                                           .arg(within)
                                                           .arg(window.count())
                                                           .arg(after.count())));
    QVERIFY(channel->isConnected());
}

void TestClientChannel::cutOverAFarLinkComesBackWithoutLogin_data()
{
    QTest::addColumn<int>("oneWayMs");
    QTest::addColumn<int>("downMs");
    QTest::newRow("200 ms each way") << 200 << 0;
    QTest::newRow("300 ms each way") << 300 << 0;
    QTest::newRow("300 ms each way, down for 1 s") << 300 << 1000;
}

// A link cut while logged in, the controller keeping the login: gRPC reconnects over the far link
// in a few round trips, and the streams open again on their own, the login kept.
void TestClientChannel::cutOverAFarLinkComesBackWithoutLogin()
{
    QFETCH(int, oneWayMs);
    QFETCH(int, downMs);
    makeChannel();
    DelayedLink link(session.controller->target(), std::chrono::milliseconds(oneWayMs));
    QVERIFY(link.start());
    QSignalSpy loginRequired(session.auth.data(), &AuthClientService::loginRequired);
    channel->connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    const std::string token = session.auth->accessToken().token();
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 10s));
    signalsSeen.clear();
    const size_t opens = session.controller->calls(EventsPath).size();

    link.cut(std::chrono::milliseconds(downMs));
    QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(EventsPath).size() > opens, 20000);
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 10s));
    QCOMPARE(session.controller->calls(EventsPath).back().metadata.find("accesstoken")->second, token);
    QSignalSpy created(session.auth.data(), &AuthClientService::userCreated);
    Norvex::Auth::Event event;
    event.mutable_accountcreated()->set_username("after");
    QCOMPARE(session.controller->push(EventsPath, event), 1);
    QTRY_COMPARE(created.count(), 1);
    QVERIFY2(!signalsSeen.contains("channelDisconnected"), qPrintable(signalsSeen.join(", ")));
    QVERIFY(channel->isConnected());
    QCOMPARE(session.auth->accessToken().token(), token);
    QCOMPARE(loginRequired.count(), 0);
    QCOMPARE(logouts(), 0);
}

// What the calls of a connection that went still tell reaches nobody: no login is asked for, no
// mark is set on the next one, and the next connection's first calls go out at once.
void TestClientChannel::oldConnectionTellsTheNewOneNothing()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    int loginRequired = 0;
    connect(session.auth.data(), &AuthClientService::loginRequired, this, [&loginRequired] { ++loginRequired; });
    QSignalSpy answering(channel.get(), &ClientChannel::answeringChanged);
    const std::shared_ptr<ControllerWatch> old = channel->watch();

    // A read out on the old connection when it goes (the mark does not end it): it ends with the
    // connection.
    CallScript held;
    held.neverAnswer = true;
    held.times = 1;
    const std::string accountsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetUserAccounts";
    session.controller->script(accountsPath, held);
    Core::Status command;
    std::thread operatorSide([&] {
        QList<Norvex::Auth::UserAccount> accounts;
        command = session.auth->getUserAccounts(accounts);
    });
    QVERIFY(session.controller->waitForCalls(accountsPath, 1, 5s));
    // The old connection marked the controller and met a refusal just before it went, on the
    // threads where the program finds them; both are still on their way to the GUI thread.
    std::thread([&old] {
        old->markNotAnswering();
        old->reportUnauthenticated();
    }).join();
    channel->connectToHost(QString::fromStdString(session.controller->target()));
    operatorSide.join();
    QCOMPARE(command.code(), int(CallOutcome::ReadCutCode));
    QCOMPARE(command.message(), QStringLiteral("Not answered before the connection went."));
    QVERIFY(old->isEnded());
    QVERIFY(channel->watch() != old);
    QCOMPARE(channel->watch()->limits().unaryDeadline, old->limits().unaryDeadline);

    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(loginRequired, 0);
    QVERIFY(!channel->watch()->isNotAnswering());
    // The status bar's view: marked, then no longer, once the old connection went.
    QTRY_VERIFY(!answering.isEmpty());
    QCOMPARE(answering.last().at(0).toBool(), true);
    // The new connection's calls go out at once.
    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    const size_t creates = session.controller->calls("/Zelvorin.Norvex.Auth.GrpcService/CreateUser").size();
    QCOMPARE(session.auth->createUser(QStringLiteral("new"), QStringLiteral("First"), QStringLiteral("Last"),
                                      Norvex::Auth::USER_ROLE_VIEW)
                 .code(),
             0);
    QCOMPARE(session.controller->calls("/Zelvorin.Norvex.Auth.GrpcService/CreateUser").size(), creates + 1);
    // A refusal on the new connection still asks for the login.
    channel->watch()->reportUnauthenticated();
    QTRY_COMPARE(loginRequired, 1);
}

void TestClientChannel::repeatedEnds_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(repeatedEndCases)); ++i)
        QTest::addRow("%s", repeatedEndCases[i].tag) << i;
}

// An event stream is quiet by nature: one that stayed open a while has shown that it works, so
// ends do not add up over the cuts, and one whose transport went opens again without a wait; only a
// stream the controller ends at once keeps waiting longer.
// Each end opens the stream once again, no more.
void TestClientChannel::repeatedEnds()
{
    QFETCH(int, index);
    const RepeatedEndCase& row = repeatedEndCases[index];
    constexpr auto first = 250ms;
    constexpr int ends = 5;
    makeChannel();
    CallLimits limits;
    limits.streamRetryFirst = first;
    limits.streamProven = 600ms;
    channel->watch()->setLimits(limits);
    DelayedLink link(session.controller->target());
    const bool viaLink = row.end == StreamEnd::LinkCut;
    QVERIFY(link.start());
    channel->connectToHost(QString::fromStdString(viaLink ? link.target() : session.controller->target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QSignalSpy reopened(channel.get(), &ClientChannel::streamReopened);
    QSignalSpy messages(session.auth.data(), &AuthClientService::userCreated);
    std::vector<std::chrono::milliseconds> waits;
    int lossesSeen = 0;
    for (int end = 0; end < ends; ++end) {
        QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
        if (row.openForMs > 0)
            QTest::qWait(row.openForMs);
        if (row.messageFirst) {
            // A message proves nothing of a stream that ends right after it.
            Norvex::Auth::Event event;
            event.mutable_accountcreated()->set_username("one");
            QCOMPARE(session.controller->push(EventsPath, event), 1);
            QTRY_COMPARE(int(messages.count()), end + 1);
        }
        const size_t opens = session.controller->calls(EventsPath).size();
        const int disconnects = int(signalsSeen.count("channelDisconnected"));
        const auto ended = std::chrono::steady_clock::now();
        if (row.end == StreamEnd::LinkCut)
            link.cut();
        else if (row.end == StreamEnd::ControllerCuts)
            QCOMPARE(session.controller->cutStreams(), 1);
        else
            QCOMPARE(session.controller->endStreams(EventsPath), 1);
        QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(EventsPath).size() > opens
                                     || signalsSeen.count("channelDisconnected") > disconnects,
                                 20000);
        if (signalsSeen.count("channelDisconnected") > disconnects) {
            // The state poll saw the link go: a new login starts the streams, as after any loss.
            ++lossesSeen;
            QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
            QCOMPARE(session.auth->login(QStringLiteral("admin"), QStringLiteral("secret")).code(), 0);
            channel->startAsyncStreams();
            continue;
        }
        QCOMPARE(session.controller->calls(EventsPath).size(), opens + 1);
        const auto again = session.controller->calls(EventsPath).back().arrived;
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(again - ended));
    }
    QStringList shown;
    for (const std::chrono::milliseconds wait : waits)
        shown << QString::number(wait.count());
    const QString losses = QStringLiteral(" ms; %1 losses seen").arg(lossesSeen);
    const QByteArray text = (shown.join(QStringLiteral(" ms, ")) + losses).toLatin1();
    // Only the link's cuts may go past the state poll's eyes; the others always come back alone.
    QVERIFY2(viaLink ? lossesSeen < ends : lossesSeen == 0, text.constData());
    for (size_t end = 0; end < waits.size(); ++end) {
        // Timers run at most a twentieth early (coarse Qt timers): a back-off is about its wait.
        if (row.wait == RepeatedEndCase::Doubling)
            QVERIFY2(waits[end] >= first * (1 << end) * 9 / 10, text.constData());
        else if (row.wait == RepeatedEndCase::AtOnce)
            QVERIFY2(waits[end] < first * 4, text.constData());
        else
            QVERIFY2(waits[end] >= first * 9 / 10 && waits[end] < first * 8, text.constData());
    }
    QTRY_COMPARE(reopened.count(), int(waits.size()));
    QCOMPARE(int(session.controller->calls(EventsPath).size()), ends + 1);
    QVERIFY(channel->isConnected());
}

// Streams the client stops itself end without news: a restart of the streams keeps the login.
void TestClientChannel::ownRestartIsNoLoss()
{
    makeChannel();
    QVERIFY(connectAndLogin());
    channel->startAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    signalsSeen.clear();
    channel->restartAsyncStreams();
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    // Past two state polls.
    QTest::qWait(2500);
    QCOMPARE(signalsSeen, QStringList({"streamsStopped", "streamsStarted"}));
    QVERIFY(channel->isConnected());
    QVERIFY(!session.auth->accessToken().token().empty());
}

// The call that tells why a connection fails must be one the controller knows: an unknown method
// is answered as unimplemented at best, and logged as an intrusion at worst.
void TestClientChannel::reasonProbeCallsASchemaMethod()
{
    makeChannel();
    channel->connectToHost(QString::fromStdString(session.controller->target()));
    // Not READY yet: a look now sends the probe, which goes out once the connection is made.
    channel->checkChannelStatus();
    QVERIFY(!channel->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(!session.controller->calls().empty(), ConnectTimeoutMs);
    for (const RecordedCall& call : session.controller->calls()) {
        const std::string& path = call.method;
        const auto slash = path.rfind('/');
        QVERIFY2(slash != std::string::npos && slash > 0, path.c_str());
        const std::string name = path.substr(1, slash - 1) + "." + path.substr(slash + 1);
        QVERIFY2(google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(name), path.c_str());
        QCOMPARE(path, std::string(KeepAlivePath));
        // Sent without a login.
        const auto token = call.metadata.find("accesstoken");
        QVERIFY(token == call.metadata.end() || token->second.empty());
    }
    // Any answer means the connection works: no reason to show.
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), ConnectTimeoutMs);
    QVERIFY(channel->lastFailure().isEmpty());
}

NORVEX_GUILESS_TEST_MAIN(TestClientChannel)
#include "tst_clientchannel.moc"
