#include "connection/AsyncClientThread.h"

#include "AuthControllerFixture.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

// What a stream's handler saw, read from the test thread.
struct Received
{
    std::mutex mutex;
    QStringList names;

    void add(const Norvex::Auth::Event& event)
    {
        std::lock_guard lock(mutex);
        names << QString::fromStdString(event.accountcreated().username());
    }
    QStringList all()
    {
        std::lock_guard lock(mutex);
        return names;
    }
};

Norvex::Auth::Event created(const char* name)
{
    Norvex::Auth::Event event;
    event.mutable_accountcreated()->set_username(name);
    return event;
}

} // namespace

class TestAsyncClientStream : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliversInOrderUntilStopped();
    void startsOnce();
    void messageQueuedDuringStopIsNotHandled();
    void serverEndMarksTheStreamFinished_data();
    void serverEndMarksTheStreamFinished();
    void destroyedWithCompletionsPending_data();
    void destroyedWithCompletionsPending();
    void factoryWithoutStubOpensNothing();
    void readsNoFurtherAheadThanItsWindow();

private:
    std::unique_ptr<EventStream> makeStream(std::shared_ptr<Received> received, std::function<void()> before = {});

    AuthStubSession session;
    std::unique_ptr<Grpc::AsyncClientThread> thread;
};

void TestAsyncClientStream::init()
{
    QVERIFY(session.start());
    thread = std::make_unique<Grpc::AsyncClientThread>();
    thread->start();
}

void TestAsyncClientStream::cleanup()
{
    thread.reset();
    session.stop();
}

std::unique_ptr<EventStream> TestAsyncClientStream::makeStream(std::shared_ptr<Received> received,
                                                               std::function<void()> before)
{
    return session.eventStream(thread->completionQueue(), [received, before](Norvex::Auth::Event& event) {
        if (before)
            before();
        received->add(event);
    });
}

void TestAsyncClientStream::deliversInOrderUntilStopped()
{
    auto received = std::make_shared<Received>();
    auto witness = std::make_shared<Received>();
    auto stream = makeStream(received);
    auto other = makeStream(witness);
    auto ends = std::make_shared<std::atomic_int>(0);
    stream->setEndHandler([ends](const grpc::Status&) { ++*ends; });
    QVERIFY(stream->start());
    QVERIFY(other->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 2, 5s));

    for (const char* name : {"a", "b", "c"})
        QCOMPARE(session.controller->push(EventsPath, created(name)), 2);
    QTRY_COMPARE(received->all(), QStringList({"a", "b", "c"}));

    stream->stop();
    QVERIFY(stream->isFinished());
    session.controller->push(EventsPath, created("late"));
    // The other stream getting "late" shows the message went out after the stop.
    QTRY_COMPARE(witness->all(), QStringList({"a", "b", "c", "late"}));
    QCOMPARE(received->all(), QStringList({"a", "b", "c"}));
    // Our own stop is no end to report.
    QCOMPARE(ends->load(), 0);
}

void TestAsyncClientStream::startsOnce()
{
    auto stream = makeStream(std::make_shared<Received>());
    QVERIFY(stream->start());
    QVERIFY(!stream->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    stream->stop();
    QVERIFY(!stream->start());
    QCOMPARE(int(session.controller->calls(EventsPath).size()), 1);
}

// A read completed while stop runs must not reach the handler once stop has returned.
void TestAsyncClientStream::messageQueuedDuringStopIsNotHandled()
{
    QSemaphore entered;
    QSemaphore release;
    auto blocker = std::make_shared<Received>();
    auto received = std::make_shared<Received>();
    auto blocking = makeStream(blocker, [&] {
        entered.release();
        release.acquire();
    });
    auto stream = makeStream(received);
    QVERIFY(blocking->start());
    QVERIFY(stream->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 2, 5s));

    // Hold the queue thread inside the first stream's handler, so the second stream's
    // completions pile up behind it while it is stopped.
    session.controller->push(EventsPath, created("held"));
    QVERIFY(entered.tryAcquire(1, 5000));
    session.controller->push(EventsPath, created("queued"));
    stream->stop();
    release.release(2);
    blocking->stop();
    QTRY_VERIFY(blocker->all().size() >= 1);
    thread->stop();
    // "held" may have reached this stream before the queue thread was held; nothing after.
    const QStringList seen = received->all();
    QVERIFY2(seen.isEmpty() || seen == QStringList({"held"}), qPrintable(seen.join(',')));
}

void TestAsyncClientStream::serverEndMarksTheStreamFinished_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("ended with OK") << int(grpc::StatusCode::OK);
    QTest::newRow("ended with UNAVAILABLE") << int(grpc::StatusCode::UNAVAILABLE);
}

void TestAsyncClientStream::serverEndMarksTheStreamFinished()
{
    QFETCH(int, code);
    auto received = std::make_shared<Received>();
    auto stream = makeStream(received);
    auto ends = std::make_shared<std::atomic_int>(0);
    stream->setEndHandler([ends](const grpc::Status&) { ++*ends; });
    QVERIFY(stream->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    QVERIFY(!stream->isFinished());
    session.controller->push(EventsPath, created("last"));
    QCOMPARE(session.controller->endStreams(EventsPath, grpc::Status(grpc::StatusCode(code), "end")), 1);
    // The finished flag is what lets stop return without waiting.
    QTRY_VERIFY(stream->isFinished());
    QCOMPARE(ends->load(), 1);
    stream->stop();
    QVERIFY(stream->isFinished());
    QCOMPARE(received->all(), QStringList({"last"}));
    QCOMPARE(ends->load(), 1);
}

void TestAsyncClientStream::destroyedWithCompletionsPending_data()
{
    QTest::addColumn<bool>("waitUntilOpen");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("stopThreadAtOnce");
    QTest::newRow("right after start") << false << false << false;
    QTest::newRow("with a read pending") << true << false << false;
    QTest::newRow("after stop") << true << true << false;
    QTest::newRow("thread stopped at once") << false << false << true;
}

// The handler's captures live as long as the call's state: they must outlive every pending
// completion (no use after free under the sanitizers) and then go (no leak).
void TestAsyncClientStream::destroyedWithCompletionsPending()
{
    QFETCH(bool, waitUntilOpen);
    QFETCH(bool, stopFirst);
    QFETCH(bool, stopThreadAtOnce);
    auto received = std::make_shared<Received>();
    std::weak_ptr<Received> state = received;
    auto stream = makeStream(std::move(received));
    QVERIFY(stream->start());
    if (waitUntilOpen)
        QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    if (stopFirst)
        stream->stop();
    stream.reset();
    if (stopThreadAtOnce)
        thread->stop();
    session.controller->push(EventsPath, created("after"));
    QTRY_VERIFY(state.expired());
}

void TestAsyncClientStream::factoryWithoutStubOpensNothing()
{
    EventStream stream(
        thread->completionQueue(),
        [](grpc::ClientContext*, const Norvex::Auth::EventRequest&, grpc::CompletionQueue*, void*) {
            return std::unique_ptr<grpc::ClientAsyncReader<Norvex::Auth::Event>>();
        },
        [](Norvex::Auth::Event&) {}, QStringLiteral("Auth Event"));
    QVERIFY(!stream.start());
    QVERIFY(stream.isFinished());
    stream.stop();
    QCOMPARE(int(session.controller->calls(EventsPath).size()), 0);
}

// While this thread takes no events the stream reads only as far as its window; once the
// thread takes them, the rest follow, none lost and in order.
void TestAsyncClientStream::readsNoFurtherAheadThanItsWindow()
{
    constexpr int Window = 8;
    constexpr int Sent = 3 * Window + 5;
    auto received = std::make_shared<Received>();
    QObject receiver;
    std::atomic_int queued{0};
    // The handler queues one call to this thread per message, as a service's signal does.
    auto stream = makeStream(received, [&receiver, &queued] {
        QMetaObject::invokeMethod(
            &receiver, [&queued] { --queued; }, Qt::QueuedConnection);
        ++queued;
    });
    stream->setReadWindow(Window);
    QVERIFY(stream->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));

    QStringList expected;
    for (int index = 0; index < Sent; ++index) {
        const QByteArray name = QByteArray::number(index);
        expected << QString::fromLatin1(name);
        QCOMPARE(session.controller->push(EventsPath, created(name.constData())), 1);
    }
    QElapsedTimer waited;
    waited.start();
    while (received->all().size() < Window && waited.elapsed() < 5000)
        QThread::msleep(2);
    // Time enough for more to come, were the stream to read on.
    QThread::msleep(300);
    QCOMPARE(received->all().size(), Window);
    QCOMPARE(queued.load(), Window);

    QTRY_COMPARE(received->all(), expected);
    QTRY_COMPARE(queued.load(), 0);
    stream->stop();
}

NORVEX_GUILESS_TEST_MAIN(TestAsyncClientStream)
#include "tst_asyncclientstream.moc"
