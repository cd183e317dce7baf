/*
 * Takes a toast through fade-in, wait and fade-out with one opacity animation and one timer.
 * show() places the widget and starts the fade-in and the timer; the timer leads to
 * hideAnimation(), which runs the animation the other way and has its end call close(). close()
 * stops both, hides the widget and emits closed(). As the animation serves both directions, the
 * connection to close() is made for a fade-out and removed before a fade-in.
 */
#include "ui/widgets/NotificationWidget.h"

#include "ui/widgets/NotificationCloseButton.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace Zelvorin {

// The objects pointed to are children of the widget and go with it, so nothing is freed here.
struct NotificationWidgetPrivate
{
    QTimer* autoCloseTimer = nullptr;
    CloseButton* closeButton = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QColor background{224, 64, 64, 255};
    QGraphicsOpacityEffect* effect = nullptr;
    QPropertyAnimation* animation = nullptr;
    double startOpacity = 0.0;
    double endOpacity = 1.0;
    // At zero or below show() starts no timer, and the toast stays until close() or
    // hideAnimation() is called.
    double autoCloseDelayMs = 5000;
    // Empty until the first fade-out; disconnecting an empty connection is harmless.
    QMetaObject::Connection closeWhenFaded;
};

namespace {

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    // Set for every colour group, so the text keeps its colour in an inactive window too.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        palette.setColor(QPalette::ColorGroup(group), QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

NotificationWidget::NotificationWidget(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<NotificationWidgetPrivate>())
{
    // Leaves the corners outside the rounded box clear.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);

    d->autoCloseTimer = new QTimer(this);
    d->closeButton = new CloseButton(this);
    d->closeButton->setText(QStringLiteral("X"));
    d->titleLabel = new QLabel(this);
    d->titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont titleFont = d->titleLabel->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setItalic(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    d->titleLabel->setFont(titleFont);
    d->messageLabel = new QLabel(this);
    d->messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    d->messageLabel->setWordWrap(true);
    QFont messageFont = d->messageLabel->font();
    messageFont.setPointSize(messageFont.pointSize() + 1);
    d->messageLabel->setFont(messageFont);
    // Titles and messages may come from outside; never let them turn into markup.
    d->titleLabel->setTextFormat(Qt::PlainText);
    d->messageLabel->setTextFormat(Qt::PlainText);
    // Needs both labels and the close button, so it comes after all three are made.
    setTextColor(Qt::white);

    auto* layout = new QGridLayout(this);
    layout->addWidget(d->titleLabel, 0, 0);
    layout->addWidget(d->closeButton, 0, 1);
    layout->addWidget(d->messageLabel, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 0);
    layout->setRowStretch(0, 0);
    layout->setRowStretch(1, 1);

    d->effect = new QGraphicsOpacityEffect(this);
    d->effect->setOpacity(0.0);
    setGraphicsEffect(d->effect);
    // Animates by property name: each step goes through setOpacity() into the effect, which
    // therefore has to exist before the animation runs.
    d->animation = new QPropertyAnimation(this, "opacity", this);

    connect(d->closeButton, &QPushButton::clicked, this, &NotificationWidget::close);
    connect(d->autoCloseTimer, &QTimer::timeout, this, &NotificationWidget::hideAnimation);
    // Hidden explicitly, so that the toast does not appear with its parent before show() is
    // called.
    QWidget::hide();
}

NotificationWidget::~NotificationWidget() = default;

double NotificationWidget::opacity() const
{
    return d->effect->opacity();
}

QColor NotificationWidget::backgroundColor() const
{
    return d->background;
}

QString NotificationWidget::title() const
{
    return d->titleLabel->text();
}

QString NotificationWidget::message() const
{
    return d->messageLabel->text();
}

void NotificationWidget::setBackgroundColor(QColor color)
{
    d->background = color;
}

void NotificationWidget::setTextColor(QColor color)
{
    setLabelColor(d->titleLabel, color);
    setLabelColor(d->messageLabel, color);
    d->closeButton->setColor(color);
}

void NotificationWidget::setTitle(QString title)
{
    d->titleLabel->setText(title);
    // A new text can change the size, and the toast has to be moved to stay in the corner.
    updatePosition();
}

void NotificationWidget::setMessage(QString text)
{
    d->messageLabel->setText(text);
    updatePosition();
}

void NotificationWidget::setOpacity(double opacity)
{
    d->effect->setOpacity(opacity);
}

void NotificationWidget::setStartOpacity(double opacity)
{
    d->startOpacity = opacity;
}

void NotificationWidget::setEndOpacity(double opacity)
{
    d->endOpacity = opacity;
}

void NotificationWidget::show()
{
    updatePosition();
    // A fade-out still under way must not close the toast that is shown again.
    disconnect(d->closeWhenFaded);
    d->animation->stop();
    // Qualified, since a plain show() would call this function again.
    QWidget::show();
    startFade(d->startOpacity, d->endOpacity);
    // The delay counts from here and includes the fade-in: with the defaults the toast is fully
    // visible at 1000 ms, starts to fade at 5000 ms and closes at 6000 ms. Showing it again
    // restarts the delay.
    if (d->autoCloseDelayMs > 0) {
        d->autoCloseTimer->setSingleShot(true);
        d->autoCloseTimer->start(int(d->autoCloseDelayMs));
    }
}

void NotificationWidget::close()
{
    // Closed once: neither the auto-close still pending nor a fade-out under way closes it again.
    d->autoCloseTimer->stop();
    disconnect(d->closeWhenFaded);
    d->animation->stop();
    hide();
    // Emitted last, so a receiver finds the toast hidden and its timer and animation stopped.
    emit closed();
}

void NotificationWidget::updatePosition()
{
    // Sized first, because the position depends on it: a toast of 200 by 80 in a parent of 800 by
    // 600 lands at 600, 520. Without a parent it is sized but not moved.
    adjustSize();
    if (QWidget* owner = parentWidget())
        move(owner->width() - width(), owner->height() - height());
}

void NotificationWidget::hideAnimation()
{
    d->animation->stop();
    // Drops the connection of an earlier call; with two of them one fade would call close() twice.
    disconnect(d->closeWhenFaded);
    d->closeWhenFaded = connect(d->animation, &QPropertyAnimation::finished, this, &NotificationWidget::close);
    startFade(d->endOpacity, d->startOpacity);
}

void NotificationWidget::startFade(double from, double to)
{
    d->animation->setDuration(FadeMs);
    d->animation->setStartValue(from);
    d->animation->setEndValue(to);
    d->animation->start();
}

void NotificationWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(d->background);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // The inset keeps the outline and its antialiased edge inside the widget.
    painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 10, 10, Qt::AbsoluteSize);
}

} // namespace Zelvorin
