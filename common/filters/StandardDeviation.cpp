/*
 * Derives a spread figure from two moving averages of equal length, one fed the samples and the
 * other their squares. Each update feeds both averages first and then computes the statistics from
 * their outputs, so the two must always cover the same samples.
 */
#include "filters/StandardDeviation.h"

#include <algorithm>
#include <cmath>

namespace Zelvorin::Common {

StandardDeviation::StandardDeviation(int sampleCount)
    : m_average(sampleCount)
    , m_squareAverage(sampleCount)
{
}

double StandardDeviation::update(double x)
{
    updateAverage(x);
    updateStatistics();
    return m_output;
}

void StandardDeviation::reset()
{
    m_average.reset();
    m_squareAverage.reset();
    m_variance = 0.0;
    m_output = 0.0;
}

void StandardDeviation::setSampleCount(int sampleCount)
{
    // Clamped as the averages clamp it, so asking for 0 when the count is already 1 keeps the
    // history.
    if (std::max(1, sampleCount) == m_average.sampleCount())
        return;
    m_average.setSampleCount(sampleCount);
    m_squareAverage.setSampleCount(sampleCount);
    reset();
}

int StandardDeviation::sampleCount() const
{
    return m_average.sampleCount();
}

double StandardDeviation::output() const
{
    return m_output;
}

void StandardDeviation::updateAverage(double x)
{
    m_average.update(x);
    m_squareAverage.update(x * x);
}

void StandardDeviation::updateStatistics()
{
    const int held = m_average.length();
    // One sample would make the divisor zero. The output therefore stays 0 until a second sample
    // arrives, and for good with a count of 1.
    if (held < 2)
        return;
    const double mean = m_average.output();
    m_variance = (m_squareAverage.output() - mean * mean) / (held - 1);
    // Rounding can take the difference a hair below zero, whose root is NaN; a NaN sample stays NaN.
    if (m_variance < 0.0)
        m_variance = 0.0;
    m_output = std::sqrt(m_variance);
}

} // namespace Zelvorin::Common
