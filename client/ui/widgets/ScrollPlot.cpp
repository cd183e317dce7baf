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

// What an element paints, kept as an image while what it depends on holds and copied at each frame:
// shaping and drawing the same words again was a tenth of a chart's frame. Kept only where the
// copy is the same pixels: a painter in plain device pixels, beneath the element nothing but
// `under` (the layers below leave it clear, or the legend's opaque fill), and nothing drawn
// beyond its rectangle.
template <class Key>
class KeptImage
{
public:
    // False, having drawn nothing, when the element is to draw itself.
    template <class Draw>
    bool paint(QCPPainter* painter, const QRect& area, QRgb under, const Key& now, Draw draw)
    {
        // Device pixels, at most shifted by the half pixel an antialiased painter is moved by.
        const QTransform device = painter->deviceTransform();
        if (painter->modes().testFlag(QCPPainter::pmVectorized) || device.type() > QTransform::TxTranslate
            || std::fabs(device.dx()) >= 1.0 || std::fabs(device.dy()) >= 1.0 || area.isEmpty())
            return false;
        const auto state = std::make_tuple(now, area, under, painter->renderHints(), int(painter->modes()),
                                           QPointF(device.dx(), device.dy()));
        if (!made || !(state == madeFor)) {
            usable = render(painter, area, under, draw);
            madeFor = state;
            made = true;
        }
        if (usable) {
            painter->save();
            painter->resetTransform();
            painter->drawImage(area.topLeft(), image);
            painter->restore();
        }
        return usable;
    }

private:
    static constexpr int Margin = 4;

    template <class Draw>
    bool render(QCPPainter* painter, const QRect& area, QRgb under, Draw draw)
    {
        QImage scratch(area.size() + QSize(2 * Margin, 2 * Margin), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(under);
        {
            QCPPainter into(&scratch);
            into.setRenderHints(painter->renderHints());
            into.setAntialiasing(painter->antialiasing());
            into.setModes(painter->modes());
            // The painter's own shift, so the element lands on the same pixels.
            into.setWorldTransform(painter->worldTransform()
                                   * QTransform::fromTranslate(Margin - area.left(), Margin - area.top()));
            draw(&into);
        }
        // Ink beyond the rectangle would be cut off by the copy.
        const QRect inside(Margin, Margin, area.width(), area.height());
        for (int y = 0; y < scratch.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            for (int x = 0; x < scratch.width(); ++x)
                if (row[x] != under && !inside.contains(x, y))
                    return false;
        }
        image = scratch.copy(inside);
        return true;
    }

    bool made = false;
    bool usable = false;
    std::tuple<Key, QRect, QRgb, QPainter::RenderHints, int, QPointF> madeFor;
    QImage image;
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

    void draw(QCPPainter* painter) override
    {
        // Drawn on the plot's clear margin above the axes.
        const auto now = std::make_tuple(text(), mainFont(), mainTextColor(), textFlags(), mRect);
        if (!drawn.paint(painter, mOuterRect, 0, now, [this](QCPPainter* into) { QCPTextElement::draw(into); }))
            QCPTextElement::draw(painter);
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
    KeptImage<std::tuple<QString, QFont, QColor, int, QRect>> drawn;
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

    void draw(QCPPainter* painter) override
    {
        // Over the legend's own fill, kept only where that fill is opaque.
        const QBrush fill = mParentLegend->brush();
        auto* graph = qobject_cast<QCPGraph*>(mPlottable);
        if (graph && fill.style() == Qt::SolidPattern && fill.color().alpha() == 255) {
            const Looks now{graph->name(),
                            getFont(),
                            getTextColor(),
                            getIconBorderPen(),
                            mParentLegend->iconSize(),
                            mParentLegend->iconTextPadding(),
                            mRect,
                            graph->pen(),
                            graph->brush(),
                            int(graph->lineStyle()),
                            int(graph->scatterStyle().shape()),
                            graph->antialiased()};
            if (drawn.paint(painter, mOuterRect, fill.color().rgba(), now,
                            [this](QCPPainter* into) { QCPPlottableLegendItem::draw(into); }))
                return;
        }
        QCPPlottableLegendItem::draw(painter);
    }

private:
    struct Looks
    {
        QString name;
        QFont font;
        QColor text;
        QPen border;
        QSize icon;
        int padding = 0;
        QRect rect;
        QPen pen;
        QBrush brush;
        int line = 0;
        int scatter = 0;
        bool antialiased = false;

        bool operator==(const Looks& other) const
        {
            return name == other.name && font == other.font && text == other.text && border == other.border
                   && icon == other.icon && padding == other.padding && rect == other.rect && pen == other.pen
                   && brush == other.brush && line == other.line && scatter == other.scatter
                   && antialiased == other.antialiased;
        }
    };

    mutable bool measured = false;
    mutable std::tuple<QString, QFont, QSize, int, QMargins> measuredFor;
    mutable QSize minimum;
    KeptImage<Looks> drawn;
};

// A value axis (left, or its mirror on the right) drawn once into an image while what it shows
// holds, the value range above all, and copied at each frame: its turned label alone was drawn as
// text again at every frame. What it draws into the plot are its ticks (opaque), so the copy is
// the same pixels there too.
class KeptAxis : public QCPAxis
{
public:
    using QCPAxis::QCPAxis;

protected:
    void draw(QCPPainter* painter) override
    {
        const QCPAxisRect* rect = axisRect();
        const QSharedPointer<QCPAxisTicker> shownTicker = ticker();
        if (!rect || !shownTicker || (axisType() != atLeft && axisType() != atRight)) {
            QCPAxis::draw(painter);
            return;
        }
        // The margin beside the plot, and the ticks reaching into it.
        const int inward = std::max({tickLengthIn(), subTickLengthIn(), 0}) + 2;
        const QRect outer = rect->outerRect();
        const QRect area = axisType() == atLeft
                               ? QRect(QPoint(outer.left(), outer.top()), QPoint(rect->left() + inward, outer.bottom()))
                               : QRect(QPoint(rect->right() - inward, outer.top()), QPoint(outer.right(), outer.bottom()));
        const QCPLineEnding lower = lowerEnding();
        const QCPLineEnding upper = upperEnding();
        const Looks now{
            std::make_tuple(range(), rect->rect(), outer, tickVector(), tickVectorLabels(), label(), labelFont(),
                            labelColor(), tickLabelFont(), tickLabelColor(), basePen(), tickPen(), subTickPen()),
            std::make_tuple(tickLengthIn(), tickLengthOut(), subTickLengthIn(), subTickLengthOut(), ticks(),
                            subTicks(), tickLabels(), tickLabelPadding(), labelPadding(), offset(), padding(),
                            tickLabelRotation(), int(tickLabelSide()), numberFormat(), numberPrecision()),
            std::make_tuple(shownTicker.data(), shownTicker->tickCount(), shownTicker->tickOrigin(),
                            int(shownTicker->tickStepStrategy()), int(scaleType()), rangeReversed(),
                            int(selectedParts()), int(lower.style()), lower.width(), lower.length(), int(upper.style()),
                            upper.width(), upper.length(), int(mParentPlot->plottingHints()))};
        if (!drawn.paint(painter, area, 0, now, [this](QCPPainter* into) { QCPAxis::draw(into); }))
            QCPAxis::draw(painter);
    }

private:
    using Looks = std::tuple<
        std::tuple<QCPRange, QRect, QRect, QVector<double>, QVector<QString>, QString, QFont, QColor, QFont, QColor,
                   QPen, QPen, QPen>,
        std::tuple<int, int, int, int, bool, bool, bool, int, int, int, int, double, int, QString, int>,
        std::tuple<const void*, int, double, int, int, bool, int, int, double, double, int, double, double, int>>;

    KeptImage<Looks> drawn;
};

// The value axes of the plot's axis rectangle replaced by ones that keep their image, set up as
// the plot set up the ones it made.
void keepValueAxes(QCustomPlot* chart)
{
    QCPAxisRect* rect = chart->axisRect();
    for (const QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight}) {
        QCPAxis* made = rect->axis(side);
        const bool visible = made->visible();
        const bool grid = made->grid()->visible();
        const QPen zeroLine = made->grid()->zeroLinePen();
        rect->removeAxis(made);
        QCPAxis* axis = rect->addAxis(side, new KeptAxis(rect, side));
        axis->setVisible(visible);
        axis->setLayer(QStringLiteral("axes"));
        axis->grid()->setLayer(QStringLiteral("grid"));
        axis->grid()->setVisible(grid);
        axis->grid()->setZeroLinePen(zeroLine);
    }
    rect->setRangeDragAxes(chart->xAxis, chart->yAxis);
    rect->setRangeZoomAxes(chart->xAxis, chart->yAxis);
}

class ColumnGraph;

// Columns beyond a strip drawn again whose line decides how it enters the strip and leans into it
// (a column beside and the digest's slices within it), and beyond a changed end of a series.
constexpr int StripMargin = 3;

// Where a graph's points land in the line image, in the image's pixels (the pixels' centres at
// half-integers, as the chart's painter places antialiased lines).
struct LinePlace
{
    QRect area;
    double ratio = 1.0;
    double left = 0.0;
    // Seconds a pixel column.
    double column = 0.0;
    // On whole columns (the window's start at column `start` counted from key 0, so a window
    // moved by whole columns moves every point by exactly as many pixels), or the key the window
    // starts at.
    bool whole = false;
    double start = 0.0;
    double base = 0.0;
    double valueLower = 0.0;
    double perValue = 0.0;

    double x(double key) const { return whole ? left + (key / column - start) : left + (key - start) / column; }
    double key(double x) const { return whole ? (x - left + start) * column : start + (x - left) * column; }
    bool operator==(const LinePlace& other) const
    {
        return area == other.area && ratio == other.ratio && left == other.left && column == other.column
               && whole == other.whole && base == other.base && valueLower == other.valueLower
               && perValue == other.perValue;
    }
};

// The chart's lines, drawn a pixel column at a time into one image the graphs share and painted
// onto the chart once they all have: the graphs' own layer is below it, the axes above. The image
// is kept from frame to frame as a ring of columns: when the window moved on by whole columns the
// ring's start moves with it (nothing is copied) and only the columns whose line changed are drawn
// again; anything else that changes what it shows (the size, the value range, a pen, the duration)
// draws it anew.
class LineCanvas : public QCPLayerable
{
public:
    explicit LineCanvas(QCustomPlot* chart)
        : QCPLayerable(chart, QStringLiteral("lines"))
    {
        // A frame starts with nothing asked for, however the last one ended.
        QObject::connect(chart, &QCustomPlot::beforeReplot, chart, [this] { taken.clear(); });
    }

    // The window stands on whole pixel columns of `column` seconds, its end at column `end` of
    // the time since key 0, `pixels` columns wide.
    void follow(double column, double end, int pixels)
    {
        followed = column;
        followedEnd = end;
        followedPixels = pixels;
    }

    // Seconds a column when `keys` shows the window followed, else 0.
    double followedColumn(const QCPAxis* keys, int pixels) const
    {
        if (!(followed > 0.0) || pixels != followedPixels)
            return 0.0;
        const QCPRange range = keys->range();
        const bool on = std::fabs(range.lower / followed - (followedEnd - pixels)) < 1e-3
                        && std::fabs(range.upper / followed - followedEnd) < 1e-3;
        return on ? followed : 0.0;
    }

    // A graph to be drawn this frame; false when lines of another area or scale were asked for.
    bool take(ColumnGraph* graph, const LinePlace& place)
    {
        if (!taken.isEmpty() && (place.area != taken.first().place.area || place.ratio != taken.first().place.ratio))
            return false;
        taken.append(Line{graph, place});
        return true;
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* /*painter*/) const override {}
    void draw(QCPPainter* painter) override;

private:
    // Columns from `from` to `to` of the image.
    struct Strip
    {
        int from;
        int to;
    };

    // What a graph drew: where, with which pen, from which points.
    struct Line
    {
        ColumnGraph* graph = nullptr;
        LinePlace place;
        QRgb color = 0;
        const void* data = nullptr;
        int size = 0;
        double firstKey = 0.0;
        double lastKey = 0.0;
        int renewals = 0;
    };

    QVector<Strip> strips(int shift);
    void scroll(int shift);
    void clearColumns(const Strip& strip);
    // The image's columns that hold the window's columns `from` to `to`: from the ring's start on,
    // and what wraps round to the image's first column; `each(from, to, shift)` for each part.
    template <class Each>
    void eachPiece(int from, int to, Each each) const;

    QVector<Line> taken;
    QVector<Line> kept;
    QImage image;
    // The image column the window's first column is kept in.
    int origin = 0;
    // Rows that may hold ink.
    int inkTop = 0;
    int inkBottom = -1;
    double followed = 0.0;
    double followedEnd = 0.0;
    int followedPixels = 0;
};

// A graph whose plain line is drawn antialiased a pixel column at a time from a digest kept as
// points arrive, into the chart's line canvas: the library walked every point of its window and
// stroked each column's run twice. Anything else it draws as the library does.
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
            syncDigest(width);
            double low = 0.0;
            double high = 0.0;
            found = digest.windowRange(*mDataContainer, keys.lower, low, high);
            return found ? QCPRange(low, high) : QCPRange();
        }
        return getValueRange(found, QCP::sdBoth, keys);
    }

    const QCPGraphDataContainer* points() const { return mDataContainer.data(); }
    int renewals() const { return renewCount; }

    // The part of the line that inks the window's columns `from` to `to` (and no other), drawn
    // into the image columns `pieces` keeps them in; the rows it reached widen `top` to `bottom`.
    template <class Pieces>
    void drawStrip(QImage& into, const LinePlace& place, int from, int to, Pieces pieces, int& top, int& bottom)
    {
        const auto last =
            int(mDataContainer->findEnd(place.key(to + StripMargin + 1.0)) - mDataContainer->constBegin()) - 1;
        digest.thinnedFrom(*mDataContainer, place.key(from - StripMargin), last, thin);
        pixels.resize(thin.size());
        double low = qInf();
        double high = -qInf();
        for (int index = 0; index < thin.size(); ++index) {
            const QCPGraphData& point = thin.at(index);
            const QPointF at(place.x(point.key), place.base + (point.value - place.valueLower) * place.perValue);
            pixels[index] = at;
            if (std::isfinite(at.y())) {
                low = std::min(low, at.y());
                high = std::max(high, at.y());
            }
        }
        if (!(low <= high))
            return;
        const int height = into.height();
        const int first = int(std::clamp(std::floor(low - 1.0), 0.0, double(height)));
        const int final = int(std::clamp(std::ceil(high + 1.0), -1.0, height - 1.0));
        if (first > final)
            return;
        const QRgb color = pen().color().rgb();
        pieces(from, to, [&](int left, int right, int shift) {
            drawColumnRuns(into, QRect(left, first, right - left + 1, final - first + 1), pixels, color, shift);
        });
        top = std::min(top, first);
        bottom = std::max(bottom, final);
    }

protected:
    void draw(QCPPainter* painter) override
    {
        if (!takeToCanvas(painter))
            QCPGraph::draw(painter);
    }

private:
    static constexpr int SlicesPerPixel = 4;

    int bufferPixels() const
    {
        const QCPAxis* axis = keyAxis();
        return axis ? int(std::lround(axis->axisRect()->width() * mParentPlot->bufferDevicePixelRatio())) : 0;
    }

    // The digest's columns: a quarter of the paint buffer's pixel, in seconds (0 before the chart
    // has a size). Its columns stand still in time while the pixels move on with the window, so
    // each pixel is drawn from the extremes of the slices within it, and a slice as wide as the
    // pixel would lend its extremes to the pixel beside as often as not.
    double columnWidth() const
    {
        const QCPAxis* axis = keyAxis();
        const int pixels = bufferPixels();
        if (!axis || pixels <= 0)
            return 0.0;
        // Fixed while the window moves by whole columns: a width that changes reads the series anew.
        const double followed = canvas->followedColumn(axis, pixels);
        return (followed > 0.0 ? followed : axis->range().size() / pixels) / SlicesPerPixel;
    }

    void syncDigest(double width)
    {
        if (digest.sync(*mDataContainer, width))
            ++renewCount;
    }

    // Hands the line to the line canvas; false, having done nothing, when the library is to draw it.
    bool takeToCanvas(QCPPainter* painter)
    {
        QCPAxis* keys = keyAxis();
        QCPAxis* values = valueAxis();
        const QPen pen = this->pen();
        if (!keys || !values || mDataContainer->isEmpty() || !(keys->range().size() > 0.0) || lineStyle() != lsLine
            || !scatterStyle().isNone() || brush().style() != Qt::NoBrush || !selection().isEmpty()
            || keys->orientation() != Qt::Horizontal || keys->rangeReversed() || values->rangeReversed()
            || keys->scaleType() != QCPAxis::stLinear || values->scaleType() != QCPAxis::stLinear
            || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255
            || pen.widthF() > 1.0 || !adaptiveSampling() || painter->modes().testFlag(QCPPainter::pmVectorized)
            || !painter->device())
            return false;
        // Drawn pixel for pixel onto the painter's device, antialiased as the library draws the
        // line (its painter then stands half a pixel off, on the pixels' centres), or not at all.
        const QTransform transform = painter->transform();
        const double ratio = painter->device()->devicePixelRatioF();
        if (!painter->antialiasing() || transform.type() > QTransform::TxTranslate
            || ratio != mParentPlot->bufferDevicePixelRatio())
            return false;
        // Where the painter may draw, in the device's unscaled pixels.
        const QRect whole(QPoint(), mParentPlot->viewport().size());
        const QRect area =
            painter->hasClipping() ? transform.mapRect(painter->clipBoundingRect()).toAlignedRect() & whole : whole;
        if (area.isEmpty())
            return true;
        const double width = columnWidth();
        if (!(width > 0.0))
            return false;
        syncDigest(width);
        // In the image's pixels, the area's corner at its origin; both axes are linear.
        const QPointF origin = QPointF(area.topLeft()) - QPointF(transform.dx(), transform.dy());
        const QCPRange keyRange = keys->range();
        const QCPRange valueRange = values->range();
        LinePlace place;
        place.area = area;
        place.ratio = ratio;
        place.left = (keys->coordToPixel(keyRange.lower) - origin.x()) * ratio;
        place.column = width * SlicesPerPixel;
        place.whole = canvas->followedColumn(keys, bufferPixels()) > 0.0
                      && int(std::lround(area.width() * ratio)) == bufferPixels();
        place.start = place.whole ? std::round(keyRange.lower / place.column) : keyRange.lower;
        place.base = (values->coordToPixel(valueRange.lower) - origin.y()) * ratio;
        place.valueLower = valueRange.lower;
        place.perValue = (values->coordToPixel(valueRange.upper) - values->coordToPixel(valueRange.lower)) * ratio
                         / valueRange.size();
        return canvas->take(this, place);
    }

    LineCanvas* canvas;
    SeriesDigest digest;
    int renewCount = 0;
    QVector<QCPGraphData> thin;
    QVector<QPointF> pixels;
};

void LineCanvas::draw(QCPPainter* painter)
{
    if (taken.isEmpty())
        return;
    const LinePlace& place = taken.first().place;
    const QSize size = place.area.size() * place.ratio;
    for (Line& line : taken) {
        const QCPGraphDataContainer* points = line.graph->points();
        line.color = line.graph->pen().color().rgb();
        line.data = points;
        line.size = points->size();
        line.firstKey = points->isEmpty() ? 0.0 : points->constBegin()->key;
        line.lastKey = points->isEmpty() ? 0.0 : (points->constEnd() - 1)->key;
        line.renewals = line.graph->renewals();
    }
    // Scrolled when only the window moved, by whole columns, and the series only grew at their
    // end or lost points at their start.
    bool anew =
        image.size() != size || image.devicePixelRatio() != place.ratio || !place.whole || kept.size() != taken.size();
    for (int index = 0; !anew && index < taken.size(); ++index) {
        const Line& was = kept.at(index);
        const Line& is = taken.at(index);
        anew = was.graph != is.graph || !(was.place == is.place) || was.color != is.color || was.data != is.data
               || was.renewals != is.renewals || !(is.lastKey >= was.lastKey) || !(is.firstKey >= was.firstKey)
               || !std::isfinite(is.firstKey) || !std::isfinite(is.lastKey);
    }
    const double shift = anew ? 0.0 : place.start - kept.first().place.start;
    if (!anew && !(shift >= 0.0 && shift < size.width()))
        anew = true;
    QVector<Strip> redrawn;
    if (anew) {
        if (image.size() != size || image.devicePixelRatio() != place.ratio) {
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(place.ratio);
            image.fill(0);
        } else if (inkBottom >= inkTop) {
            std::memset(image.scanLine(inkTop), 0, size_t(image.bytesPerLine()) * size_t(inkBottom - inkTop + 1));
        }
        inkTop = size.height();
        inkBottom = -1;
        origin = 0;
        redrawn.append(Strip{0, size.width() - 1});
    } else {
        scroll(int(shift));
        redrawn = strips(int(shift));
    }
    for (const Strip& strip : std::as_const(redrawn))
        clearColumns(strip);
    const auto pieces = [this](int from, int to, auto each) { eachPiece(from, to, each); };
    for (const Line& line : std::as_const(taken))
        for (const Strip& strip : std::as_const(redrawn))
            line.graph->drawStrip(image, line.place, strip.from, strip.to, pieces, inkTop, inkBottom);
    kept = taken;
    taken.clear();
    if (inkBottom < inkTop)
        return;
    const double ratio = image.devicePixelRatio();
    const int rows = inkBottom - inkTop + 1;
    painter->save();
    painter->resetTransform();
    eachPiece(0, image.width() - 1, [&](int from, int to, int shift) {
        const QRect drawn(from + shift, inkTop, to - from + 1, rows);
        painter->drawImage(QRectF(QPointF(place.area.left() + from / ratio, place.area.top() + inkTop / ratio),
                                  QSizeF(drawn.size()) / ratio),
                           image, QRectF(drawn));
    });
    painter->restore();
}

template <class Each>
void LineCanvas::eachPiece(int from, int to, Each each) const
{
    // The window's column kept in the image's first column.
    const int wrap = image.width() - origin;
    if (from < wrap)
        each(from, std::min(to, wrap - 1), origin);
    if (to >= wrap)
        each(std::max(from, wrap), to, origin - image.width());
}

// The image column at `x`, no further off the image than a strip's margin and one more (a key far
// off the window).
int imageColumn(double x, int width)
{
    return int(std::clamp(std::floor(x), -StripMargin - 1.0, double(width + StripMargin + 1)));
}

// The columns whose line changed since the last frame, the image scrolled by `shift` columns: at
// the end, from the newest point drawn on; at the start, where points were dropped.

QVector<LineCanvas::Strip> LineCanvas::strips(int shift)
{
    const int width = image.width();
    int left = -1;
    int right = width;
    for (int index = 0; index < taken.size(); ++index) {
        const Line& was = kept.at(index);
        const Line& is = taken.at(index);
        if (is.size != was.size || is.lastKey != was.lastKey)
            right = std::min(right, imageColumn(is.place.x(was.lastKey), width) - StripMargin);
        if (is.firstKey != was.firstKey)
            left = std::max(left, imageColumn(is.place.x(is.firstKey), width) + StripMargin);
    }
    // What scrolled in is drawn with the end.
    if (shift > 0)
        right = std::min(right, width - shift);
    right = std::max(right, 0);
    left = std::min(left, width - 1);
    QVector<Strip> list;
    if (left >= 0 && left + 1 >= right)
        return {Strip{0, width - 1}};
    if (left >= 0)
        list.append(Strip{0, left});
    if (right < width)
        list.append(Strip{right, width - 1});
    return list;
}

// The columns that scrolled out are the ones that scroll in: the strip at the end clears and
// draws them.
void LineCanvas::scroll(int shift)
{
    if (shift > 0)
        origin = (origin + shift) % image.width();
}

void LineCanvas::clearColumns(const Strip& strip)
{
    eachPiece(std::max(strip.from, 0), std::min(strip.to, image.width() - 1), [this](int from, int to, int shift) {
        const auto at = size_t(from + shift) * 4;
        const auto bytes = size_t(to - from + 1) * 4;
        for (int row = inkTop; row <= inkBottom; ++row)
            std::memset(image.scanLine(row) + at, 0, bytes);
    });
}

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
        static_cast<LineCanvas*>(lines)->follow(column, end, pixels);
        chart->xAxis->setRange((end - pixels) * column, end * column);
    } else {
        chart->xAxis->setRange(last, duration, Qt::AlignRight);
    }
}

void ScrollPlot::fitValues()
{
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
