// Runs the controller double by hand, as a simulated controller on 127.0.0.1 until Ctrl-C.
// See --help; the accounts are printed at start.
#include "ControllerDouble.h"

#include "motion.pb.h"
#include "system.pb.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Written by the signal handlers and polled by main's loop. This type is what the language lets a
// handler write; volatile makes the loop read it anew on each pass.
volatile std::sig_atomic_t quit = 0;

constexpr const char* Usage = R"(Usage: norvex-controller-double-run [options] [port] [directory]
Serves every controller service over TLS on 127.0.0.1, as a simulated controller.

  --port N          port to listen on (default 50051; 0: any free port)
  --dir PATH        where ca.crt is written and the authority kept (default: .)
  --rate HZ         status messages per second (default 10)
  --name TEXT       the controller's system name (default "Simulated controller")
  --antenna on|off  sweep the antenna between two positions (default on)
  --help            this text
)";

struct Settings
{
    int port = 50051;
    std::string directory = ".";
    double rate = 10.0;
    std::string name = "Simulated controller";
    bool antenna = true;
};

// Accepts text only when the whole of it is a finite number: "10x", an empty string, "inf" and
// "nan" all fail. The range is left to the caller. On failure the value may still have been
// overwritten.
bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && *end == '\0' && end != text && std::isfinite(value);
}

// False with a message on stderr when the arguments are not usable.
bool parse(int argc, char* argv[], Settings& settings, bool& help)
{
    // Counts the bare arguments taken so far: the first is the port, the second the directory, and
    // a third falls through to the unknown argument error. The named options do not raise it.
    int positional = 0;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // Takes the argument after the current one and moves the loop's index past it, so a value
        // is not read again as an option.
        const auto value = [&](const char*& out) {
            if (index + 1 >= argc) {
                std::cerr << argument << " needs a value" << std::endl;
                return false;
            }
            out = argv[++index];
            return true;
        };
        const char* text = nullptr;
        double number = 0.0;
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after this, so a bad argument later on the line still ends in an
            // error instead of the help text.
            help = true;
        } else if (argument == "--port" || (argument.rfind("--", 0) != 0 && positional == 0)) {
            if (argument == "--port" && !value(text))
                return false;
            if (argument != "--port") {
                text = argv[index];
                ++positional;
            }
            // The number is parsed as a double, so the comparison with its floor is what turns
            // away 80.5. Zero is allowed and asks for any free port.
            if (!parseNumber(text, number) || number < 0 || number > 65535 || number != std::floor(number)) {
                std::cerr << "Not a port: " << text << std::endl;
                return false;
            }
            settings.port = static_cast<int>(number);
        } else if (argument == "--dir" || (argument.rfind("--", 0) != 0 && positional == 1)) {
            if (argument == "--dir" && !value(text))
                return false;
            if (argument != "--dir") {
                text = argv[index];
                ++positional;
            }
            settings.directory = text;
        } else if (argument == "--rate") {
            if (!value(text))
                return false;
            if (!parseNumber(text, number) || number <= 0 || number > 1000) {
                std::cerr << "Not a rate between 0 and 1000 Hz: " << text << std::endl;
                return false;
            }
            settings.rate = number;
        } else if (argument == "--name") {
            if (!value(text))
                return false;
            settings.name = text;
        } else if (argument == "--antenna") {
            if (!value(text))
                return false;
            if (std::strcmp(text, "on") != 0 && std::strcmp(text, "off") != 0) {
                std::cerr << "--antenna takes on or off" << std::endl;
                return false;
            }
            settings.antenna = std::strcmp(text, "on") == 0;
        } else {
            std::cerr << "Unknown argument: " << argument << std::endl;
            return false;
        }
    }
    return true;
}

// Sends both axes toward one of two corners of a slow sweep.
void sweep(Zelvorin::Testing::ControllerDouble& controller, bool outward)
{
    Zelvorin::Norvex::Motion::MovePositionRequest move;
    move.set_type(Zelvorin::Norvex::Motion::MovePositionRequest::Absolute);
    // Between the corners azimuth covers 90 degrees at 4 per second, 22.5 s, and elevation 40
    // degrees at 1.5 per second, about 26.7 s. Both fit in main's 30 s sweep period, so the axes
    // rest briefly before turning back; a slower speed or a wider sweep needs a longer period.
    move.set_velocity(4.0);
    move.set_axis(Zelvorin::Az);
    move.set_position(outward ? 120.0 : 30.0);
    // The same message is reused for the second axis, so every field that differs has to be set
    // again before the next command.
    controller.commandAntenna(move);
    move.set_velocity(1.5);
    move.set_axis(Zelvorin::El);
    move.set_position(outward ? 55.0 : 15.0);
    controller.commandAntenna(move);
}

} // namespace

int main(int argc, char* argv[])
{
    Settings settings;
    bool help = false;
    // Bad arguments print the usage on stderr and exit with 2, while asked-for help goes to stdout
    // with 0, so scripts can tell the two apart.
    if (!parse(argc, argv, settings, help)) {
        std::cerr << Usage;
        return 2;
    }
    if (help) {
        std::cout << Usage;
        return 0;
    }

    Zelvorin::Testing::ControllerDouble::Options options;
    options.port = settings.port;
    options.directory = settings.directory;
    // Keeps the certificate authority in the directory, so a client that trusted one run trusts
    // the next one started with the same directory.
    options.keepAuthority = true;
    options.accounts = {{"admin", "admin", 3}, {"operator", "operator", 2}, {"view", "view", 1}};
    Zelvorin::Testing::ControllerDouble controller(options);
    if (!controller.start()) {
        std::cerr << "Could not start the controller double on 127.0.0.1:" << settings.port << std::endl;
        return 1;
    }
    Zelvorin::Norvex::System::SetSystemNameRequest name;
    name.set_name(settings.name);
    // The name is stored as if a client had called SetSystemName, so it takes the request message
    // of that method and its full path.
    controller.setValues("/Zelvorin.Norvex.System.GrpcService/SetSystemName", name);
    controller.runAntenna(settings.rate);

    // The target is asked from the controller instead of built from the settings, because with
    // port 0 the real port is known only after the start.
    std::cout << "Serving \"" << settings.name << "\" on " << controller.target() << ", CA certificate in "
              << controller.caCertificatePath() << "\n"
              << "Accounts (user/password): admin/admin (administrator), operator/operator (operator), "
                 "view/view (view only)\n"
              << "Status at " << settings.rate << " Hz, antenna " << (settings.antenna ? "sweeping" : "still")
              << "; Ctrl-C stops." << std::endl;
    // The handlers only raise the flag. The loop sees it within about 100 ms and main returns
    // normally, so the controller's destructor runs.
    std::signal(SIGINT, [](int) { quit = 1; });
    std::signal(SIGTERM, [](int) { quit = 1; });

    constexpr auto SweepPeriod = std::chrono::seconds(30);
    bool outward = true;
    // Starts at the current time, so the first sweep goes out on the first pass.
    auto nextSweep = std::chrono::steady_clock::now();
    while (!quit) {
        if (settings.antenna && std::chrono::steady_clock::now() >= nextSweep) {
            sweep(controller, outward);
            outward = !outward;
            // Advances from the planned time, not from the current one, so the up to 100 ms by
            // which the loop notices late do not add up over many sweeps.
            nextSweep += SweepPeriod;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
