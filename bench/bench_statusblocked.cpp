// The GUI thread blocked for 5 s under a 5 kHz status stream (a modal call that hangs, a view
// that stalls): what waits in the thread's event queue when it looks again, and what the
// process holds, on the road the status model takes (one batch per turn of the event loop).
#include "ResidentMemory.h"
#include "StatusBench.h"

#include "connection/AsyncClientThread.h"
#include "services/StatusClientService.h"

#include "service/ServiceManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Status::Status;
using namespace std::chrono_literals;

namespace {

// Runs one timed scenario: a pusher thread feeds statuses to a controller double at a fixed pace
// while the main thread first pumps events, then sleeps, then pumps again. Resident memory is
// sampled after each of the three phases. Right after the sleep, an event filter counts the queued
// calls delivered in a single pass. Totals cross from the service's signal into local counters,
// which become benchmark counters once the streams and the pusher are stopped.
constexpr auto PushInterval = 200us; // 5 kHz
// At the nominal pace, 5 s / 200 us gives 25000 pushes during one block.
constexpr auto Blocked = 5s;

// Counts the queued calls the GUI thread takes.
class QueuedCalls : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt delivers queued signals and invocations as MetaCall events; the base call returns
        // false, so each one still reaches its receiver.
        if (event->type() == QEvent::MetaCall)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    long long count = 0;
};

void pumpFor(std::chrono::milliseconds span)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The 5 ms cap makes processEvents return under a steady stream, so the deadline is rechecked.
    while (elapsed.elapsed() < span.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_GuiThreadBlocked(benchmark::State& state)
{
    BenchController controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    Grpc::AsyncClientThread thread;
    thread.start();
    Common::ServiceManager manager;
    long long taken = 0;
    long long skipped = 0;
    long long waiting = 0;
    double before = 0.0;
    double blocked = 0.0;
    double after = 0.0;
    {
        StatusClientService service(&manager);
        QObject receiver;
        // The receiver lives on this thread, so a signal emitted from another thread is queued
        // here and the plain counters need no lock.
        QObject::connect(&service, &StatusClientService::statusesReceived, &receiver,
                         [&](const QList<Status>& statuses, qint64 dropped) {
                             taken += statuses.size();
                             skipped += dropped;
                         });
        service.setChannel(controller.channel);
        service.startAsyncStreams(thread.completionQueue());
        if (!controller.double_->waitForOpenStreams(StatusPath, 1, 5s)) {
            state.SkipWithError("the status stream did not open");
            return;
        }
        std::atomic_bool pushing{true};
        std::atomic<long long> pushed{0};
        std::thread pusher([&] {
            Status message = statusSnapshot();
            auto next = std::chrono::steady_clock::now();
            while (pushing) {
                message.set_time(pushed);
                controller.double_->push(StatusPath, message);
                ++pushed;
                // Advancing an absolute deadline keeps push time from adding to the period; after
                // a late wake-up the loop catches up without sleeping.
                next += PushInterval;
                std::this_thread::sleep_until(next);
            }
        });
        QueuedCalls queued;
        for (auto _ : state) {
            pumpFor(2000ms);
            before = residentMb();
            std::this_thread::sleep_for(Blocked);
            blocked = residentMb();
            // Installed on the application just for this pass, the filter sees events for the main
            // thread's objects and leaves the pumped phases out of the count.
            QCoreApplication::instance()->installEventFilter(&queued);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::instance()->removeEventFilter(&queued);
            waiting = queued.count;
            pumpFor(2000ms);
            after = residentMb();
        }
        // The pusher borrows locals by reference, so it must be joined before they go out of
        // scope.
        pushing = false;
        pusher.join();
        service.stopAsyncStreams();
        state.counters["pushed"] = double(pushed);
    }
    thread.stop();
    state.counters["queued_after_block"] = double(waiting);
    state.counters["rss_before_mb"] = before;
    state.counters["rss_blocked_mb"] = blocked;
    state.counters["rss_after_mb"] = after;
    state.counters["taken"] = double(taken);
    state.counters["skipped"] = double(skipped);
}

// One iteration lasts about 2 + 5 + 2 = 9 s, mostly asleep or polling, hence wall time.
BENCHMARK(BM_GuiThreadBlocked)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The benchmark uses the application instance and its event dispatch, so it must exist first.
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
