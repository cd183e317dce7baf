/*
 * Gives a tool button the same late icon refresh: a path loads the drawing, and each paint updates
 * the tinted pixmap before the base class draws.
 */
#include "ui/widgets/SvgToolButton.h"

#include "ui/widgets/SvgWidgetPrivate.h"

namespace Zelvorin {

SvgToolButton::SvgToolButton(QWidget* parent)
    : QToolButton(parent)
    , d(std::make_unique<SvgWidgetPrivate>())
{
}

SvgToolButton::~SvgToolButton() = default;

void SvgToolButton::setSvgPath(const QString& path)
{
    d->setButtonPath(this, path);
}

void SvgToolButton::paintEvent(QPaintEvent* event)
{
    d->updateButtonIcon(this);
    QToolButton::paintEvent(event);
}

} // namespace Zelvorin
