// The operator views idle and under the status stream: how busy the GUI thread is, how often
// the dials and charts paint, and what one redraw costs. Targets: idle (disconnected, or
// connected with the antenna still) at most 0.5 % busy; 50 Hz at most 6 % for each view; 5 kHz
// with 30 s of history at most 30 %, 30 frames a second or more and no gap between frames over
// 50 ms; one chart's full redraw with 30 s at 500 Hz at most 1 ms.
#include "NetworkNamespace.h"
#include "StatusBench.h"

#include "app/AppData.h"
#include "connection/AsyncClientThread.h"
#include "services/StatusClientService.h"
#include "ui/views/MotionTuningView.h"
#include "ui/views/StandardView.h"
#include "ui/views/TrackingView.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/ScrollPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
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

Status snapshot(std::int64_t sequence, std::int64_t time)
{
    Status status = statusSnapshot(double(sequence % 100) / 10.0);
    status.set_time(time);
    return status;
}

double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

QWidget* makeView(AppData& data, int view)
{
    switch (view) {
    case 0:
        return new StandardView(data);
    case 1:
        return new TrackingView(data);
    default:
        return new MotionTuningView(data);
    }
}

const char* viewName(int view)
{
    return view == 0 ? "standard" : view == 1 ? "tracking" : "motion tuning";
}

// Counts the paints of dials and charts and the longest wait between two frames.
class FrameCounter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                longestGap = std::max(longestGap, now - last);
            last = now;
            if (qobject_cast<Dial*>(watched))
                ++dialFrames;
            else
                ++chartFrames;
        }
        return false;
    }

    void start()
    {
        clock.start();
        last = -1;
        longestGap = 0;
        dialFrames = chartFrames = 0;
    }

    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longestGap = 0;
    long long dialFrames = 0;
    long long chartFrames = 0;
};

// 30 seconds of statuses at `rate`, ending now, straight into the model, as a view opened
// during a long session finds them.
void fillHistory(AppData& data, int rate)
{
    const std::int64_t end = wallMs();
    const int count = rate * 30;
    for (int index = 0; index < count; ++index)
        data.statusModel.onStatus(snapshot(index, end - std::int64_t(count - index) * 1000 / rate));
}

// Runs the event loop for `ms` and returns the GUI thread's busy share over it, in percent.
double busyWhileRunning(int ms)
{
    QEventLoop loop;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (threadCpuSeconds() - cpuStart) / wall;
}

// The double, the status client service on its completion-queue thread and the application's
// status model following it, as after a login, with one view shown. `historyRate` fills 30 s
// of history at that rate before the view is made; `connect` false leaves it disconnected.
struct ShownView
{
    explicit ShownView(int view, int historyRate = 0, bool connect = true)
    {
        if (!connect) {
            ready = true;
            show(view);
            return;
        }
        if (!controller.started)
            return;
        service = new StatusClientService(&data.serviceManager);
        data.serviceManager.registerService(service);
        thread.start();
        service->setChannel(controller.channel);
        service->startAsyncStreams(thread.completionQueue());
        // The road the model takes once the streams start: what arrived in one event-loop turn,
        // together. Counted before the model takes it, so a wait on the model sees the count.
        QObject::connect(service, &StatusClientService::statusesReceived, &data.statusModel,
                         [this](const QList<Status>& statuses, qint64 skipped) {
                             delivered += statuses.size() + skipped;
                             this->skipped += skipped;
                         });
        QObject::connect(service, &StatusClientService::statusesReceived, &data.statusModel,
                         &StatusModel::onStatuses);
        ready = controller.double_->waitForOpenStreams(StatusPath, 1, std::chrono::seconds(5));
        if (historyRate > 0)
            fillHistory(data, historyRate);
        show(view);
    }

    void show(int view)
    {
        widget.reset(makeView(data, view));
        widget->resize(1400, 860);
        widget->show();
        for (Dial* dial : widget->findChildren<Dial*>())
            dial->installEventFilter(&frames);
        for (ScrollPlot* plot : widget->findChildren<ScrollPlot*>()) {
            plot->customPlot()->installEventFilter(&frames);
            QObject::connect(plot->customPlot(), &QCustomPlot::afterReplot, [this] { ++replots; });
            ++charts;
        }
        // The first paints of everything are not part of any measurement.
        busyWhileRunning(300);
    }

    ~ShownView()
    {
        widget.reset();
        if (service)
            service->stopAsyncStreams();
        thread.stop();
    }

    BenchController controller;
    AppData data;
    Grpc::AsyncClientThread thread;
    StatusClientService* service = nullptr; // owned by the service manager
    std::unique_ptr<QWidget> widget;
    FrameCounter frames;
    long long delivered = 0;
    // Statuses the batch dropped because the GUI thread fell a whole batch behind.
    long long skipped = 0;
    long long replots = 0;
    int charts = 0;
    bool ready = false;
};

bool runUntilDelivered(ShownView& shown, long long target)
{
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&shown.data.statusModel, &StatusModel::statusReceived, &loop, [&] {
            if (shown.delivered >= target)
                loop.quit();
        });
    QTimer::singleShot(std::chrono::seconds(30), &loop, [&loop] { loop.exit(1); });
    const bool reached = shown.delivered >= target || loop.exec() == 0;
    QObject::disconnect(done);
    return reached;
}

// Statuses pushed at `rate` per second for two seconds from a thread of their own, with the
// view (0 standard, 1 tracking, 2 motion tuning) shown.
void BM_ViewUnderStatusStream(benchmark::State& state)
{
    const int view = int(state.range(0));
    const int rate = int(state.range(1));
    ShownView shown(view, rate);
    if (!shown.ready) {
        state.SkipWithError("the status stream did not open");
        return;
    }
    state.SetLabel(viewName(view));
    const int count = rate * 2;
    double busy = 0.0;
    double wall = 0.0;
    long long dialFrames = 0;
    long long chartFrames = 0;
    long long replots = 0;
    qint64 longestGap = 0;
    std::int64_t sequence = 0;
    for (auto _ : state) {
        const long long target = shown.delivered + count;
        const long long replotsBefore = shown.replots;
        shown.frames.start();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        std::atomic<bool> failed{false};
        std::thread pacer([&] {
            const auto period = std::chrono::nanoseconds(1000000000LL / rate);
            for (int index = 0; index < count; ++index) {
                std::this_thread::sleep_until(start + period * index);
                if (shown.controller.double_->push(StatusPath, snapshot(sequence + index, wallMs())) != 1)
                    failed = true;
            }
        });
        const bool reached = runUntilDelivered(shown, target);
        pacer.join();
        sequence += count;
        busy += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dialFrames += shown.frames.dialFrames;
        chartFrames += shown.frames.chartFrames;
        replots += shown.replots - replotsBefore;
        longestGap = std::max(longestGap, shown.frames.longestGap);
        if (failed || !reached) {
            state.SkipWithError("not every status reached the model");
            return;
        }
    }
    state.counters["gui_busy_pct"] = 100.0 * busy / wall;
    state.counters["msgs_per_s"] = double(state.iterations()) * count / wall;
    const int dials = int(shown.widget->findChildren<Dial*>().size());
    if (dials > 0)
        state.counters["dial_fps"] = double(dialFrames) / dials / wall;
    if (shown.charts > 0) {
        state.counters["chart_fps"] = double(chartFrames) / shown.charts / wall;
        state.counters["replots_per_s_per_chart"] = double(replots) / shown.charts / wall;
    }
    state.counters["longest_frame_gap_ms"] = double(longestGap) / 1e6;
    state.counters["skipped"] = double(shown.skipped);
}

// Each view shown for two seconds with nothing to show anew: disconnected (`connected` 0), or
// connected to a controller whose antenna stands still and which sends its status at 50 Hz.
void BM_ViewIdle(benchmark::State& state)
{
    const int view = int(state.range(0));
    const bool connected = state.range(1) != 0;
    ShownView shown(view, 0, connected);
    if (!shown.ready) {
        state.SkipWithError("the status stream did not open");
        return;
    }
    state.SetLabel(std::string(viewName(view)) + (connected ? ", connected, antenna still" : ", disconnected"));
    if (connected) {
        shown.controller.double_->runAntenna(50);
        // The first statuses bring the panels to the still antenna's state: not idle yet.
        busyWhileRunning(300);
    }
    double busy = 0.0;
    long long paints = 0;
    long long delivered = 0;
    for (auto _ : state) {
        shown.frames.start();
        const long long before = shown.delivered;
        busy += busyWhileRunning(2000);
        paints += shown.frames.dialFrames + shown.frames.chartFrames;
        delivered += shown.delivered - before;
    }
    if (connected)
        shown.controller.double_->stopAntenna();
    state.counters["gui_busy_pct"] = busy / double(state.iterations());
    state.counters["paints_per_s"] = double(paints) / (2.0 * double(state.iterations()));
    state.counters["statuses_per_s"] = double(delivered) / (2.0 * double(state.iterations()));
}

// One redraw of an axis dial with its needles moving, the face cached.
void BM_DialRedraw(benchmark::State& state)
{
    Dial dial;
    dial.resize(450, 450);
    DialNeedle command(&dial);
    DialNeedle actual(&dial);
    dial.addNeedle(&command);
    dial.addNeedle(&actual);
    QImage image(dial.size(), QImage::Format_ARGB32_Premultiplied);
    dial.render(&image);
    double angle = 0.0;
    for (auto _ : state) {
        angle += 0.7;
        command.setAngle(angle);
        actual.setAngle(angle - 1.0);
        dial.render(&image);
    }
    state.counters["face_builds"] = dial.faceBuilds();
}

// One plot() of each motion tuning chart with 30 seconds of history at `rate` statuses per
// second in the model's series.
void BM_PlotWithFullHistory(benchmark::State& state)
{
    const int rate = int(state.range(0));
    AppData data;
    const std::int64_t end = wallMs();
    const int count = rate * 30;
    for (int index = 0; index < count; ++index)
        data.statusModel.onStatus(snapshot(index, end - std::int64_t(count - index) * 1000 / rate));
    MotionTuningView view(data);
    view.resize(1400, 860);
    view.show();
    QCoreApplication::processEvents();
    const QList<ScrollPlot*> charts = view.charts();
    // Only posted events (the paints) are delivered inside the loop: the view's own timers and
    // frames never run there, so each iteration is exactly one redraw of every chart. A chart
    // keeps its lines while nothing changed; a pen of another shade each time draws them whole.
    QList<QColor> shades;
    for (ScrollPlot* chart : charts)
        shades << chart->customPlot()->graph(0)->pen().color();
    bool other = false;
    for (auto _ : state) {
        other = !other;
        for (int index = 0; index < charts.size(); ++index) {
            QColor shade = shades.at(index);
            if (other)
                shade.setBlue(shade.blue() ^ 1);
            charts.at(index)->customPlot()->graph(0)->setPen(QPen(shade, 1));
            charts.at(index)->plot();
        }
        QCoreApplication::sendPostedEvents();
    }
    state.counters["points_per_series"] = double(data.statusModel.plotData(0)->size());
    state.counters["ms_per_chart"] = benchmark::Counter(
        double(charts.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One frame of a view's charts as the stream moves them on: 30 ms of statuses at the rate, then
// every chart drawn and painted. Unlike the streaming cases, no thread or timer shares the loop,
// so the figure is the frame's own cost.
void BM_ChartFrame(benchmark::State& state)
{
    const int view = int(state.range(0));
    const int rate = int(state.range(1));
    AppData data;
    std::int64_t time = wallMs() - 30000;
    std::int64_t sequence = 0;
    const std::int64_t step = std::max<std::int64_t>(1, 1000 / rate);
    const auto feed = [&](std::int64_t until) {
        for (; time < until; time += step)
            data.statusModel.onStatus(snapshot(sequence++, time));
    };
    feed(time + 30000);
    std::unique_ptr<QWidget> widget(makeView(data, view));
    widget->resize(1400, 860);
    widget->show();
    QCoreApplication::processEvents();
    const QList<ScrollPlot*> charts = widget->findChildren<ScrollPlot*>();
    for (auto _ : state) {
        feed(time + 30);
        for (ScrollPlot* chart : charts)
            chart->plot();
        QCoreApplication::sendPostedEvents();
    }
    state.SetLabel(viewName(view));
}

// The floor under BM_ChartFrame/2/N: four charts of the motion tuning view's size with no line,
// their time window moved on by 30 ms a frame; what a full replot of a chart costs before a
// line is drawn (clearing the paint buffer, layout, axes, legend, painting the buffer onto the
// widget). 0: as the library alone builds them (title, axes box, legend with two empty graphs,
// date-time axis); 1: the motion tuning view's own charts with empty series.
void BM_BareChartFrame(benchmark::State& state)
{
    AppData data;
    std::unique_ptr<QWidget> widget;
    QList<QCustomPlot*> charts;
    if (state.range(0) == 0) {
        widget = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(widget.get());
        for (int index = 0; index < 4; ++index) {
            auto* chart = new QCustomPlot;
            chart->xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
            chart->axisRect()->setupFullAxesBox(false);
            chart->yAxis->setLabel(QStringLiteral("Position [degrees]"));
            chart->yAxis->setRange(-1, 1);
            chart->legend->setVisible(true);
            chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
            chart->plotLayout()->insertRow(0);
            chart->plotLayout()->addElement(
                0, 0,
                new QCPTextElement(chart, QStringLiteral("Azimuth Position"),
                                   QFont(QStringLiteral("sans"), 10, QFont::Normal, false)));
            chart->addGraph()->setName(QStringLiteral("Command"));
            chart->addGraph()->setName(QStringLiteral("Actual"));
            grid->addWidget(chart, index / 2, index % 2);
            charts << chart;
        }
    } else {
        widget = std::make_unique<MotionTuningView>(data);
        for (ScrollPlot* plot : widget->findChildren<ScrollPlot*>())
            charts << plot->customPlot();
    }
    widget->resize(1400, 860);
    widget->show();
    QCoreApplication::processEvents();
    double end = double(wallMs()) / 1000.0;
    for (auto _ : state) {
        end += 0.03;
        for (QCustomPlot* chart : charts) {
            chart->xAxis->setRange(end, ChartHistorySeconds, Qt::AlignRight);
            chart->replot(QCustomPlot::rpQueuedRefresh);
        }
        QCoreApplication::sendPostedEvents();
    }
    state.SetLabel(state.range(0) == 0 ? "library alone" : "motion tuning, empty");
}

BENCHMARK(BM_ViewUnderStatusStream)
    ->ArgsProduct({{0, 1, 2}, {50, 500, 5000}})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewIdle)->ArgsProduct({{0, 1, 2}, {0, 1}})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrame)->ArgsProduct({{1, 2}, {50, 5000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareChartFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlotWithFullHistory)->Arg(50)->Arg(500)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);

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
