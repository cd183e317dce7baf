#pragma once

#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

// Removes the constant part of a signal: w = state * alpha + x, y = w - state.
class ZELVORIN_COMMON_EXPORT DcFilter
{
public:
    explicit DcFilter(double alpha = 0.9);

    double update(double x);
    void reset();

    void setAlpha(double alpha);
    double alpha() const;
    double output() const;

private:
    double m_alpha = 0.9;
    double m_state = 0.0;
    double m_output = 0.0;
};

} // namespace Zelvorin::Common
