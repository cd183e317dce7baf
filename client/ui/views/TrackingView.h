#pragma once

#include "ui/views/PlotView.h"

namespace Zelvorin {

// The last 30 seconds of the active tracking channel: error, RSSI and dynamic bandwidth.
class TrackingView : public PlotView
{
    Q_OBJECT

public:
    explicit TrackingView(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
