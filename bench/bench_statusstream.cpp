#include "connection/AsyncClientThread.h"
#include "services/StatusClientService.h"

#include "ControllerDouble.h"
#include "service/ServiceManager.h"
#include "status.grpc.pb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Status::Status;
using Clock = std::chrono::steady_clock;

namespace {

const std::string StatusPath = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
constexpr int MessagesPerIteration = 1000;

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A full snapshot as the controller sends it: two axes and three tracking channels. Its time
// field carries the moment of the send, on the monotonic clock, for the latency.
Status snapshot()
{
    Status status;
    status.set_servomode(Zelvorin::SM_On);
    status.set_timesynchronized(true);
    status.set_timevalid(true);
    for (int axis = 0; axis < 2; ++axis) {
        Norvex::Status::AxisStatus* record = status.add_axis();
        record->set_axis(static_cast<Zelvorin::Axis>(axis));
        record->set_modeactive(Zelvorin::AOM_Track);
        record->set_positioncommand(120.25 + axis);
        record->set_positionactual(120.5 + axis);
        record->set_velocityactual(0.75);
        record->set_positionencoder(120.4 + axis);
        record->set_servookay(true);
        record->set_connected(true);
    }
    Norvex::Status::TrackStatus* track = status.mutable_track();
    track->set_activechannel(1);
    for (int channel = 0; channel < 3; ++channel) {
        Norvex::Status::TrackChannelStatus* record = track->add_channels();
        record->set_channel(channel);
        record->set_frequencyband("S-Band");
        record->set_frequency(2250.5);
        record->set_rssi(-72.5);
        record->mutable_error()->set_az(0.012);
        record->mutable_error()->set_el(-0.004);
        record->set_strobesvalid(true);
        record->set_beamwidth(1.2);
    }
    return status;
}

// The double with one logged-in user; the channel carries that user's token.
struct Controller
{
    Controller()
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        double_ = std::make_unique<ControllerDouble>(options);
        started = double_->start();
        const std::string token = double_->issueToken("operator");
        channel = double_->createChannel([token] { return token; });
    }

    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> double_;
    std::shared_ptr<grpc::Channel> channel;
    bool started = false;
};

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
            return double(samples[std::min(samples.size() - 1, std::size_t(fraction * double(samples.size())))]) / 1000.0;
        };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
        state.counters["msgs_per_s"] =
            benchmark::Counter(double(state.iterations()) * MessagesPerIteration, benchmark::Counter::kIsRate);
    }
};

// Pushes one iteration's messages, never more than `window` ahead of what has been delivered;
// false when the stream has gone.
template <class Delivered, class Wait>
bool pushWindowed(ControllerDouble& controller, Status& message, int window, Delivered delivered, Wait wait)
{
    const long long first = delivered();
    long long sent = first;
    while (delivered() < first + MessagesPerIteration) {
        while (sent < first + MessagesPerIteration && sent - delivered() < window) {
            message.set_time(now());
            if (controller.push(StatusPath, message) != 1)
                return false;
            ++sent;
        }
        wait();
    }
    return true;
}

// The client's road: the status client service on the completion-queue thread, its signal
// queued to this (the GUI) thread.
void BM_StatusReceivedOnGuiThread(benchmark::State& state)
{
    Controller controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    Grpc::AsyncClientThread thread;
    thread.start();
    Common::ServiceManager manager;
    Latencies latencies;
    long long delivered = 0;
    {
        StatusClientService service(&manager);
        QObject receiver;
        QObject::connect(&service, &StatusClientService::statusReceived, &receiver, [&](const Status& status) {
            latencies.samples.push_back(now() - status.time());
            ++delivered;
        });
        service.setChannel(controller.channel);
        service.startAsyncStreams(thread.completionQueue());
        if (!controller.double_->waitForOpenStreams(StatusPath, 1, std::chrono::seconds(5))) {
            state.SkipWithError("the status stream did not open");
            return;
        }
        Status message = snapshot();
        for (auto _ : state) {
            if (!pushWindowed(*controller.double_, message, int(state.range(0)), [&] { return delivered; },
                              [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); })) {
                state.SkipWithError("the status stream ended");
                break;
            }
        }
        service.stopAsyncStreams();
    }
    thread.stop();
    latencies.report(state);
}

// The same messages on a bare stream, read by the generated stub on a thread of its own.
void BM_BareGrpcStream(benchmark::State& state)
{
    Controller controller;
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
    Status message = snapshot();
    for (auto _ : state) {
        if (state.error_occurred())
            break;
        if (!pushWindowed(*controller.double_, message, int(state.range(0)),
                          [&] { return delivered.load(std::memory_order_acquire); },
                          [] { std::this_thread::yield(); })) {
            state.SkipWithError("the status stream ended");
            break;
        }
    }
    context.TryCancel();
    readerThread.join();
    reader->Finish();
    latencies.report(state);
}

// A window of 1 shows the latency of one message alone; 256 keeps the stream full.
BENCHMARK(BM_StatusReceivedOnGuiThread)->Arg(1)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGrpcStream)->Arg(1)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
