#include "ui/widgets/ScrollPlot.h"

#include "ui/widgets/ColumnRaster.h"
#include "ui/widgets/SeriesDigest.h"

#include <qcustomplot.h>

#include <QHash>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace Zelvorin {

namespace {

// Date-time tick labels kept by their tick: the same tick reads the same from frame to frame, and
// formatting dates was a large share of a redraw.
class CachedDateTimeTicker : public QCPAxisTickerDateTime
{
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        const Looks now{dateTimeFormat(), dateTimeSpec(), timeZone(), locale};
        if (!(now == looks) || labels.size() > 512) {
            labels.clear();
            looks = now;
        }
        auto found = labels.constFind(tick);
        if (found != labels.constEnd())
            return *found;
        const QString label = QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision);
        labels.insert(tick, label);
        return label;
    }

private:
    struct Looks
    {
        QString format;
        Qt::TimeSpec spec = Qt::LocalTime;
        QTimeZone zone;
        QLocale locale;

        bool operator==(const Looks& other) const
        {
            return format == other.format && spec == other.spec && zone == other.zone && locale == other.locale;
        }
    };

    Looks looks;
    QHash<double, QString> labels;
};

// The title and the legend's entries measure their text again at every layout, which is every
// frame: their sizes are kept while what they depend on stays.
class KeptTitle : public QCPTextElement
{
public:
    using QCPTextElement::QCPTextElement;

protected:
    QSize minimumOuterSizeHint() const override
    {
        refresh();
        return minimum;
    }

    QSize maximumOuterSizeHint() const override
    {
        refresh();
        return maximum;
    }

private:
    void refresh() const
    {
        const auto now = std::make_tuple(text(), font(), textFlags(), margins());
        if (measured && now == measuredFor)
            return;
        minimum = QCPTextElement::minimumOuterSizeHint();
        maximum = QCPTextElement::maximumOuterSizeHint();
        measuredFor = now;
        measured = true;
    }

    mutable bool measured = false;
    mutable std::tuple<QString, QFont, int, QMargins> measuredFor;
    mutable QSize minimum;
    mutable QSize maximum;
};

class KeptLegendItem : public QCPPlottableLegendItem
{
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    QSize minimumOuterSizeHint() const override
    {
        const auto now = std::make_tuple(mPlottable ? mPlottable->name() : QString(), getFont(),
                                         mParentLegend->iconSize(), mParentLegend->iconTextPadding(), margins());
        if (!measured || !(now == measuredFor)) {
            minimum = QCPPlottableLegendItem::minimumOuterSizeHint();
            measuredFor = now;
            measured = true;
        }
        return minimum;
    }

private:
    mutable bool measured = false;
    mutable std::tuple<QString, QFont, QSize, int, QMargins> measuredFor;
    mutable QSize minimum;
};

// The chart's dense lines, drawn a pixel column at a time into one image the graphs share and
// painted onto the chart once they all have: the graphs' own layer is below it, the axes above.
// Clearing and blending an image as tall as the chart once a frame for each graph cost as much
// as drawing the lines.
class LineCanvas : public QCPLayerable
{
public:
    explicit LineCanvas(QCustomPlot* chart)
        : QCPLayerable(chart, QStringLiteral("lines"))
    {
        // A frame starts with nothing drawn, however the last one ended.
        QObject::connect(chart, &QCustomPlot::beforeReplot, chart, [this] { used = false; });
    }

    // The image to draw rows `top` to `bottom` into, cleared there, for a graph that draws within
    // `area` (in the painter's unscaled device pixels) at `ratio` device pixels to one; null when
    // the lines drawn so far cover another area.
    QImage* rows(const QRect& area, double ratio, int top, int bottom)
    {
        if (used && (area != shownArea || ratio != image.devicePixelRatio()))
            return nullptr;
        const QSize size = area.size() * ratio;
        if (image.size() != size || image.devicePixelRatio() != ratio) {
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
        }
        if (!used) {
            used = true;
            shownArea = area;
            clear(top, bottom);
            first = top;
            last = bottom;
            return &image;
        }
        if (top < first)
            clear(top, first - 1);
        if (bottom > last)
            clear(last + 1, bottom);
        first = std::min(first, top);
        last = std::max(last, bottom);
        return &image;
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* /*painter*/) const override {}

    void draw(QCPPainter* painter) override
    {
        if (!used)
            return;
        used = false;
        const double ratio = image.devicePixelRatio();
        const QRect drawn(0, first, image.width(), last - first + 1);
        painter->save();
        painter->resetTransform();
        painter->drawImage(
            QRectF(QPointF(shownArea.left(), shownArea.top() + first / ratio), QSizeF(drawn.size()) / ratio), image,
            QRectF(drawn));
        painter->restore();
    }

private:
    void clear(int top, int bottom)
    {
        if (bottom >= top)
            std::memset(image.scanLine(top), 0, size_t(image.bytesPerLine()) * size_t(bottom - top + 1));
    }

    QImage image;
    // Drawn into since the last time it was painted: the rows from `first` to `last`, the image
    // standing at `shownArea`.
    bool used = false;
    int first = 0;
    int last = -1;
    QRect shownArea;
};

// A graph whose plain line, where it is dense (two points or more per pixel column, where the
// library would thin it itself), is drawn antialiased a pixel column at a time from a digest kept
// as points arrive, into the chart's line canvas: the library walked every point of its window
// and stroked each column's run twice. Anything else it draws as the library does.
class ColumnGraph : public QCPGraph
{
public:
    ColumnGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, LineCanvas* canvas)
        : QCPGraph(keyAxis, valueAxis)
        , canvas(canvas)
    {
    }

    // The value range over `keys`, as QCPGraph::getValueRange gives it, from the digest where the
    // range holds many points per column.
    QCPRange visibleValueRange(bool& found, const QCPRange& keys)
    {
        const double width = columnWidth();
        // A window ending at the newest point (as a chart that follows time shows it): its
        // extremes are kept as points come and go.
        if (width > 0.0 && keys != QCPRange() && !mDataContainer->isEmpty()
            && (mDataContainer->constEnd() - 1)->key <= keys.upper) {
            digest.sync(*mDataContainer, width);
            double low = 0.0;
            double high = 0.0;
            found = digest.windowRange(*mDataContainer, keys.lower, low, high);
            return found ? QCPRange(low, high) : QCPRange();
        }
        return getValueRange(found, QCP::sdBoth, keys);
    }

protected:
    void draw(QCPPainter* painter) override
    {
        if (!drawColumns(painter))
            QCPGraph::draw(painter);
    }

private:
    // The digest's columns: a quarter of the paint buffer's pixel, in seconds (0 before the chart
    // has a size). Its columns stand still in time while the pixels move on with the window, so
    // each pixel is drawn from the extremes of the slices within it, and a slice as wide as the
    // pixel would lend its extremes to the pixel beside as often as not.
    double columnWidth() const
    {
        constexpr int SlicesPerPixel = 4;
        const QCPAxis* axis = keyAxis();
        const double pixels =
            axis ? axis->axisRect()->width() * mParentPlot->bufferDevicePixelRatio() * SlicesPerPixel : 0.0;
        return pixels > 0.0 ? axis->range().size() / pixels : 0.0;
    }

    // The dense line as column runs written into the line canvas; false, having drawn nothing,
    // when the library is to draw it.
    bool drawColumns(QCPPainter* painter)
    {
        QCPAxis* keys = keyAxis();
        QCPAxis* values = valueAxis();
        const QPen pen = this->pen();
        if (!keys || !values || mDataContainer->isEmpty() || !(keys->range().size() > 0.0) || lineStyle() != lsLine
            || !scatterStyle().isNone() || brush().style() != Qt::NoBrush || !selection().isEmpty()
            || keys->orientation() != Qt::Horizontal || keys->rangeReversed() || values->rangeReversed()
            || keys->scaleType() != QCPAxis::stLinear || values->scaleType() != QCPAxis::stLinear
            || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255
            || pen.widthF() > 1.0 || painter->modes().testFlag(QCPPainter::pmVectorized) || !painter->device())
            return false;
        // Drawn pixel for pixel onto the painter's device, antialiased as the library draws the
        // line (its painter then stands half a pixel off, on the pixels' centres), or not at all.
        const QTransform transform = painter->transform();
        const double ratio = painter->device()->devicePixelRatioF();
        if (!painter->antialiasing() || transform.type() > QTransform::TxTranslate
            || ratio != mParentPlot->bufferDevicePixelRatio())
            return false;
        const auto begin = mDataContainer->findBegin(keys->range().lower);
        const auto end = mDataContainer->findEnd(keys->range().upper);
        // Thinned where the library's adaptive sampling would thin it.
        const double span = std::fabs(keys->coordToPixel(begin->key) - keys->coordToPixel((end - 1)->key));
        if (!adaptiveSampling() || !(end - begin >= 2 * span + 2))
            return false;

        // Where the painter may draw, in the device's unscaled pixels.
        const QRect whole(QPoint(), mParentPlot->viewport().size());
        const QRect area =
            painter->hasClipping() ? transform.mapRect(painter->clipBoundingRect()).toAlignedRect() & whole : whole;
        if (area.isEmpty())
            return true;
        digest.sync(*mDataContainer, columnWidth());
        digest.thinned(*mDataContainer, int(begin - mDataContainer->constBegin()),
                       int(end - mDataContainer->constBegin()) - 1, thin);
        // In the image's pixels, the area's corner at its origin; both axes are linear.
        const QPointF origin = QPointF(area.topLeft()) - QPointF(transform.dx(), transform.dy());
        const QCPRange keyRange = keys->range();
        const QCPRange valueRange = values->range();
        const double left = (keys->coordToPixel(keyRange.lower) - origin.x()) * ratio;
        const double perKey =
            (keys->coordToPixel(keyRange.upper) - keys->coordToPixel(keyRange.lower)) * ratio / keyRange.size();
        const double base = (values->coordToPixel(valueRange.lower) - origin.y()) * ratio;
        const double perValue = (values->coordToPixel(valueRange.upper) - values->coordToPixel(valueRange.lower))
                                * ratio / valueRange.size();
        pixels.resize(thin.size());
        double low = qInf();
        double high = -qInf();
        for (int index = 0; index < thin.size(); ++index) {
            const QCPGraphData& point = thin.at(index);
            const QPointF at(left + (point.key - keyRange.lower) * perKey,
                             base + (point.value - valueRange.lower) * perValue);
            pixels[index] = at;
            if (std::isfinite(at.y())) {
                low = std::min(low, at.y());
                high = std::max(high, at.y());
            }
        }
        // Only the rows the line reaches are cleared, drawn and painted.
        if (!(low <= high))
            return true;
        const int height = int(std::lround(area.height() * ratio));
        const int top = int(std::clamp(std::floor(low - 1.0), 0.0, double(height)));
        const int bottom = int(std::clamp(std::ceil(high + 1.0), -1.0, height - 1.0));
        if (top > bottom)
            return true;
        QImage* image = canvas->rows(area, ratio, top, bottom);
        return image
               && drawColumnRuns(*image, QRect(0, top, image->width(), bottom - top + 1), pixels, pen.color().rgb());
    }

    LineCanvas* canvas;
    SeriesDigest digest;
    QVector<QCPGraphData> thin;
    QVector<QPointF> pixels;
};

QCPRange valueRangeOf(QCPGraph* graph, bool& found, const QCPRange& keys)
{
    if (auto* columns = dynamic_cast<ColumnGraph*>(graph))
        return columns->visibleValueRange(found, keys);
    return graph->getValueRange(found, QCP::sdBoth, keys);
}

} // namespace

ScrollPlot::ScrollPlot(const QString& title, const QString& label, QWidget* parent)
    : QWidget(parent)
    , chart(new QCustomPlot)
    , timeTicker(new CachedDateTimeTicker)
{
    // One paint buffer: the overlay layer holds nothing here, and its own buffer was cleared and
    // blended at every redraw.
    if (QCPLayer* overlay = chart->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    chart->addLayer(QStringLiteral("lines"), chart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    lines = new LineCanvas(chart); // owned by the chart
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
    chart->plotLayout()->addElement(
        0, 0, new KeptTitle(chart, title, QFont(QStringLiteral("sans"), 10, QFont::Normal, false)));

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
    auto* graph = new ColumnGraph(chart->xAxis, chart->yAxis, static_cast<LineCanvas*>(lines));
    graph->setName(name);
    chart->legend->addItem(new KeptLegendItem(chart->legend, graph));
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
