#include "ui/widgets/ScrollPlot.h"

#include "ui/widgets/ColumnRaster.h"
#include "ui/widgets/SeriesDigest.h"

#include <qcustomplot.h>

#include <QHash>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

// Date-time tick labels kept by value: the same tick reads the same from frame to frame, and
// formatting dates is a large share of a redraw.
class CachedDateTimeTicker : public QCPAxisTickerDateTime
{
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        if (format != dateTimeFormat() || labels.size() > 512) {
            labels.clear();
            format = dateTimeFormat();
        }
        auto found = labels.constFind(tick);
        if (found != labels.constEnd())
            return *found;
        const QString label = QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision);
        labels.insert(tick, label);
        return label;
    }

private:
    QString format;
    QHash<double, QString> labels;
};

// A graph that draws about two points per pixel column from a digest kept as points arrive,
// instead of walking every point of its window at every redraw.
class ThinGraph : public QCPGraph
{
public:
    ThinGraph(QCPAxis* keyAxis, QCPAxis* valueAxis)
        : QCPGraph(keyAxis, valueAxis)
    {
    }

    // Seconds per pixel column of the key axis; 0 before the chart has a size.
    double columnWidth() const
    {
        const QCPAxis* axis = keyAxis();
        const int pixels = axis ? axis->axisRect()->width() : 0;
        return pixels > 0 ? axis->range().size() / pixels : 0.0;
    }

    // The value range over `keys`, as QCPGraph::getValueRange gives it, from the digest when
    // the range holds many points per column.
    QCPRange visibleValueRange(bool& found, const QCPRange& keys)
    {
        const double width = columnWidth();
        const auto begin = std::lower_bound(mDataContainer->constBegin(), mDataContainer->constEnd(), keys.lower,
                                            [](const QCPGraphData& point, double key) { return point.key < key; });
        const auto end = std::upper_bound(begin, mDataContainer->constEnd(), keys.upper,
                                          [](double key, const QCPGraphData& point) { return key < point.key; });
        if (!(width > 0.0) || keys == QCPRange() || (end - begin) < 4 * keyAxis()->axisRect()->width())
            return getValueRange(found, QCP::sdBoth, keys);
        digest.sync(*mDataContainer, width);
        double low = 0.0;
        double high = 0.0;
        found = digest.valueRange(*mDataContainer, keys.lower, keys.upper, low, high);
        return found ? QCPRange(low, high) : QCPRange();
    }

protected:
    void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override
    {
        const double width = columnWidth();
        const int count = int(end - begin);
        const int pixels = keyAxis() ? keyAxis()->axisRect()->width() : 0;
        // Few points per column are drawn as they are.
        thinned = false;
        if (!lineData || count < 4 * pixels + 2 || !(width > 0.0) || lineStyle() != lsLine) {
            QCPGraph::getOptimizedLineData(lineData, begin, end);
            return;
        }
        thinned = true;
        digest.sync(*mDataContainer, width);
        digest.thinned(*mDataContainer, int(begin - mDataContainer->constBegin()),
                       int(end - mDataContainer->constBegin()) - 1, *lineData);
    }

    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        if (!thinned || !drawRuns(painter, lines))
            QCPGraph::drawLinePlot(painter, lines);
    }

private:
    // A thinned line goes straight into the chart's image when it looks the same that way: a
    // plain one-pixel opaque pen, no antialiasing, no scaling, a rectangular clip at most.
    bool drawRuns(QCPPainter* painter, const QVector<QPointF>& lines) const
    {
        QPaintDevice* device = painter->device();
        if (!device || device->devType() != QInternal::Image || lines.size() < 2)
            return false;
        auto* image = static_cast<QImage*>(device);
        // The pen the graph set for this part of the line (a selected part has its own).
        const QPen line = painter->pen();
        if (!image->isDetached() || !qFuzzyCompare(image->devicePixelRatio(), 1.0)
            || painter->modes().testFlag(QCPPainter::pmNonCosmetic) || !painter->transform().isIdentity()
            || painter->opacity() < 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver
            || line.style() != Qt::SolidLine || line.widthF() > 1.0 || line.brush().style() != Qt::SolidPattern
            || line.color().alpha() != 255 || antialiased()
            || mParentPlot->antialiasedElements().testFlag(QCP::aePlottables))
            return false;
        QRect clip = image->rect();
        if (painter->hasClipping()) {
            const QRegion region = painter->clipRegion();
            if (region.rectCount() != 1)
                return false;
            clip = region.boundingRect();
        }
        return drawColumnRuns(*image, clip, lines, line.color().rgb());
    }

    mutable SeriesDigest digest;
    // Whether the last line data was thinned from the digest.
    mutable bool thinned = false;
};

// The paint buffer: an image cleared to the chart's white instead of to transparent. Without
// alpha it is copied to the screen rather than blended, nothing needs filling under it first,
// and dense lines can be written into it directly.
class OpaqueBuffer : public QCPAbstractPaintBuffer
{
public:
    OpaqueBuffer(const QSize& size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio)
    {
        OpaqueBuffer::reallocateBuffer();
    }

    QCPPainter* startPainting() override { return new QCPPainter(&image); }

    void draw(QCPPainter* painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(0, 0, image);
    }

    void clear(const QColor& /*color*/) override { image.fill(Qt::white); }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        const bool scaled = !qFuzzyCompare(1.0, mDevicePixelRatio);
        image = QImage(scaled ? mSize * mDevicePixelRatio : mSize, QImage::Format_RGB32);
        image.setDevicePixelRatio(mDevicePixelRatio);
        image.fill(Qt::white);
    }

private:
    QImage image;
};

// The chart widget: one opaque paint buffer, painted straight onto the window.
class Canvas : public QCustomPlot
{
public:
    Canvas()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        mPaintBuffers.clear();
        mPaintBuffers.append(
            QSharedPointer<QCPAbstractPaintBuffer>(new OpaqueBuffer(viewport().size(), bufferDevicePixelRatio())));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        // The buffers hold the white background already (the library fills under them first).
        QCPPainter painter(this);
        if (!painter.isActive())
            return;
        for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : std::as_const(mPaintBuffers))
            buffer->draw(&painter);
    }
};

} // namespace

ScrollPlot::ScrollPlot(const QString& title, const QString& label, QWidget* parent)
    : QWidget(parent)
    , chart(new Canvas)
    , timeTicker(new CachedDateTimeTicker)
{
    // One paint buffer: the overlay layer holds nothing, and its own buffer was cleared and
    // blended at every redraw.
    if (QCPLayer* overlay = chart->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    chart->setNotAntialiasedElements(QCP::aePlottables);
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
    // Registers itself with the chart, as addGraph() does.
    auto* graph = new ThinGraph(chart->xAxis, chart->yAxis);
    graph->setName(name);
    // Aliased lines draw several times faster and a one-pixel trace loses nothing by it.
    graph->setAntialiased(false);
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

namespace {

QCPRange valueRangeOf(QCPGraph* graph, bool& found, const QCPRange& keys)
{
    if (auto* thin = dynamic_cast<ThinGraph*>(graph))
        return thin->visibleValueRange(found, keys);
    return graph->getValueRange(found, QCP::sdBoth, keys);
}

} // namespace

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
    if (replots == 0 || shownSize != chart->size() || shownDuration != duration)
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
    if (replots == 0 || shownSize != chart->size() || shownDuration != duration)
        return true;
    const QList<Shown> now = current();
    if (now.size() != shown.size())
        return true;
    for (int index = 0; index < now.size(); ++index) {
        const Shown& was = shown.at(index);
        const Shown& is = now.at(index);
        if (is.data != was.data || is.size != was.size || is.firstKey != was.firstKey || is.lastKey != was.lastKey)
            return true;
    }
    return false;
}

void ScrollPlot::plot()
{
    if (chart->graphCount() > 0) {
        // The window first, then the values it shows: a chart redrawn only when something
        // changed must not keep the range of where its window was before.
        const QSharedPointer<QCPGraphDataContainer> points = chart->graph(0)->data();
        if (!points->isEmpty())
            chart->xAxis->setRange((points->constEnd() - 1)->key, duration, Qt::AlignRight);

        const QCPRange keys = chart->xAxis->range();
        bool found = false;
        QCPRange values = valueRangeOf(chart->graph(0), found, keys);
        double lower = values.lower;
        double upper = values.upper;
        for (int index = 1; index < chart->graphCount(); ++index) {
            bool more = false;
            const QCPRange range = valueRangeOf(chart->graph(index), more, keys);
            if (more) {
                lower = std::min(lower, range.lower);
                upper = std::max(upper, range.upper);
            }
        }
        chart->yAxis->setRange(lower - 0.1, upper + 0.1);
    }
    shown = current();
    shownSize = chart->size();
    shownDuration = duration;
    ++replots;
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
