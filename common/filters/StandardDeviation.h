#pragma once

#include "zelvorin_common_export.h"

#include "filters/MovingAverage.h"

namespace Zelvorin::Common {

// Spread of the last N samples from a moving average of the samples and one of their squares.
class ZELVORIN_COMMON_EXPORT StandardDeviation
{
public:
    explicit StandardDeviation(int sampleCount = 10);

    double update(double x);
    void reset();

    void setSampleCount(int sampleCount);
    int sampleCount() const;
    double output() const;

protected:
    void updateAverage(double x);
    void updateStatistics();

private:
    MovingAverage m_average;
    MovingAverage m_squareAverage;
    double m_variance = 0.0;
    double m_output = 0.0;
};

} // namespace Zelvorin::Common
