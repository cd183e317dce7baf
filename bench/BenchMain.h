#pragma once

#include <benchmark/benchmark.h>

namespace Zelvorin::Testing {

// The benchmarks of the program, run once its Qt application object exists.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Zelvorin::Testing
