#include "ui/widgets/ScrollPlot.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

ScrollPlot::ScrollPlot(const QString& title, const QString& label, QWidget* parent)
    : QWidget(parent)
    , chart(new QCustomPlot)
    , timeTicker(new QCPAxisTickerDateTime)
{
    chart->xAxis->setTicker(timeTicker);
    chart->axisRect()->setupFullAxesBox(false);
    chart->yAxis->setLabel(label);
    chart->yAxis->setRange(-1, 1);

    chart->legend->setVisible(true);
    chart->legend->setSelectableParts(QCPLegend::spItems);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(
        0, 0, new QCPTextElement(chart, title, QFont(QStringLiteral("sans"), 10, QFont::Normal, false)));

    connect(chart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), chart->xAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(chart->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), chart->yAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(chart, 1);
}

ScrollPlot::~ScrollPlot() = default;

void ScrollPlot::addGraph(QString name, QColor color)
{
    QCPGraph* graph = chart->addGraph();
    graph->setName(name);
    // Wider pens are far slower to draw.
    graph->setPen(QPen(color, 1));
}

void ScrollPlot::setGraphData(int index, QSharedPointer<QCPGraphDataContainer> data)
{
    // A negative index would reach a null graph.
    if (index < 0 || index >= chart->graphCount())
        return;
    chart->graph(index)->setData(data);
}

void ScrollPlot::clear()
{
    if (chart->graphCount() > 0)
        chart->graph(0)->setData(QVector<double>(), QVector<double>());
}

void ScrollPlot::setPlotDuration(double value)
{
    // Out-of-range durations stay as they were rather than overflow.
    if (std::isfinite(value) && std::fabs(value) < 1e9)
        duration = int(value);
}

void ScrollPlot::plot()
{
    if (chart->graphCount() > 0) {
        const QCPRange keys = chart->xAxis->range();
        bool found = false;
        QCPRange values = chart->graph(0)->getValueRange(found, QCP::sdBoth, keys);
        double lower = values.lower;
        double upper = values.upper;
        for (int index = 1; index < chart->graphCount(); ++index) {
            bool more = false;
            const QCPRange range = chart->graph(index)->getValueRange(more, QCP::sdBoth, keys);
            if (more) {
                lower = std::min(lower, range.lower);
                upper = std::max(upper, range.upper);
            }
        }
        chart->yAxis->setRange(lower - 0.1, upper + 0.1);

        const QSharedPointer<QCPGraphDataContainer> points = chart->graph(0)->data();
        if (!points->isEmpty())
            chart->xAxis->setRange((points->constEnd() - 1)->key, duration, Qt::AlignRight);
    }
    chart->replot(QCustomPlot::rpRefreshHint);
}

void ScrollPlot::newData(double x, double y, int plot)
{
    if (plot < 0 || plot >= chart->graphCount())
        return;
    QCPGraph* graph = chart->graph(plot);
    graph->addData(x, y);
    graph->data()->removeBefore(x - duration);
}

void ScrollPlot::newData(double x, double y)
{
    newData(x, y, 0);
}

} // namespace Zelvorin
