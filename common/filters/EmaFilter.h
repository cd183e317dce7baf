#pragma once

#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

// Exponential moving average whose response is 3 dB down at the cut-off frequency fc.
class ZELVORIN_COMMON_EXPORT EmaFilter
{
public:
    explicit EmaFilter(double fs = 10000, double fc = 5000);

    double update(double x);
    void reset();

    void setFs(double fs);
    void setFc(double fc);
    double fs() const;
    double fc() const;
    double output() const;

protected:
    void calculateAlpha();

private:
    double m_fs;
    double m_fc;
    double m_alpha = 0.0;
    double m_oneMinusAlpha = 1.0;
    double m_output = 0.0;
};

} // namespace Zelvorin::Common
