#include "ui/widgets/AgcMeterButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

// NaN counts as a change, so a NaN from the controller is stored (and then drawn as no bar).
bool differs(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

AgcMeterButton::AgcMeterButton(QWidget* parent)
    : QRadioButton(parent)
    , receiverIcon(QStringLiteral(":/icons/signal-stream.svg"), QColor(0xff, 0xff, 0xff))
{
    setAutoExclusive(true);
    setMinimumWidth(22);
    setMinimumHeight(100);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    // The bar paints every pixel of itself (set again whenever the style polishes it).
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AgcMeterButton::setName(QString name)
{
    if (name != nameText)
        nameText = std::move(name);
}

void AgcMeterButton::setLevel(double level)
{
    if (differs(level, levelValue))
        levelValue = level;
}

void AgcMeterButton::setMaximum(double max)
{
    if (differs(max, maximumValue))
        maximumValue = max;
}

void AgcMeterButton::setAcquireEnabled(bool enabled)
{
    acquire = enabled;
}

void AgcMeterButton::setSaturated(bool saturated)
{
    saturatedFlag = saturated;
}

void AgcMeterButton::setAboveThreshold(bool aboveThreshold)
{
    above = aboveThreshold;
}

void AgcMeterButton::setInHysteresis(bool inHysteresis)
{
    hysteresis = inHysteresis;
}

void AgcMeterButton::setReceiverConnected(bool connected)
{
    receiver = connected;
}

QColor AgcMeterButton::barColor() const
{
    const bool checked = isChecked();
    if (saturatedFlag && acquire)
        return checked ? QColor(0xff, 0x00, 0x00) : QColor(0x80, 0x00, 0x00);
    if (hysteresis && acquire)
        return checked ? QColor(0xff, 0xff, 0x00) : QColor(0x80, 0x80, 0x00);
    if (acquire && !above)
        return checked ? QColor(0xff, 0xa5, 0x00) : QColor(0xd6, 0x8b, 0x00);
    return checked ? QColor(0x00, 0xff, 0x00) : QColor(0x00, 0x80, 0x00);
}

double AgcMeterButton::emptyShare() const
{
    // A maximum of zero or less, or a NaN anywhere, would divide by zero or reach the painter.
    if (!(maximumValue > 0.0) || std::isnan(levelValue))
        return 1.0;
    const double share = 1.0 - levelValue / maximumValue;
    if (std::isnan(share))
        return 1.0;
    return std::clamp(share, 0.0, 1.0);
}

AgcMeterButton::Look AgcMeterButton::look() const
{
    return {int(std::round((height() - 4) * emptyShare())), barColor().rgba(), isChecked(), receiver, width(),
            nameText};
}

bool AgcMeterButton::refresh()
{
    if (look() == paintedLook)
        return false;
    update();
    return true;
}

bool AgcMeterButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

bool AgcMeterButton::event(QEvent* event)
{
    const bool handled = QRadioButton::event(event);
    // The style clears this when it polishes a button; without it a new level repaints the
    // group box beneath the bar as well.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void AgcMeterButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void AgcMeterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    const double fill = emptyShare();
    painter.fillRect(r, QColor(0, 0, 0));

    const QColor color = barColor();
    const QRectF bar(QPointF(r.left() + 2, r.top() + 2 + (r.height() - 4) * fill),
                     QPointF(r.right() + 1 - 2, r.bottom() + 1 - 2));
    if (bar.height() > 0.0)
        painter.fillRect(bar, color);

    if (isChecked()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 3));
        painter.drawRect(r);
    }

    painter.save();
    painter.rotate(-90);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(QColor(0xff, 0xff, 0xff));
    QRect box = painter.boundingRect(QRect(0, 0, -height(), width()), Qt::AlignVCenter, nameText);
    const int w = box.width();
    box.setLeft(5 - height());
    box.setRight(w - height() + 5);
    painter.drawText(box, Qt::AlignCenter, nameText);
    painter.restore();

    if (receiver) {
        const int s = width() - 2;
        if (s > 0) {
            // The icon never changes colour or drawing: rendered again only at a new size, not
            // at every frame.
            if (receiverIcon.pixmap().size() != QSize(s, s)) {
                receiverIcon.setSize(QSize(s, s));
                receiverIcon.render();
            }
            painter.drawPixmap(QRect(1, 1, s, s), receiverIcon.pixmap());
        }
    }
    paintedLook = look();
    ++paints;
}

} // namespace Zelvorin
