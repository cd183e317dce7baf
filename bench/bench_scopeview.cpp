// The scope's road under load: the controller double pushes "Scope Data" (five traces a reply)
// through ScopeClientService and ScopeModel into a visible ScopeView. For each sample rate and
// block rate it reports the samples a second drawn, replots a second (coalesced on the view's
// 30 ms tick), ms per replot (p50, p99) and the GUI thread's busy share.
#include "services/ScopeClientService.h"
#include "ui/views/ScopeView.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTextStream>

#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string Data = "/Zelvorin.Norvex.Scope.GrpcService/GetData";

double threadSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

Norvex::Scope::GetDataReply block(double rate, int samples, int serial)
{
    Norvex::Scope::GetDataReply reply;
    for (int trace = 0; trace < ScopeView::TraceCount; ++trace) {
        auto* channel = reply.add_channel();
        channel->set_id(trace);
        channel->set_rate(rate);
        for (int i = 0; i < samples; ++i)
            channel->add_samples(std::sin((serial * samples + i) * 0.01 + trace));
    }
    return reply;
}

struct Result
{
    double samplesPushed = 0;
    double samplesTaken = 0;
    double samplesDrawn = 0;
    double replots = 0;
    double p50 = 0;
    double p99 = 0;
    double busy = 0;
};

Result run(ModelBench& bench, ScopeView& view, double rate, double blockHz, double seconds)
{
    auto* plot = view.findChild<QCustomPlot*>();
    const auto scope = service<ScopeClientService>(*bench.data);
    std::vector<double> replotMs;
    double drawn = 0;
    double taken = 0;
    bool measuring = false;
    QElapsedTimer replot;
    auto before = QObject::connect(plot, &QCustomPlot::beforeReplot, [&replot] { replot.start(); });
    auto after = QObject::connect(plot, &QCustomPlot::afterReplot, [&] {
        if (!measuring)
            return;
        replotMs.push_back(double(replot.nsecsElapsed()) / 1e6);
        for (int trace = 0; trace < ScopeView::TraceCount; ++trace)
            drawn += plot->graph(trace)->data()->size();
    });
    // Counted on the GUI thread as the model takes each trace.
    auto took = QObject::connect(scope.get(), &ScopeClientService::onChannelData, &view,
                                 [&](int, double, const QList<double>& samples) {
                                     if (measuring)
                                         taken += double(samples.size());
                                 });

    // No blocks at all when blockHz is 0: what a visible view costs while the scope is quiet.
    const int samples = blockHz > 0 ? std::max(1, int(std::lround(rate / blockHz))) : 0;
    std::atomic_bool stop{false};
    std::atomic_int pushed{0};
    std::thread pusher([&] {
        const auto period = std::chrono::duration<double>(1.0 / blockHz);
        auto next = std::chrono::steady_clock::now();
        for (int serial = 0; !stop && blockHz > 0; ++serial) {
            bench.controller->push(Data, block(rate, samples, serial));
            ++pushed;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    });
    // The event loop waits while there is nothing to do, so the thread's CPU time is its busy time.
    measuring = true;
    const int pushedStart = pushed;
    const double cpuStart = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = threadSeconds() - cpuStart;
    const int pushedEnd = pushed;
    measuring = false;
    stop = true;
    pusher.join();
    // What is still queued drains before the next run.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(before);
    QObject::disconnect(after);
    QObject::disconnect(took);

    Result result;
    std::sort(replotMs.begin(), replotMs.end());
    result.replots = double(replotMs.size()) / elapsed;
    result.samplesPushed = double(pushedEnd - pushedStart) * samples / elapsed;
    result.samplesTaken = taken / ScopeView::TraceCount / elapsed;
    // Each replot draws the latest block of every trace; per trace, as the rates are given.
    result.samplesDrawn = drawn / ScopeView::TraceCount / elapsed;
    if (!replotMs.empty()) {
        result.p50 = replotMs[replotMs.size() / 2];
        result.p99 = replotMs[std::min(replotMs.size() - 1, replotMs.size() * 99 / 100)];
    }
    result.busy = cpu / elapsed;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (!isolation.isEmpty()) {
        out << isolation << Qt::endl;
        return 1;
    }
    const double seconds = argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 3.0;
    ModelBench bench;
    bench.addService<ScopeClientService>();
    if (!bench.connectAndLogin() || !bench.startStreams(Data)) {
        out << "could not reach the controller double" << Qt::endl;
        return 1;
    }
    ScopeView view(*bench.data);
    view.resize(1100, 640);
    view.show();

    // Per trace: samples a second the double pushed, the model took and the plot drew.
    out << "rate/trace  block Hz     pushed/s      taken/s      drawn/s  replots/s  replot ms p50    p99  GUI busy"
        << Qt::endl;
    const Result quiet = run(bench, view, 0, 0, seconds);
    out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9%")
               .arg(QStringLiteral("quiet"), 10)
               .arg(0.0, 8, 'f', 0)
               .arg(0.0, 11, 'f', 0)
               .arg(0.0, 11, 'f', 0)
               .arg(quiet.samplesDrawn, 11, 'f', 0)
               .arg(quiet.replots, 9, 'f', 1)
               .arg(quiet.p50, 13, 'f', 2)
               .arg(quiet.p99, 5, 'f', 2)
               .arg(quiet.busy * 100, 8, 'f', 1)
        << Qt::endl;
    for (double rate : {1e4, 1e5, 1e6}) {
        for (double blockHz : {20.0, 1000.0}) {
            const Result result = run(bench, view, rate, blockHz, seconds);
            out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9%")
                       .arg(rate, 10, 'f', 0)
                       .arg(blockHz, 8, 'f', 0)
                       .arg(result.samplesPushed, 11, 'f', 0)
                       .arg(result.samplesTaken, 11, 'f', 0)
                       .arg(result.samplesDrawn, 11, 'f', 0)
                       .arg(result.replots, 9, 'f', 1)
                       .arg(result.p50, 13, 'f', 2)
                       .arg(result.p99, 5, 'f', 2)
                       .arg(result.busy * 100, 8, 'f', 1)
                << Qt::endl;
        }
    }
    return 0;
}
