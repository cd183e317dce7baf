// The soak run's controller double as a program of its own: `soak-controller <directory>` takes
// one command a line on its input and answers each with a line that starts with "ok" (and what
// was asked for) or "error". It stops serving at the end of its input.
#include "ControllerDouble.h"

#include "tls/TlsExit.h"

#include <iostream>
#include <sstream>
#include <string>

using Zelvorin::Testing::CallScript;
using Zelvorin::Testing::ControllerDouble;

// One double lives for the whole process and the commands act on it in the order they come, so
// "stop" followed by "start" brings the same object back with its accounts. Each line read gets
// one line of answer, an empty one included, which counts as an unknown command; a caller can
// therefore pair answers with commands by counting.
int main(int argc, char** argv)
{
    Zelvorin::Common::keepTlsStateUntilExit();
    if (argc != 2) {
        std::cerr << "usage: soak-controller <directory>\n";
        return 2;
    }
    ControllerDouble::Options options;
    options.directory = argv[1];
    options.accounts = {{"operator", "secret", 2}};
    ControllerDouble controller(options);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        // The branches append to this "ok": three open streams give "ok 3". An unknown command
        // replaces the whole text instead.
        std::ostringstream answer;
        answer << "ok";
        if (command == "target") {
            answer << ' ' << controller.target();
        } else if (command == "start") {
            // A start that fails still answers "ok", with 0 after it; the caller has to read the
            // number.
            answer << ' ' << (controller.start() ? 1 : 0);
        } else if (command == "stop") {
            controller.stop();
        } else if (command == "antenna") {
            // A missing or unreadable rate reaches the antenna as zero.
            double rateHz = 0.0;
            words >> rateHz;
            controller.runAntenna(rateHz);
        } else if (command == "antenna-stop") {
            controller.stopAntenna();
        } else if (command == "streams") {
            std::string method;
            words >> method;
            answer << ' ' << controller.openStreams(method);
        } else if (command == "streams-by-method") {
            // Names and counts alternate, split by spaces: methods A and B with one and two
            // streams give "ok A 1 B 2".
            for (const auto& [method, count] : controller.openStreamsByMethod())
                answer << ' ' << method << ' ' << count;
        } else if (command == "cut") {
            answer << ' ' << controller.cutStreams();
        } else if (command == "refuse-logins") {
            int refuse = 0;
            words >> refuse;
            controller.setRefuseLogins(refuse != 0);
        } else if (command == "never-answer") {
            std::string method;
            CallScript silent;
            silent.neverAnswer = true;
            words >> method >> silent.times;
            controller.script(method, silent);
        } else if (command == "clear-scripts") {
            controller.clearScripts();
        } else if (command == "clear-calls") {
            controller.clearCalls();
        } else {
            answer.str("error unknown command");
        }
        // The flush of std::endl is needed: output into a pipe is buffered, and a caller waiting
        // for its answer would hang.
        std::cout << answer.str() << std::endl;
    }
    controller.stopAntenna();
    controller.stop();
    return 0;
}
