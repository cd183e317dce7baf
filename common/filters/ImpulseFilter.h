#pragma once

#include "zelvorin_common_export.h"

#include <QList>

namespace Zelvorin::Common {

// Windowed mean pulled toward the side that holds more samples, so one-sided
// outliers move the output less than they move the plain mean.
class ZELVORIN_COMMON_EXPORT ImpulseFilter
{
public:
    explicit ImpulseFilter(int windowLength = 48);

    double update(double x);
    void reset();

    void setWindowLength(int windowLength);
    int windowLength() const;
    double output() const;

private:
    QList<double> m_window;
    int m_windowLength;
    double m_sum = 0.0;
    double m_output = 0.0;
};

} // namespace Zelvorin::Common
