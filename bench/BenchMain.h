#pragma once

#include "tls/TlsExit.h"

#include <benchmark/benchmark.h>

namespace Zelvorin::Testing {

// The benchmarks of the program, run once its Qt application object exists.
inline int runBenchmarks(int argc, char** argv)
{
    Common::keepTlsStateUntilExit();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Zelvorin::Testing
