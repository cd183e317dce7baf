/*
 * Runs the gRPC client thread against a live controller session and checks three things: stream
 * handlers run on that thread, stop may come before start or twice, and destroying the thread
 * object gives up completions it still owes. The tests create their own thread, while init and
 * cleanup start and stop the session around each test row.
 */
#include "connection/AsyncClientThread.h"

#include "AuthControllerFixture.h"

#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

class TestAsyncClientThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsTagsOnItsOwnThread();
    void stopOnAThreadThatIsNotRunningDoesNothing();
    void drainsOwedCompletions_data();
    void drainsOwedCompletions();

private:
    std::unique_ptr<EventStream> makeStream(grpc::CompletionQueue* queue, std::function<void()> onMessage);

    AuthStubSession session;
};

void TestAsyncClientThread::init()
{
    QVERIFY(session.start());
}

void TestAsyncClientThread::cleanup()
{
    session.stop();
}

std::unique_ptr<EventStream> TestAsyncClientThread::makeStream(grpc::CompletionQueue* queue,
                                                               std::function<void()> onMessage)
{
    return session.eventStream(queue, [onMessage](Norvex::Auth::Event&) { onMessage(); });
}

void TestAsyncClientThread::runsTagsOnItsOwnThread()
{
    Grpc::AsyncClientThread thread;
    thread.start();
    // Written by the handler on the queue thread and polled here, hence atomic; null means that no
    // message has arrived yet.
    std::atomic<QThread*> ranOn{nullptr};
    auto stream = makeStream(thread.completionQueue(), [&] { ranOn = QThread::currentThread(); });
    QVERIFY(stream->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    session.controller->push(EventsPath, Norvex::Auth::Event());
    QTRY_VERIFY(ranOn.load() != nullptr);
    QCOMPARE(ranOn.load(), static_cast<QThread*>(&thread));
    stream.reset();
    thread.stop();
    QVERIFY(thread.isFinished());
}

void TestAsyncClientThread::stopOnAThreadThatIsNotRunningDoesNothing()
{
    Grpc::AsyncClientThread thread;
    thread.stop();
    QVERIFY(!thread.isRunning());
    QVERIFY(thread.completionQueue() != nullptr);
    // The early stop must not use the object up: its queue is still there and it can still be
    // started.
    thread.start();
    QVERIFY(thread.isRunning());
    thread.stop();
    thread.stop();
    QVERIFY(thread.isFinished());
}

void TestAsyncClientThread::drainsOwedCompletions_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("thread running") << true;
    QTest::newRow("thread never started") << false;
}

// gRPC requires a shut-down queue to be drained, and each drained tag releases its owner.
void TestAsyncClientThread::drainsOwedCompletions()
{
    QFETCH(bool, started);
    auto thread = std::make_unique<Grpc::AsyncClientThread>();
    if (started)
        thread->start();
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> state = alive;
    // The capture is moved in, so once this statement ends only the stream's handler keeps the int
    // alive, and state expires exactly when that handler is destroyed.
    auto stream = makeStream(thread->completionQueue(), [alive = std::move(alive)] { ++*alive; });
    QVERIFY(stream->start());
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));
    // The stream goes first, with completions still owed on the queue. Destroying the thread must
    // then drain them before it returns, which is why expiry is checked at once and not waited
    // for. In the "never started" row no running thread has taken any completion, so the drain
    // cannot depend on one.
    stream.reset();
    thread.reset();
    QVERIFY(state.expired());
}

NORVEX_GUILESS_TEST_MAIN(TestAsyncClientThread)
#include "tst_asyncclientthread.moc"
