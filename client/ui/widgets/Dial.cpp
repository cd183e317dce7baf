/*
 * Draws a round dial in layers: a cached face and hub that are costly to build, and between and
 * above them the needles, texts, wrap marker, readouts and lamps. markDirty() has the next paint
 * rebuild the cached parts and the overlay's places, while refresh() looks for what moved and has
 * just that area painted. Both ways go through adopt(), which copies the current state into the
 * shown state and returns the area that changed. drawOverlay() draws needles, centre texts and
 * marker from the shown state, so a change to that state must also be in the returned area.
 */
#include "ui/widgets/Dial.h"

#include "ui/widgets/Backdrop.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/PartialPaint.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QStyle>

#include <cmath>

namespace Zelvorin {

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;

// The size is cut to whole pixels, so 10.5 gives 10, and kept at 1 or more because Qt refuses a
// pixel size of 0 or less.
QFont sizedFont(double pixelSize, bool italic = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(qMax(1, int(pixelSize)));
    font.setItalic(italic);
    return font;
}

// Stores `value` when it differs; a NaN never equals itself, so it always counts as a change.
template <class T>
bool store(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// The direction is in degrees clockwise from the top: 0 gives (cx, cy - r) and 90 gives (cx + r,
// cy), as y grows downwards.
QPointF onCircle(double cx, double cy, double r, double direction)
{
    const double a = direction * DegreesToRadians;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

// Equal, with NaN equal to NaN: a needle stuck at NaN has not moved.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool samePoint(QPointF a, QPointF b)
{
    return sameNumber(a.x(), b.x()) && sameNumber(a.y(), b.y());
}

} // namespace

Dial::Dial(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    // The background is painted into the cached face, so nothing under the dial is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Dial::~Dial() = default;

void Dial::markDirty()
{
    faceDirty = true;
    update();
}

// The order of adding counts: the first needle has its value above the centre and is drawn over
// the others, the second has its value below, and further ones have no centre text.
void Dial::addNeedle(DialNeedle* needle)
{
    needles.append(needle);
    needle->setCenter(centerX, centerY);
    needle->setLength(radius);
}

void Dial::addReadout(DialReadout* readout)
{
    if (readouts.contains(readout))
        return;
    readouts.append(readout);
    readout->setDialCenter(centerX, centerY);
    readout->setDialRadius(radius);
}

DialNeedle* Dial::needle(int index) const
{
    if (index < 0 || index >= needles.size())
        return nullptr;
    return needles.at(index);
}

void Dial::redraw()
{
    refresh();
}

// Passes adopt() without exact, so that movement too small to see causes no repaint.
bool Dial::refresh()
{
    return updateChanged(*this, faceDirty, [this] { return adopt(false); });
}

// Brings the shown state up to date and returns the area where the old and the new drawing differ.
// Without exact, a needle or marker that stays on the same pixel is left as shown; with it, as in
// a paint, smaller movement is taken in too, so that what is painted has the precise position.
QRegion Dial::adopt(bool exact)
{
    QRegion changed;
    shownNeedles.resize(needles.size());
    const double reach = 0.9 * radius;
    for (qsizetype index = 0; index < needles.size(); ++index) {
        DialNeedle* needle = needles.at(index);
        ShownNeedle& shown = shownNeedles[index];
        // A needle that was just hidden leaves its old area to be painted over; the emptied entry
        // then makes it count as moved when it is visible again.
        if (!needle->isVisible()) {
            if (shown.visible)
                changed += shown.area;
            shown = ShownNeedle();
            continue;
        }
        needle->setOffset(setup.offset);
        // Seen to the pixel at its tip.
        const double a = (needle->angle() + setup.offset) * DegreesToRadians;
        const QPointF tip(std::round(centerX + reach * std::sin(a)), std::round(centerY - reach * std::cos(a)));
        // In a dial 210 pixels wide and high the centre is 105 and the reach 90. Going from 0 to
        // 0.1 degrees moves the tip's x to 105.16, which rounds to 105 and is no move; 0.4 degrees
        // gives 105.63, which rounds to 106 and is one.
        const bool moved = !shown.visible || !samePoint(tip, shown.tip) || needle->color() != shown.color;
        if (!moved && !exact)
            continue;
        // The hub hides the needles' inner half; filling only the rest halves the work.
        QPainterPath fill = needle->outline(hubCover);
        if (!moved && fill == shown.fill)
            continue;
        // The old area is added before it is overwritten and the new one after, so that the needle
        // is erased where it was and drawn where it is.
        changed += shown.area;
        shown.visible = true;
        shown.tip = tip;
        shown.color = needle->color();
        shown.fill = std::move(fill);
        shown.area = paddedArea(shown.fill.boundingRect());
        changed += shown.area;
    }

    for (int index = 0; index < 2; ++index) {
        CentreText& centre = centres[index];
        if (index < needles.size()) {
            changed += layOutCentre(centre, needles.at(index), index == 0 ? upperBox : lowerBox, index == 0);
        } else if (centre.shown) {
            changed += centre.valueArea;
            changed += centre.nameArea;
            centre = CentreText();
        }
    }

    const bool wrapVisible = wrap.isVisible();
    // A hidden marker counts as 0, so that its offset cannot cause repaints while it is not drawn.
    const double marker = wrapVisible ? wrap.markerOffset() : 0.0;
    // An offset going from 3.2 to 3.4 rounds to 3 both times and waits for an exact call; showing
    // or hiding the marker counts at once.
    const bool wrapMoved =
        wrapVisible != shownWrap || (wrapVisible && !sameNumber(std::round(marker), std::round(shownMarker)));
    if (wrapMoved || (exact && !sameNumber(marker, shownMarker))) {
        changed += wrapArea;
        shownWrap = wrapVisible;
        shownMarker = marker;
    }

    changed += DialReadout::adopt(readouts);
    return changed;
}

// Lays out a needle's value and name again where they changed and returns the area to repaint. The
// value is compared as text with three decimals, so 12.3451 and 12.3454 are both "12.345" and cost
// nothing.
QRegion Dial::layOutCentre(CentreText& centre, const DialNeedle* needle, const QRectF& box, bool above)
{
    const QString value = QString::number(needle->angle(), 'f', 3);
    // A text not shown yet, or reset by placeOverlay(), counts as recoloured, which forces both
    // the value and the name to be laid out.
    const bool recoloured = !centre.shown || needle->color() != centre.color;
    const bool valueChanged = recoloured || value != centre.value;
    const bool nameChanged = recoloured || needle->name() != centre.name;
    if (!valueChanged && !nameChanged)
        return {};
    QRegion changed;
    const auto prepare = [](QStaticText& shape, const QString& text, const QFont& font) {
        shape.setTextFormat(Qt::PlainText);
        shape.setText(text);
        shape.prepare(QTransform(), font);
        return shape.size();
    };
    if (valueChanged) {
        // Right-aligned and centred in its box, as drawText() places it; wider than the box,
        // it is cut at the box.
        const GlyphLine::Layout layout = GlyphLine::layOut(valueGlyphs, value);
        // The position is the baseline's left end: in a box 40 high, text 30 high with an ascent
        // of 24 has its baseline 5 + 24 = 29 below the box's top.
        const QPointF at(box.right() - layout.size.width(),
                         box.top() + (box.height() - layout.size.height()) / 2 + valueGlyphs.ascent());
        centre.clipValue = layout.size.width() > box.width();
        // A new colour touches every digit and a cut text depends on the box's edge, so both
        // repaint the whole box; otherwise only what place() reports is added.
        const bool whole = recoloured || centre.clipValue;
        if (whole)
            changed += paddedArea(box);
        changed += centre.number.place(valueGlyphs, layout, at, whole);
        centre.value = value;
        // Glyphs may reach past the box, so their areas are joined to it; drawCentre() skips the
        // value when this area is not touched.
        centre.valueArea = paddedArea(box);
        for (const QRect& area : centre.number.areas())
            centre.valueArea |= area;
    }
    if (nameChanged) {
        // The old name's area goes in before it is replaced, or a longer old name would leave its
        // ends behind.
        changed += centre.nameArea;
        const QString name = needle->name();
        // This rectangle is relative to the text's origin, so only its size matters here: it is
        // moved to the centre line, above the upper box or below the lower one.
        QRectF nameBox = QFontMetricsF(nameFont).boundingRect(name);
        nameBox.moveCenter(QPointF(centerX, 0));
        if (above)
            nameBox.moveBottom(box.top());
        else
            nameBox.moveTop(box.bottom());
        const QSizeF size = prepare(centre.nameShape, name, nameFont);
        centre.name = name;
        centre.nameAt = nameBox.center() - QPointF(size.width() / 2, size.height() / 2);
        // The static text's size can differ from the font metrics' rectangle, so the area covers
        // both.
        centre.nameArea = paddedArea(nameBox.united(QRectF(centre.nameAt, size)));
        changed += centre.nameArea;
    }
    centre.color = needle->color();
    centre.shown = true;
    return changed;
}

void Dial::redraw(bool all)
{
    if (all)
        markDirty();
    else
        redraw();
}

// Colours, angles and labels take effect when the face is next rebuilt.
// clang-format off
void Dial::setLabel(QString value) { store(labelText, value); }
void Dial::setSubLabel(QString value) { store(subLabelText, value); }
void Dial::setFaceColor(QColor color) { store(face, color); }
void Dial::setBorderColor(QColor color) { store(border, color); }
void Dial::setHighlightColor(QColor color) { store(highlight, color); }
void Dial::setTickColor(QColor color) { store(tick, color); }
void Dial::setTickLimitColor(QColor color) { store(tickLimit, color); }
void Dial::setTextColor(QColor color) { store(text, color); }
void Dial::setStartAngle(double angle) { store(setup.startAngle, angle); }
void Dial::setStopAngle(double angle) { store(setup.stopAngle, angle); }
void Dial::setDisplayStartAngle(double angle) { store(setup.displayStartAngle, angle); }
void Dial::setDisplayStopAngle(double angle) { store(setup.displayStopAngle, angle); }
// Visible needles get the offset from adopt(), so they do not wait for a new face.
void Dial::setOffset(double value) { store(setup.offset, value); }
// clang-format on

void Dial::setLimitsEnabled(bool enabled)
{
    // The wrap display keeps its own copy of the limits, so a changed value is passed on to it.
    if (store(setup.limitsEnabled, enabled))
        wrap.setHasLimits(enabled);
}

void Dial::setMinLimit(double limit)
{
    if (store(setup.minLimit, limit))
        wrap.setMinSwLimit(limit);
}

void Dial::setMaxLimit(double limit)
{
    if (store(setup.maxLimit, limit))
        wrap.setMaxSwLimit(limit);
}

void Dial::setHasLimitIndicators(bool enable)
{
    // The lamps are drawn from an image that placeOverlay() makes, so a change to them has to go
    // through a rebuild.
    if (store(limitIndicators, enable))
        markDirty();
}

void Dial::setSwMinLimit(bool atLimit)
{
    if (store(swMin, atLimit))
        markDirty();
}

void Dial::setSwMaxLimit(bool atLimit)
{
    if (store(swMax, atLimit))
        markDirty();
}

void Dial::setHwMinLimit(bool atLimit)
{
    if (store(hwMin, atLimit))
        markDirty();
}

void Dial::setHwMaxLimit(bool atLimit)
{
    if (store(hwMax, atLimit))
        markDirty();
}

void Dial::setSwLimitUncheckedImage(QPixmap image)
{
    swUnchecked = image;
    markDirty();
}

void Dial::setSwLimitCheckedImage(QPixmap image)
{
    swChecked = image;
    markDirty();
}

void Dial::setHwLimitUncheckedImage(QPixmap image)
{
    hwUnchecked = image;
    markDirty();
}

void Dial::setHwLimitCheckedImage(QPixmap image)
{
    hwChecked = image;
    markDirty();
}

void Dial::setMpcEnable(bool enable)
{
    if (store(setup.mpcEnable, enable))
        markDirty();
}

void Dial::setMpcActive(bool active)
{
    if (store(mpcOn, active))
        markDirty();
}

void Dial::setMpcAngle(double angle)
{
    if (store(setup.mpcAngle, angle))
        markDirty();
}

// The dial is the largest circle that leaves 5 pixels on each side of the shorter dimension: 210
// by 150 gives a diameter of 140, a radius of 70 and the centre (105, 75). Needles and readouts
// hold copies of these values and get the new ones here.
void Dial::resizeEvent(QResizeEvent* /*event*/)
{
    centerX = width() * 0.5;
    centerY = height() * 0.5;
    diameter = qMin(width() - 10, height() - 10);
    radius = diameter * 0.5;
    for (DialNeedle* needle : needles) {
        needle->setCenter(centerX, centerY);
        needle->setLength(radius);
    }
    for (DialReadout* readout : readouts) {
        readout->setDialCenter(centerX, centerY);
        readout->setDialRadius(radius);
    }
    // Qt follows a resize with a paint, so the flag is enough and no update() is needed.
    faceDirty = true;
}

void Dial::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Kept because the flag is cleared before paintRegion() is told whether the face is new.
    const bool rebuilt = faceDirty;
    if (faceDirty) {
        // placeOverlay() needs the sizes of both pixmaps, so it comes after the two builds; it
        // also resets the centre texts, so it must run before adopt() lays them out.
        buildFace();
        buildHub();
        placeOverlay();
        faceDirty = false;
    }
    const QRegion region = paintRegion(*this, *event, redirected(nullptr), rebuilt, [this] { return adopt(true); });
    drawOverlay(painter, region);
    ++paints;
}

void Dial::placeOverlay()
{
    facePos = rect().center() - faceImage->rect().center();
    // With a width of 210 the widget's centre is 104; a hub 100 wide has its centre at 49, so it
    // starts at 55.
    hubPos = rect().center() - hubImage->rect().center();
    // Well inside the hub's opaque disc, whose radius is half the hub's size less 4, also where
    // the hub's centre is half a pixel off the dial's.
    hubCover = qMax(0.0, hubImage->width() / 2.0 - 8.0);
    QRect bar(int(centerX - 0.4 * radius), int(centerY - 4), int(0.8 * radius), 8);
    wrap.setRect(bar);
    // The marker's point reaches half the bar's height past either end.
    wrapArea = bar.adjusted(-bar.height() / 2 - 2, -2, bar.height() / 2 + 2, 2);

    // The lamps change only with the face.
    const double d = 0.4 * radius;
    // The extra pixel covers the outer half of the outline, which drawLimitIndicators() draws with
    // a pen 2 wide.
    const double r = 0.04 * radius + 1.0;
    QRectF limits;
    // These angles and the distance above must match those in drawLimitIndicators(), or lamps
    // would be cut off at the image's edge.
    for (const double degrees : {-45.0, 45.0, -20.0, 20.0}) {
        const double a = degrees * DegreesToRadians;
        const QPointF at(centerX + d * std::sin(a), centerY + d * std::cos(a));
        limits |= QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r);
    }
    limitArea = paddedArea(limits);
    limitImage = QImage();
    if (limitIndicators && !limitArea.isEmpty()) {
        limitImage = QImage(limitArea.size(), QImage::Format_ARGB32_Premultiplied);
        limitImage.fill(Qt::transparent);
        QPainter painter(&limitImage);
        painter.setRenderHint(QPainter::Antialiasing);
        // The lamps are drawn in the widget's coordinates, so the area's corner is moved to the
        // image's origin.
        painter.translate(-limitArea.topLeft());
        drawLimitIndicators(painter);
    }

    const int s = qMax(1, int(radius));
    valueFont = sizedFont(0.2 * radius);
    valueGlyphs = QRawFont::fromFont(valueFont);
    nameFont = sizedFont(0.07 * radius);
    // The sample text sets the size of both boxes. A value with more digits, such as -1234.567, is
    // right-aligned and so loses its left end at the box's edge.
    const QRectF bounds =
        QFontMetricsF(valueFont).boundingRect(QRectF(0, 0, s, s), Qt::AlignLeft, QStringLiteral("-000.000"));
    // The two boxes meet at the centre line, the upper one ending where the lower one begins.
    upperBox = QRectF(centerX - bounds.width() / 2, centerY - bounds.height(), bounds.width(), bounds.height());
    lowerBox = QRectF(centerX - bounds.width() / 2, centerY, bounds.width(), bounds.height());
    // Laid out anew with the new fonts and places.
    for (CentreText& centre : centres)
        centre.shown = false;
}

// Draws the layers from back to front, leaving out parts that the region does not touch. The hub
// has to follow the needles, whose outlines end under it.
void Dial::drawOverlay(QPainter& painter, const QRegion& region)
{
    drawInside(painter, region, facePos, *faceImage);
    painter.setPen(Qt::NoPen);
    // Backwards, so that the first needle ends up on top.
    for (auto it = shownNeedles.crbegin(); it != shownNeedles.crend(); ++it) {
        if (!it->visible || !region.intersects(it->area))
            continue;
        painter.setBrush(it->color);
        painter.drawPath(it->fill);
    }
    drawInside(painter, region, hubPos, *hubImage);
    drawCentre(painter, region, centres[0], upperBox);
    drawCentre(painter, region, centres[1], lowerBox);
    if (shownWrap && region.intersects(wrapArea))
        wrap.draw(painter, shownMarker);
    DialReadout::drawShown(painter, region, readouts);
    if (limitIndicators)
        drawInside(painter, region, limitArea.topLeft(), limitImage);
}

void Dial::drawCentre(QPainter& painter, const QRegion& region, const CentreText& centre, const QRectF& box)
{
    if (!centre.shown)
        return;
    painter.setPen(QPen(centre.color, 1));
    if (region.intersects(centre.valueArea)) {
        if (centre.clipValue) {
            painter.save();
            // Intersecting keeps a clip already set on the painter, and the restore ends the box's
            // clip before the name is drawn, which lies outside the box.
            painter.setClipRect(box, Qt::IntersectClip);
            centre.number.draw(painter);
            painter.restore();
        } else {
            centre.number.draw(painter);
        }
    }
    if (region.intersects(centre.nameArea)) {
        painter.setFont(nameFont);
        painter.drawStaticText(centre.nameAt, centre.nameShape);
    }
}

void Dial::buildFace()
{
    ++faceBuildCount;
    // The style sheet may set the colours through the properties.
    style()->unpolish(this);
    style()->polish(this);

    // At least one pixel each way, as a painter cannot draw on a null pixmap.
    faceImage = std::make_unique<QPixmap>(qMax(1, width()), qMax(1, height()));
    QPainter painter(faceImage.get());
    // Opaque: what the window shows around the dial is part of the face.
    paintBackdrop(*this, painter);
    painter.setRenderHint(QPainter::Antialiasing);

    // Drawn before the discs, which cover whatever reaches under them.
    for (DialReadout* readout : readouts)
        readout->drawBackground(painter);

    const double r = radius;
    painter.setPen(Qt::NoPen);
    // The rim comes from two discs moved 2 pixels up and down: the face disc covers their middle
    // and leaves a dark edge at the top and a plain one at the bottom.
    painter.setBrush(border.darker(175));
    painter.drawEllipse(QPointF(centerX, centerY - 2), r, r);
    painter.setBrush(border);
    painter.drawEllipse(QPointF(centerX, centerY + 2), r, r);
    painter.setBrush(face);
    painter.drawEllipse(QPointF(centerX, centerY), r, r);

    drawScale(painter);
    drawLabels(painter);

    // The highlight comes last, so it also tints the scale and the labels, and fades out towards
    // the edge.
    QRadialGradient gradient(QPointF(centerX, centerY), r, QPointF(centerX, centerY));
    gradient.setColorAt(0, highlight);
    gradient.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(centerX, centerY), r - 5, r - 5);
}

void Dial::drawScale(QPainter& painter)
{
    const DialScale scale = dialScale(setup);
    const double r = radius;
    const double outer = 0.975 * r;
    const QRectF arcBox(centerX - outer, centerY - outer, 2 * outer, 2 * outer);

    painter.setBrush(Qt::NoBrush);
    // The pen is half as wide as the band from 0.95 to 0.975 of the radius: 1.25 pixels at a
    // radius of 100.
    painter.setPen(QPen(QColor(255, 255, 0), (outer - 0.95 * r) * 0.5));
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, so the arcs
    // must come in that unit.
    for (const DialScale::Arc& arc : scale.mpcArcs)
        painter.drawArc(arcBox, arc.start, arc.span);
    painter.setPen(QPen(tickLimit, 2));
    for (const DialScale::Arc& arc : scale.limitArcs)
        painter.drawArc(arcBox, arc.start, arc.span);

    painter.save();
    painter.translate(centerX, centerY);
    // One pass for each kind, so that where ticks meet, limit ticks lie over the yellow ones and
    // these over the normal ones.
    const auto drawTicks = [&](DialScale::TickKind kind, const QColor& color) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        for (const DialScale::Tick& t : scale.ticks) {
            if (t.kind != kind)
                continue;
            // Both sorts of tick end at the same outer circle; a major one starts further in.
            const double inner = t.major ? 0.9 * r : 0.95 * r;
            painter.drawLine(onCircle(0, 0, inner, t.direction), onCircle(0, 0, outer, t.direction));
        }
    };
    drawTicks(DialScale::TickKind::Normal, tick);
    drawTicks(DialScale::TickKind::Mpc, QColor(255, 255, 0));
    drawTicks(DialScale::TickKind::Limit, tickLimit);
    painter.restore();
}

void Dial::drawLabels(QPainter& painter)
{
    const double r = radius;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(text, 1));

    painter.setFont(sizedFont(0.08 * r));
    QFontMetricsF metrics(painter.font());
    for (const DialScale::Label& label : dialScale(setup).labels) {
        const QPointF at = onCircle(centerX, centerY, 0.8 * r, label.direction);
        const QRectF bounds = metrics.boundingRect(QRectF(rect()), Qt::AlignLeft, label.text);
        // Centred across on the label's point, with the baseline a quarter of the text's height,
        // less one pixel, below it: a height of 12 puts it 2 pixels lower. Rounding the point
        // first keeps the baseline's base on whole pixels.
        painter.drawText(QPointF(std::round(at.x()) - bounds.width() / 2, std::round(at.y()) + bounds.height() / 4 - 1),
                         label.text);
    }

    painter.setFont(sizedFont(0.09 * r, true));
    const QRectF labelBounds = QFontMetricsF(painter.font()).boundingRect(labelText);
    painter.drawText(QPointF(centerX - labelBounds.width() / 2, centerY + 0.6 * r), labelText);

    painter.setFont(sizedFont(0.07 * r, true));
    const QRectF subBounds = QFontMetricsF(painter.font()).boundingRect(subLabelText);
    // The first label's height is added to its baseline, so the second line follows below whatever
    // the font gives.
    painter.drawText(QPointF(centerX - subBounds.width() / 2, centerY + 0.6 * r + labelBounds.height()), subLabelText);
}

void Dial::buildHub()
{
    const int s = qMax(1, int(radius));
    hubImage = std::make_unique<QPixmap>(s, s);
    hubImage->fill(Qt::transparent);
    QPainter painter(hubImage.get());
    painter.translate(s / 2.0, s / 2.0);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient spans twice the hub's height, so its visible part starts at a darker grey than
    // the first stop and is black from 0.2 of the radius above the centre downwards.
    QLinearGradient gradient(0, -radius, 0, radius);
    gradient.setColorAt(0, QColor(32, 32, 32));
    gradient.setColorAt(0.4, Qt::black);
    painter.setBrush(gradient);
    // Halving is in whole numbers: at a size of 101 the discs have radii 48 and 46, while
    // placeOverlay() gets a hubCover of 42.5, so the needles' cut ends stay hidden under the inner
    // disc.
    painter.drawEllipse(QPointF(0, 0), s / 2 - 2, s / 2 - 2);
    painter.setBrush(QColor(64, 64, 64));
    painter.drawEllipse(QPointF(0, 0), s / 2 - 4, s / 2 - 4);
}

// Angles count from straight down, negative to the left, so the minimum lamps are left and the
// maximum lamps right, with the red pair between the yellow one. A lamp that is not set has the
// same colour at about a quarter of the opacity.
void Dial::drawLimitIndicators(QPainter& painter)
{
    const double d = 0.4 * radius;
    const double r = 0.04 * radius;
    painter.save();
    painter.setPen(QPen(Qt::black, 2));
    const auto circle = [&](double degrees, bool set, QColor color) {
        color.setAlpha(set ? 255 : 64);
        painter.setBrush(color);
        const double a = degrees * DegreesToRadians;
        painter.drawEllipse(QPointF(centerX + d * std::sin(a), centerY + d * std::cos(a)), r, r);
    };
    const QColor yellow(245, 245, 66);
    const QColor red(255, 0, 0);
    circle(-45, swMin, yellow);
    circle(45, swMax, yellow);
    circle(-20, hwMin, red);
    circle(20, hwMax, red);
    painter.restore();
}

} // namespace Zelvorin
