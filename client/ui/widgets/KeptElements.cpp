#include "ui/widgets/KeptElements.h"

#include <qcustomplot.h>

#include <QHash>

#include <algorithm>
#include <cmath>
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

} // namespace

QSharedPointer<QCPAxisTickerDateTime> keptDateTimeTicker()
{
    return QSharedPointer<QCPAxisTickerDateTime>(new CachedDateTimeTicker);
}

QCPTextElement* keptTitle(QCustomPlot* chart, const QString& text, const QFont& font)
{
    return new KeptTitle(chart, text, font);
}

QCPAbstractLegendItem* keptLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable)
{
    return new KeptLegendItem(legend, plottable);
}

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

} // namespace Zelvorin
