/*
 * Checks what ClientStub makes of gRPC calls: the code and message that come back, whether the
 * handlers run, and how long a call may wait. A ControllerDouble plays the controller from scripts
 * and records what reaches it, so a test can also prove what was or was not sent. Stubs get a
 * ControllerWatch with their channel; it holds the time limits, the mark that the controller is
 * not answering, and the end of the connection. The tests set limits and scripts first, then call,
 * then compare the result, the recorded calls and the state of the watch.
 */
#include "TransportCode.h"
#include "services/CallOutcome.h"
#include "services/ClientReaders.h"
#include "services/ClientStub.h"
#include "connection/AsyncClientThread.h"
#include "connection/ControllerWatch.h"

#include "ControllerDouble.h"
#include "auth.grpc.pb.h"
#include "dehydrator.grpc.pb.h"
#include "log.grpc.pb.h"
#include "status.grpc.pb.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

using StatusStub = ClientStub<Norvex::Status::GrpcService>;
using AuthStub = ClientStub<Norvex::Auth::GrpcService>;
using LogStub = ClientStub<Norvex::Log::GrpcService>;
// The double finds scripts, list items and recorded calls by these full method paths, so they have
// to match the names in the proto files exactly.
constexpr const char* KeepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
constexpr const char* DownloadFile = "/Zelvorin.Norvex.Log.GrpcService/DownloadFile";
constexpr const char* GetUdpPort = "/Zelvorin.Norvex.Status.GrpcService/GetUdpPort";
constexpr const char* SetUdpPort = "/Zelvorin.Norvex.Status.GrpcService/SetUdpPort";
constexpr const char* GetUserAccounts = "/Zelvorin.Norvex.Auth.GrpcService/GetUserAccounts";
constexpr const char* GetStatus = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

} // namespace

class TestClientStub : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unaryCallRule_data();
    void unaryCallRule();
    void withoutStubNothingIsSent_data();
    void withoutStubNothingIsSent();
    void unreachableHostGivesTransportError();
    void replyWithoutStatusFieldIsSuccess();
    void readerSkeleton_data();
    void readerSkeleton();
    void streamFactoryWithoutStubOpensNothing();
    void unaryCallsCarryTheDeadlineStreamsDoNot();
    void hungCallComesBackUnavailable_data();
    void hungCallComesBackUnavailable();
    void hungListReadComesBackUnavailable();
    void transfersEndOnlyWhenIdle_data();
    void transfersEndOnlyWhenIdle();
    void refusedAsUnauthenticatedTellsTheWatch_data();
    void refusedAsUnauthenticatedTellsTheWatch();
    void markAndEndCutCallsInFlight();

private:
    std::shared_ptr<grpc::Channel> channel();

    void setDeadline(std::chrono::milliseconds deadline);
    void setIdleLimit(std::chrono::milliseconds limit);

    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    // The watch of the channel the stubs belong to.
    std::shared_ptr<ControllerWatch> watch;
};

// Runs before each data row too, so limits, marks, scripts and recorded calls of one row do not
// reach the next.
void TestClientStub::init()
{
    ControllerDouble::Options options;
    options.directory = directory.path().toStdString();
    // An unscripted list of accounts is answered from these, so tests that read it to the end
    // count two.
    options.accounts = {{"operator", "secret", 2}, {"viewer", "look", 1}};
    controller = std::make_unique<ControllerDouble>(options);
    QVERIFY(controller->start());
    watch = std::make_shared<ControllerWatch>();
}

void TestClientStub::cleanup()
{
    watch.reset();
    controller.reset();
}

// Copies the limits, changes one and sets them all back, so the others stay as they are. A stub
// that already has this watch follows the change with its next call; a test that replaces the
// watch has to set its limits again.
void TestClientStub::setDeadline(std::chrono::milliseconds deadline)
{
    CallLimits limits = watch->limits();
    limits.unaryDeadline = deadline;
    watch->setLimits(limits);
}

void TestClientStub::setIdleLimit(std::chrono::milliseconds limit)
{
    CallLimits limits = watch->limits();
    limits.streamIdle = limit;
    watch->setLimits(limits);
}

// Issues a token with each use. The lambda keeps its own copy, because the channel goes on asking
// for the token long after this function has returned.
std::shared_ptr<grpc::Channel> TestClientStub::channel()
{
    const std::string token = controller->issueToken("operator");
    return controller->createChannel([token] { return token; });
}

void TestClientStub::unaryCallRule_data()
{
    QTest::addColumn<bool>("setter");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<bool>("written");
    const int ok = 0;
    const int denied = int(grpc::StatusCode::PERMISSION_DENIED);
    const int unavailable = int(grpc::StatusCode::UNAVAILABLE);
    for (bool setter : {false, true}) {
        const char* kind = setter ? "set" : "get";
        // clang-format off
        QTest::addRow("%s: success", kind) << setter << 0 << ok << 0 << "" << true;
        // A reply did arrive, so the handler runs and the server's code and text come through
        // unchanged, although the server turned the value down.
        QTest::addRow("%s: server code 10", kind) << setter << 10 << ok << 10 << "bad value" << true;
        QTest::addRow("%s: permission denied", kind) << setter << 0 << denied << 9 << "Permission Denied!" << false;
        // A gRPC error leaves no reply to look into: the scripted 10 is lost, the handler does not
        // run and the transport code counts, 9 for a refusal and 8 for a lost connection.
        QTest::addRow("%s: code 10, permission denied", kind) << setter << 10 << denied << 9 << "Permission Denied!" << false;
        QTest::addRow("%s: unavailable", kind) << setter << 0 << unavailable << 8 << "The connection to the controller was lost (controller gone)" << false;
        QTest::addRow("%s: code 10, unavailable", kind) << setter << 10 << unavailable << 8 << "The connection to the controller was lost (controller gone)" << false;
        // clang-format on
    }
}

void TestClientStub::unaryCallRule()
{
    QFETCH(bool, setter);
    QFETCH(int, serverCode);
    QFETCH(int, grpcCode);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    QFETCH(bool, written);

    CallScript script;
    script.statusCode = serverCode;
    script.description = serverCode ? "bad value" : "";
    // Code 0 is OK, so the same script serves the rows without a transport error; the text is left
    // empty there.
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "controller gone" : "");
    if (!setter) {
        auto reply = std::make_shared<Norvex::Status::GetUdpPortReply>();
        reply->set_port(4242);
        script.reply = reply;
    }
    controller->script(setter ? SetUdpPort : GetUdpPort, script);

    StatusStub stub;
    stub.setChannel(channel(), watch);
    // Stays at -1 if the handler never runs. After a run it is 4242 for the get, taken from the
    // reply, and 555 for the set.
    int port = -1;
    Core::Status result;
    if (setter) {
        Norvex::Status::SetUdpPortRequest request;
        request.set_port(555);
        result = stub.call(&StatusStub::Stub::SetUdpPort, request, [&](const StatusReply&) { port = 555; });
    } else {
        result = stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest(),
                           [&](const Norvex::Status::GetUdpPortReply& reply) { port = reply.port(); });
    }
    QCOMPARE(Zelvorin::Testing::transportCode(result), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    QCOMPARE(port, written ? (setter ? 555 : 4242) : -1);
    // One recorded call in each row: the stub does not try again by itself, not even after an
    // unavailable.
    QCOMPARE(int(controller->calls(setter ? SetUdpPort : GetUdpPort).size()), 1);
}

void TestClientStub::withoutStubNothingIsSent_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("never given a channel") << false;
    QTest::newRow("channel dropped") << true;
}

void TestClientStub::withoutStubNothingIsSent()
{
    QFETCH(bool, dropped);
    StatusStub stub;
    if (dropped) {
        stub.setChannel(channel(), watch);
        QVERIFY(stub.get());
        // A null channel takes the stub away again, so this row must end up like one that never
        // had a channel.
        stub.setChannel(nullptr, watch);
    }
    QVERIFY(!stub.get());
    int port = -1;
    const Core::Status result = stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest(),
                                          [&](const Norvex::Status::GetUdpPortReply& reply) { port = reply.port(); });
    // Code 1 with no text keeps "nothing was tried" apart from a transport failure, which gives 8
    // with a message.
    QCOMPARE(result.code(), 1);
    QCOMPARE(result.message(), QString());
    QCOMPARE(port, -1);

    AuthStub auth;
    QStringList names = {"kept"};
    const Core::Status read = auth.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                                        [&](const Norvex::Auth::UserAccount&, Core::Status&) {
                                            names << "read";
                                            return true;
                                        });
    QCOMPARE(read.code(), 1);
    // The list handler did not run either; what the caller had collected before is left untouched.
    QCOMPARE(names, QStringList({"kept"}));
    QCOMPARE(int(controller->calls().size()), 0);
}

void TestClientStub::unreachableHostGivesTransportError()
{
    StatusStub stub;
    stub.setChannel(channel(), watch);
    // Stopped only after the channel was made. The stub therefore exists and the call passes the
    // check for it, then fails in the transport because nobody listens any more.
    controller->stop();
    int port = -1;
    const Core::Status result = stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest(),
                                          [&](const Norvex::Status::GetUdpPortReply& reply) { port = reply.port(); });
    QCOMPARE(Zelvorin::Testing::transportCode(result), 8);
    QVERIFY(!result.message().isEmpty());
    QCOMPARE(port, -1);
}

void TestClientStub::replyWithoutStatusFieldIsSuccess()
{
    // This reply carries the data itself and no status code that the stub could read, so its
    // arrival alone has to count as success.
    auto current = std::make_shared<Norvex::Dehydrator::Status>();
    current->set_connected(true);
    current->set_humidity(12.5);
    CallScript script;
    script.reply = current;
    controller->script("/Zelvorin.Norvex.Dehydrator.GrpcService/GetCurrentStatus", script);
    ClientStub<Norvex::Dehydrator::GrpcService> stub;
    stub.setChannel(channel(), watch);
    Norvex::Dehydrator::Status out;
    const Core::Status result =
        stub.call(&ClientStub<Norvex::Dehydrator::GrpcService>::Stub::GetCurrentStatus,
                  Norvex::Dehydrator::StatusRequest(), [&](const Norvex::Dehydrator::Status& reply) { out = reply; });
    QCOMPARE(result.code(), 0);
    QCOMPARE(result.message(), QString());
    QVERIFY(out.connected());
    QCOMPARE(out.humidity(), 12.5);
}

// endCode is the gRPC status that ends the list. stopAfter is the number of names after which the
// handler asks to stop, with 0 for never.
void TestClientStub::readerSkeleton_data()
{
    QTest::addColumn<int>("endCode");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QStringList>("expectedNames");
    const QStringList all = {"a", "b", "c"};
    QTest::newRow("read to the end") << 0 << 0 << 0 << all;
    QTest::newRow("transport failure keeps what was read") << int(grpc::StatusCode::UNAVAILABLE) << 0 << 8 << all;
    // The three items are sent before the status that ends the list, so they have been handled by
    // the time the refusal arrives, and they are kept.
    QTest::newRow("refused") << int(grpc::StatusCode::PERMISSION_DENIED) << 0 << 9 << all;
    QTest::newRow("stop condition is not a failure") << 0 << 1 << 0 << QStringList({"a"});
}

void TestClientStub::readerSkeleton()
{
    QFETCH(int, endCode);
    QFETCH(int, stopAfter);
    QFETCH(int, expectedCode);
    QFETCH(QStringList, expectedNames);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const char* name : {"a", "b", "c"}) {
        auto account = std::make_shared<Norvex::Auth::UserAccount>();
        account->set_username(name);
        items.push_back(account);
    }
    controller->setStreamItems(GetUserAccounts, items, grpc::Status(grpc::StatusCode(endCode), "ended"));
    AuthStub stub;
    stub.setChannel(channel(), watch);
    QStringList names;
    const Core::Status result = stub.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                                          [&](const Norvex::Auth::UserAccount& account, Core::Status&) {
                                              names << QString::fromStdString(account.username());
                                              // Returning false ends the reading. With stopAfter 1
                                              // the first name makes the size 1, 1 < 1 is false,
                                              // and b and c are not handled; the result is still
                                              // 0, because the caller chose to stop.
                                              return stopAfter == 0 || names.size() < stopAfter;
                                          });
    QCOMPARE(Zelvorin::Testing::transportCode(result), expectedCode);
    QCOMPARE(names, expectedNames);
}

void TestClientStub::streamFactoryWithoutStubOpensNothing()
{
    AuthStub stub;
    auto factory = stub.streamFactory(&AuthStub::Stub::AsyncGetEvents);
    grpc::CompletionQueue queue;
    grpc::ClientContext context;
    // The factory can be made without a channel and finds out only when it is called: it then
    // returns null and puts nothing on the queue.
    QVERIFY(!factory(&context, Norvex::Auth::EventRequest(), &queue, nullptr));
    // gRPC wants a queue shut down and drained before it is destroyed. That Next returns false at
    // once also shows that no event was waiting.
    queue.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    QVERIFY(!queue.Next(&tag, &ok));
    QCOMPARE(int(controller->calls().size()), 0);
}

void TestClientStub::unaryCallsCarryTheDeadlineStreamsDoNot()
{
    // The default limits. The other tests shorten them, so that a hung call does not hold up the
    // run for 10 or 30 seconds.
    QCOMPARE(watch->limits().unaryDeadline, std::chrono::milliseconds(10s));
    QCOMPARE(watch->limits().streamIdle, std::chrono::milliseconds(30s));
    StatusStub stub;
    stub.setChannel(channel(), watch);
    // The reply handler may be left out; the result then comes from the reply alone.
    QCOMPARE(stub.call(&StatusStub::Stub::SetUdpPort, Norvex::Status::SetUdpPortRequest()).code(), 0);
    QCOMPARE(stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest()).code(), 0);
    AuthStub auth;
    auth.setChannel(channel(), watch);
    const Core::Status read = auth.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                                        [](const Norvex::Auth::UserAccount&, Core::Status&) { return true; });
    QCOMPARE(read.code(), 0);

    for (const char* path : {SetUdpPort, GetUdpPort}) {
        // Each path was called once above, so front() is that call and its deadline is the one the
        // stub set.
        const std::vector<RecordedCall> recorded = controller->calls(path);
        QCOMPARE(int(recorded.size()), 1);
        QVERIFY2(recorded.front().deadline.has_value(), path);
        // About 10 s: room for a loaded machine, and for the wire rounding the timeout up.
        QVERIFY2(
            *recorded.front().deadline > 5s && *recorded.front().deadline < 11s,
            qPrintable(
                QStringLiteral("%1: %2 ms")
                    .arg(QLatin1String(path))
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(*recorded.front().deadline).count())));
    }

    Grpc::AsyncClientThread thread;
    thread.start();
    Grpc::AsyncClientStream<Norvex::Status::StatusRequest, Norvex::Status::Status> stream(
        thread.completionQueue(), stub.streamFactory(&StatusStub::Stub::AsyncGetStatus), [](Norvex::Status::Status&) {},
        QStringLiteral("Status"));
    QVERIFY(stream.start());
    QVERIFY(controller->waitForOpenStreams(GetStatus, 1, 5s));
    // The stream stops while the thread that serves its queue is still running, and the thread
    // only after it.
    stream.stop();
    thread.stop();

    // Neither a stream nor a list read has a total deadline: a list may take as long as it keeps coming.
    for (const char* path : {GetStatus, GetUserAccounts}) {
        const std::vector<RecordedCall> recorded = controller->calls(path);
        QCOMPARE(int(recorded.size()), 1);
        QVERIFY2(!recorded.front().deadline.has_value(), path);
    }
}

void TestClientStub::hungCallComesBackUnavailable_data()
{
    QTest::addColumn<bool>("setter");
    QTest::newRow("get") << false;
    QTest::newRow("set") << true;
}

// A controller that keeps the connection but never answers: the call gives up at the deadline
// as a transport failure, the reply handler never runs, and a stream open at the same time
// still delivers afterwards.
void TestClientStub::hungCallComesBackUnavailable()
{
    QFETCH(bool, setter);
    const auto shortened = 300ms;
    // Applies to unary calls only. The stream opened below has to outlive it, which the end of
    // this test checks.
    setDeadline(shortened);
    QCOMPARE(watch->limits().unaryDeadline, std::chrono::milliseconds(shortened));

    StatusStub stub;
    stub.setChannel(channel(), watch);
    Grpc::AsyncClientThread thread;
    thread.start();
    // Atomic because the handler may run on the thread that serves the queue while this one reads
    // the count.
    std::atomic<int> received{0};
    Grpc::AsyncClientStream<Norvex::Status::StatusRequest, Norvex::Status::Status> stream(
        thread.completionQueue(), stub.streamFactory(&StatusStub::Stub::AsyncGetStatus),
        [&received](Norvex::Status::Status&) { ++received; }, QStringLiteral("Status"));
    QVERIFY(stream.start());
    // The stream must be open before the call hangs; otherwise its delivery at the end would not
    // show that it survived the timeout.
    QVERIFY(controller->waitForOpenStreams(GetStatus, 1, 5s));

    CallScript script;
    script.neverAnswer = true;
    // One call uses the script up, so later calls of the same method get an ordinary answer unless
    // it is set again.
    script.times = 1;
    controller->script(setter ? SetUdpPort : GetUdpPort, script);
    bool replied = false;
    QElapsedTimer clock;
    clock.start();
    const Core::Status result = setter ? stub.call(&StatusStub::Stub::SetUdpPort, Norvex::Status::SetUdpPortRequest(),
                                                   [&](const StatusReply&) { replied = true; })
                                       : stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest(),
                                                   [&](const Norvex::Status::GetUdpPortReply&) { replied = true; });
    const qint64 waited = clock.elapsed();
    // Sent and not answered (a read's own code), in the words the rest of the client uses for a
    // silent controller.
    QCOMPARE(result.code(), setter ? int(CallOutcome::RanOutCode) : int(CallOutcome::ReadRanOutCode));
    QCOMPARE(result.message(), QStringLiteral("The controller is not answering"));
    QVERIFY(!replied);
    // The lower bound leaves 50 ms for coarse timers under the limit of 300 ms; the upper one
    // catches a call that waited for the default of 10 s instead.
    QVERIFY2(waited >= 250 && waited < 10000, qPrintable(QString::number(waited)));
    QCOMPARE(int(controller->calls(setter ? SetUdpPort : GetUdpPort).size()), 1);
    // One call that ran out marks nothing by itself: over a far link a deadline tells about the
    // link, and the silence of the controller as a whole decides.
    QVERIFY(!watch->isNotAnswering());

    // Marked: a command still goes out, and waits for the silence limit only (the unary deadline is
    // 10 s); unanswered, it comes back as not answering and the mark stands.
    controller->clearScripts();
    setDeadline(10s);
    CallLimits limits = watch->limits();
    // With this floor the marked call below should give up after about 2 s. The range checked, 1.5
    // to 8 s, lies clear of both the old 300 ms and the deadline of 10 s.
    limits.livenessFloor = 2s;
    watch->setLimits(limits);
    watch->markNotAnswering();
    controller->script(GetUdpPort, script);
    clock.restart();
    const Core::Status unanswered = stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest());
    const qint64 markedWait = clock.elapsed();
    QCOMPARE(unanswered.code(), int(CallOutcome::ReadRanOutCode));
    QCOMPARE(unanswered.message(), QStringLiteral("The controller is not answering"));
    QVERIFY2(markedWait >= 1500 && markedWait < 8000, qPrintable(QString::number(markedWait)));
    QVERIFY(watch->isNotAnswering());
    // The get row has sent this method once before and so expects 2, the set row 1. The count is
    // polled because the client can give up before the double has recorded the call.
    QTRY_COMPARE_WITH_TIMEOUT(int(controller->calls(GetUdpPort).size()), setter ? 1 : 2, 5000);
    // A list read goes out too, and its answer is a sign of life that lifts the mark.
    QSignalSpy answering(watch.get(), &ControllerWatch::answeringChanged);
    AuthStub auth;
    auth.setChannel(channel(), watch);
    int accounts = 0;
    QCOMPARE(auth.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                       [&accounts](const Norvex::Auth::UserAccount&, Core::Status&) { return ++accounts > 0; })
                 .code(),
             0);
    QCOMPARE(accounts, 2);
    QVERIFY(!watch->isNotAnswering());
    // The spy was made after the controller was marked, so this one signal is the lifting of the
    // mark.
    QCOMPARE(answering.count(), 1);
    QCOMPARE(answering.at(0).at(0).toBool(), true);
    // A refusal is an answer too: a command refused while marked lifts it.
    watch->markNotAnswering();
    CallScript refusal;
    refusal.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not yours");
    refusal.times = 1;
    controller->script(SetUdpPort, refusal);
    QCOMPARE(stub.call(&StatusStub::Stub::SetUdpPort, Norvex::Status::SetUdpPortRequest()).code(), 9);
    QVERIFY(!watch->isNotAnswering());
    // Two more than before, one for the mark and one for its lifting. The login below adds another
    // two and makes 5.
    QCOMPARE(answering.count(), 3);
    // So does the login, which goes out with its whole deadline.
    watch->markNotAnswering();
    // An empty login is refused with 9, and being refused is enough of an answer to lift the mark.
    QCOMPARE(auth.callEvenIfSilent(&AuthStub::Stub::Login, Norvex::Auth::LoginRequest()).code(), 9);
    QVERIFY(!watch->isNotAnswering());
    QCOMPARE(answering.count(), 5);
    QCOMPARE(answering.at(4).at(0).toBool(), true);
    // The refused login has not cost the channel its own token: a keep-alive sent with it is still
    // accepted.
    QCOMPARE(auth.call(&AuthStub::Stub::KeepAlive, Norvex::Auth::KeepAliveRequest()).code(), 0);
    // The channel is still good: the next call is answered.
    QCOMPARE(stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest()).code(), 0);
    // The stream outlived the unary deadline and still delivers.
    QTest::qWait(int(shortened.count()));
    QCOMPARE(controller->push(GetStatus, Norvex::Status::Status()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(received.load(), 1, 5000);
    QVERIFY(!stream.isFinished());
    stream.stop();
    thread.stop();
}

// A controller that opens a list and never sends it: the read gives up at the idle limit with
// what it had, and the next read is answered.
void TestClientStub::hungListReadComesBackUnavailable()
{
    // Set before the read and far below the default of 30 s. The unary deadline is left alone,
    // since a list read does not go by it.
    setIdleLimit(300ms);
    QCOMPARE(watch->limits().streamIdle, std::chrono::milliseconds(300ms));
    CallScript script;
    script.neverAnswer = true;
    script.times = 1;
    controller->script(GetUserAccounts, script);
    AuthStub stub;
    stub.setChannel(channel(), watch);
    int items = 0;
    QElapsedTimer clock;
    clock.start();
    const Core::Status result = stub.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                                          [&](const Norvex::Auth::UserAccount&, Core::Status&) {
                                              ++items;
                                              return true;
                                          });
    const qint64 waited = clock.elapsed();
    // A list that went silent gives the plain transport code, unlike a unary call that ran out,
    // which has codes of its own for commands and reads.
    QCOMPARE(result.code(), 8);
    QCOMPARE(result.message(), QStringLiteral("The controller sent nothing for 300 ms; the transfer was stopped."));
    QCOMPARE(items, 0);
    QVERIFY2(waited >= 250 && waited < 10000, qPrintable(QString::number(waited)));

    // The next list is sent at once; on a loaded machine it may still take longer than 300 ms, and
    // the first read may have been given up before the double took it and its script in.
    setIdleLimit(10s);
    controller->clearScripts();
    const Core::Status next = stub.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                                        [](const Norvex::Auth::UserAccount&, Core::Status&) { return true; });
    QVERIFY2(next.code() == 0, qPrintable(next.message()));

    // Read while the controller is marked, it goes out and waits for its first message as long as
    // the watch waits for a sign of life, not the idle limit.
    CallLimits limits = watch->limits();
    // Well below the idle limit of 10 s set above, so the time waited shows which of the two was
    // used.
    limits.livenessFloor = 1s;
    watch->setLimits(limits);
    watch->markNotAnswering();
    controller->script(GetUserAccounts, script);
    // The test compares with this count instead of a fixed number, because the double may or may
    // not have recorded the first read.
    const size_t reads = controller->calls(GetUserAccounts).size();
    clock.restart();
    const Core::Status marked = stub.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                                          [](const Norvex::Auth::UserAccount&, Core::Status&) { return true; });
    const qint64 markedWait = clock.elapsed();
    // The message names the limit that ran out, here 1 s and not 10 s. Whole seconds are written
    // in s, the 300 of the first read in ms.
    QCOMPARE(marked.message(), QStringLiteral("The controller sent nothing for 1 s; the transfer was stopped."));
    QVERIFY2(markedWait >= 900 && markedWait < 8000, qPrintable(QString::number(markedWait)));
    QTRY_COMPARE_WITH_TIMEOUT(controller->calls(GetUserAccounts).size(), reads + 1, 5000);
}

void TestClientStub::transfersEndOnlyWhenIdle_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("cancelAfterMs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // clang-format off
    // Ten times the unary deadline in all, each chunk well within the idle limit.
    QTest::newRow("a slow transfer completes") << 12 << 250 << true << 0 << 0 << QString();
    // Two chunks come 100 ms apart, then the stream stays open and silent. The wait that ends it
    // counts from the last chunk, so the two that arrived do not help it.
    QTest::newRow("a stalled transfer ends") << 2 << 100 << false << 0 << 8
                                             << "The controller sent nothing for 1 s; the transfer was stopped.";
    // At 600 ms only a few of the twelve chunks have come. The text is that of gRPC for a
    // cancelled call, and the code is the transport's 8.
    QTest::newRow("the operator cancels a slow transfer") << 12 << 250 << true << 600 << 8 << "CANCELLED";
    // clang-format on
}

// With the unary deadline and the idle limit scaled down alike: a file that keeps arriving is never
// cut however long it takes; one that stops arriving ends with a clear error at the idle limit and
// stores nothing.
void TestClientStub::transfersEndOnlyWhenIdle()
{
    QFETCH(int, chunks);
    QFETCH(int, intervalMs);
    QFETCH(bool, ends);
    QFETCH(int, cancelAfterMs);
    QFETCH(int, code);
    QFETCH(QString, message);
    setDeadline(300ms);
    // Four times the 250 ms between chunks, so a slow machine does not look like a stall, while a
    // unary deadline of 300 ms applied to the transfer would cut it after the first chunks.
    setIdleLimit(1s);

    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    QByteArray expected;
    for (int number = 1; number <= chunks; ++number) {
        auto chunk = std::make_shared<Norvex::Log::DownloadFileReply>();
        // Numbers start at 1, so the last chunk has number equal to total.
        chunk->set_number(number);
        chunk->set_total(chunks);
        chunk->set_data("chunk " + std::to_string(number) + "\n");
        expected += QByteArray::fromStdString(chunk->data());
        items.push_back(chunk);
    }
    // Without a final status the double leaves the stream open after the last chunk, and that is
    // the stall.
    controller->setStreamItems(DownloadFile, items, ends ? std::optional<grpc::Status>(grpc::Status::OK) : std::nullopt,
                               std::chrono::milliseconds(intervalMs));
    LogStub stub;
    stub.setChannel(channel(), watch);
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("pass.csv"));
    QList<int> progress;
    CallCancel cancel;
    // The download blocks this thread, so the cancel has to come from another one. It uses the
    // local cancel object and is joined before the first check, since a failed check returns from
    // the function at once.
    std::thread operatorSide;
    if (cancelAfterMs > 0) {
        operatorSide = std::thread([&cancel, cancelAfterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
            cancel.cancel();
        });
    }
    QElapsedTimer clock;
    clock.start();
    const Core::Status result = downloadToFile(
        stub, &LogStub::Stub::DownloadFile, Norvex::Log::DownloadFileRequest(), path,
        [&progress](int percent) { progress << percent; }, &cancel);
    const qint64 took = clock.elapsed();
    if (operatorSide.joinable())
        operatorSide.join();
    QCOMPARE(Zelvorin::Testing::transportCode(result), code);
    QCOMPARE(result.message(), message);
    QFile file(path);
    if (cancelAfterMs > 0) {
        // Ended when asked, before the whole file came, and nothing stored.
        QVERIFY(int(progress.size()) < chunks);
        QVERIFY(!file.exists());
        return;
    }
    // Holds for the stalled row too: both chunks were reported as progress, and still no file is
    // left behind.
    QCOMPARE(int(progress.size()), chunks);
    if (ends) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        // Shows that the double really spread the chunks out, so that a deadline of 300 ms on the
        // transfer would have had time to cut it.
        QVERIFY2(took > 3 * 1000, qPrintable(QString::number(took)));
    } else {
        QVERIFY(!file.exists());
        QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
    }
    // A transfer that stalls says nothing about the controller as a whole, so it leaves the mark
    // alone.
    QVERIFY(!watch->isNotAnswering());
}

void TestClientStub::refusedAsUnauthenticatedTellsTheWatch_data()
{
    QTest::addColumn<bool>("list");
    QTest::newRow("unary call") << false;
    QTest::newRow("list read") << true;
}

// A refusal as unauthenticated means the login has gone, whichever call met it.
void TestClientStub::refusedAsUnauthenticatedTellsTheWatch()
{
    QFETCH(bool, list);
    StatusStub stub;
    stub.setChannel(channel(), watch);
    AuthStub auth;
    auth.setChannel(channel(), watch);
    // Comes after the channels were made: they go on sending tokens that the double no longer
    // knows.
    controller->forgetTokens();
    controller->setTokenRefusal(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired"));
    QSignalSpy expired(watch.get(), &ControllerWatch::loginExpired);
    const Core::Status result =
        list ? auth.read(&AuthStub::Stub::GetUserAccounts, Norvex::Auth::GetUserAccountsRequest(),
                         [](const Norvex::Auth::UserAccount&, Core::Status&) { return true; })
             : stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest());
    // The code is the same 8 as for a lost connection. What tells the two apart is the signal of
    // the watch, sent once for the one refused call.
    QCOMPARE(result.code(), 8);
    QCOMPARE(expired.count(), 1);
    // The keep-alive of a forgotten login is answered with code 7, not refused.
    StatusReply reply;
    QCOMPARE(auth.call(&AuthStub::Stub::KeepAlive, Norvex::Auth::KeepAliveRequest(),
                       [&reply](const StatusReply& answer) { reply = answer; })
                 .code(),
             7);
    // A reply did arrive and the handler ran, so this is no refusal at the transport and the
    // signal count stays at 1.
    QCOMPARE(reply.code(), 7);
    QCOMPARE(expired.count(), 1);
}

// A call out when the controller is marked not answering ends then, unless it is the login; every
// call out when its connection ends ends then, and none goes out on it afterwards.
void TestClientStub::markAndEndCutCallsInFlight()
{
    struct Row
    {
        const char* tag;
        bool end;   // the watch ends, or only marks the controller
        bool login; // the call is the login, sent also to a silent controller
        const char* message;
        bool cut;   // ended by the watch, well before its deadline
        int code;   // what became of it: sent, not answered
    };
    const Row rows[] = {
        {"the mark ends a read", false, false, "The controller is not answering", true, CallOutcome::ReadRanOutCode},
        {"the mark leaves the login to its deadline", false, true, "The controller is not answering", false,
         CallOutcome::RanOutCode},
        {"the end ends a read", true, false, "Not answered before the connection went.", true,
         CallOutcome::ReadCutCode},
        {"the end ends the login", true, true, "Not answered before the connection went.", true,
         CallOutcome::CutCode},
    };
    // Long enough to tell the cases apart: a call that is cut must be back within 3 s, one left to
    // its deadline must take at least 3.5 s.
    const auto deadline = 4s;
    for (const Row& row : rows) {
        // A watch that has ended stays ended, so each row takes a new one. The deadline belongs to
        // the watch and is set again with it.
        watch = std::make_shared<ControllerWatch>();
        setDeadline(deadline);
        controller->clearScripts();
        CallScript script;
        script.neverAnswer = true;
        script.times = 1;
        const char* method = row.login ? "/Zelvorin.Norvex.Auth.GrpcService/Login" : GetUdpPort;
        controller->script(method, script);
        AuthStub auth;
        auth.setChannel(channel(), watch);
        StatusStub stub;
        stub.setChannel(channel(), watch);
        Core::Status result;
        QElapsedTimer clock;
        clock.start();
        // The call blocks until it is cut or runs out, so it gets its own thread. That thread
        // writes result, and this one reads it only after the join.
        std::thread caller([&] {
            result = row.login ? auth.callEvenIfSilent(&AuthStub::Stub::Login, Norvex::Auth::LoginRequest())
                               : stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest());
        });
        // The call has to be out before the watch is marked or ended, or the row would test a call
        // that starts on a marked or ended watch. The outcome is kept and checked after the join,
        // because an early return would destroy a running thread.
        const bool sent = controller->waitForCalls(method, 1, 5s);
        if (row.end)
            watch->end();
        else
            watch->markNotAnswering();
        caller.join();
        QVERIFY2(sent, row.tag);
        const qint64 took = clock.elapsed();
        // The login counts as a command and the get as a read, so each has its own code for
        // running out and for being cut by the end.
        QCOMPARE(result.code(), row.code);
        QVERIFY2(result.message() == QString::fromLatin1(row.message), qPrintable(result.message()));
        if (row.cut)
            QVERIFY2(took < 3000, row.tag);
        else
            QVERIFY2(took >= 3500, row.tag);
        if (row.end) {
            // Ended: nothing more goes out on it, not even the login, and it tells nothing more.
            QSignalSpy told(watch.get(), &ControllerWatch::answeringChanged);
            // With no script left the double would answer at once, so a call that went out after
            // all would show up as a wrong message instead of a long wait.
            controller->clearScripts();
            QCOMPARE(stub.call(&StatusStub::Stub::GetUdpPort, Norvex::Status::GetUdpPortRequest()).message(),
                     QStringLiteral("Not sent: the connection to the controller ended."));
            QCOMPARE(auth.callEvenIfSilent(&AuthStub::Stub::Login, Norvex::Auth::LoginRequest()).code(),
                     int(CallOutcome::EndedCode));
            // Only the call that was in flight is recorded, under the method of its row; the two
            // tried after the end never reached the double.
            QCOMPARE(int(controller->calls(GetUdpPort).size()), row.login ? 0 : 1);
            QCOMPARE(int(controller->calls("/Zelvorin.Norvex.Auth.GrpcService/Login").size()), row.login ? 1 : 0);
            watch->markNotAnswering();
            watch->lifeSign();
            QCOMPARE(told.count(), 0);
        }
        // Each row counts from nothing. With an old call still recorded, waitForCalls would return
        // at once in a later row of the same method, before its own call was out.
        controller->clearCalls();
    }
}

NORVEX_GUILESS_TEST_MAIN(TestClientStub)
#include "tst_clientstub.moc"
