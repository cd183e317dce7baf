/*
 * Measures the cost of one filter step by feeding a repeating ramp through a single filter, whose
 * state carries over between iterations.
 */
#include "filters/Biquad.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// One joystick-axis sample through the 50 Hz low-pass section.
void BM_BiquadSample(benchmark::State& state)
{
    filter_biquad_s* filter = filter_biquad_init_lpf(2, 50);
    if (!filter) {
        state.SkipWithError("filter_biquad_init_lpf failed");
        return;
    }
    double x = 0;
    for (auto _ : state) {
        // Cycles through eight values, from -0.25 up to 0.625.
        x = x > 0.5 ? -0.25 : x + 0.125;
        benchmark::DoNotOptimize(filter_biquad_compute(filter, x));
    }
    std::free(filter);
}
BENCHMARK(BM_BiquadSample);

} // namespace

BENCHMARK_MAIN();
