/*
 * Puts off choosing the icon's colour and size until the button paints. Setting a path only loads
 * the drawing; each paint then lets the private part refresh the icon before the base class draws
 * the button.
 */
#include "ui/widgets/SvgPushButton.h"

#include "ui/widgets/SvgWidgetPrivate.h"

#include <QStyle>

namespace Zelvorin {

SvgPushButton::SvgPushButton(QWidget* parent)
    : QPushButton(parent)
    , d(std::make_unique<SvgWidgetPrivate>())
{
}

SvgPushButton::SvgPushButton(const QString& svgPath, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , d(std::make_unique<SvgWidgetPrivate>())
{
    if (!svgPath.isEmpty())
        d->setPath(svgPath);
}

SvgPushButton::SvgPushButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , d(std::make_unique<SvgWidgetPrivate>())
{
}

SvgPushButton::~SvgPushButton() = default;

void SvgPushButton::setSvgPath(const QString& path)
{
    d->setButtonPath(this, path);
}

void SvgPushButton::repolish()
{
    // Unpolishing first drops the style's earlier setup, so polishing matches the rules against
    // the current properties.
    style()->unpolish(this);
    style()->polish(this);
}

void SvgPushButton::paintEvent(QPaintEvent* event)
{
    // Has to precede the base paint, which draws the icon set at that moment.
    d->updateButtonIcon(this);
    QPushButton::paintEvent(event);
}

} // namespace Zelvorin
