// The GUI thread's share of the 20 ms input poll: both hand wheels missing (so both are
// searched for on every poll) and four devices attached, one of them the chosen joystick.
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include "app/AppData.h"
#include "app/InputManager.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

void BM_InputPollShare(benchmark::State& state)
{
    SdlJoysticks sdl;
    std::vector<std::unique_ptr<VirtualJoystick>> devices;
    for (const char* name : {"Bench Stick", "Pedals", "Throttle", "Gamepad"})
        devices.push_back(std::make_unique<VirtualJoystick>(name, 4));
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    AppData data;
    data.settings.setJoystickEnabled(true);
    data.settings.setJoystickName(QStringLiteral("Bench Stick"));
    data.settings.setHandwheelEnabled(true);
    data.inputManager.joystickChanged();
    data.inputManager.handWheelsChanged();
    data.inputManager.setInput(Az, AIM_JoystickVel);
    if (!data.inputManager.hasJoystick() || data.inputManager.hasHandWheels(Az)) {
        state.SkipWithError("the devices are not as the benchmark needs them");
        return;
    }
    Sint16 value = 0;
    for (auto _ : state) {
        devices[0]->setAxis(0, value += 97);
        data.inputManager.poll();
    }
    // Seconds per poll over the 20 ms between polls.
    state.counters["gui_share"] = benchmark::Counter(double(state.iterations()) / (1000.0 / InputManager::PollMs),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InputPollShare)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
