/*
 * Checks the life of one reusable asynchronous call: start, completion on the queue's thread, a
 * reply or failure handler, and start again. The test thread scripts the controller, starts or
 * stops the call, and polls results that the handlers record from the other thread. A start
 * returns false while an earlier call is still in flight, even after a stop, so restarts are
 * mostly retried until one succeeds. The session must be up before calls are made, since they use
 * its stub.
 */
#include "connection/AsyncClientCall.h"
#include "connection/AsyncClientThread.h"

#include "AuthControllerFixture.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>

#include <mutex>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

using KeepAliveCall = Grpc::AsyncClientCall<Norvex::Auth::KeepAliveRequest, StatusReply>;

// Filled by the reply handler and read by the test thread, hence the mutex. Handlers share
// ownership, so a late reply still has somewhere to go after the test has dropped its pointer.
struct Replies
{
    std::mutex mutex;
    QList<int> codes;

    void add(const StatusReply& reply)
    {
        std::lock_guard lock(mutex);
        codes << reply.code();
    }
    // Returns a copy made under the lock, so the caller can compare it while further replies come
    // in.
    QList<int> all()
    {
        std::lock_guard lock(mutex);
        return codes;
    }
};

} // namespace

class TestAsyncClientCall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void restartsWithAFreshCall_data();
    void restartsWithAFreshCall();
    void startWhileInFlightDoesNothing();
    void startAfterATimedOutStopWaitsForTheCompletion();
    void stopWhenIdleDoesNothing();
    void destroyedWithTheCompletionPending();
    void failureGoesToItsOwnHandler();

private:
    std::unique_ptr<KeepAliveCall> makeCall(std::shared_ptr<Replies> replies);
    void holdKeepAlives(int times);

    AuthStubSession session;
    std::unique_ptr<Grpc::AsyncClientThread> thread;
};

void TestAsyncClientCall::init()
{
    QVERIFY(session.start());
    thread = std::make_unique<Grpc::AsyncClientThread>();
    thread->start();
}

void TestAsyncClientCall::cleanup()
{
    // Reverse of init: the queue's thread goes before the session whose stub its calls use. The
    // calls themselves are locals of the tests and are gone by now.
    thread.reset();
    session.stop();
}

// The reply handler holds its own share of the replies, but the stub is a plain pointer, so the
// call must not be started after the session has stopped.
std::unique_ptr<KeepAliveCall> TestAsyncClientCall::makeCall(std::shared_ptr<Replies> replies)
{
    auto* current = session.stub.get();
    return std::make_unique<KeepAliveCall>(
        thread->completionQueue(),
        [current](grpc::ClientContext* context, const Norvex::Auth::KeepAliveRequest& request,
                  grpc::CompletionQueue* queue) {
            // Reckoned when the call is started, not when it is made, so a restart gets its own
            // five seconds. Without a deadline gRPC would let an unanswered call wait without
            // limit.
            context->set_deadline(std::chrono::system_clock::now() + 5s);
            return current->AsyncKeepAlive(context, request, queue);
        },
        [replies](StatusReply& reply) { replies->add(reply); }, QStringLiteral("Auth Keep Alive"));
}

// The controller leaves the next `times` keep-alives unanswered, all of them for -1.
void TestAsyncClientCall::holdKeepAlives(int times)
{
    CallScript script;
    script.neverAnswer = true;
    script.times = times;
    session.controller->script(KeepAlivePath, script);
}

void TestAsyncClientCall::restartsWithAFreshCall_data()
{
    QTest::addColumn<int>("firstCode");
    QTest::addColumn<int>("secondCode");
    QTest::newRow("success twice") << 0 << 0;
    // The 7 travels inside a normal reply, so it must reach the reply handler and must not prevent
    // the next start.
    QTest::newRow("login required, then success") << 7 << 0;
}

void TestAsyncClientCall::restartsWithAFreshCall()
{
    QFETCH(int, firstCode);
    QFETCH(int, secondCode);
    for (int code : {firstCode, secondCode}) {
        CallScript script;
        script.statusCode = code;
        // Each script covers one call, so the second row answers 7 first and 0 after it.
        script.times = 1;
        session.controller->script(KeepAlivePath, script);
    }
    auto replies = std::make_shared<Replies>();
    auto call = makeCall(replies);
    QVERIFY(call->start());
    QTRY_COMPARE(replies->all().size(), 1);
    // Once the first has come back, and not before, the next call starts.
    bool restarted = false;
    // The reply is recorded inside the handler, which may still be finishing when the count
    // reaches 1, so start can refuse for a moment.
    QTRY_VERIFY(restarted || (restarted = call->start()));
    QTRY_COMPARE(replies->all(), QList<int>({firstCode, secondCode}));
    // Two separate calls reached the server.
    QCOMPARE(int(session.controller->calls(KeepAlivePath).size()), 2);
}

void TestAsyncClientCall::startWhileInFlightDoesNothing()
{
    // Holding every call keeps the second one unanswered too, so the list of replies must stay
    // empty to the end.
    holdKeepAlives(-1);
    auto replies = std::make_shared<Replies>();
    auto call = makeCall(replies);
    QVERIFY(call->start());
    QVERIFY(!call->start());
    QVERIFY(session.controller->waitForCalls(KeepAlivePath, 1, 5s));
    QCOMPARE(int(session.controller->calls(KeepAlivePath).size()), 1);
    call->stop();
    QCOMPARE(replies->all(), QList<int>());
    // The stopped call comes back cancelled; then a new one starts.
    bool restarted = false;
    QTRY_VERIFY(restarted || (restarted = call->start()));
    QVERIFY(session.controller->waitForCalls(KeepAlivePath, 2, 5s));
    QCOMPARE(replies->all(), QList<int>());
}

// Holding the queue thread makes stop give up waiting; the call still in flight keeps its
// context until its completion has come back, and only then may a new call start.
void TestAsyncClientCall::startAfterATimedOutStopWaitsForTheCompletion()
{
    // The first semaphore tells the test that the queue's thread is inside the handler, the second
    // lets that thread go on. Both are declared before the stream that refers to them and so
    // outlive it.
    QSemaphore entered;
    QSemaphore release;
    auto blocker = session.eventStream(thread->completionQueue(), [&](Norvex::Auth::Event&) {
        entered.release();
        release.acquire();
    });
    QVERIFY(blocker->start());
    // The stream has to be open before the push further down, or no handler would run to block the
    // thread.
    QVERIFY(session.controller->waitForOpenStreams(EventsPath, 1, 5s));

    // Only the first call is held; the one started after the release is answered with 0.
    holdKeepAlives(1);
    auto replies = std::make_shared<Replies>();
    auto call = makeCall(replies);
    QVERIFY(call->start());
    QVERIFY(session.controller->waitForCalls(KeepAlivePath, 1, 5s));

    session.controller->push(EventsPath, Norvex::Auth::Event());
    // From here until the release, the queue's thread can handle no completion, including that of
    // the stopped call.
    QVERIFY(entered.tryAcquire(1, 5000));
    call->stop();
    QVERIFY(!call->start());
    release.release();
    // Evaluated until it holds once, then no more: a second start would find the call in flight.
    bool started = false;
    QTRY_VERIFY(started || (started = call->start()));
    // A single 0 shows that the stopped call added no reply of its own.
    QTRY_COMPARE(replies->all(), QList<int>({0}));
    blocker->stop();
}

void TestAsyncClientCall::stopWhenIdleDoesNothing()
{
    auto replies = std::make_shared<Replies>();
    auto call = makeCall(replies);
    call->stop();
    QVERIFY(call->start());
    QTRY_COMPARE(replies->all(), QList<int>({0}));
    call->stop();
    // Tried once, without polling: after a stop that follows an answered call, a new start must
    // succeed at once.
    QVERIFY(call->start());
    QTRY_COMPARE(replies->all(), QList<int>({0, 0}));
}

void TestAsyncClientCall::destroyedWithTheCompletionPending()
{
    holdKeepAlives(-1);
    auto replies = std::make_shared<Replies>();
    std::weak_ptr<Replies> state = replies;
    // Moving the pointer leaves the call's handler as the only owner, so the weak pointer expires
    // exactly when that handler is freed.
    auto call = makeCall(std::move(replies));
    QVERIFY(call->start());
    call.reset();
    // Polled because the state may outlast the call object until the cancelled completion has come
    // back.
    QTRY_VERIFY(state.expired());
}

// A failed call tells its status to the failure handler, never a stale reply to the reply handler;
// a call stopped by its owner tells neither.
void TestAsyncClientCall::failureGoesToItsOwnHandler()
{
    CallScript answered;
    // This code is part of a reply that arrives normally, unlike the gRPC error below, so it
    // belongs to the reply handler.
    answered.statusCode = 3;
    answered.times = 1;
    session.controller->script(KeepAlivePath, answered);
    CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "expired");
    refused.times = 1;
    session.controller->script(KeepAlivePath, refused);
    auto replies = std::make_shared<Replies>();
    auto failures = std::make_shared<std::atomic_int>(0);
    auto lastFailure = std::make_shared<std::atomic_int>(-1);
    auto call = makeCall(replies);
    call->setFailureHandler([failures, lastFailure](const grpc::Status& status) {
        *lastFailure = int(status.error_code());
        // Raised after the status is stored, so a test that sees the count at 1 also sees the
        // matching status.
        ++*failures;
    });
    QVERIFY(call->start());
    QTRY_COMPARE(replies->all(), QList<int>({3}));
    bool second = false;
    QTRY_VERIFY(second || (second = call->start()));
    QTRY_COMPARE(failures->load(), 1);
    QCOMPARE(lastFailure->load(), int(grpc::StatusCode::UNAUTHENTICATED));
    QCOMPARE(replies->all(), QList<int>({3}));

    holdKeepAlives(1);
    bool third = false;
    QTRY_VERIFY(third || (third = call->start()));
    // The count includes the two earlier calls. Waiting for the third ensures that stop meets a
    // call really in flight.
    QVERIFY(session.controller->waitForCalls(KeepAlivePath, 3, 5s));
    call->stop();
    // A handler that must not run cannot be polled for, so a wrong one gets 100 ms to show itself.
    QTest::qWait(100);
    QCOMPARE(failures->load(), 1);
    QCOMPARE(replies->all(), QList<int>({3}));
}

NORVEX_GUILESS_TEST_MAIN(TestAsyncClientCall)
#include "tst_asyncclientcall.moc"
