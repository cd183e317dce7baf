#pragma once

#include "zelvorin_common_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Single-bin DFT record, owned by the caller. f and fs share one unit.
typedef struct goertzel_s
{
    double frequency;
    double sample_rate;
    double block_length;
    double scale;
    double cosine;
    double sine;
    double coefficient;
    double q0;
    double q1;
    double q2;
} goertzel_s;

// Selects the bin nearest to f for blocks of N samples and clears the history.
ZELVORIN_COMMON_EXPORT void goertzel_init(goertzel_s* state, double N, double f, double fs);
ZELVORIN_COMMON_EXPORT void goertzel_execute(goertzel_s* state, double x);
// The bin's complex amplitude, scaled to the signal's amplitude after N samples; 0 for a null state.
ZELVORIN_COMMON_EXPORT double goertzel_real(goertzel_s* state);
ZELVORIN_COMMON_EXPORT double goertzel_imag(goertzel_s* state);

#ifdef __cplusplus
}
#endif
