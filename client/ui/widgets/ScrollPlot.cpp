#include "ui/widgets/ScrollPlot.h"

#include "ui/widgets/KeptElements.h"
#include "ui/widgets/LineCanvas.h"

#include <qcustomplot.h>

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

ScrollPlot::ScrollPlot(const QString& title, const QString& label, QWidget* parent)
    : QWidget(parent)
    , chart(new QCustomPlot)
    , timeTicker(keptDateTimeTicker())
{
    // One paint buffer: the overlay layer holds nothing here, and its own buffer was cleared and
    // blended at every redraw.
    if (QCPLayer* overlay = chart->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    lines = addLineCanvas(chart); // owned by the chart
    keepValueAxes(chart);
    chart->xAxis->setTicker(timeTicker);
    chart->axisRect()->setupFullAxesBox(false);
    chart->yAxis->setLabel(label);
    chart->yAxis->setRange(-1, 1);

    chart->legend->setVisible(true);
    chart->legend->setSelectableParts(QCPLegend::spItems);
    // Each graph's entry is added with the graph, one that keeps its size.
    chart->setAutoAddPlottableToLegend(false);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(0, 0,
                                    keptTitle(chart, title, QFont(QStringLiteral("sans"), 10, QFont::Normal, false)));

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
    // Registers itself with the chart, as addGraph() does.
    QCPGraph* graph = addColumnGraph(chart->xAxis, chart->yAxis, lines);
    graph->setName(name);
    chart->legend->addItem(keptLegendItem(chart->legend, graph));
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

QList<ScrollPlot::Shown> ScrollPlot::current() const
{
    QList<Shown> list;
    for (int index = 0; index < chart->graphCount(); ++index) {
        const QSharedPointer<QCPGraphDataContainer> points = chart->graph(index)->data();
        Shown graph{points.data(), points->size(), 0.0, 0.0, 0.0};
        if (!points->isEmpty()) {
            graph.firstKey = points->constBegin()->key;
            graph.lastKey = (points->constEnd() - 1)->key;
            graph.lastPixel = chart->yAxis->coordToPixel((points->constEnd() - 1)->value);
        }
        list << graph;
    }
    return list;
}

bool ScrollPlot::hasNews() const
{
    if (!plotted || shownSize != chart->size() || shownDuration != duration)
        return true;
    const QList<Shown> now = current();
    if (now.size() != shown.size())
        return true;
    const int pixels = std::max(1, chart->axisRect()->width());
    const double column = double(duration) / pixels;
    for (int index = 0; index < now.size(); ++index) {
        const Shown& was = shown.at(index);
        const Shown& is = now.at(index);
        if (is.data != was.data || (is.size == 0) != (was.size == 0) || is.lastKey < was.lastKey)
            return true;
        if (is.lastKey == was.lastKey && is.size < was.size)
            return true;
        // New points show once the window's end enters another pixel column; until then they
        // would land in the column already drawn.
        if (std::floor(is.lastKey / column) != std::floor(was.lastKey / column))
            return true;
        // Within the column, the line's end moved by a pixel (a NaN counts as a move).
        if (is.lastKey != was.lastKey && !(std::fabs(is.lastPixel - was.lastPixel) < 1.0))
            return true;
    }
    return false;
}

bool ScrollPlot::hasUndrawn() const
{
    if (!plotted || shownSize != chart->size() || shownDuration != duration || chart->graphCount() != shown.size())
        return true;
    // Asked at every status: compared in place, nothing built.
    for (int index = 0; index < shown.size(); ++index) {
        const Shown& was = shown.at(index);
        const QCPGraphDataContainer* points = chart->graph(index)->data().data();
        if (points != was.data || points->size() != was.size)
            return true;
        if (!points->isEmpty()
            && (points->constBegin()->key != was.firstKey || (points->constEnd() - 1)->key != was.lastKey))
            return true;
    }
    return false;
}

int ScrollPlot::bufferPixels() const
{
    return int(std::lround(chart->axisRect()->width() * chart->bufferDevicePixelRatio()));
}

void ScrollPlot::moveWindow()
{
    const QSharedPointer<QCPGraphDataContainer> points = chart->graph(0)->data();
    if (points->isEmpty())
        return;
    // The window's end snapped to the paint buffer's whole pixels, up from the newest point: from
    // frame to frame the lines then move by whole pixels, and what was drawn of them is scrolled
    // rather than drawn again.
    const double last = (points->constEnd() - 1)->key;
    const int pixels = bufferPixels();
    const double column = pixels > 0 && duration > 0 ? double(duration) / pixels : 0.0;
    const double end = column > 0.0 ? std::ceil(last / column) : 0.0;
    if (column > 0.0 && std::isfinite(end) && std::fabs(end) < 1e15) {
        followWindow(lines, column, end, pixels);
        chart->xAxis->setRange((end - pixels) * column, end * column);
    } else {
        chart->xAxis->setRange(last, duration, Qt::AlignRight);
    }
}

void ScrollPlot::fitValues()
{
    const QCPRange keys = chart->xAxis->range();
    bool found = false;
    QCPRange values = visibleValueRange(chart->graph(0), found, keys);
    double lower = values.lower;
    double upper = values.upper;
    for (int index = 1; index < chart->graphCount(); ++index) {
        bool more = false;
        const QCPRange range = visibleValueRange(chart->graph(index), more, keys);
        if (more) {
            lower = std::min(lower, range.lower);
            upper = std::max(upper, range.upper);
        }
    }
    chart->yAxis->setRange(lower - 0.1, upper + 0.1);
}

void ScrollPlot::plot()
{
    if (chart->graphCount() > 0) {
        // The window first, then the values it shows: a chart redrawn only when something
        // changed must not keep the range of where its window was before.
        const QCPRange valuesBefore = chart->yAxis->range();
        moveWindow();
        fitValues();
        // New values may give the value axis labels of another width, and so the window another
        // width in pixels: laid out now, the window is snapped to the pixels it is drawn on.
        if (chart->yAxis->range() != valuesBefore || chart->size() != shownSize) {
            const int pixels = bufferPixels();
            for (const auto phase :
                 {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
                chart->plotLayout()->update(phase);
            if (bufferPixels() != pixels) {
                moveWindow();
                fitValues();
            }
        }
    }
    shown = current();
    shownSize = chart->size();
    shownDuration = duration;
    plotted = true;
    // Drawn into the buffer now, painted with every other chart of the window in one pass.
    chart->replot(QCustomPlot::rpQueuedRefresh);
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
