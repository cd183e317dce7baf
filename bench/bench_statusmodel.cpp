#include "NetworkNamespace.h"
#include "StatusBench.h"

#include "app/AppData.h"
#include "app/StatusModel.h"
#include "connection/AsyncClientThread.h"
#include "services/StatusClientService.h"
#include "ui/views/StatusView.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Status::Status;

namespace {

std::int64_t wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// With the wall-clock time the model plots against; the values move with every message so
// that the model reports changes and fills all sixteen series.
Status snapshot(std::int64_t sequence)
{
    Status status = statusSnapshot(double(sequence % 100) / 1000.0);
    status.set_time(wallMs());
    return status;
}

double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// The double, the status client service on its completion-queue thread and a status model
// that follows it, as after a login.
struct Road
{
    Road()
    {
        if (!controller.started)
            return;
        service = new StatusClientService(&data.serviceManager);
        data.serviceManager.registerService(service);
        thread.start();
        service->setChannel(controller.channel);
        service->startAsyncStreams(thread.completionQueue());
        emit data.clientChannel.streamsStarted();
        QObject::connect(&model, &StatusModel::statusReceived,
                         [this] { delivered = model.receivedCount() + model.skippedCount(); });
        ready = controller.double_->waitForOpenStreams(StatusPath, 1, std::chrono::seconds(5));
    }

    ~Road()
    {
        if (service)
            service->stopAsyncStreams();
        thread.stop();
    }

    BenchController controller;
    AppData data;
    StatusModel model{data};
    Grpc::AsyncClientThread thread;
    StatusClientService* service = nullptr; // owned by the service manager
    long long delivered = 0;
    bool ready = false;
};

// Runs the GUI thread's event loop until `target` statuses reached the model. The model takes
// what arrived in one turn at once and tells of it once, so the statuses are counted, not the
// turns.
bool runUntilDelivered(Road& road, long long target)
{
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(&road.model, &StatusModel::statusReceived, &loop, [&] {
        road.delivered = road.model.receivedCount() + road.model.skippedCount();
        if (road.delivered >= target)
            loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(30), &loop, [&loop] { loop.exit(1); });
    const bool reached = road.delivered >= target || loop.exec() == 0;
    QObject::disconnect(done);
    return reached;
}

// As fast as the road carries them: at most `window` statuses on their way at a time.
void BM_StatusModelThroughput(benchmark::State& state)
{
    Road road;
    if (!road.ready) {
        state.SkipWithError("the status stream did not open");
        return;
    }
    const int window = int(state.range(0));
    std::int64_t sequence = 0;
    for (auto _ : state) {
        // clang-format off
        if (!pushWindowed(*road.controller.double_, window, [&] { return snapshot(sequence++); },
                          [&] { return road.delivered; },
                          [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); })) {
            state.SkipWithError("the status stream ended");
            return;
        }
    }
    state.counters["msgs_per_s"] =
        benchmark::Counter(double(state.iterations()) * MessagesPerIteration, benchmark::Counter::kIsRate);
    // clang-format on
    state.counters["points_per_series"] = double(road.model.plotData(0)->size());
}

// The controller's pace: statuses pushed at `rate` per second for two seconds from a thread
// of their own; the share of that time the GUI thread spent on the CPU.
void BM_GuiBusyShare(benchmark::State& state)
{
    Road road;
    if (!road.ready) {
        state.SkipWithError("the status stream did not open");
        return;
    }
    const int rate = int(state.range(0));
    const int count = rate * 2;
    double busy = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const long long target = road.delivered + count;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        std::atomic<bool> failed{false};
        std::thread pacer([&] {
            const auto period = std::chrono::nanoseconds(1000000000LL / rate);
            for (int index = 0; index < count; ++index) {
                std::this_thread::sleep_until(start + period * index);
                if (road.controller.double_->push(StatusPath, snapshot(index)) != 1)
                    failed = true;
            }
        });
        const bool reached = runUntilDelivered(road, target);
        pacer.join();
        busy += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed || !reached) {
            state.SkipWithError("not every status reached the model");
            return;
        }
    }
    state.counters["gui_busy_pct"] = 100.0 * busy / wall;
    state.counters["msgs_per_s"] = double(state.iterations()) * count / wall;
}

// A controller gone wrong: 10,000 fault codes on the azimuth axis and 64 tracking channels in
// every status, at 500 Hz for two seconds, with the status view open. Argument 1: the last code
// changes with every status, so the codes are reported each time; 0: they stay.
void BM_GuiBusyHugeStatus(benchmark::State& state)
{
    Road road;
    if (!road.ready) {
        state.SkipWithError("the status stream did not open");
        return;
    }
    StatusView view(road.data);
    view.resize(1000, 700);
    view.show();
    const bool codesMove = state.range(0) != 0;
    const auto huge = [codesMove](int index) {
        Status status = snapshot(index);
        Norvex::Status::TrackStatus* track = status.mutable_track();
        for (int channel = track->channels_size(); channel < 64; ++channel)
            *track->add_channels() = track->channels(channel % 3);
        for (int channel = 0; channel < 64; ++channel)
            track->mutable_channels(channel)->set_rssi(-70.0 - channel - double(index % 10) / 10.0);
        for (int code = 0; code < 10000; ++code)
            status.mutable_axis(0)->add_faultcodes(1000 + code);
        if (codesMove)
            status.mutable_axis(0)->set_faultcodes(9999, index);
        return status;
    };
    constexpr int Rate = 500;
    constexpr int Count = Rate * 2;
    double busy = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const long long target = road.delivered + Count;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        std::atomic<bool> failed{false};
        std::thread pacer([&] {
            const auto period = std::chrono::nanoseconds(1000000000LL / Rate);
            for (int index = 0; index < Count; ++index) {
                std::this_thread::sleep_until(start + period * index);
                if (road.controller.double_->push(StatusPath, huge(index)) != 1)
                    failed = true;
            }
        });
        const bool reached = runUntilDelivered(road, target);
        pacer.join();
        busy += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed || !reached) {
            state.SkipWithError("not every status reached the model");
            return;
        }
    }
    state.counters["gui_busy_pct"] = 100.0 * busy / wall;
    state.counters["msgs_per_s"] = double(state.iterations()) * Count / wall;
    state.counters["skipped"] = double(road.model.skippedCount());
    const auto* codes = view.findChild<QLabel*>(QStringLiteral("azimuthFaults"));
    const QString shown = codes ? codes->text() : QString();
    state.counters["label_chars"] = double(shown.size());
    state.SetLabel(("label: " + shown.left(40) + QStringLiteral(" ... ") + shown.right(24)).toStdString());
}

BENCHMARK(BM_StatusModelThroughput)->Arg(1)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiBusyShare)->Arg(50)->Arg(500)->Arg(5000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiBusyHugeStatus)->Arg(0)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons; keep that off the machine's interfaces.
    const QString isolation = NetworkNamespace::isolateProcess();
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
