#include "NetworkNamespace.h"
#include "StatusBench.h"

#include "app/AppData.h"
#include "ui/panels/AxisModePanel.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Status::Status;

namespace {

// Every mode of both axes in one state, the servo in one mode: two of these that differ in every
// field make each status re-polish every mode button, the worst the panel meets.
Status flipped(bool odd)
{
    Status status;
    status.set_servomode(odd ? SM_On : SM_Off);
    for (int axis = 0; axis < 2; ++axis) {
        auto* entry = status.add_axis();
        entry->set_modeactive(odd ? AOM_Manual : AOM_Search);
        entry->set_autoacquireenabled(odd);
        auto* states = entry->mutable_modestate();
        const auto state = odd ? AOMS_Active : AOMS_Inactive;
        states->set_standby(state);
        states->set_manual(state);
        states->set_slave(state);
        states->set_search(state);
        states->set_track(odd ? AOMS_Acquire : AOMS_Transition);
    }
    return status;
}

// One status through the status model into a shown, styled mode panel; with `paint` the
// repaint it causes is included, as the event loop would run it between two statuses.
void BM_ModePanelStatus(benchmark::State& state)
{
    AppData data;
    AxisModePanel panel(data);
    panel.resize(460, 300);
    panel.show();
    QCoreApplication::processEvents();
    const Status statuses[] = {flipped(false), flipped(true)};
    long long count = 0;
    for (auto _ : state) {
        data.statusModel.onStatus(statuses[count++ % 2]);
        if (state.range(0))
            panel.repaint();
    }
    state.counters["statuses_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate);
    // The share of one GUI thread a 500 Hz status stream would take.
    state.counters["busy_pct_at_500Hz"] =
        benchmark::Counter(double(count) / (500.0 * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ModePanelStatus)->ArgName("paint")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
