#pragma once

#include "zelvorin_common_export.h"

#include <QList>

namespace Zelvorin::Common {

// Mean of the last N samples; while the ring fills, the sum is still divided by N.
class ZELVORIN_COMMON_EXPORT MovingAverage
{
public:
    explicit MovingAverage(int sampleCount = 10);

    double update(double x);
    void reset();

    void setSampleCount(int sampleCount);
    int sampleCount() const;
    int length() const;
    bool valid() const;
    double output() const;

private:
    QList<double> m_ring;
    int m_index = 0;
    double m_sum = 0.0;
    int m_sampleCount;
    double m_output = 0.0;
};

} // namespace Zelvorin::Common
