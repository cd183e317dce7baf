#include "filters/MovingAverage.h"

#include <algorithm>

namespace Zelvorin::Common {

// A count below 1 would index an empty ring and divide by zero.
MovingAverage::MovingAverage(int sampleCount)
    : m_sampleCount(std::max(1, sampleCount))
{
}

double MovingAverage::update(double x)
{
    if (m_sampleCount == 1) {
        // Passed through unchanged; the ring keeps the one sample so that valid() tells the truth.
        if (m_ring.isEmpty())
            m_ring.append(x);
        else
            m_ring[0] = x;
        m_sum = x;
        m_output = x;
        return m_output;
    }

    if (m_ring.size() < m_sampleCount) {
        m_ring.prepend(x);
        m_index = int(m_ring.size()) - 1;
        m_sum += x;
    } else {
        const double replaced = m_ring.at(m_index);
        m_ring[m_index] = x;
        m_index = m_index == 0 ? m_sampleCount - 1 : m_index - 1;
        m_sum += x - replaced;
    }
    m_output = m_sum / m_sampleCount;
    return m_output;
}

void MovingAverage::reset()
{
    m_ring.clear();
    m_index = 0;
    m_sum = 0.0;
    m_output = 0.0;
}

void MovingAverage::setSampleCount(int sampleCount)
{
    sampleCount = std::max(1, sampleCount);
    if (sampleCount == m_sampleCount)
        return;
    m_sampleCount = sampleCount;
    reset();
}

int MovingAverage::sampleCount() const
{
    return m_sampleCount;
}

int MovingAverage::length() const
{
    return int(m_ring.size());
}

bool MovingAverage::valid() const
{
    return m_ring.size() == m_sampleCount;
}

double MovingAverage::output() const
{
    return m_output;
}

} // namespace Zelvorin::Common
