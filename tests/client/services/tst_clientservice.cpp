/*
 * Runs a small ClientService against a ControllerDouble to check when its event stream opens,
 * delivers and ends. A stream needs both a channel and the completion queue of a running
 * AsyncClientThread; its events come out as a signal, and after a stop the next start opens a new
 * call. init builds the double before the thread for each test and cleanup takes them down in
 * reverse. The last test works without a channel and lets one thread replace the watch while
 * another reads it.
 */
#include "connection/AsyncClientThread.h"
#include "services/ClientService.h"
#include "services/ClientStub.h"

#include "ControllerDouble.h"
#include "auth.grpc.pb.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {
// The full method path of gRPC. The double looks up recorded calls, open streams and pushes by it.
constexpr const char* EventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
}

// A service built the way the client services are: it holds only its stub and its stream.
class ProbeClientService : public ClientService
{
    Q_OBJECT

public:
    using Stub = ClientStub<Norvex::Auth::GrpcService>;

    explicit ProbeClientService(QObject* parent = nullptr)
        : ClientService(ClientServiceIds::Auth, parent)
    {
    }

    // The stub gets the channel together with the watch the service holds at this moment.
    void setChannel(std::shared_ptr<grpc::Channel> channel) override { stub.setChannel(std::move(channel), watch()); }

    // Passes the member that is to hold the stream, so that startStream can leave an open one
    // alone and keep nothing when none could be opened.
    void startAsyncStreams(grpc::CompletionQueue* queue) override
    {
        // clang-format off
        startStream(eventStream, queue, stub.streamFactory(&Stub::Stub::AsyncGetEvents),
                    [this](Norvex::Auth::Event& event) {
                        // An event without a created account would give an empty name here, since
                        // protobuf getters return defaults for what is not set.
                        emit userCreated(QString::fromStdString(event.accountcreated().username()));
                    },
                    QStringLiteral("Auth Event"));
        // clang-format on
    }

    void stopAsyncStreams() override { stopStream(eventStream); }

    bool hasStream() const { return eventStream != nullptr; }

signals:
    void userCreated(QString username);

private:
    Stub stub;
    // Declared after the stub, so it is destroyed before the stub whose factory opened it.
    std::unique_ptr<Grpc::AsyncClientStream<Norvex::Auth::EventRequest, Norvex::Auth::Event>> eventStream;
};

class TestClientService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void startAndStopOnlyFlipTheRunningFlag();
    void streamsFollowTheChannel_data();
    void streamsFollowTheChannel();
    void stopAsyncStreamsWithoutStreamsDoesNothing();
    void watchIsReadSafelyWhileTheChannelRelinks();

private:
    Norvex::Auth::Event created(const char* name);

    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<Grpc::AsyncClientThread> thread;
};

void TestClientService::init()
{
    ControllerDouble::Options options;
    options.directory = directory.path().toStdString();
    options.accounts = {{"operator", "secret", 2}};
    controller = std::make_unique<ControllerDouble>(options);
    // A failure in init makes Qt Test skip the test function, so no test runs without a listening
    // double.
    QVERIFY(controller->start());
    thread = std::make_unique<Grpc::AsyncClientThread>();
    thread->start();
}

void TestClientService::cleanup()
{
    // The thread ends first, while the double its streams talk to still exists.
    thread.reset();
    controller.reset();
}

Norvex::Auth::Event TestClientService::created(const char* name)
{
    Norvex::Auth::Event event;
    event.mutable_accountcreated()->set_username(name);
    return event;
}

void TestClientService::identity()
{
    ProbeClientService service;
    QCOMPARE(service.id(), QStringLiteral("{D8182B69-A52E-4A44-A231-63C116474309}"));
    QCOMPARE(service.name(), QStringLiteral("Authentication Client Service"));
    QVERIFY(service.dependencies().isEmpty());
    QCOMPARE(service.startupType(), Common::Service::Automatic);
    QVERIFY(!service.isRunning());
}

void TestClientService::startAndStopOnlyFlipTheRunningFlag()
{
    ProbeClientService service;
    QSignalSpy started(&service, &Common::Service::started);
    QSignalSpy stopped(&service, &Common::Service::stopped);
    QVERIFY(service.start());
    // A second start, like the second stop below, has to succeed without a second signal: both
    // counts stay at 1.
    QVERIFY(service.start());
    QVERIFY(service.isRunning());
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first(), QVariantList({service.id(), service.name()}));
    QVERIFY(service.stop());
    QVERIFY(service.stop());
    QVERIFY(!service.isRunning());
    QCOMPARE(stopped.count(), 1);
    // Starting the service opens no stream and sends nothing; that is left to startAsyncStreams.
    QVERIFY(!service.hasStream());
    QCOMPARE(int(controller->calls().size()), 0);
}

void TestClientService::streamsFollowTheChannel_data()
{
    QTest::addColumn<bool>("withChannel");
    QTest::addColumn<bool>("withQueue");
    QTest::addColumn<bool>("expectStream");
    QTest::newRow("channel and queue") << true << true << true;
    QTest::newRow("no queue") << true << false << false;
    QTest::newRow("no channel") << false << true << false;
}

void TestClientService::streamsFollowTheChannel()
{
    QFETCH(bool, withChannel);
    QFETCH(bool, withQueue);
    QFETCH(bool, expectStream);
    ProbeClientService service;
    QSignalSpy users(&service, &ProbeClientService::userCreated);
    const std::string token = controller->issueToken("operator");
    if (withChannel)
        service.setChannel(controller->createChannel([token] { return token; }));
    grpc::CompletionQueue* queue = withQueue ? thread->completionQueue() : nullptr;
    service.startAsyncStreams(queue);
    // Started twice on purpose: with a stream already open this must not open another, so just one
    // call is recorded below.
    service.startAsyncStreams(queue);
    QCOMPARE(service.hasStream(), expectStream);
    if (!expectStream) {
        QCOMPARE(int(controller->calls(EventsPath).size()), 0);
        return;
    }
    // The start does not wait for the double to take the call, so the count and the push are only
    // reliable after this.
    QVERIFY(controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(controller->calls(EventsPath).size()), 1);
    controller->push(EventsPath, created("first"));
    QTRY_COMPARE(users.count(), 1);
    QCOMPARE(users.first().first().toString(), QStringLiteral("first"));

    service.stopAsyncStreams();
    QVERIFY(!service.hasStream());
    // The stop reaches the double a little later. Without this wait the next push could still meet
    // the old call.
    QTRY_COMPARE(controller->openStreams(EventsPath), 0);
    controller->push(EventsPath, created("second"));

    // A restart opens a new call that gets what is pushed from then on, and only that.
    service.startAsyncStreams(queue);
    QVERIFY(controller->waitForOpenStreams(EventsPath, 1, 5s));
    controller->push(EventsPath, created("third"));
    // Two and not three: the event pushed while no stream was open has not been kept for the new
    // call.
    QTRY_COMPARE(users.count(), 2);
    QCOMPARE(users.last().first().toString(), QStringLiteral("third"));
    service.stopAsyncStreams();
}

void TestClientService::stopAsyncStreamsWithoutStreamsDoesNothing()
{
    ProbeClientService service;
    service.stopAsyncStreams();
    QVERIFY(!service.hasStream());
    // A stream that could not open is not kept: once a channel arrives, streams start.
    service.startAsyncStreams(thread->completionQueue());
    QVERIFY(!service.hasStream());
    const std::string token = controller->issueToken("operator");
    service.setChannel(controller->createChannel([token] { return token; }));
    service.startAsyncStreams(thread->completionQueue());
    QVERIFY(service.hasStream());
    QVERIFY(controller->waitForOpenStreams(EventsPath, 1, 5s));
    service.stopAsyncStreams();
}

// The channel links a service on the GUI thread while calls on the pools read its watch: every
// read gets a whole watch, one of those given. Without the lock around it a copy of the pointer
// races with its replacement (a thread checker names it; under the address sanitizer the loop
// meets a freed count).
void TestClientService::watchIsReadSafelyWhileTheChannelRelinks()
{
    ProbeClientService service;
    std::atomic_bool done{false};
    std::atomic<int> reads{0};
    std::atomic<int> broken{0};
    std::thread pool([&] {
        while (!done.load()) {
            // The pool may get here before the first link, so a new service must already have a
            // watch to give.
            const std::shared_ptr<ControllerWatch> watch = service.watch();
            // The watches given below keep the default limits, so another deadline would mean that
            // something other than a whole watch was read.
            if (!watch || watch->limits().unaryDeadline != CallLimits().unaryDeadline)
                ++broken;
            ++reads;
        }
    });
    // Goes on past 20000 links until the pool has read 1000 times, so that a thread that is slow
    // to start still overlaps with the replacements.
    for (int link = 0; link < 20000 || reads.load() < 1000; ++link) {
        IClientService::ChannelLink next;
        next.watch = std::make_shared<ControllerWatch>();
        service.setLink(std::move(next));
    }
    // Has to come before the join, or the pool would loop for ever. The checks wait until after it
    // because a failed one returns at once, and destroying a thread that is not joined ends the
    // program.
    done = true;
    pool.join();
    QCOMPARE(broken.load(), 0);
    QVERIFY(reads.load() >= 1000);
}

NORVEX_GUILESS_TEST_MAIN(TestClientService)
#include "tst_clientservice.moc"
