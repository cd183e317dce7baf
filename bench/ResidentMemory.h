#pragma once

// The process's resident memory, as the kernel counts it, for benchmarks that watch it grow.

#include <fstream>

#include <unistd.h>

namespace Zelvorin::Testing {

inline long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

inline double residentMb()
{
    return double(residentBytes()) / (1024.0 * 1024.0);
}

} // namespace Zelvorin::Testing
