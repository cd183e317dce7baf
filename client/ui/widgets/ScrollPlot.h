#pragma once

#include "app/ChartHistory.h"

#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QCustomPlot;
class QCPAxisTickerDateTime;
class QCPGraphData;
template <class DataType>
class QCPDataContainer;

namespace Zelvorin {

class LineCanvas;

// A titled strip chart whose time window ends at the newest point. Graphs are bound to shared
// data containers, so whoever fills them appends and the chart only redraws.
class ScrollPlot : public QWidget
{
    Q_OBJECT

public:
    ScrollPlot(const QString& title, const QString& label, QWidget* parent = nullptr);
    ~ScrollPlot() override;

    void addGraph(QString name, QColor color);
    void setGraphData(int index, QSharedPointer<QCPDataContainer<QCPGraphData>> data);
    QCustomPlot* customPlot() const { return chart; }
    int plotDuration() const { return duration; }
    // Whether a plot() now would show something new: the window's end entered another pixel
    // column, the newest point of a series lies a pixel or more from the one drawn, a series was
    // emptied or replaced, or the size or duration changed.
    bool hasNews() const;
    // Whether any series changed since the last plot(), news or not.
    bool hasUndrawn() const;

public slots:
    void clear();
    void setPlotDuration(double duration);
    void plot();
    void newData(double x, double y, int plot);
    void newData(double x, double y);

private:
    struct Shown
    {
        const void* data = nullptr;
        int size = 0;
        double firstKey = 0.0;
        double lastKey = 0.0;
        // Where the newest point lands on the value axis, in pixels.
        double lastPixel = 0.0;
    };

    QList<Shown> current() const;
    // The axis rectangle's width in the paint buffer's pixels.
    int bufferPixels() const;
    // The time window to the newest point of the first graph, and the value range to what it shows.
    void moveWindow();
    void fitValues();

    QCustomPlot* chart;
    QSharedPointer<QCPAxisTickerDateTime> timeTicker;
    // Where the chart's dense lines are drawn (owned by the chart).
    LineCanvas* lines = nullptr;
    int duration = ChartHistorySeconds;
    // What the last plot() showed.
    QList<Shown> shown;
    QSize shownSize;
    int shownDuration = 0;
    bool plotted = false;
};

} // namespace Zelvorin
