#include "ui/widgets/ScrollPlot.h"

#include "ui/widgets/ColumnRaster.h"
#include "ui/widgets/PartialPaint.h"
#include "ui/widgets/SeriesDigest.h"

#include <qcustomplot.h>

#include <QHash>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zelvorin {

namespace {

// Date-time tick labels kept by value: the same tick reads the same from frame to frame, and
// formatting dates is a large share of a redraw.
class CachedDateTimeTicker : public QCPAxisTickerDateTime
{
public:
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override
    {
        QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
        if (only.isEmpty())
            return;
        const auto wanted = [this](double tick) {
            return std::any_of(only.cbegin(), only.cend(), [tick](const QCPRange& span) { return span.contains(tick); });
        };
        QVector<double> keptTicks;
        QVector<QString> keptLabels;
        for (int index = 0; index < ticks.size(); ++index) {
            if (!wanted(ticks.at(index)))
                continue;
            keptTicks << ticks.at(index);
            if (tickLabels && index < tickLabels->size())
                keptLabels << tickLabels->at(index);
        }
        ticks = keptTicks;
        if (tickLabels)
            *tickLabels = keptLabels;
        if (subTicks)
            subTicks->erase(std::remove_if(subTicks->begin(), subTicks->end(), [&](double tick) { return !wanted(tick); }),
                            subTicks->end());
    }

    // While set, only ticks in these ranges are made: the strips of a chart that scrolls.
    QVector<QCPRange> only;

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

// The image `painter` paints on, when writing pixels straight into it looks as the painter would
// draw them: unscaled, untransformed, opaque, not blended. `area` is then where the painter may
// draw: its clip, and the strips being redrawn of a chart that scrolls.
QImage* rasterTarget(QCPPainter* painter, QRegion& area)
{
    QPaintDevice* device = painter->device();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (!image->isDetached() || !qFuzzyCompare(image->devicePixelRatio(), 1.0)
        || painter->modes().testFlag(QCPPainter::pmNonCosmetic) || !painter->transform().isIdentity()
        || painter->opacity() < 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    area = QRegion(image->rect());
    if (painter->hasClipping())
        area &= painter->clipRegion();
    const QRegion strips = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    if (!strips.isEmpty())
        area &= strips;
    return image;
}

// A pen whose one-pixel lines are written as plain pixels: thin, opaque, one colour.
bool plainPen(const QPen& pen)
{
    return pen.widthF() <= 1.0 && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255;
}

// Writes one straight line of the grid or frame into each rectangle of `area`; false, having
// drawn nothing, when the image takes no pixels written directly.
bool writeLine(QImage& image, const QRegion& area, Qt::Orientation direction, int at, int from, int to, bool dotted,
               QRgb color)
{
    for (const QRect& part : area)
        if (!drawGridLine(image, part, direction, at, from, to, dotted, color))
            return false;
    return true;
}

// A value axis' ticks and labels made once per range: a chart that scrolls draws its strips at
// every frame with its value range unchanged, and formatting the numbers anew was a large share.
class KeptTicker : public QCPAxisTicker
{
public:
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override
    {
        const Asked now{range,        locale,      formatChar,         precision,   subTicks != nullptr,
                        tickLabels != nullptr, tickCount(), tickStepStrategy(), tickOrigin()};
        if (!(made && now == asked)) {
            QCPAxisTicker::generate(range, locale, formatChar, precision, keptTicks, subTicks ? &keptSubTicks : nullptr,
                                    tickLabels ? &keptLabels : nullptr);
            asked = now;
            made = true;
        }
        ticks = keptTicks;
        if (subTicks)
            *subTicks = keptSubTicks;
        if (tickLabels)
            *tickLabels = keptLabels;
    }

private:
    struct Asked
    {
        QCPRange range;
        QLocale locale;
        QChar formatChar;
        int precision = 0;
        bool subTicks = false;
        bool labels = false;
        int count = 0;
        TickStepStrategy strategy = tssReadability;
        double origin = 0.0;

        bool operator==(const Asked& other) const
        {
            return range == other.range && locale == other.locale && formatChar == other.formatChar
                   && precision == other.precision && subTicks == other.subTicks && labels == other.labels
                   && count == other.count && strategy == other.strategy && origin == other.origin;
        }
    };

    Asked asked;
    bool made = false;
    QVector<double> keptTicks;
    QVector<double> keptSubTicks;
    QVector<QString> keptLabels;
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
        thinned = lineData && count >= 4 * pixels + 2 && width > 0.0 && lineStyle() == lsLine;
        if (!lineData || spans.isEmpty()) {
            linePart(lineData, begin, end);
            return;
        }
        // Only the points of the strips being redrawn, each with a point beyond either end so
        // that lines crossing into a strip are drawn, and a gap between strips.
        lineData->clear();
        QVector<QCPGraphData> part;
        auto drawnTo = begin;
        for (const QCPRange& span : spans) {
            auto from = std::lower_bound(drawnTo, end, span.lower,
                                         [](const QCPGraphData& point, double key) { return point.key < key; });
            auto to = std::upper_bound(from, end, span.upper,
                                       [](double key, const QCPGraphData& point) { return key < point.key; });
            if (from != drawnTo)
                --from;
            if (to != end)
                ++to;
            if (from >= to)
                continue;
            drawnTo = to;
            linePart(&part, from, to);
            if (!lineData->isEmpty())
                lineData->append(QCPGraphData(part.isEmpty() ? span.lower : part.first().key, qQNaN()));
            lineData->append(part);
        }
    }

    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        if (!thinned || !drawRuns(painter, lines))
            QCPGraph::drawLinePlot(painter, lines);
    }

public:
    // While set, only these key ranges are drawn: the strips of a chart that scrolls.
    QVector<QCPRange> spans;

private:
    void linePart(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                  const QCPGraphDataContainer::const_iterator& end) const
    {
        if (!thinned) {
            QCPGraph::getOptimizedLineData(lineData, begin, end);
            return;
        }
        digest.sync(*mDataContainer, columnWidth());
        digest.thinned(*mDataContainer, int(begin - mDataContainer->constBegin()),
                       int(end - mDataContainer->constBegin()) - 1, *lineData);
    }

    // A thinned line goes straight into the chart's image when it looks the same that way: a
    // plain one-pixel opaque pen, no antialiasing, no scaling; a clip is taken rectangle by rectangle.
    bool drawRuns(QCPPainter* painter, const QVector<QPointF>& lines) const
    {
        // The pen the graph set for this part of the line (a selected part has its own).
        const QPen line = painter->pen();
        QRegion area;
        if (!plainPen(line) || lines.size() < 2 || line.style() != Qt::SolidLine || antialiased()
            || mParentPlot->antialiasedElements().testFlag(QCP::aePlottables))
            return false;
        QImage* image = rasterTarget(painter, area);
        if (!image)
            return false;
        bool drawn = false;
        for (const QRect& part : area) {
            if (!drawColumnRuns(*image, part, lines, line.color().rgb()))
                return drawn;
            drawn = true;
        }
        return true;
    }

    mutable SeriesDigest digest;
    // Whether the last line data was thinned from the digest.
    mutable bool thinned = false;
};

// The grid lines of one axis, one pixel on, one off, written straight into the paint buffer where
// that looks the same: the painter's dashed-line stroker walked and clipped every dot of a line
// across the whole chart for each strip redrawn. Stands in for the axis' own grid, whose pens
// it draws with.
class DotGrid : public QCPLayerable
{
public:
    explicit DotGrid(QCPAxis* axis)
        : QCPLayerable(axis->parentPlot(), QStringLiteral("grid"), axis->axisRect())
        , axis(axis)
    {
        axis->grid()->setVisible(false);
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, false, QCP::aeGrid);
    }

    QRect clipRect() const override { return axis->axisRect()->rect(); }

    void draw(QCPPainter* painter) override
    {
        const QCPGrid* own = axis->grid();
        const QCPAxisRect* rect = axis->axisRect();
        const QVector<double> ticks = axis->tickVector();
        const QCPRange range = axis->range();
        // A tick at zero gets the zero line instead, as the library's grid draws it.
        int zero = -1;
        if (own->zeroLinePen().style() != Qt::NoPen && range.lower < 0 && range.upper > 0)
            for (int index = 0; index < ticks.size() && zero < 0; ++index)
                if (std::fabs(ticks.at(index)) < range.size() * 1e-6)
                    zero = index;
        const bool across = axis->orientation() == Qt::Vertical;
        // Lines across start at the left, lines up at the bottom.
        const int from = across ? rect->left() : rect->bottom();
        const int to = across ? rect->right() : rect->top();
        QRegion area;
        QImage* image = painter->antialiasing() ? nullptr : rasterTarget(painter, area);
        const Style dots = styleOf(own->pen());
        const Style zeroLine = styleOf(own->zeroLinePen());
        for (int index = 0; index < ticks.size(); ++index) {
            const bool isZero = index == zero;
            const QPen& pen = isZero ? own->zeroLinePen() : own->pen();
            const Style style = isZero ? zeroLine : dots;
            const int at = qRound(axis->coordToPixel(ticks.at(index)));
            const bool drawn = image && style != Style::Other
                               && writeLine(*image, area, across ? Qt::Horizontal : Qt::Vertical, at, from, to,
                                            style == Style::Dotted, pen.color().rgb());
            if (!drawn) {
                painter->setPen(pen);
                painter->drawLine(across ? QLineF(from, at, to, at) : QLineF(at, from, at, to));
            }
        }
    }

private:
    enum class Style { Solid, Dotted, Other };

    static Style styleOf(const QPen& pen)
    {
        if (!plainPen(pen))
            return Style::Other;
        if (pen.style() == Qt::SolidLine)
            return Style::Solid;
        const bool dotted = pen.style() == Qt::CustomDashLine && pen.dashPattern() == QVector<qreal>{1.0, 1.0}
                            && qFuzzyIsNull(pen.dashOffset());
        return dotted ? Style::Dotted : Style::Other;
    }

    QCPAxis* axis;
};

// The paint buffer: an image cleared to the chart's white instead of to transparent. Without
// alpha it is copied to the screen rather than blended, nothing needs filling under it first,
// and dense lines can be written into it directly.
// The image is a window onto a backing twice as wide: a chart that scrolls moves the window, not
// its pixels, and copies only what stays where it is (the axis beside the chart, the legend).
class OpaqueBuffer : public QCPAbstractPaintBuffer
{
public:
    OpaqueBuffer(const QSize& size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio)
    {
        OpaqueBuffer::reallocateBuffer();
    }

    QCPPainter* startPainting() override { return new QCPPainter(&image); }

    void donePainting() override {}

    void draw(QCPPainter* painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(0, 0, image);
    }

    // Copies only `region` to the painter: the rest of the window already shows it.
    void draw(QPainter& painter, const QRegion& region) const
    {
        if (!qFuzzyCompare(image.devicePixelRatio(), 1.0)) {
            painter.drawImage(0, 0, image);
            return;
        }
        drawInside(painter, region, QPoint(), image);
    }

    void clear(const QColor& /*color*/) override { image.fill(Qt::white); }

    // Draws `strips` anew: cleared, then painted by `paint` in one pass with nothing outside them
    // touched, whatever clip each part of the chart sets.
    template <class Paint>
    void redraw(const QRegion& strips, Paint paint)
    {
        const QRegion inside = strips & image.rect();
        if (inside.isEmpty())
            return;
        // One detach check for the image, not one per line.
        uchar* const bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (const QRect& part : inside)
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
                std::fill(line + part.left(), line + part.right() + 1, QRgb(0xffffffffu));
            }
        image.paintEngine()->setSystemClip(inside);
        {
            QCPPainter painter(&image);
            if (painter.isActive())
                paint(&painter);
        }
        image.paintEngine()->setSystemClip(QRegion());
    }

    // Moves the pixels of `moves` left by `pixels`; what the move leaves behind is redrawn as
    // strips. False when the image cannot move.
    bool scroll(const QRegion& moves, int pixels)
    {
        if (pixels <= 0 || moves.isEmpty())
            return true;
        const int width = image.width();
        if (backing.isNull() || pixels > width)
            return false;
        // At the backing's end the window goes back to its start: the one copy of every pixel,
        // once per chart width scrolled.
        uchar* const bits = backing.bits();
        const qsizetype stride = backing.bytesPerLine();
        if (offset + pixels + width > backing.width()) {
            for (int y = 0; y < backing.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
                std::memmove(line, line + offset, size_t(width) * sizeof(QRgb));
            }
            offset = 0;
        }
        // What stays follows the window. Right to left along each band: a part copied rightwards
        // lands only on parts already copied.
        const QRegion stays = QRegion(image.rect()) - moves;
        for (auto part = stays.end(); part != stays.begin();) {
            --part;
            for (int y = part->top(); y <= part->bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(bits + y * stride) + offset + part->left();
                std::memmove(line + pixels, line, size_t(part->width()) * sizeof(QRgb));
            }
        }
        offset += pixels;
        showFromOffset();
        return true;
    }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        offset = 0;
        if (!qFuzzyCompare(1.0, mDevicePixelRatio)) {
            backing = QImage();
            image = QImage(mSize * mDevicePixelRatio, QImage::Format_RGB32);
            image.setDevicePixelRatio(mDevicePixelRatio);
            image.fill(Qt::white);
            return;
        }
        backing = QImage(2 * mSize.width(), mSize.height(), QImage::Format_RGB32);
        backing.fill(Qt::white);
        showFromOffset();
    }

private:
    void showFromOffset()
    {
        image = QImage(backing.bits() + offset * qsizetype(sizeof(QRgb)), backing.width() / 2, backing.height(),
                       backing.bytesPerLine(), QImage::Format_RGB32);
    }

    QImage backing;
    // The chart's pixels: `offset` columns into the backing, sharing its memory.
    QImage image;
    int offset = 0;
};

// The axis painter, asked at every strip drawn for a text key of its label font and colour to
// know whether its cached labels still hold: made only when those change.
class KeptLabelsPainter : public QCPAxisPainterPrivate
{
public:
    using QCPAxisPainterPrivate::QCPAxisPainterPrivate;

protected:
    QByteArray generateLabelParameterHash() const override
    {
        const Looks now{mParentPlot->bufferDevicePixelRatio(), tickLabelRotation, tickLabelSide, substituteExponent,
                        numberMultiplyCross, tickLabelColor, tickLabelFont};
        if (hash.isEmpty() || !(now == looks)) {
            hash = QCPAxisPainterPrivate::generateLabelParameterHash();
            looks = now;
        }
        return hash;
    }

private:
    struct Looks
    {
        double ratio = 0.0;
        double rotation = 0.0;
        QCPAxis::LabelSide side = QCPAxis::lsOutside;
        bool exponent = false;
        bool cross = false;
        QColor color;
        QFont font;

        bool operator==(const Looks& other) const
        {
            return ratio == other.ratio && rotation == other.rotation && side == other.side
                   && exponent == other.exponent && cross == other.cross && color == other.color
                   && font == other.font;
        }
    };

    mutable Looks looks;
    mutable QByteArray hash;
};

// An axis of a chart that scrolls. One without labels (the frame's top and right) draws its line
// and ticks straight into the chart's image where that looks the same, instead of stroking each
// tick through the strips' clip.
class StripAxis : public QCPAxis
{
public:
    StripAxis(QCPAxisRect* rect, AxisType type)
        : QCPAxis(rect, type)
    {
        auto* painter = new KeptLabelsPainter(rect->parentPlot());
        // The library's painter holds the settings made so far; its label cache starts empty.
        const QCPAxisPainterPrivate& made = *mAxisPainter;
        painter->type = made.type;
        painter->basePen = made.basePen;
        painter->lowerEnding = made.lowerEnding;
        painter->upperEnding = made.upperEnding;
        painter->labelPadding = made.labelPadding;
        painter->labelFont = made.labelFont;
        painter->labelColor = made.labelColor;
        painter->label = made.label;
        painter->tickLabelPadding = made.tickLabelPadding;
        painter->tickLabelRotation = made.tickLabelRotation;
        painter->tickLabelSide = made.tickLabelSide;
        painter->substituteExponent = made.substituteExponent;
        painter->numberMultiplyCross = made.numberMultiplyCross;
        painter->tickLengthIn = made.tickLengthIn;
        painter->tickLengthOut = made.tickLengthOut;
        painter->subTickLengthIn = made.subTickLengthIn;
        painter->subTickLengthOut = made.subTickLengthOut;
        painter->tickPen = made.tickPen;
        painter->subTickPen = made.subTickPen;
        painter->tickLabelFont = made.tickLabelFont;
        painter->tickLabelColor = made.tickLabelColor;
        painter->axisRect = made.axisRect;
        painter->viewportRect = made.viewportRect;
        painter->offset = made.offset;
        painter->abbreviateDecimalPowers = made.abbreviateDecimalPowers;
        painter->reversedEndings = made.reversedEndings;
        delete mAxisPainter;
        mAxisPainter = painter;
    }

protected:
    void draw(QCPPainter* painter) override
    {
        if (!drawDirect(painter)) {
            QCPAxis::draw(painter);
            return;
        }
        if (!mTickLabels && mLabel.isEmpty())
            return;
        // The lines are in; the library lays out and draws the labels, its pens put nothing down.
        const QPen base = mBasePen;
        const QPen tick = mTickPen;
        const QPen sub = mSubTickPen;
        mBasePen = mTickPen = mSubTickPen = QPen(Qt::NoPen);
        QCPAxis::draw(painter);
        mBasePen = base;
        mTickPen = tick;
        mSubTickPen = sub;
    }

private:
    // The line and the ticks written straight into the image, as the library's painter would
    // put them: a large share of a strip's time went into the painter's line set-up.
    bool drawDirect(QCPPainter* painter) const
    {
        if (mSelectedParts != spNone || painter->antialiasing() || lowerEnding().style() != QCPLineEnding::esNone
            || upperEnding().style() != QCPLineEnding::esNone)
            return false;
        const QPen base = basePen();
        const QPen tick = tickPen();
        const QPen sub = subTickPen();
        for (const QPen& pen : {base, tick, sub})
            if (!plainPen(pen) || pen.style() != Qt::SolidLine)
                return false;
        QRegion area;
        QImage* image = rasterTarget(painter, area);
        if (!image)
            return false;
        const QRect rect = mAxisRect->rect();
        const bool across = orientation() == Qt::Horizontal;
        // Where the library's painter puts the line: a pixel outside the rectangle on the top
        // and right, inward ticks pointing into it.
        const int at = mAxisType == atTop ? rect.top() - offset() - 1
                       : mAxisType == atRight ? rect.right() + offset() + 1
                       : mAxisType == atLeft  ? rect.left() - offset()
                                              : rect.bottom() + offset();
        const int inward = (mAxisType == atBottom || mAxisType == atRight) ? -1 : 1;
        const Qt::Orientation along = across ? Qt::Horizontal : Qt::Vertical;
        const Qt::Orientation athwart = across ? Qt::Vertical : Qt::Horizontal;
        // The line runs from the rectangle's lower end a pixel past its upper one.
        const int from = across ? rect.left() : rect.bottom();
        const int to = across ? rect.left() + rect.width() : rect.bottom() - rect.height();
        if (!writeLine(*image, area, along, at, from, to, false, base.color().rgb()))
            return false;
        if (mTicks) {
            for (double value : mTickVector)
                writeLine(*image, area, athwart, qRound(coordToPixel(value)), at - tickLengthOut() * inward,
                          at + tickLengthIn() * inward, false, tick.color().rgb());
            if (mSubTicks)
                for (double value : mSubTickVector)
                    writeLine(*image, area, athwart, qRound(coordToPixel(value)), at - subTickLengthOut() * inward,
                              at + subTickLengthIn() * inward, false, sub.color().rgb());
        }
        return true;
    }
};

// The chart widget: one opaque paint buffer, painted straight onto the window. While only time
// moves on, what is drawn scrolls left by whole pixels, in the paint buffer and on the window
// alike, and only the strips it uncovers are drawn and copied.
class Canvas : public QCustomPlot
{
public:
    Canvas()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        mPaintBuffers.clear();
        buffer = new OpaqueBuffer(viewport().size(), bufferDevicePixelRatio());
        mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(buffer));
        legend->setAntialiased(false);
        connect(this, &QCustomPlot::afterReplot, this, [this] {
            if (scrolling)
                return;
            drawn = Drawn{true,
                          size(),
                          axisRect()->rect(),
                          xAxis->range(),
                          yAxis->range(),
                          looks(),
                          0,
                          labelHalfWidth(),
                          QFontMetrics(yAxis->labelFont()).horizontalAdvance(yAxis->label()) + 8,
                          yAxis->label()};
            ++fullDrawings;
        });
    }

    // Draws the chart with its time window moved to `keys`: scrolled when only the window moved
    // since the last full drawing, in full otherwise.
    void redraw(const QCPRange& keys, bool onlyAppended)
    {
        if (!onlyAppended || !scroll(keys))
            replot(QCustomPlot::rpQueuedRefresh);
    }

    int fullDrawings = 0;

protected:
    void updateLayout() override
    {
        // A scroll moves nothing but time: every margin stays as last laid out, only the ticks
        // follow the window.
        if (!scrolling) {
            QCustomPlot::updateLayout();
            prepared = {};
            return;
        }
        // Strips drawn again at the same window (only new points) have the ticks made last time,
        // for the same strips or more.
        const Prepared now{true, xAxis->range(), yAxis->range()};
        if (now == prepared)
            return;
        axisRect()->update(QCPLayoutElement::upPreparation);
        prepared = now;
    }

    void paintEvent(QPaintEvent* event) override
    {
        // The buffers hold the white background already (the library fills under them first).
        QCPPainter painter(this);
        if (!painter.isActive())
            return;
        if (mPaintBuffers.size() == 1 && mPaintBuffers.first().data() == buffer) {
            buffer->draw(painter, event->region());
            return;
        }
        for (const QSharedPointer<QCPAbstractPaintBuffer>& each : std::as_const(mPaintBuffers))
            each->draw(&painter);
    }

private:
    // What a graph looks like, apart from its data.
    struct Look
    {
        QString name;
        QPen pen;
        bool visible = true;
        int lineStyle = 0;

        bool operator==(const Look& other) const
        {
            return name == other.name && pen == other.pen && visible == other.visible && lineStyle == other.lineStyle;
        }
    };

    struct Drawn
    {
        bool valid = false;
        QSize size;
        QRect area;
        QCPRange keys;
        QCPRange values;
        QVector<Look> looks;
        // Whole pixels scrolled since `keys` were drawn.
        qint64 scrolled = 0;
        // Half the widest time label, and some.
        int labelHalfWidth = 0;
        // How far the value axis' title reaches along the axis, and some.
        int titleLength = 0;
        QString title;
    };

    void setSpans(const QVector<QCPRange>& spans)
    {
        for (int index = 0; index < graphCount(); ++index)
            if (auto* thin = dynamic_cast<ThinGraph*>(graph(index)))
                thin->spans = spans;
    }

    int labelHalfWidth() const
    {
        const QFontMetrics metrics(xAxis->tickLabelFont());
        int widest = 0;
        for (const QString& label : xAxis->tickVectorLabels())
            widest = std::max(widest, metrics.boundingRect(QRect(), Qt::TextDontClip, label).width());
        return widest / 2 + 4;
    }

    // The graphs' looks, and the legend's visibility as one more.
    QVector<Look> looks() const
    {
        QVector<Look> all;
        all.reserve(graphCount() + 1);
        for (int index = 0; index < graphCount(); ++index) {
            const QCPGraph* graph = this->graph(index);
            all.append({graph->name(), graph->pen(), graph->visible(), int(graph->lineStyle())});
        }
        all.append({QString(), QPen(), legend->visible(), 0});
        return all;
    }

    bool scroll(const QCPRange& keys)
    {

        // Anything under the time labels besides them would scroll too.
        // The image is moved and clipped in device pixels: a scaled buffer is drawn in full.
        if (!drawn.valid || yAxis->label() != drawn.title || mPaintBuffers.size() != 1
            || !qFuzzyCompare(bufferDevicePixelRatio(), 1.0) || size() != drawn.size || axisRect()->rect() != drawn.area
            || !xAxis->label().isEmpty() || xAxis->ticker() != ticker
            || yAxis->range() != drawn.values || looks() != drawn.looks
            // The window's width comes out of its end in seconds since 1970: to a few ulps.
            || !(std::fabs(keys.size() - drawn.keys.size()) <= 1e-9 * std::max(1.0, std::fabs(keys.upper))))
            return false;
        const QRect area = drawn.area;
        const double column = keys.size() / std::max(1, area.width());
        const double shownUpper = drawn.keys.upper + double(drawn.scrolled) * column;
        const double moved = (keys.upper - shownUpper) / column;
        // Backwards, or so far that little would be kept: drawn anew.
        if (!(moved > -0.5) || moved > area.width() / 2.0)
            return false;
        // By pairs of pixels: the dotted grid lines across keep their pattern.
        const int pixels = 2 * int(std::lround(moved / 2.0));
        // The legend's box stays where it is; its ink is the box, drawn aliased.
        QRect keep;
        if (legend->realVisibility()) {
            const QRect box = legend->outerRect();
            keep = QRect(box.topLeft(), box.size() + QSize(1, 1));
        }
        constexpr int Edge = 8; // axis lines, ticks drawn inwards and the line's width
        // The time labels scroll with the chart; at either end they come and go whole, and they
        // reach half their width past the tick.
        const int half = drawn.labelHalfWidth;
        QRegion strips;
        strips += QRect(QPoint(area.right() - pixels - Edge, area.top() - 2), QPoint(area.right() + Edge, area.bottom() + 2));
        // Unscrolled, only the newest points are new: nothing else moved.
        if (pixels > 0) {
            strips += QRect(QPoint(area.right() - pixels - Edge - half, area.bottom() + 1), QPoint(width() - 1, height() - 1));
            strips += QRect(QPoint(area.left() - 2, area.top() - 2), QPoint(area.left() + Edge, area.bottom() + 2));
            strips += QRect(QPoint(0, area.bottom() + 1), QPoint(area.left() + Edge + half, height() - 1));
        }
        if (keep.isValid()) {
            if (keep.right() >= area.right() - pixels - Edge || !area.contains(keep))
                return false;
            if (pixels > 0)
                strips += QRect(QPoint(area.left() - 2, keep.top()), QPoint(keep.left() - 1, keep.bottom()));
            strips -= keep;
        }
        strips &= rect();
        // What moves: the chart right of its left edge, down through the time labels, except in the
        // legend's rows up to its right side.
        QRegion moves = QRect(QPoint(area.left() + Edge, area.top()), QPoint(area.right(), height() - 1)) & rect();
        if (keep.isValid())
            moves -= QRect(QPoint(0, keep.top()), QPoint(keep.right(), keep.bottom()));
        if (!buffer->scroll(moves, pixels))
            return false;

        // Parts of the layout the strips do not reach are not drawn at all.
        QList<QCPLayoutElement*> hidden;
        for (int index = 0; index < layerCount(); ++index) {
            for (QCPLayerable* child : layer(index)->children()) {
                auto* element = qobject_cast<QCPLayoutElement*>(child);
                if (!element || qobject_cast<QCPAxisRect*>(element) || !element->visible())
                    continue;
                const QRect box = element == legend ? keep : element->outerRect().adjusted(-2, -2, 2, 2);
                if (!strips.intersects(box)) {
                    element->setVisible(false);
                    hidden << element;
                }
            }
        }
        drawn.scrolled += pixels;
        const double upper = drawn.keys.upper + double(drawn.scrolled) * column;
        // The graphs draw only the points in or next to the strips.
        QVector<QCPRange> spans;
        for (const QRect& strip : strips) {
            if (strip.top() > area.bottom())
                continue;
            spans << QCPRange(upper - keys.size() + (strip.left() - area.left() - 3) * column,
                              upper - keys.size() + (strip.right() + 1 - area.left() + 3) * column);
        }
        std::sort(spans.begin(), spans.end(), [](const QCPRange& a, const QCPRange& b) { return a.lower < b.lower; });
        for (int index = 1; index < spans.size();) {
            if (spans[index].lower <= spans[index - 1].upper) {
                spans[index - 1].upper = std::max(spans[index - 1].upper, spans[index].upper);
                spans.removeAt(index);
            } else {
                ++index;
            }
        }
        setSpans(spans);
        // Time ticks, grid lines and labels only where they reach into a strip.
        const double lower = upper - keys.size();
        const auto keyAt = [&](int x) { return lower + (x - area.left()) * column; };
        ticker->only = {QCPRange(keyAt(area.right() - pixels - 2 * Edge - 2 * half), keyAt(width() + 2 * half))};
        if (pixels > 0)
            ticker->only.prepend(QCPRange(keyAt(area.left() - 2 * half - 2 * Edge), keyAt(area.left() + 2 * Edge + 2 * half)));
        // The value axis' title stands beside the chart, out of every strip; laying it out is
        // most of what drawing that axis costs.
        const QString title = yAxis->label();
        const bool titleReached = strips.intersects(
            QRect(0, area.center().y() - drawn.titleLength / 2, std::max(1, area.left() - 2), drawn.titleLength));
        if (!titleReached)
            yAxis->setLabel(QString());
        // Strips of only the newest points stay clear of the value axis and its labels.
        const bool valueAxisReached = strips.intersects(QRect(0, 0, area.left() + Edge + 1, height()));
        if (!valueAxisReached)
            yAxis->setVisible(false);
        scrolling = true;
        emit beforeReplot();
        // Drawn at the pixel the image has scrolled to; the axis keeps the exact window.
        xAxis->setRange(QCPRange(upper - keys.size(), upper));
        buffer->redraw(strips, [this](QCPPainter* painter) { QCustomPlot::draw(painter); });
        xAxis->setRange(keys);
        // The window's pixels move as the image's did; only what the strips hold is copied.
        if (pixels > 0)
            for (const QRect& part : moves)
                QWidget::scroll(-pixels, 0, part);
        update(strips);
        emit afterReplot();
        scrolling = false;
        if (!titleReached)
            yAxis->setLabel(title);
        if (!valueAxisReached)
            yAxis->setVisible(true);
        for (QCPLayoutElement* element : std::as_const(hidden))
            element->setVisible(true);
        setSpans({});
        ticker->only.clear();
        return true;
    }

public:
    QSharedPointer<CachedDateTimeTicker> ticker{new CachedDateTimeTicker};

private:
    // The ranges the ticks were last made for while scrolling.
    struct Prepared
    {
        bool valid = false;
        QCPRange keys;
        QCPRange values;

        bool operator==(const Prepared& other) const
        {
            return valid && other.valid && keys == other.keys && values == other.values;
        }
    };

    OpaqueBuffer* buffer = nullptr; // owned by mPaintBuffers
    Drawn drawn;
    Prepared prepared;
    bool scrolling = false;
};

} // namespace

ScrollPlot::ScrollPlot(const QString& title, const QString& label, QWidget* parent)
    : QWidget(parent)
    , chart(new Canvas)
    , timeTicker(static_cast<Canvas*>(chart)->ticker)
{
    // One paint buffer: the overlay layer holds nothing, and its own buffer was cleared and
    // blended at every redraw.
    if (QCPLayer* overlay = chart->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    chart->setNotAntialiasedElements(QCP::aePlottables);
    // Every axis our own: the frame's drawn straight into the image, the labels' key kept.
    QCPAxisRect* rect = chart->axisRect();
    for (QCPAxis* axis : rect->axes()) {
        const QCPAxis::AxisType type = axis->axisType();
        const bool visible = axis->visible();
        const bool gridVisible = axis->grid()->visible();
        rect->removeAxis(axis);
        QCPAxis* own = rect->addAxis(type, new StripAxis(rect, type));
        own->setLayer(QStringLiteral("axes"));
        own->grid()->setLayer(QStringLiteral("grid"));
        own->setVisible(visible);
        own->grid()->setVisible(gridVisible);
    }
    chart->xAxis = rect->axis(QCPAxis::atBottom);
    chart->yAxis = rect->axis(QCPAxis::atLeft);
    chart->xAxis2 = rect->axis(QCPAxis::atTop);
    chart->yAxis2 = rect->axis(QCPAxis::atRight);
    rect->setRangeDragAxes(chart->xAxis, chart->yAxis);
    rect->setRangeZoomAxes(chart->xAxis, chart->yAxis);
    chart->xAxis->setTicker(timeTicker);
    chart->yAxis->setTicker(QSharedPointer<KeptTicker>::create());
    chart->yAxis2->setTicker(QSharedPointer<KeptTicker>::create());
    chart->axisRect()->setupFullAxesBox(false);
    chart->yAxis->setLabel(label);
    chart->yAxis->setRange(-1, 1);

    // Dotted grid lines of one pixel on, one off: scrolled by pairs of pixels, the lines across
    // look as drawn anew.
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
        QPen dots = axis->grid()->pen();
        dots.setDashPattern({1.0, 1.0});
        axis->grid()->setPen(dots);
        new DotGrid(axis); // owned by the chart
    }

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
    // Sampling groups points from the window's first one, so a strip drawn later would not meet
    // what was drawn before; dense series are thinned by the pixel column instead.
    graph->setAdaptiveSampling(false);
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
        Shown graph{points.data(), points->size(), 0.0, 0.0, 0.0, 0.0};
        if (!points->isEmpty()) {
            graph.firstKey = points->constBegin()->key;
            graph.lastKey = (points->constEnd() - 1)->key;
            graph.lastValue = (points->constEnd() - 1)->value;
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
    if (replots == 0 || shownSize != chart->size() || shownDuration != duration || chart->graphCount() != shown.size())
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
    QCPRange keys = chart->xAxis->range();
    if (chart->graphCount() > 0) {
        // The window first, then the values it shows: a chart redrawn only when something
        // changed must not keep the range of where its window was before.
        const QSharedPointer<QCPGraphDataContainer> points = chart->graph(0)->data();
        if (!points->isEmpty())
            chart->xAxis->setRange((points->constEnd() - 1)->key, duration, Qt::AlignRight);
        keys = chart->xAxis->range();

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
    // Points only added at the end (and dropped at the start) can scroll into what is drawn.
    const QList<Shown> now = current();
    bool onlyAppended = now.size() == shown.size();
    // Asked to plot with nothing new, it draws in full.
    bool grew = false;
    for (int index = 0; onlyAppended && index < now.size(); ++index)
        grew = grew || now.at(index).size != shown.at(index).size || now.at(index).lastKey != shown.at(index).lastKey;
    onlyAppended = onlyAppended && grew;
    for (int index = 0; onlyAppended && index < now.size(); ++index) {
        const Shown& was = shown.at(index);
        const Shown& is = now.at(index);
        onlyAppended = is.data == was.data && (is.size > 0) == (was.size > 0) && is.firstKey >= was.firstKey
                       && is.lastKey >= was.lastKey && (is.lastKey > was.lastKey || is.size >= was.size);
        // The newest point drawn is still there: the series was not emptied and refilled.
        if (onlyAppended && was.size > 0) {
            const QSharedPointer<QCPGraphDataContainer> points = chart->graph(index)->data();
            auto found = std::lower_bound(points->constBegin(), points->constEnd(), was.lastKey,
                                          [](const QCPGraphData& point, double key) { return point.key < key; });
            // Statuses within one millisecond share a key.
            const auto same = [&was](double value) {
                return value == was.lastValue || (std::isnan(value) && std::isnan(was.lastValue));
            };
            while (found != points->constEnd() && found->key == was.lastKey && !same(found->value))
                ++found;
            onlyAppended = found != points->constEnd() && found->key == was.lastKey;
        }
    }
    shown = now;
    shownSize = chart->size();
    shownDuration = duration;
    ++replots;
    // Drawn into the buffer now, painted with every other chart of the window in one pass.
    static_cast<Canvas*>(chart)->redraw(keys, onlyAppended);
}

int ScrollPlot::fullRedrawCount() const
{
    return static_cast<const Canvas*>(chart)->fullDrawings;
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
