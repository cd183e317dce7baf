#include "NetworkNamespace.h"
#include "RssiPanelParts.h"
#include "StatusBench.h"

#include "app/AppData.h"
#include "ui/panels/RssiPanel.h"
#include "ui/panels/TrackErrorPanel.h"
#include "ui/widgets/AgcMeterButton.h"
#include "ui/widgets/TrackError.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Status::Status;

namespace {

// Sixteen channels whose RSSI, errors and flags all change from one status to the next, the
// active channel acquired and auto-acquire on, so every bar and the meter have something new.
Status changing(long long step)
{
    Status status;
    for (int axis = 0; axis < 2; ++axis) {
        auto* entry = status.add_axis();
        entry->set_axis(Axis(axis));
        entry->set_autoacquireenabled(true);
    }
    auto* track = status.mutable_track();
    track->set_activechannel(2);
    for (int channel = 0; channel < 16; ++channel) {
        auto* entry = track->add_channels();
        entry->set_channel(channel);
        entry->set_rssi(40.0 + 30.0 * std::sin(0.1 * double(step) + channel));
        entry->set_isacquired((step + channel) % 3 == 0);
        entry->set_issaturated((step + channel) % 7 == 0);
        entry->set_inhysteresis((step + channel) % 5 == 0);
        entry->set_receiverconnected(channel % 2 == 0);
        entry->set_strobesvalid(true);
        entry->set_beamwidth(1.2);
        entry->mutable_error()->set_az(0.3 * std::sin(0.05 * double(step)));
        entry->mutable_error()->set_el(0.3 * std::cos(0.05 * double(step)));
    }
    return status;
}

// The standard view's tracking cells, shown and styled, every bank of bars made.
struct Cells
{
    Cells()
    {
        auto* layout = new QHBoxLayout(&host);
        rssi = new RssiPanel(data);
        error = new TrackErrorPanel(data);
        layout->addWidget(rssi);
        layout->addWidget(error);
        host.resize(900, 300);
        host.show();
        // Every bank made, as an operator who looked at each would have them; the first shown.
        for (int bank = RssiPanel::Banks - 1; bank >= 0; --bank)
            RssiParts::showBank(*rssi, bank);
        QCoreApplication::processEvents();
    }

    AppData data;
    QWidget host;
    RssiPanel* rssi = nullptr;
    TrackErrorPanel* error = nullptr;
};

// GUI-thread time of one status through the status model into both panels (values stored, no
// paint); the busy share at 50 Hz and 5 kHz follows from it.
void BM_TrackingStatus(benchmark::State& state)
{
    Cells cells;
    long long step = 0;
    Status statuses[64];
    for (Status& status : statuses)
        status = changing(step++);
    long long count = 0;
    for (auto _ : state)
        cells.data.statusModel.onStatus(statuses[count++ % 64]);
    state.counters["statuses_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate);
    state.counters["busy_pct_at_50Hz"] =
        benchmark::Counter(double(count) / (50.0 * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["busy_pct_at_5kHz"] =
        benchmark::Counter(double(count) / (5000.0 * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One 33 ms frame after a status changed everything, as the panels' timers paint it: what=0 the
// sixteen bars (each rendered, shown bank or not) and the error meter, 1 the sixteen bars alone,
// 2 the meter alone; the share of the GUI thread such frames take at 30 per second.
void BM_TrackingFrame(benchmark::State& state)
{
    const bool paintBars = state.range(0) != 2;
    const bool paintMeter = state.range(0) != 1;
    Cells cells;
    QList<AgcMeterButton*> bars;
    for (int channel = 0; channel < RssiPanel::Channels; ++channel)
        bars << Testing::RssiParts::meter(*cells.rssi, channel);
    TrackError* meter = cells.error->meter();
    // Every bank's bars are painted, as if each were on screen, into one target as into one
    // backing store.
    QPixmap target(bars.first()->size());
    long long count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cells.data.statusModel.onStatus(changing(count++));
        state.ResumeTiming();
        if (paintBars)
            for (AgcMeterButton* bar : std::as_const(bars))
                bar->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        if (paintMeter)
            meter->repaint();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate);
    state.counters["busy_pct_at_30fps"] =
        benchmark::Counter(double(count) / (30.0 * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TrackingStatus)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackingFrame)->ArgName("what")->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    QFile sheet(QStringLiteral(":/themes/standard/standard.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return runBenchmarks(argc, argv);
}
