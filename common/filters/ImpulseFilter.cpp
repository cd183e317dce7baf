/*
 * Smooths a signal over a sliding window, correcting the mean by how unevenly the samples lie
 * around it. The running sum must match the window's contents, so the two are changed and cleared
 * together.
 */
#include "filters/ImpulseFilter.h"

#include <algorithm>

namespace Zelvorin::Common {

ImpulseFilter::ImpulseFilter(int windowLength)
    : m_windowLength(std::max(1, windowLength))
{
}

double ImpulseFilter::update(double x)
{
    m_sum += x;
    m_window.append(x);
    if (m_window.size() > m_windowLength)
        m_sum -= m_window.takeFirst();

    const qint64 n = m_window.size();
    const double mean = m_sum / n;
    int above = 0;
    int below = 0;
    double excess = 0.0;
    for (const double sample : std::as_const(m_window)) {
        if (sample > mean) {
            ++above;
            excess += sample - mean;
        } else if (sample < mean) {
            ++below;
        }
    }
    // For the window 0, 0, 0, 4 the mean is 1, with one sample above, three below and an excess of
    // 3, so the output is -2 * 3 / 16 + 1 = 0.625.
    m_output = (above - below) * excess / (n * n) + mean;
    return m_output;
}

void ImpulseFilter::reset()
{
    m_window.clear();
    m_sum = 0.0;
    m_output = 0.0;
}

void ImpulseFilter::setWindowLength(int windowLength)
{
    if (windowLength == m_windowLength)
        return;
    m_windowLength = std::max(1, windowLength);
    m_window.clear();
    // Unlike reset(), this leaves the last output readable until the next update.
    m_sum = 0.0;
}

int ImpulseFilter::windowLength() const
{
    return m_windowLength;
}

double ImpulseFilter::output() const
{
    return m_output;
}

} // namespace Zelvorin::Common
