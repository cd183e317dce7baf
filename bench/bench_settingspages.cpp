// GUI-thread time of the settings pages: what each page's show costs the GUI thread against the
// controller double on loopback (its reads go out off the GUI thread and land between shows), what the stow page adds to every status the model takes, and
// the feed page with a large band table: shown, and a change of channel.
#include "NetworkNamespace.h"

#include "LoadChecks.h"
#include "ModelBench.h"

#include "services/DehydratorClientService.h"
#include "services/FeedClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/settings/AxisHardwarePanel.h"
#include "ui/settings/AxisMissionPanel.h"
#include "ui/settings/DateTimeHardwarePanel.h"
#include "ui/settings/DehydratorHardwarePanel.h"
#include "ui/settings/FeedHardwarePanel.h"
#include "ui/settings/GeneralHardwarePanel.h"
#include "ui/settings/LocationHardwarePanel.h"
#include "ui/settings/LocationPanel.h"
#include "ui/settings/NetworkPanel.h"
#include "ui/settings/PositionerPanel.h"
#include "ui/settings/StowHardwarePanel.h"
#include "ui/settings/TrackPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QElapsedTimer>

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
    bench->addService<SystemClientService>();
    bench->addService<TimeClientService>();
    bench->addService<DehydratorClientService>();
    bench->addService<LocationClientService>();
    bench->addService<FeedClientService>();
    return bench->connectAndLogin(QStringLiteral("factory"));
}

// One show of the page on the GUI thread; its load lands, untimed, before the next.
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
        state.PauseTiming();
        const bool landed = loadsSettled(page.get());
        state.ResumeTiming();
        if (!landed) {
            state.SkipWithError("a load did not land");
            break;
        }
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

void settle()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The controller holds `count` bands of feed 0 over channels 1 and 2, out of frequency order,
// and the band model has read them.
void fillBands(int count)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> bands;
    for (int index = 0; index < count; ++index) {
        auto band = std::make_shared<Norvex::Feed::GetFrequencyBandsReply>();
        band->set_id("band-" + std::to_string(index));
        band->set_channel(index % 2);
        band->set_name("Band " + std::to_string(index));
        band->set_min(double((index * 7919) % 6000));
        band->set_max(band->min() + 1);
        bands.push_back(std::move(band));
    }
    bench->controller->setStreamItems("/Zelvorin.Norvex.Feed.GrpcService/GetFrequencyBands", std::move(bands));
    bench->data->frequencyBandModel.load();
}

// The feed page made and shown the first time: its widgets, the two filters and the sorted
// table over the band model, and the load.
void feedPageShown(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    fillBands(int(state.range(0)));
    for (auto _ : state) {
        FeedHardwarePanel page(*bench->data, F_Feed1);
        page.resize(800, 600);
        page.show();
        QCoreApplication::processEvents();
    }
    fillBands(0);
}

// The part of the first show that sizes the table's columns to their contents (every row of the
// shown channel is measured).
void feedColumnSizing(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    fillBands(int(state.range(0)));
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    auto* table = page.findChild<QTableView*>(QStringLiteral("bands"));
    for (auto _ : state)
        table->resizeColumnsToContents();
    fillBands(0);
}

// A conical-scan feed's channel selector moved between channels 1 and 2: the channel filter
// again and the visible table repainted.
void feedChannelChange(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    const auto feeds = service<FeedClientService>(*bench->data);
    feeds->setType(F_Feed1, FT_Conical_Scan);
    // The type's event reloads the band model; let it pass before filling.
    settle();
    fillBands(int(state.range(0)));
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    auto* channel = page.findChild<QComboBox*>(QStringLiteral("channel"));
    int next = 1;
    for (auto _ : state) {
        channel->setCurrentIndex(next);
        next = 1 - next;
        page.repaint();
    }
    feeds->setType(F_Feed1, FT_Zelvorin_Escan);
    settle();
    fillBands(0);
}

// clang-format off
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
BENCHMARK_CAPTURE(pageLoad, general, [](AppData& data) -> QWidget* { return new GeneralHardwarePanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, dateTime, [](AppData& data) -> QWidget* { return new DateTimeHardwarePanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, dehydrator, [](AppData& data) -> QWidget* { return new DehydratorHardwarePanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, locationHardware,
                  [](AppData& data) -> QWidget* { return new LocationHardwarePanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, network, [](AppData& data) -> QWidget* { return new NetworkPanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, location, [](AppData& data) -> QWidget* { return new LocationPanel(data); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageLoad, feed, [](AppData& data) -> QWidget* { return new FeedHardwarePanel(data, F_Feed1); })
    ->Unit(benchmark::kMillisecond);
// clang-format on
BENCHMARK(feedPageShown)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(feedColumnSizing)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(feedChannelChange)->Arg(2000)->Unit(benchmark::kMillisecond);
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
