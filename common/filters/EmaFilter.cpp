/*
 * Smooths a signal by blending each sample with the previous output. The weights depend only on
 * the ratio of fc to fs and are worked out again when either changes, which also restarts the
 * output from zero.
 */
#include "filters/EmaFilter.h"

#include <cmath>

namespace Zelvorin::Common {

EmaFilter::EmaFilter(double fs, double fc)
    : m_fs(fs)
    , m_fc(fc)
{
    calculateAlpha();
}

double EmaFilter::update(double x)
{
    m_output = x * m_alpha + m_oneMinusAlpha * m_output;
    return m_output;
}

void EmaFilter::reset()
{
    m_output = 0.0;
}

void EmaFilter::setFs(double fs)
{
    // An unchanged rate keeps the running output.
    if (fs == m_fs)
        return;
    m_fs = fs;
    calculateAlpha();
    m_output = 0.0;
}

void EmaFilter::setFc(double fc)
{
    if (fc == m_fc)
        return;
    m_fc = fc;
    calculateAlpha();
    m_output = 0.0;
}

double EmaFilter::fs() const
{
    return m_fs;
}

double EmaFilter::fc() const
{
    return m_fc;
}

double EmaFilter::output() const
{
    return m_output;
}

void EmaFilter::calculateAlpha()
{
    // fc = fs / 4 gives c = 0 and alpha = sqrt(3) - 1, about 0.732.
    const double c = std::cos(m_fc * 3.141592653589793 / (m_fs * 0.5));
    m_alpha = std::sqrt(c * c - c * 4 + 3) + (c - 1);
    m_oneMinusAlpha = 1 - m_alpha;
}

} // namespace Zelvorin::Common
