#include "ui/widgets/LineCanvas.h"

#include "ui/widgets/ColumnRing.h"
#include "ui/widgets/SeriesDigest.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

// Columns beyond a strip drawn again whose line decides how it enters the strip and leans into it
// (a column beside and the digest's slices within it), and beyond a changed end of a series.
constexpr int StripMargin = 3;

// The window's column at `x`, no further off the window than a strip's margin and one more (a key
// far off the window).
int windowColumn(double x, int width)
{
    return int(std::clamp(std::floor(x), -StripMargin - 1.0, double(width + StripMargin + 1)));
}

} // namespace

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

class ColumnGraph;

// The graphs' own layer is below the canvas, the axes above. The image is kept from frame to frame
// as a ring of columns: when the window moved on by whole columns the ring's start moves with it
// and only the columns whose line changed are drawn again; anything else that changes what it
// shows (the size, the value range, a pen, the duration) draws it anew.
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

    // The columns whose line changed since the last frame, the window scrolled by `shift`.
    QVector<ColumnRing::Strip> changed(int shift) const;

    QVector<Line> taken;
    QVector<Line> kept;
    ColumnRing ring;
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

    // The part of the line that inks the strip's columns of the window (and no other), drawn into
    // the ring's columns that keep them.
    void drawStrip(ColumnRing& ring, const LinePlace& place, const ColumnRing::Strip& strip)
    {
        const auto last =
            int(mDataContainer->findEnd(place.key(strip.to + StripMargin + 1.0)) - mDataContainer->constBegin()) - 1;
        digest.thinnedFrom(*mDataContainer, place.key(strip.from - StripMargin), last, thin);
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
        const int height = ring.height();
        const int first = int(std::clamp(std::floor(low - 1.0), 0.0, double(height)));
        const int final = int(std::clamp(std::ceil(high + 1.0), -1.0, height - 1.0));
        if (first > final)
            return;
        ring.drawLine(strip, first, final, pixels, pen().color().rgb());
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
    bool anew = ring.size() != size || ring.ratio() != place.ratio || !place.whole || kept.size() != taken.size();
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
    QVector<ColumnRing::Strip> redrawn;
    if (anew) {
        ring.reset(size, place.ratio);
        redrawn.append(ColumnRing::Strip{0, size.width() - 1});
    } else {
        ring.scroll(int(shift));
        redrawn = changed(int(shift));
    }
    for (const ColumnRing::Strip& strip : std::as_const(redrawn))
        ring.clear(strip);
    for (const Line& line : std::as_const(taken))
        for (const ColumnRing::Strip& strip : std::as_const(redrawn))
            line.graph->drawStrip(ring, line.place, strip);
    kept = taken;
    taken.clear();
    if (!ring.hasInk())
        return;
    painter->save();
    painter->resetTransform();
    ring.paint(*painter, QPointF(place.area.topLeft()));
    painter->restore();
}

// At the end, from the newest point drawn on; at the start, where points were dropped.
QVector<ColumnRing::Strip> LineCanvas::changed(int shift) const
{
    const int width = ring.width();
    int left = -1;
    int right = width;
    for (int index = 0; index < taken.size(); ++index) {
        const Line& was = kept.at(index);
        const Line& is = taken.at(index);
        if (is.size != was.size || is.lastKey != was.lastKey)
            right = std::min(right, windowColumn(is.place.x(was.lastKey), width) - StripMargin);
        if (is.firstKey != was.firstKey)
            left = std::max(left, windowColumn(is.place.x(is.firstKey), width) + StripMargin);
    }
    return ring.strips(shift, left, right);
}

LineCanvas* addLineCanvas(QCustomPlot* chart)
{
    chart->addLayer(QStringLiteral("lines"), chart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    return new LineCanvas(chart);
}

void followWindow(LineCanvas* canvas, double column, double end, int pixels)
{
    canvas->follow(column, end, pixels);
}

QCPGraph* addColumnGraph(QCPAxis* keys, QCPAxis* values, LineCanvas* canvas)
{
    return new ColumnGraph(keys, values, canvas);
}

QCPRange visibleValueRange(QCPGraph* graph, bool& found, const QCPRange& keys)
{
    if (auto* columns = dynamic_cast<ColumnGraph*>(graph))
        return columns->visibleValueRange(found, keys);
    return graph->getValueRange(found, QCP::sdBoth, keys);
}

} // namespace Zelvorin
