#include "ui/widgets/Dial.h"

#include "ui/widgets/Backdrop.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/DialReadout.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QStyle>

#include <cmath>

namespace Zelvorin {

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;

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

QPointF onCircle(double cx, double cy, double r, double direction)
{
    const double a = direction * DegreesToRadians;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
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
    for (DialNeedle* needle : needles) {
        if (needle->needsRebuild())
            update(needle->boundingRect().toAlignedRect());
    }
}

QString Dial::look() const
{
    // Everything a paint draws besides the face, at the resolution it is seen: needle tips to the
    // pixel, numbers as their digits.
    QString key;
    const double tip = 0.9 * radius;
    for (const DialNeedle* needle : needles) {
        if (!needle->isVisible()) {
            key += QLatin1String("-|");
            continue;
        }
        const double a = (needle->angle() + setup.offset) * DegreesToRadians;
        const double x = std::round(centerX + tip * std::sin(a));
        const double y = std::round(centerY - tip * std::cos(a));
        key += QStringLiteral("%1,%2,%3,%4|").arg(x).arg(y).arg(needle->color().rgba()).arg(needle->name());
    }
    for (int index = 0; index < qMin(2, int(needles.size())); ++index)
        key += QString::number(needles.at(index)->angle(), 'f', 3) + QLatin1Char('|');
    for (const DialReadout* readout : readouts)
        key += readout->look();
    if (wrap.isVisible())
        key += QString::number(std::round(wrap.markerOffset()));
    return key;
}

bool Dial::refresh()
{
    if (!faceDirty && look() == paintedLook)
        return false;
    update();
    return true;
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
void Dial::setOffset(double value) { store(setup.offset, value); }
// clang-format on

void Dial::setLimitsEnabled(bool enabled)
{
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
    faceDirty = true;
}

void Dial::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (faceDirty) {
        buildFace();
        buildHub();
        facePos = rect().center() - faceImage->rect().center();
        hubPos = rect().center() - hubImage->rect().center();
        QRect bar(int(centerX - 0.4 * radius), int(centerY - 4), int(0.8 * radius), 8);
        wrap.setRect(bar);
    }
    painter.drawPixmap(facePos, *faceImage);
    for (auto it = needles.crbegin(); it != needles.crend(); ++it) {
        (*it)->setOffset(setup.offset);
        (*it)->draw(painter);
    }
    painter.drawPixmap(hubPos, *hubImage);
    drawCentreReadouts(painter);
    if (wrap.isVisible())
        wrap.draw(painter);
    for (DialReadout* readout : readouts)
        readout->drawValue(painter);
    if (limitIndicators)
        drawLimitIndicators(painter);
    faceDirty = false;
    paintedLook = look();
    ++paints;
}

void Dial::buildFace()
{
    ++faceBuildCount;
    // The style sheet may set the colours through the properties.
    style()->unpolish(this);
    style()->polish(this);

    faceImage = std::make_unique<QPixmap>(qMax(1, width()), qMax(1, height()));
    QPainter painter(faceImage.get());
    // Opaque: what the window shows around the dial is part of the face.
    paintBackdrop(*this, painter);
    painter.setRenderHint(QPainter::Antialiasing);

    for (DialReadout* readout : readouts)
        readout->drawBackground(painter);

    const double r = radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(border.darker(175));
    painter.drawEllipse(QPointF(centerX, centerY - 2), r, r);
    painter.setBrush(border);
    painter.drawEllipse(QPointF(centerX, centerY + 2), r, r);
    painter.setBrush(face);
    painter.drawEllipse(QPointF(centerX, centerY), r, r);

    drawScale(painter);
    drawLabels(painter);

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
    painter.setPen(QPen(QColor(255, 255, 0), (outer - 0.95 * r) * 0.5));
    for (const DialScale::Arc& arc : scale.mpcArcs)
        painter.drawArc(arcBox, arc.start, arc.span);
    painter.setPen(QPen(tickLimit, 2));
    for (const DialScale::Arc& arc : scale.limitArcs)
        painter.drawArc(arcBox, arc.start, arc.span);

    painter.save();
    painter.translate(centerX, centerY);
    const auto drawTicks = [&](DialScale::TickKind kind, const QColor& color) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        for (const DialScale::Tick& t : scale.ticks) {
            if (t.kind != kind)
                continue;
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
        painter.drawText(QPointF(std::round(at.x()) - bounds.width() / 2, std::round(at.y()) + bounds.height() / 4 - 1),
                         label.text);
    }

    painter.setFont(sizedFont(0.09 * r, true));
    const QRectF labelBounds = QFontMetricsF(painter.font()).boundingRect(labelText);
    painter.drawText(QPointF(centerX - labelBounds.width() / 2, centerY + 0.6 * r), labelText);

    painter.setFont(sizedFont(0.07 * r, true));
    const QRectF subBounds = QFontMetricsF(painter.font()).boundingRect(subLabelText);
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
    QLinearGradient gradient(0, -radius, 0, radius);
    gradient.setColorAt(0, QColor(32, 32, 32));
    gradient.setColorAt(0.4, Qt::black);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), s / 2 - 2, s / 2 - 2);
    painter.setBrush(QColor(64, 64, 64));
    painter.drawEllipse(QPointF(0, 0), s / 2 - 4, s / 2 - 4);
}

void Dial::drawCentreReadouts(QPainter& painter)
{
    upperText.clear();
    lowerText.clear();
    if (needles.isEmpty())
        return;
    const double r = radius;
    const int s = qMax(1, int(r));
    const QFont valueFont = sizedFont(0.2 * r);
    const QFont nameFont = sizedFont(0.07 * r);
    const QRectF bounds =
        QFontMetricsF(valueFont).boundingRect(QRectF(0, 0, s, s), Qt::AlignLeft, QStringLiteral("-000.000"));
    const QRectF upper(centerX - bounds.width() / 2, centerY - bounds.height(), bounds.width(), bounds.height());
    const QRectF lower(centerX - bounds.width() / 2, centerY, bounds.width(), bounds.height());

    const auto show = [&](const DialNeedle* needle, const QRectF& box, bool above) {
        const QString value = QString::number(needle->angle(), 'f', 3);
        painter.setPen(QPen(needle->color(), 1));
        painter.setFont(valueFont);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, value);
        painter.setFont(nameFont);
        QRectF nameBox = QFontMetricsF(nameFont).boundingRect(needle->name());
        nameBox.moveCenter(QPointF(centerX, 0));
        if (above)
            nameBox.moveBottom(box.top());
        else
            nameBox.moveTop(box.bottom());
        painter.drawText(nameBox, Qt::AlignCenter, needle->name());
        return value;
    };
    upperText = show(needles.at(0), upper, true);
    if (needles.size() >= 2)
        lowerText = show(needles.at(1), lower, false);
}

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
