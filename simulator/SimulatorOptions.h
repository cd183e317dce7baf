#pragma once

#include "Simulator.h"

#include <string>
#include <vector>

namespace Zelvorin::Testing {

// The runner's command line: every option, its check and the help text.
struct SimulatorCommandLine
{
    Simulator::Options options;
    bool help = false;
    std::string error; // why the arguments are not usable; empty when they are

    static SimulatorCommandLine parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

} // namespace Zelvorin::Testing
