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
    double samplesDrawn = 0;
    double replots = 0;
    double p50 = 0;
    double p99 = 0;
    double busy = 0;
};

Result run(ModelBench& bench, ScopeView& view, double rate, double blockHz, double seconds)
{
    auto* plot = view.findChild<QCustomPlot*>();
    std::vector<double> replotMs;
    double drawn = 0;
    QElapsedTimer replot;
    auto before = QObject::connect(plot, &QCustomPlot::beforeReplot, [&replot] { replot.start(); });
    auto after = QObject::connect(plot, &QCustomPlot::afterReplot, [&] {
        replotMs.push_back(double(replot.nsecsElapsed()) / 1e6);
        for (int trace = 0; trace < ScopeView::TraceCount; ++trace)
            drawn += plot->graph(trace)->data()->size();
    });

    const int samples = std::max(1, int(std::lround(rate / blockHz)));
    std::atomic_bool stop{false};
    std::thread pusher([&] {
        const auto period = std::chrono::duration<double>(1.0 / blockHz);
        auto next = std::chrono::steady_clock::now();
        for (int serial = 0; !stop; ++serial) {
            bench.controller->push(Data, block(rate, samples, serial));
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    });
    const double cpuStart = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = threadSeconds() - cpuStart;
    stop = true;
    pusher.join();
    QObject::disconnect(before);
    QObject::disconnect(after);

    Result result;
    std::sort(replotMs.begin(), replotMs.end());
    result.replots = double(replotMs.size()) / elapsed;
    // Each replot draws the latest block of every trace.
    result.samplesDrawn = replotMs.empty() ? 0 : drawn / elapsed;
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

    out << "rate/trace  block Hz  samples/s drawn  replots/s  replot ms p50  p99  GUI busy" << Qt::endl;
    for (double rate : {1e4, 1e5, 1e6}) {
        for (double blockHz : {20.0, 1000.0}) {
            const Result result = run(bench, view, rate, blockHz, seconds);
            out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7%")
                       .arg(rate, 10, 'f', 0)
                       .arg(blockHz, 8, 'f', 0)
                       .arg(result.samplesDrawn, 15, 'f', 0)
                       .arg(result.replots, 9, 'f', 1)
                       .arg(result.p50, 13, 'f', 2)
                       .arg(result.p99, 5, 'f', 2)
                       .arg(result.busy * 100, 8, 'f', 1)
                << Qt::endl;
        }
    }
    return 0;
}
