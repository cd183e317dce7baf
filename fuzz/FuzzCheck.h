#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run: libFuzzer keeps the input, the replay test fails.
inline void fuzzCheck(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}
