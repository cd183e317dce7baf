// The true-north wizard: how long the GUI thread takes from the "True North" request to the
// wizard shown (its build includes a blocking feature query and two live panels), and how busy
// the GUI thread is with the wizard open under a 50 Hz status stream, beside the same window
// without it.
#include "NetworkNamespace.h"
#include "StatusBench.h"

#include "ModelBench.h"

#include "services/DesignateClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/windows/ControlWindow.h"
#include "ui/wizard/GpsPage.h"
#include "ui/wizard/PreparationPages.h"
#include "ui/wizard/SunPages.h"
#include "ui/wizard/TargetPages.h"
#include "ui/wizard/TrueNorthWizard.h"
#include "ui/wizard/WizardPages.h"

#include "location.pb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Shared by the benchmarks, so the services, the login and the status stream are set up once.
// main() resets it while the QApplication still exists; left to static destruction, it would go
// only after the application had gone.
std::unique_ptr<ModelBench> bench;

// Builds the bench on the first call; later calls find it and return at once, so each benchmark
// can begin with this check. It must run on the GUI thread after the QApplication is made.
bool ready()
{
    if (bench)
        return true;
    bench = std::make_unique<ModelBench>();
    bench->addService<MotionClientService>();
    bench->addService<StatusClientService>();
    bench->addService<SystemClientService>();
    bench->addService<LocationClientService>();
    bench->addService<DesignateClientService>();
    bench->addService<TimeClientService>();
    bench->addService<TrackClientService>();
    if (!bench->startServing())
        return false;
    // The scripted reply is in place before the login, so a feature query made from then on gets
    // an answer: a list with DF_Location alone.
    auto features = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>();
    features->add_features(Norvex::Location::DF_Location);
    CallScript offer;
    offer.reply = features;
    bench->controller->script("/Zelvorin.Norvex.Location.GrpcService/GetDeviceFeatures", offer);
    // The streams are started only if the login succeeded.
    return bench->connectAndLogin() && bench->startStreams(StatusPath);
}

// CPU time of the calling thread alone, in seconds: 2 s and 500,000,000 ns give 2.5. Both readings
// of a pair must come from the GUI thread; the work of the pacer and other threads is then left
// out.
double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Rejects the window's wizard and returns only once it is destroyed; without a wizard it does
// nothing. The QPointer turns null on destruction and so ends the loop, which means that reject()
// must lead to the wizard's deletion.
void closeWizard(ControlWindow& window)
{
    QPointer<TrueNorthWizard> wizard = window.findChild<TrueNorthWizard*>();
    if (wizard)
        wizard->reject();
    // Deferred deletes are sent explicitly because processEvents() does not carry them out when no
    // event loop is running.
    while (wizard)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From the menu entry's trigger until the wizard is shown and its first events are handled.
void BM_TrueNorthRequest(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    ControlWindow window(*bench->data, 0);
    // The window lives on the stack, so Qt must not delete it on close.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1400, 900);
    window.show();
    QCoreApplication::processEvents();
    auto* action = window.findChild<QAction*>(QStringLiteral("trueNorth"));
    for (auto _ : state) {
        action->trigger();
        QCoreApplication::processEvents();
        auto* wizard = window.findChild<TrueNorthWizard*>();
        if (!wizard || !wizard->isVisible()) {
            state.SkipWithError("the wizard did not open");
            return;
        }
        state.PauseTiming();
        // The old wizard has to be gone before the next trigger, or findChild() could return it in
        // place of the new one. Its teardown is kept out of the measured time.
        closeWizard(window);
        state.ResumeTiming();
    }
}

// Where the time goes: the feature query alone, and the wizard built but not shown.
void BM_FeatureQuery(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    const auto location = service<LocationClientService>(*bench->data);
    for (auto _ : state) {
        QList<Norvex::Location::DeviceFeatures> features;
        location->getDeviceFeatures(features);
        benchmark::DoNotOptimize(features);
    }
}

void BM_WizardBuild(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    for (auto _ : state) {
        auto wizard = std::make_unique<TrueNorthWizard>(*bench->data);
        state.PauseTiming();
        // Destroyed here, with the clock stopped; left to the end of the scope, the destructor
        // would run after ResumeTiming() and be measured.
        wizard.reset();
        state.ResumeTiming();
    }
}

// One page built alone, by its id in the wizard.
void BM_PageBuild(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    const int id = int(state.range(0));
    AppData& data = *bench->data;
    // The return type is spelled out because the branches return pointers to different classes.
    // Eleven ids are named and any other value builds the FinishPage, so the twelve registered
    // arguments each yield a page. The page joins no wizard, and the caller owns it.
    const auto make = [&]() -> QWizardPage* {
        switch (id) {
        case TrueNorthWizard::Intro:
            return new IntroPage(data);
        case TrueNorthWizard::Method:
            return new MethodPage(data);
        case TrueNorthWizard::Settings:
            return new SettingsPage(data);
        case TrueNorthWizard::Receiver:
            return new ReceiverPage(data);
        case TrueNorthWizard::Manual:
            return new ManualPage(data);
        case TrueNorthWizard::KnownLocation:
            return new KnownLocationPage(data);
        case TrueNorthWizard::FindSun:
            return new FindSunPage(data);
        case TrueNorthWizard::TrackSun:
            return new TrackSunPage(data);
        case TrueNorthWizard::FindBoresight:
            return new FindBoresightPage(data);
        case TrueNorthWizard::TrackBoresight:
            return new TrackBoresightPage(data);
        case TrueNorthWizard::Gps:
            return new GpsPage(data);
        default:
            return new FinishPage(data);
        }
    };
    for (auto _ : state) {
        std::unique_ptr<QWizardPage> page(make());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}

// Statuses at 50 Hz for two seconds per iteration; with range(0) the wizard stands open on its
// manual page (the mode panel live; the receiver and the two other mode panels built, hidden).
void BM_StatusStreamWithWizard(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    const bool open = state.range(0) != 0;
    constexpr int Rate = 50;
    constexpr int Count = Rate * 2;
    ControlWindow window(*bench->data, 0);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1400, 900);
    window.show();
    if (open) {
        window.findChild<QAction*>(QStringLiteral("trueNorth"))->trigger();
        auto* wizard = window.findChild<TrueNorthWizard*>();
        wizard->next();
        // The landmark choice has to be made before the second next(), as the route to the manual
        // page depends on it; the id check below confirms the arrival.
        wizard->currentPage()->findChild<QAbstractButton*>(QStringLiteral("landmark"))->click();
        wizard->next();
        if (wizard->currentId() != TrueNorthWizard::Manual) {
            state.SkipWithError("the wizard did not reach the manual page");
            return;
        }
    }
    QCoreApplication::processEvents();
    long long delivered = 0;
    // The lambda holds a reference to a local while the model outlives this function, hence the
    // disconnect after the loop.
    const QMetaObject::Connection counter =
        QObject::connect(&bench->data->statusModel, &StatusModel::statusReceived, [&] { ++delivered; });
    double busy = 0.0;
    double wall = 0.0;
    long long sequence = 0;
    for (auto _ : state) {
        // The counter runs on through the iterations, so the goal is relative: from 0 to 100, then
        // from 100 to 200.
        const long long target = delivered + Count;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        std::atomic<bool> failed{false};
        std::thread pacer([&] {
            const auto period = std::chrono::nanoseconds(1000000000LL / Rate);
            for (int index = 0; index < Count; ++index) {
                // Each send has its own deadline counted from `start`, 20 ms apart, so one late
                // send does not delay those after it. The last, index 99, is due at 1.98 s.
                std::this_thread::sleep_until(start + period * index);
                // Reading `sequence` here needs no lock, since the GUI thread changes it only
                // after the join. With sequence 100 and index 37 the argument is 3.7.
                Norvex::Status::Status status = statusSnapshot(double((sequence + index) % 100) / 10.0);
                // The time advances 20 per status, matching Rate, and continues across iterations:
                // the second starts 2000 after the first. A change of Rate needs a new step here.
                status.set_time(1'700'000'000'000 + (sequence + index) * 20);
                if (bench->controller->push(StatusPath, status) != 1)
                    failed = true;
            }
        });
        QEventLoop loop;
        QTimer poll;
        // The goal is checked every 5 ms while the loop handles the GUI thread's events; after 30
        // s the loop exits with 1 and `reached` is false.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (delivered >= target)
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(std::chrono::seconds(30), &loop, [&loop] { loop.exit(1); });
        const bool reached = delivered >= target || loop.exec() == 0;
        // Joined on success and timeout alike: the thread refers to locals of this iteration, and
        // destroying a joinable std::thread terminates the program.
        pacer.join();
        sequence += Count;
        busy += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed || !reached) {
            state.SkipWithError("not every status reached the model");
            break;
        }
    }
    QObject::disconnect(counter);
    state.SetLabel(open ? "wizard open" : "control window only");
    // Summed over the iterations: 0.3 s busy in 6 s gives 5 percent. The guard covers a run in
    // which no iteration completed.
    state.counters["gui_busy_pct"] = wall > 0.0 ? 100.0 * busy / wall : 0.0;
    closeWizard(window);
}

BENCHMARK(BM_TrueNorthRequest)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeatureQuery)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WizardBuild)->UseRealTime()->Unit(benchmark::kMillisecond);
// Both ends of the range count, so this registers twelve runs, ids 0 to 11.
BENCHMARK(BM_PageBuild)->DenseRange(0, 11)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusStreamWithWizard)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons; keep that off the machine's interfaces.
    const QString isolation = NetworkNamespace::isolateProcess();
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    // Set before the QApplication is constructed, which is when Qt picks its platform plugin; a
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QFile sheet(QStringLiteral(":/themes/standard/standard.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    const int result = runBenchmarks(argc, argv);
    bench.reset();
    return result;
}
