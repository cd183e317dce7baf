/*
 * Blocks a signal's constant level with a one-pole recursion; its state carries over between
 * updates, so samples must arrive in order.
 */
#include "filters/DcFilter.h"

#include <algorithm>

namespace Zelvorin::Common {

DcFilter::DcFilter(double alpha)
{
    setAlpha(alpha);
}

double DcFilter::update(double x)
{
    const double w = m_state * m_alpha + x;
    m_output = w - m_state;
    m_state = w;
    return m_output;
}

void DcFilter::reset()
{
    m_state = 0.0;
    m_output = 0.0;
}

void DcFilter::setAlpha(double alpha)
{
    // A factor above 1 would let the state grow exponentially. NaN becomes 0.
    m_alpha = std::min(1.0, std::max(0.0, alpha));
}

double DcFilter::alpha() const
{
    return m_alpha;
}

double DcFilter::output() const
{
    return m_output;
}

} // namespace Zelvorin::Common
