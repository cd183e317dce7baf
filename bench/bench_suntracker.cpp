#include "sun/SunTracker.h"

#include <benchmark/benchmark.h>

using Zelvorin::Common::SunTracker;

namespace {

SunTracker goldenTracker()
{
    SunTracker tracker;
    tracker.setDate(2003, 10, 17);
    tracker.setTime(12, 30, 30, -7);
    tracker.setLocation(39.742476, -105.1786, 1830.14);
    return tracker;
}

// A new instant each time: the sun's geocentric position is recomputed from the periodic terms.
void BM_SunTrackerNewInstant(benchmark::State& state)
{
    SunTracker tracker = goldenTracker();
    int second = 0;
    for (auto _ : state) {
        tracker.setTime(12, 30, second, -7);
        second = (second + 1) % 60;
        tracker.calculate();
        benchmark::DoNotOptimize(tracker.az());
    }
}
BENCHMARK(BM_SunTrackerNewInstant);

// The same instant from a moving observer: only the observer-dependent steps run.
void BM_SunTrackerCachedInstant(benchmark::State& state)
{
    SunTracker tracker = goldenTracker();
    tracker.calculate();
    double longitude = -105.1786;
    for (auto _ : state) {
        longitude = longitude < -105 ? -104.9 : -105.1786;
        tracker.setLocation(39.742476, longitude, 1830.14);
        tracker.calculate();
        benchmark::DoNotOptimize(tracker.az());
    }
}
BENCHMARK(BM_SunTrackerCachedInstant);

} // namespace

BENCHMARK_MAIN();
