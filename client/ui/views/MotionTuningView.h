#pragma once

#include "ui/views/PlotView.h"

namespace Zelvorin {

// Commanded against actual position and velocity of both axes over the last 30 seconds.
class MotionTuningView : public PlotView
{
    Q_OBJECT

public:
    explicit MotionTuningView(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
