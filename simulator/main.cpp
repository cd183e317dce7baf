// Runs the simulated controller by hand on 127.0.0.1 until Ctrl-C. See --help.
#include "Simulator.h"
#include "SimulatorOptions.h"
#include "tls/TlsExit.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A signal handler may portably write little more than a volatile sig_atomic_t, so the handlers
// only set this flag and main polls it.
volatile std::sig_atomic_t quit = 0;

} // namespace

int main(int argc, char* argv[])
{
    Zelvorin::Common::keepTlsStateUntilExit();
    // From the start, so a stop while the authority is made still ends cleanly.
    std::signal(SIGINT, [](int) { quit = 1; });
    // Without a handler the signal would end the process at once, and the simulator's destructor
    // would not run.
    std::signal(SIGTERM, [](int) { quit = 1; });
    // The beacons' socket wants an application object.
    QCoreApplication application(argc, argv);
    // The program's own name in argv[0] is left out.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto commandLine = Zelvorin::Testing::SimulatorCommandLine::parse(arguments);
    // An error is reported before help is considered, so it wins if both are set. The exit codes
    // differ: 2 for a bad command line, 1 for a failed start, 0 for help and a normal stop.
    if (!commandLine.error.empty()) {
        std::cerr << "norvex-controller-double-run: " << commandLine.error << "\n\n"
                  << Zelvorin::Testing::SimulatorCommandLine::usage();
        return 2;
    }
    if (commandLine.help) {
        std::cout << Zelvorin::Testing::SimulatorCommandLine::usage();
        return 0;
    }

    const auto& options = commandLine.options;
    Zelvorin::Testing::Simulator simulator(options);
    if (!simulator.start()) {
        std::cerr << "Could not start the simulated controller on 127.0.0.1:" << options.port
                  << " (port taken, or no certificate could be made in " << options.directory << ")" << std::endl;
        return 1;
    }
    // The beacon text has three cases: off, on loopback when no interface is given, or "on" and
    // the interface's name.
    std::cout << "Serving \"" << options.name << "\" on " << simulator.controller().target() << ", CA certificate in "
              << simulator.controller().caCertificatePath() << "\n"
              << "Accounts (user/password): admin/admin (administrator), operator/operator (operator), "
                 "view/view (view only), factory/factory (factory)\n"
              << options.channels << " tracking channels, status at " << options.rate << " Hz, antenna "
              << (options.antenna ? "sweeping" : "still") << ", beacons "
              << (!options.beacons                  ? std::string("off")
                  : options.beaconInterface.empty() ? std::string("on loopback")
                                                    : "on " + options.beaconInterface)
              << "; Ctrl-C stops." << std::endl;
    // This thread only polls, and no Qt event loop runs here. A stop is noticed within about 100
    // ms; returning then destroys the simulator first and the application object after it.
    while (!quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
