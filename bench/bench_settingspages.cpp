// GUI-thread time of the settings pages: what each page's load on show blocks for against the
// controller double on loopback, and what the stow page adds to every status the model takes.
#include "NetworkNamespace.h"

#include "ModelBench.h"

#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/TrackClientService.h"
#include "ui/settings/AxisHardwarePanel.h"
#include "ui/settings/AxisMissionPanel.h"
#include "ui/settings/PositionerPanel.h"
#include "ui/settings/StowHardwarePanel.h"
#include "ui/settings/TrackPanel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

std::unique_ptr<ModelBench> bench;

bool ready()
{
    if (bench)
        return true;
    bench = std::make_unique<ModelBench>();
    bench->serveAccounts({{"factory", "secret", 4}});
    bench->addService<MotionClientService>();
    bench->addService<TrackClientService>();
    bench->addService<StatusClientService>();
    return bench->connectAndLogin(QStringLiteral("factory"));
}

// One show of the page: its getters, one after another, on the GUI thread.
void pageLoad(benchmark::State& state, const std::function<QWidget*(AppData&)>& make)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    std::unique_ptr<QWidget> page(make(*bench->data));
    for (auto _ : state) {
        page->show();
        page->hide();
    }
}

Norvex::Status::Status status(int sequence)
{
    Norvex::Status::Status message;
    message.set_time(1000 + sequence);
    for (int axis = 0; axis < 2; ++axis) {
        auto* entry = message.add_axis();
        entry->set_positionactual(0.001 * sequence + axis);
        entry->set_positionencoder(0.001 * sequence + axis + 10);
    }
    return message;
}

// A status into the model, with or without a stow page following it.
void statusWithStow(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    std::unique_ptr<StowHardwarePanel> page;
    if (state.range(0))
        page = std::make_unique<StowHardwarePanel>(*bench->data);
    int sequence = 0;
    for (auto _ : state)
        bench->data->statusModel.onStatus(status(++sequence));
}

BENCHMARK_CAPTURE(pageLoad, track, [](AppData& data) -> QWidget* { return new TrackPanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, axisMission, [](AppData& data) -> QWidget* { return new AxisMissionPanel(data, 0); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, axisHardware, [](AppData& data) -> QWidget* { return new AxisHardwarePanel(data, 0); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, stow, [](AppData& data) -> QWidget* { return new StowHardwarePanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, positioner, [](AppData& data) -> QWidget* { return new PositionerPanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(statusWithStow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench.reset();
    return 0;
}
