#include "filters/Goertzel.h"

#include "filters/TwoPi.h"

#include <cmath>
#include <limits>

namespace {

// The nearest bin, halves rounded up, truncated as a 32-bit int would be. NaN when it does not
// fit one, which converting would leave undefined.
double binOf(double N, double f, double fs)
{
    const double bin = N * f / fs + 0.5;
    if (!(bin > -2147483649.0 && bin < 2147483648.0))
        return std::numeric_limits<double>::quiet_NaN();
    return std::trunc(bin);
}

} // namespace

extern "C" {

void goertzel_init(goertzel_s* state, double N, double f, double fs)
{
    if (!state)
        return;
    state->frequency = f;
    state->sample_rate = fs;
    state->block_length = N;
    state->scale = N * 0.5;
    const double w = binOf(N, f, fs) * kTwoPi / N;
    state->sine = std::sin(w);
    state->cosine = std::cos(w);
    state->coefficient = state->cosine + state->cosine;
    // A record used before must not carry its old block into the new one.
    state->q0 = 0.0;
    state->q1 = 0.0;
    state->q2 = 0.0;
}

void goertzel_execute(goertzel_s* state, double x)
{
    if (!state)
        return;
    const double q = state->q1 * state->coefficient - state->q2 + x;
    state->q2 = state->q1;
    state->q0 = q;
    state->q1 = q;
}

double goertzel_real(goertzel_s* state)
{
    if (!state)
        return 0.0;
    return (state->q1 - state->q2 * state->cosine) / state->scale;
}

double goertzel_imag(goertzel_s* state)
{
    if (!state)
        return 0.0;
    return (state->q2 * state->sine) / state->scale;
}

} // extern "C"
