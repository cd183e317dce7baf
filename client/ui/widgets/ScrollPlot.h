#pragma once

#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QCustomPlot;
class QCPAxisTickerDateTime;
class QCPGraphData;
template <class DataType>
class QCPDataContainer;

namespace Zelvorin {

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

public slots:
    void clear();
    void setPlotDuration(double duration);
    void plot();
    void newData(double x, double y, int plot);
    void newData(double x, double y);

private:
    QCustomPlot* chart;
    QSharedPointer<QCPAxisTickerDateTime> timeTicker;
    int duration = 30;
};

} // namespace Zelvorin
