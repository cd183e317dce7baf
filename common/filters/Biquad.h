#pragma once

#include "zelvorin_common_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// State of one second-order section: coefficients divided by a0, then the history.
typedef struct filter_biquad_s
{
    double b0;
    double b1;
    double b2;
    double a1;
    double a2;
    double y1;
    double y2;
    double x1;
    double x2;
} filter_biquad_s;

enum {
    FILTER_BIQUAD_LPF = 0,
    FILTER_BIQUAD_HPF = 1,
    FILTER_BIQUAD_BPF = 2, // constant 0 dB peak gain
    FILTER_BIQUAD_NOTCH = 3,
};

// A zeroed state with the coefficients of the given kind, or null when the kind is unknown, the
// parameters give no finite coefficients or memory runs out. Release it with filter_biquad_free
// (memory comes from malloc, so free also works).
ZELVORIN_COMMON_EXPORT filter_biquad_s* filter_biquad_init(int type, double fc, double fs, double q);
// Butterworth low-pass section.
ZELVORIN_COMMON_EXPORT filter_biquad_s* filter_biquad_init_lpf(double fc, double fs);
// One sample through the filter; NaN for a null state.
ZELVORIN_COMMON_EXPORT double filter_biquad_compute(filter_biquad_s* state, double x);
// Accepts null.
ZELVORIN_COMMON_EXPORT void filter_biquad_free(filter_biquad_s* state);

#ifdef __cplusplus
}
#endif
