// Start-up of the client to its main window's first paint, beside an empty Qt Widgets program
// in the same run (target: at most twice the empty program's time, aim 1.5 times). Both run as
// they are, offscreen, with a probe plugin that reports the first paints; the client gets a
// settings folder of its own and runs in a network namespace, as it listens for beacons.
#include "NetworkNamespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

struct Times
{
    double splashMs = -1.0;
    double windowMs = -1.0;
};

// Runs the program once; times from its start to the probe's lines.
bool runOnce(const QString& program, const QString& configHome, Times& times)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("startupprobe"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(configHome);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray pending;
    while (clock.elapsed() < 20000) {
        if (!process.waitForReadyRead(20000 - int(clock.elapsed())))
            break;
        const double at = double(clock.nsecsElapsed()) / 1e6;
        pending += process.readAllStandardOutput();
        if (pending.contains("splash\n") && times.splashMs < 0)
            times.splashMs = at;
        if (pending.contains("window\n")) {
            times.windowMs = at;
            break;
        }
    }
    process.waitForFinished(5000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    return times.windowMs >= 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Alternates the two programs so that both see the same machine; reports the medians.
void BM_StartupAgainstEmptyProgram(benchmark::State& state)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString client = dir + QStringLiteral("/norvex-client");
    const QString empty = dir + QStringLiteral("/bench_startup_empty");
    QTemporaryDir home;
    std::vector<double> clientWindow;
    std::vector<double> clientSplash;
    std::vector<double> emptyWindow;
    for (auto _ : state) {
        Times emptyTimes;
        Times clientTimes;
        if (!runOnce(empty, home.path(), emptyTimes) || !runOnce(client, home.path(), clientTimes)) {
            state.SkipWithError("a program did not paint its window");
            return;
        }
        emptyWindow.push_back(emptyTimes.windowMs);
        clientWindow.push_back(clientTimes.windowMs);
        clientSplash.push_back(clientTimes.splashMs);
    }
    const double ratio = median(clientWindow) / median(emptyWindow);
    state.counters["empty_window_ms"] = median(emptyWindow);
    state.counters["client_window_ms"] = median(clientWindow);
    state.counters["client_splash_ms"] = median(clientSplash);
    state.counters["ratio"] = ratio;
}

BENCHMARK(BM_StartupAgainstEmptyProgram)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
