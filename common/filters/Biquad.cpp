/*
 * Builds and runs second-order recursive filter sections behind a C interface. Initialisation
 * turns a kind, a frequency, a rate and a Q into coefficients, stored in a heap record beside the
 * last two inputs and outputs. Each compute call then advances that record by one sample, so every
 * signal needs its own record and its samples must arrive in order.
 */
#include "filters/Biquad.h"

#include "filters/TwoPi.h"

#include <cmath>
#include <cstdlib>
#include <limits>

static_assert(sizeof(filter_biquad_s) == 72, "callers rely on nine packed doubles");

namespace {

struct Numerator
{
    double b0;
    double b1;
    double b2;
};

// Gives the numerator before the division by a0. An unknown type returns false with out untouched,
// so the caller stops before it allocates.
bool numeratorFor(int type, double c, double alpha, Numerator& out)
{
    switch (type) {
    case FILTER_BIQUAD_LPF:
        out = {(1.0 - c) * 0.5, 1.0 - c, (1.0 - c) * 0.5};
        return true;
    case FILTER_BIQUAD_HPF:
        out = {(1.0 + c) * 0.5, -(1.0 + c), (1.0 + c) * 0.5};
        return true;
    case FILTER_BIQUAD_BPF:
        out = {alpha, 0.0, -alpha};
        return true;
    case FILTER_BIQUAD_NOTCH:
        out = {1.0, -2.0 * c, 1.0};
        return true;
    default:
        return false;
    }
}

bool allFinite(const filter_biquad_s& s)
{
    return std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) && std::isfinite(s.a1)
           && std::isfinite(s.a2);
}

} // namespace

extern "C" {

filter_biquad_s* filter_biquad_init(int type, double fc, double fs, double q)
{
    // Radians per sample, so fc and fs must share a unit: fc = fs / 4 gives pi / 2 and a cosine of
    // 0.
    const double w0 = fc * kTwoPi / fs;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (q + q);
    Numerator numerator;
    if (!numeratorFor(type, c, alpha, numerator))
        return nullptr;
    // calloc, so the history starts at zero and a caller's free stays valid.
    auto* state = static_cast<filter_biquad_s*>(std::calloc(1, sizeof(filter_biquad_s)));
    if (!state)
        return nullptr;
    // Dividing by a0 now spares each sample the division. With fc = fs / 4 and q = 0.5, alpha is 1
    // and a0 is 2, so the low-pass gets b = 0.25, 0.5, 0.25 and a1 = a2 = 0.
    const double a0 = 1.0 + alpha;
    state->b0 = numerator.b0 / a0;
    state->b1 = numerator.b1 / a0;
    state->b2 = numerator.b2 / a0;
    state->a1 = -2.0 * c / a0;
    state->a2 = (1.0 - alpha) / a0;
    // A zero or non-finite rate or Q would only ever yield NaN samples.
    if (!allFinite(*state)) {
        std::free(state);
        return nullptr;
    }
    return state;
}

filter_biquad_s* filter_biquad_init_lpf(double fc, double fs)
{
    const double q = 1.0 / std::sqrt(2.0);
    return filter_biquad_init(FILTER_BIQUAD_LPF, fc, fs, q);
}

double filter_biquad_compute(filter_biquad_s* state, double x)
{
    if (!state)
        return std::numeric_limits<double>::quiet_NaN();
    // Direct form I; the order of the sums is kept so results match sample for sample.
    const double y =
        state->x1 * state->b1 - state->y1 * state->a1 + state->b2 * state->x2 - state->a2 * state->y2 + x * state->b0;
    // The older slots take their values before the newer ones are overwritten.
    state->y2 = state->y1;
    state->y1 = y;
    state->x2 = state->x1;
    state->x1 = x;
    return y;
}

void filter_biquad_free(filter_biquad_s* state)
{
    std::free(state);
}

} // extern "C"
