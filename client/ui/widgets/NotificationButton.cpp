/*
 * Flashes through a repeating timer: setFlashing() starts and stops it, and onFlash() swaps the
 * property on each tick and flips the phase that picks the next look. The property changes through
 * setFlashProperty(), which also has the style applied again.
 */
#include "ui/widgets/NotificationButton.h"

namespace Zelvorin {

NotificationButton::NotificationButton(const QString& svgPath, const QString& text, QWidget* parent)
    : SvgPushButton(svgPath, text, parent)
    , flashTimer(new QTimer(this))
{
    connect(flashTimer, &QTimer::timeout, this, &NotificationButton::onFlash);
}

NotificationButton::NotificationButton(const QString& text, QWidget* parent)
    : SvgPushButton(text, parent)
    , flashTimer(new QTimer(this))
{
    connect(flashTimer, &QTimer::timeout, this, &NotificationButton::onFlash);
}

NotificationButton::NotificationButton(QWidget* parent)
    : SvgPushButton(parent)
    , flashTimer(new QTimer(this))
{
    connect(flashTimer, &QTimer::timeout, this, &NotificationButton::onFlash);
}

bool NotificationButton::isFlashing() const
{
    return flashing;
}

QString NotificationButton::flashState() const
{
    return state;
}

void NotificationButton::setFlashing(bool on)
{
    // Repeated calls with the same value leave the running timer alone; restarting it each time
    // could hold the next tick off for good.
    if (on == flashing)
        return;
    flashing = on;
    // With the default state the ticks show "error" at 1000 ms, the idle look at 2000 ms and
    // "error" again at 3000 ms.
    phase = false;
    if (on) {
        flashTimer->start(FlashIntervalMs);
        return;
    }
    setFlashProperty(QString());
    flashTimer->stop();
}

void NotificationButton::setFlashState(const QString& newState)
{
    if (newState != state)
        state = newState;
}

void NotificationButton::onFlash()
{
    if (!flashing)
        return;
    setFlashProperty(phase ? QString() : state);
    phase = !phase;
    repaint();
}

void NotificationButton::setFlashProperty(const QString& value)
{
    setProperty("flash", value);
    // A style sheet is not evaluated again just because a dynamic property changed.
    repolish();
}

} // namespace Zelvorin
