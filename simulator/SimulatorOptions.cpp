/*
 * Turns the runner's arguments into simulator options and holds the help text that describes them.
 * parse walks the arguments once, checks each value with the two number helpers and stores it in
 * the result; the first bad one ends the walk with a message in error. The data directory is
 * checked last, when its final value is known. Nothing is printed and the program is not ended
 * here, so the caller has to look at help and error before it uses the options.
 */
#include "SimulatorOptions.h"

#include <QNetworkInterface>
#include <QString>

#include <cmath>
#include <cstdlib>

namespace Zelvorin::Testing {

namespace {

// Accepts a text only if strtod reads it to its end: "50" passes, "50x" does not. The empty text
// needs its own test because there the end is reached at once. isfinite drops "nan", "inf" and
// overflows such as "1e999". value is overwritten even when the result is false.
bool number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

// Reads through a double, so "1e3" counts as 1000 and "4.0" as 4, while "4.5" is refused. The
// limits must fit an int, as the cast relies on them; value keeps its old content on failure.
bool integer(const std::string& text, double minimum, double maximum, int& value)
{
    double parsed = 0;
    if (!number(text, parsed) || parsed != std::floor(parsed) || parsed < minimum || parsed > maximum)
        return false;
    value = int(parsed);
    return true;
}

} // namespace

const char* SimulatorCommandLine::usage()
{
    // The defaults and ranges in this text are typed in by hand. A change to a limit in parse or
    // to a default in the options has to be repeated here.
    return R"(Usage: norvex-controller-double-run [options] [port] [directory]
Serves every controller service over TLS on 127.0.0.1 as a simulated controller, until Ctrl-C.

  --port N              port to listen on (default 50051; 0: any free port)
  --dir PATH            an existing, writable directory where ca.crt is written and the
                        authority kept (default: .)
  --rate HZ             status messages per second, above 0 up to 1000 (default 50)
  --name TEXT           the controller's system name (default "Simulated controller")
  --antenna on|off      sweep the axes in Manual between two positions (default on)
  --channels N          tracking channels, 1 to 16 (default 4)
  --location LAT,LON    where the GPS puts the antenna, in degrees (default 47.3769,8.5417)
  --beacons WHERE       announce the controller by beacons: "loopback" (default), the name of
                        a network interface (multicast on it), or "off"
  --log-size KIB        size of each log file, 1 to 65536 KiB (default 256)
  --chunk-delay MS      pause between the chunks of a download, 0 to 10000 ms (default 0)
  --stream-every MS     every stream but the status stream sends an empty message this often,
                        0 (none, the default) or 100 to 60000 ms; with --rate a quiet controller
  --help                this text

Accounts (user/password): admin/admin (administrator), operator/operator (operator),
view/view (view only), factory/factory (factory: every hardware setting). Accounts created
while it runs start with their name as password.
)";
}

SimulatorCommandLine SimulatorCommandLine::parse(const std::vector<std::string>& arguments)
{
    SimulatorCommandLine result;
    Simulator::Options& options = result.options;
    int positional = 0;
    // Returns a copy of the result so far, so options read before the bad argument are still set
    // in it.
    const auto fail = [&](const std::string& why) {
        result.error = why;
        return result;
    };
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        std::string value;
        const bool isOption = argument.rfind("--", 0) == 0;
        // Help does not end the walk, so a bad argument after it is still reported.
        if (argument == "--help" || argument == "-h") {
            result.help = true;
            continue;
        }
        if (isOption) {
            // Each option other than help takes the next argument as its value, whatever it looks
            // like: "--name --help" sets the name to "--help".
            if (index + 1 >= arguments.size())
                return fail(argument + " needs a value");
            value = arguments[++index];
        }
        // The first bare argument is the port and the second the directory; a third ends up as
        // unknown. The named options do not count, so after "--port 5000" a bare argument is still
        // read as a port.
        if (argument == "--port" || (!isOption && positional == 0)) {
            if (!isOption) {
                value = argument;
                ++positional;
            }
            if (!integer(value, 0, 65535, options.port))
                return fail("Not a port from 0 to 65535: " + value);
        } else if (argument == "--dir" || (!isOption && positional == 1)) {
            if (!isOption) {
                value = argument;
                ++positional;
            }
            options.directory = value;
        } else if (argument == "--rate") {
            if (!number(value, options.rate) || options.rate <= 0 || options.rate > 1000)
                return fail("Not a rate above 0 and up to 1000 Hz: " + value);
        } else if (argument == "--name") {
            if (value.empty())
                return fail("--name needs a text");
            options.name = value;
        } else if (argument == "--antenna") {
            if (value != "on" && value != "off")
                return fail("--antenna takes on or off, not " + value);
            options.antenna = value == "on";
        } else if (argument == "--channels") {
            if (!integer(value, 1, 16, options.channels))
                return fail("Not a number of channels from 1 to 16: " + value);
        } else if (argument == "--location") {
            // Splits at the first comma. A second comma stays in the longitude text, which then
            // fails as a number. Both values are stored together, after all checks.
            const auto comma = value.find(',');
            double latitude = 0, longitude = 0;
            if (comma == std::string::npos || !number(value.substr(0, comma), latitude)
                || !number(value.substr(comma + 1), longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
                return fail("Not a location LAT,LON in degrees (-90..90,-180..180): " + value);
            options.latitude = latitude;
            options.longitude = longitude;
        } else if (argument == "--beacons") {
            options.beacons = value != "off";
            // Clears what an earlier --beacons may have set, so the last one wins. Loopback is
            // stored as beacons on with no interface named.
            options.beaconInterface.clear();
            if (value != "off" && value != "loopback") {
                if (!QNetworkInterface::interfaceFromName(QString::fromStdString(value)).isValid())
                    return fail("No network interface named " + value
                                + " (--beacons takes loopback, off or an interface)");
                options.beaconInterface = value;
            }
        } else if (argument == "--log-size") {
            if (!integer(value, 1, 65536, options.logSizeKiB))
                return fail("Not a log size from 1 to 65536 KiB: " + value);
        } else if (argument == "--chunk-delay") {
            int delay = 0;
            if (!integer(value, 0, 10000, delay))
                return fail("Not a delay from 0 to 10000 ms: " + value);
            options.chunkDelay = std::chrono::milliseconds(delay);
        } else if (argument == "--stream-every") {
            int every = 0;
            // The range check alone would let 1 to 99 through; the second test refuses them and
            // keeps 0 for none.
            if (!integer(value, 0, 60000, every) || (every > 0 && every < 100))
                return fail("Not 0 or a time from 100 to 60000 ms: " + value);
            options.streamEvery = std::chrono::milliseconds(every);
        } else {
            return fail("Unknown argument: " + argument);
        }
    }
    // Checked after the walk so that the default directory is covered too, and skipped for help,
    // which has to work from any directory.
    if (!result.help) {
        const std::string problem = Simulator::checkDirectory(options.directory);
        if (!problem.empty())
            return fail(problem);
    }
    return result;
}

} // namespace Zelvorin::Testing
