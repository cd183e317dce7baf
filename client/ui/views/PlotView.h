#pragma once

#include "ui/widgets/FrameGate.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace Zelvorin {

class AppData;
class ScrollPlot;

// What the tracking and motion tuning views share: charts whose graphs are bound to the status
// model's series. A chart is redrawn only when new points or a new size make it look different,
// at most once a frame and only while the view is visible; all charts of a frame are painted in
// one pass. Nothing runs while no status arrives.
class PlotView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PlotIntervalMs = FrameGate::StreamIntervalMs;

    struct Graph
    {
        const char* name;
        QColor color;
        int series;
    };

    struct Chart
    {
        const char* title;
        const char* label;
        QList<Graph> graphs;
    };

    // In the order they were added, which is the order the timer redraws them.
    QList<ScrollPlot*> charts() const { return plots; }
    FrameGate* frameGate() const { return gate; }

protected:
    PlotView(AppData& data, QWidget* parent);

    ScrollPlot* addChart(const Chart& chart);

    AppData& data;

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onPlotTimeout();

private:
    FrameGate* gate;
    QList<ScrollPlot*> plots;
    // A status arrived since the last frame; a frame without one draws what is left.
    bool statusSinceFrame = false;
};

} // namespace Zelvorin
