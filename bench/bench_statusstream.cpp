#include "StatusBench.h"

#include "connection/AsyncClientThread.h"
#include "services/StatusClientService.h"

#include "service/ServiceManager.h"
#include "status.grpc.pb.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Status::Status;
using MonoClock = std::chrono::steady_clock;

namespace {

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(MonoClock::now().time_since_epoch()).count();
}

// The same message each time, its time field set to the moment of the send on the monotonic
// clock, for the latency.
auto sentNow(Status& message)
{
    return [&message]() -> const Status& {
        message.set_time(now());
        return message;
    };
}

// Latency samples and the figures reported from them.
struct Latencies
{
    std::vector<std::int64_t> samples;

    void report(benchmark::State& state)
    {
        if (samples.empty())
            return;
        std::sort(samples.begin(), samples.end());
        const auto at = [this](double fraction) {
            return double(samples[std::min(samples.size() - 1, std::size_t(fraction * double(samples.size())))])
                   / 1000.0;
        };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["msgs_per_s"] =
            benchmark::Counter(double(state.iterations()) * MessagesPerIteration, benchmark::Counter::kIsRate);
    }
};

// What reaches the GUI thread on one road, counted by the receiver the road connects.
struct Road
{
    Latencies latencies;
    long long delivered = 0;
    // Reported only by a road that can drop (the batches).
    bool dropsCounted = false;
    long long skipped = 0;
};

// The status client service on the completion-queue thread, followed on this (the GUI) thread
// by what `follow` connects to it.
void measureRoad(benchmark::State& state, const std::function<void(StatusClientService&, QObject&, Road&)>& follow)
{
    BenchController controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    Grpc::AsyncClientThread thread;
    thread.start();
    Common::ServiceManager manager;
    Road road;
    {
        StatusClientService service(&manager);
        QObject receiver;
        follow(service, receiver, road);
        service.setChannel(controller.channel);
        service.startAsyncStreams(thread.completionQueue());
        if (!controller.double_->waitForOpenStreams(StatusPath, 1, std::chrono::seconds(5))) {
            state.SkipWithError("the status stream did not open");
            return;
        }
        Status message = statusSnapshot();
        for (auto _ : state) {
            // clang-format off
            if (!pushWindowed(*controller.double_, int(state.range(0)), sentNow(message), [&] { return road.delivered; },
                              [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); })) {
                state.SkipWithError("the status stream ended");
                break;
            }
        }
        service.stopAsyncStreams();
        // clang-format on
    }
    thread.stop();
    road.latencies.report(state);
    if (road.dropsCounted)
        state.counters["skipped"] = double(road.skipped);
}

// The road the status model takes: the statuses that arrived in one event-loop turn handed to
// the GUI thread together (`statusesReceived`), none dropped at these windows.
void BM_StatusBatchesOnGuiThread(benchmark::State& state)
{
    measureRoad(state, [](StatusClientService& service, QObject& receiver, Road& road) {
        road.dropsCounted = true;
        QObject::connect(&service, &StatusClientService::statusesReceived, &receiver,
                         [&road](const QList<Status>& statuses, qint64 dropped) {
                             const std::int64_t arrived = now();
                             for (const Status& status : statuses)
                                 road.latencies.samples.push_back(arrived - status.time());
                             road.delivered += statuses.size() + dropped;
                             road.skipped += dropped;
                         });
    });
}

// The same messages on a bare stream, read by the generated stub on a thread of its own.
void BM_BareGrpcStream(benchmark::State& state)
{
    BenchController controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    const auto stub = Norvex::Status::GrpcService::NewStub(controller.channel);
    grpc::ClientContext context;
    const auto reader = stub->GetStatus(&context, Norvex::Status::StatusRequest());
    Latencies latencies;
    latencies.samples.reserve(1 << 20);
    std::atomic<long long> delivered{0};
    std::thread readerThread([&] {
        Status status;
        while (reader->Read(&status)) {
            latencies.samples.push_back(now() - status.time());
            delivered.fetch_add(1, std::memory_order_release);
        }
    });
    if (!controller.double_->waitForOpenStreams(StatusPath, 1, std::chrono::seconds(5)))
        state.SkipWithError("the status stream did not open");
    Status message = statusSnapshot();
    for (auto _ : state) {
        if (state.error_occurred())
            break;
        // clang-format off
        if (!pushWindowed(*controller.double_, int(state.range(0)), sentNow(message),
                          [&] { return delivered.load(std::memory_order_acquire); },
                          [] { std::this_thread::yield(); })) {
            state.SkipWithError("the status stream ended");
            break;
        }
    }
    context.TryCancel();
    // clang-format on
    readerThread.join();
    reader->Finish();
    latencies.report(state);
}

// A window of 1 shows the latency of one message alone; 256 keeps the stream full.
BENCHMARK(BM_StatusBatchesOnGuiThread)->Arg(1)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGrpcStream)->Arg(1)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
