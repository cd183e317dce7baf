/*
 * Draws a round error scope from a cached face plus a moving dot, an optional trail and readouts.
 * Setters that alter the face mark it dirty, and the next paint rebuilds it; error setters only
 * store values, which refresh() or a paint later turns into a dot position. The adopt method is
 * the link between the two: it records what is now shown and returns the area to repaint. Resizing
 * sets the centre and radius on which all positions depend.
 */
#include "ui/widgets/TrackError.h"

#include "ui/widgets/Backdrop.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/PartialPaint.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QStyle>

#include <cmath>

namespace Zelvorin {

namespace {

// NaN differs even from itself, so storing it again still counts as a change.
bool errorDiffers(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

bool finite(double value)
{
    return std::isfinite(value);
}

constexpr double DotRadius = 4.0;

// The dot with its pen and the pixels its antialiased edge blends into.
QRect dotArea(QPointF dot)
{
    // The reach is 4 + 0.5 + 2 = 6.5 pixels. A dot at (100, 100) covers 93.5 to 106.5, which
    // widens to whole pixels from 93 to 107.
    const double reach = DotRadius + 0.5 + 2.0;
    return QRectF(dot.x() - reach, dot.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
}

} // namespace

TrackError::TrackError(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(200, 200);
    setAutoFillBackground(false);
    // Opaque: the background is part of the cached face, so nothing under it paints first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TrackError::~TrackError() = default;

// Marks the face stale only on a real change, since each rebuild draws both pixmaps again. Only
// for fields that the cached drawing depends on or that should cause a repaint.
template <class T>
void TrackError::setDrawn(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    dirty = true;
    update();
}

// clang-format off
void TrackError::setLabel(QString label) { setDrawn(labelText, label); }
void TrackError::setSubLabel(QString label) { setDrawn(subLabelText, label); }
void TrackError::setFaceColor(QColor color) { setDrawn(face, color); }
void TrackError::setBorderColor(QColor color) { setDrawn(border, color); }
void TrackError::setHighlightColor(QColor color) { setDrawn(highlight, color); }
void TrackError::setTickColor(QColor color) { setDrawn(tick, color); }
void TrackError::setTickLimitColor(QColor color) { setDrawn(tickLimit, color); }
void TrackError::setTextColor(QColor color) { setDrawn(text, color); }
void TrackError::setShow45DegreeAxis(bool enable) { setDrawn(diagonals, enable); }
void TrackError::setRateMem(bool enable) { setDrawn(rate, enable); }
void TrackError::setPositionMem(bool enable) { setDrawn(position, enable); }
void TrackError::setActive(bool active) { setDrawn(activeFlag, active); }
// clang-format on

void TrackError::setBeamwidth(double bw)
{
    if (!errorDiffers(bw, beam))
        return;
    // Holds the value as given, even a refused one: after 2.0 and then 0, beamwidth() is 0 while
    // extent() is still 2.8.
    beam = bw;
    // A channel without a band reports 0, and the controller may send NaN: the scale would divide
    // by zero, so the last good one stays.
    if (finite(bw) && bw > 0.0)
        scaleExtent = bw * 1.4;
    dirty = true;
    update();
}

void TrackError::setScale(int axis, double value)
{
    // Axis 0 scales azimuth and axis 1 elevation; other numbers would index past the array.
    if (axis != 0 && axis != 1)
        return;
    if (!errorDiffers(value, gain[axis]))
        return;
    gain[axis] = value;
    dirty = true;
    update();
}

// Asks for no repaint; the dot moves at the next refresh() or paint. The average advances on each
// call, even with an unchanged error: with alpha 0.25, an average of 0 and an error of 4, two
// calls give 1.0 and then 1.75.
void TrackError::setAzError(double error)
{
    if (errorDiffers(error, az))
        az = error;
    if (smooth)
        smoothedAz = (1.0 - alpha) * smoothedAz + alpha * az;
}

void TrackError::setElError(double error)
{
    if (errorDiffers(error, el))
        el = error;
    if (smooth)
        smoothedEl = (1.0 - alpha) * smoothedEl + alpha * el;
}

void TrackError::setShowHistory(bool enable)
{
    if (enable == history)
        return;
    history = enable;
    // Points are gathered while active even if the trail is hidden, so clearing on both switches
    // makes a newly shown trail start from now.
    points.clear();
}

void TrackError::setHistoryLength(int value)
{
    if (value == length)
        return;
    length = value;
    // Zero or less also stops paintEvent from storing new points.
    if (length <= 0)
        points.clear();
    else if (points.size() > length)
        points.resize(length);
}

void TrackError::setSmoothing(bool enable)
{
    if (enable == smooth)
        return;
    // Starts the averages at the latest errors, so turning smoothing on does not make the dot jump
    // to an old average.
    smoothedEl = el;
    smoothedAz = az;
    smooth = enable;
}

void TrackError::setSmoothingAlpha(double value)
{
    if (!errorDiffers(value, alpha))
        return;
    // A new weight restarts the averages at the raw errors instead of blending with those of the
    // old weight.
    smoothedEl = el;
    smoothedAz = az;
    alpha = value;
}

void TrackError::setUncheckedImage(QPixmap pixmap)
{
    unchecked = std::move(pixmap);
}
void TrackError::setCheckedImage(QPixmap pixmap)
{
    checked = std::move(pixmap);
}

// Null and repeated readouts are ignored. The list holds plain pointers that resizing and painting
// use, so a readout has to live as long as the meter uses it.
void TrackError::addReadout(DialReadout* readout)
{
    if (!readout || readouts.contains(readout))
        return;
    readouts.append(readout);
    // Passes on the present geometry at once, since resizeEvent reaches only readouts already in
    // the list.
    readout->setDialCenter(centerX, centerY);
    readout->setDialRadius(dialRadius);
}

QPointF TrackError::errorPoint(double azimuth, double elevation) const
{
    // Without a scale yet, or with a NaN error, the dot rests in the centre.
    if (!(scaleExtent > 0.0) || !finite(azimuth) || !finite(elevation))
        return {centerX, centerY};
    // An error equal to the extent lands at the full radius. With beamwidth 2 the extent is 2.8,
    // so at radius 100 and gain 1 an azimuth of 1.4 gives dx = 50. The minus sign for dy puts
    // positive elevation upwards, as screen y grows downwards.
    double dx = azimuth * gain[0] / scaleExtent * dialRadius;
    double dy = -(elevation * gain[1]) / scaleExtent * dialRadius;
    // Finite errors can still give an unusable offset through a NaN gain or an overflow.
    if (!finite(dx) || !finite(dy))
        return {centerX, centerY};
    // Stops the centre one dot radius short of the rim, keeping the direction. At radius 100 the
    // limit is 96, so an offset of (120, 160), 200 long, becomes (57.6, 76.8).
    const double limit = dialRadius - 4.0;
    if (std::sqrt(dx * dx + dy * dy) > limit) {
        const double theta = std::atan2(dy, dx);
        dx = std::cos(theta) * limit;
        dy = std::sin(theta) * limit;
    }
    return {centerX + dx, centerY + dy};
}

QPointF TrackError::dotPoint() const
{
    return smooth ? errorPoint(smoothedAz, smoothedEl) : errorPoint(az, el);
}

QRegion TrackError::adopt(bool exact)
{
    QRegion changed;
    const QPointF dot = dotPoint();
    // Compares whole pixels: going from 99.6 to 100.4 is no move, as both round to 100. The first
    // call counts as a move because no dot is shown yet.
    const bool moved = !dotShown || std::round(dot.x()) != std::round(shownDot.x()) ||
                       std::round(dot.y()) != std::round(shownDot.y());
    if (moved || (exact && (dot.x() != shownDot.x() || dot.y() != shownDot.y()))) {
        // The old place is repainted too, or the previous dot would remain visible.
        if (dotShown)
            changed += dotArea(shownDot);
        changed += dotArea(dot);
        shownDot = dot;
        dotShown = true;
    }
    changed += DialReadout::adopt(readouts);
    return changed;
}

bool TrackError::refresh()
{
    // The trail grows by one point per paint while it shows, so all of it repaints then.
    return updateChanged(*this, dirty || (activeFlag && history), [this] { return adopt(false); });
}

void TrackError::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect r = rect();
    // The margin leaves room for the rim discs, which are shifted by 2 pixels. A widget of 200 by
    // 300 gets an inner area of 190 by 290 and thus a radius of 95.
    const QRect inner = r.adjusted(5, 5, -5, -5);
    centerX = r.width() * 0.5;
    centerY = r.height() * 0.5;
    diameter = std::max(0, std::min(inner.width(), inner.height()));
    dialRadius = diameter * 0.5;
    for (DialReadout* readout : std::as_const(readouts)) {
        readout->setDialCenter(centerX, centerY);
        readout->setDialRadius(dialRadius);
    }
    // A grab of a hidden meter repeats the pending resize; the face only changes with the size.
    if (!background || background->size() != size())
        dirty = true;
}

void TrackError::rebuild()
{
    // Comes before any drawing, so that colours the style sheet assigns through the properties are
    // used in this rebuild. Such a setter may set dirty again, which paintEvent clears at its end.
    style()->unpolish(this);
    style()->polish(this);

    background = std::make_unique<QPixmap>(size());
    {
        // The block ends this painter before another one opens on the same pixmap below.
        QPainter painter(background.get());
        // Opaque: what the window shows around the meter is part of the cached drawing.
        paintBackdrop(*this, painter);
        painter.setRenderHint(QPainter::Antialiasing);
        for (DialReadout* readout : std::as_const(readouts))
            readout->drawBackground(painter);
        // Three discs of equal size form the rim: a dark one 2 pixels up, a lighter one 2 pixels
        // down and the face over both, leaving a thin crescent of each visible.
        painter.setPen(Qt::NoPen);
        painter.setBrush(border.darker(175));
        painter.drawEllipse(QPointF(centerX, centerY - 2), dialRadius, dialRadius);
        painter.setBrush(border);
        painter.drawEllipse(QPointF(centerX, centerY + 2), dialRadius, dialRadius);
        painter.setBrush(face);
        painter.drawEllipse(QPointF(centerX, centerY), dialRadius, dialRadius);
    }

    foreground = std::make_unique<QPixmap>(size());
    foreground->fill(Qt::transparent);
    {
        QPainter painter(foreground.get());
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = QApplication::font();
        // Qt refuses a pixel size of zero, which a very small dial would give.
        font.setPixelSize(std::max(1, int(dialRadius * 0.09)));
        painter.setFont(font);
        painter.save();
        // Puts the origin at the dial's centre for the axes, circles and diagonals; the restore
        // below returns to widget coordinates for the labels.
        painter.translate(centerX, centerY);
        tick.setAlpha(100);
        painter.setPen(QPen(tick, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(0, 2 - dialRadius), QPointF(0, dialRadius - 2));
        painter.drawLine(QPointF(2 - dialRadius, 0), QPointF(dialRadius - 2, 0));
        if (scaleExtent > 0.0) {
            // Drawn from the scale in use, so a refused beamwidth keeps the circles and captions.
            const double shown = scaleExtent / 1.4;
            // The circles lie at half a beamwidth and at one. Since the extent is 1.4 beamwidths,
            // at radius 100 they are always about 35.7 and 71.4; another beamwidth changes only
            // the captions.
            const double innerRadius = shown * 0.5 / scaleExtent * dialRadius;
            const double outerRadius = shown / scaleExtent * dialRadius;
            painter.drawEllipse(QPointF(0, 0), innerRadius, innerRadius);
            painter.drawEllipse(QPointF(0, 0), outerRadius, outerRadius);
            QColor caption(0xff, 0xff, 0xff, 150);
            painter.setPen(QPen(caption, 1));
            QRect box = painter.boundingRect(rect(), Qt::AlignVCenter, QStringLiteral("\u222000.0"));
            box.moveTopLeft(QPoint(int(innerRadius + 4), 0));
            painter.drawText(box, Qt::AlignVCenter, QStringLiteral("\u2220%1").arg(shown * 0.5, 0, 'f', 1));
            box = painter.boundingRect(rect(), Qt::AlignVCenter, QStringLiteral("\u00d800.0"));
            box.moveTopLeft(QPoint(int(outerRadius + 4), 0));
            painter.drawText(box, Qt::AlignVCenter, QStringLiteral("\u00d8%1").arg(shown, 0, 'f', 1));
        }
        if (diagonals) {
            // The colour depends on the active flag, so a change of that flag has to rebuild the
            // face.
            QColor colour = activeFlag ? QColor(0x00, 0xff, 0x00) : QColor(0xff, 0x00, 0x00);
            colour.setAlpha(60);
            painter.setPen(QPen(colour, 2));
            // 0.707 is close to the cosine of 45 degrees, so the lines end near the rim.
            const double d = 0.707 * dialRadius;
            painter.drawLine(QPointF(-d, 2 - d), QPointF(d, d - 2));
            painter.drawLine(QPointF(-d, d + 2), QPointF(d, -d - 2));
        }
        painter.restore();

        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(text, 1));
        font.setItalic(true);
        painter.setFont(font);
        const QRect labelBox = painter.boundingRect(rect(), Qt::AlignLeft, labelText);
        // Text drawn at a point starts at its left end, so half the measured width is taken off to
        // centre it.
        painter.drawText(QPointF(centerX - labelBox.width() / 2.0, centerY + dialRadius * 0.5), labelText);
        font.setPixelSize(std::max(1, int(dialRadius * 0.07)));
        painter.setFont(font);
        const QRect subBox = painter.boundingRect(rect(), Qt::AlignLeft, subLabelText);
        painter.drawText(QPointF(centerX - subBox.width() / 2.0, centerY + dialRadius * 0.5 + labelBox.height()),
                         subLabelText);

        // Skips the glow for a dial with no radius, where the gradient has no extent. Drawn last,
        // it lies over ticks and labels and fades to nothing at the rim.
        if (dialRadius > 0.0) {
            QRadialGradient glow(QPointF(centerX, centerY), dialRadius, QPointF(centerX, centerY));
            glow.setColorAt(0, highlight);
            glow.setColorAt(1, Qt::transparent);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            const double glowRadius = std::max(0.0, dialRadius - 5);
            painter.drawEllipse(QPointF(centerX, centerY), glowRadius, glowRadius);
        }
    }
    pixmapOffset = rect().center() - background->rect().center();
    // One opaque image to copy at each paint instead of two to blend.
    QPainter(background.get()).drawPixmap(0, 0, *foreground);
}

void TrackError::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rebuilt = dirty || !background || !foreground;
    if (rebuilt)
        rebuild();
    // Takes the exact dot position, so a paint asked for by something else also shows moves below
    // a pixel.
    const QRegion region = paintRegion(*this, *event, redirected(nullptr), rebuilt, [this] { return adopt(true); });
    drawInside(painter, region, pixmapOffset, *background);

    if (activeFlag) {
        if (length <= 0) {
            points.clear();
        } else if (finite(az) && finite(el)) {
            // Makes room for one more point, so the list never exceeds the length; the oldest go
            // first.
            while (points.size() >= length)
                points.removeFirst();
            // Stored with elevation as x and azimuth as y, hence the swapped arguments when the
            // trail is drawn. These are raw errors, so a new scale moves old points as well.
            points.append(QPointF(el, az));
        }
    }
    if (activeFlag && history) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0xa0, 0x00));
        // Draws every tenth point: a full trail of 100 shows 10 marks, at indices 0 to 90.
        for (qsizetype i = 0; i < points.size(); i += 10)
            painter.drawEllipse(errorPoint(points[i].y(), points[i].x()), 2.0, 2.0);
    }

    // Uses the position adopted above, not a fresh one, so the dot stays within the area being
    // repainted.
    if (dotShown && region.intersects(dotArea(shownDot))) {
        painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 1));
        painter.setBrush(activeFlag ? QColor(0x00, 0xff, 0x00) : QColor(0xff, 0x00, 0x00));
        painter.drawEllipse(shownDot, DotRadius, DotRadius);
    }

    DialReadout::drawShown(painter, region, readouts);
    // Cleared last, because the restyling in rebuild may have set it during this paint.
    dirty = false;
    ++paints;
}

} // namespace Zelvorin
