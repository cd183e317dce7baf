#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace Zelvorin {

class AppData;
class ScrollPlot;

// What the tracking and motion tuning views share: charts whose graphs are bound to the status
// model's series, redrawn on one 30 ms timer and only while the view is visible.
class PlotView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PlotIntervalMs = 30;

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

protected:
    PlotView(AppData& data, QWidget* parent);

    ScrollPlot* addChart(const Chart& chart);

    AppData& data;

private slots:
    void onPlotTimeout();

private:
    QTimer plotTimer;
    QList<ScrollPlot*> plots;
};

} // namespace Zelvorin
