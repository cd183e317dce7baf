#include "ui/widgets/SvgWidgetPrivate.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOption>

namespace Zelvorin {

namespace {

QPalette::ColorGroup colorGroup(const QStyleOption& option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

} // namespace

SvgWidgetPrivate::SvgWidgetPrivate(const QString& path, const QColor& color)
    : svgPath(path)
    , tint(color)
{
    load();
}

SvgWidgetPrivate::SvgWidgetPrivate(const SvgWidgetPrivate& other)
    : svgPath(other.svgPath)
    , tint(other.tint)
    , iconSize(other.iconSize)
{
    load();
}

void SvgWidgetPrivate::setPath(const QString& path)
{
    if (path == svgPath)
        return;
    svgPath = path;
    rendered = QPixmap();
    load();
}

bool SvgWidgetPrivate::setColor(const QColor& color)
{
    if (color == tint)
        return false;
    tint = color;
    return true;
}

void SvgWidgetPrivate::setSize(const QSize& size)
{
    iconSize = size;
}

void SvgWidgetPrivate::render()
{
    stale = false;
    rendered = QPixmap();
    if (iconSize.isEmpty())
        return;
    for (const Drawn& kept : std::as_const(drawn)) {
        if (kept.tint == tint.rgba() && kept.size == iconSize) {
            rendered = kept.pixmap;
            return;
        }
    }
    QPixmap pixmap(iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (renderer)
        renderer->render(&painter, QRectF(pixmap.rect()));
    // Keep the drawing's coverage, replace its colours by the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    rendered = pixmap;
    if (drawn.size() >= DrawnKept)
        drawn.removeFirst();
    drawn.append({tint.rgba(), iconSize, pixmap});
}

void SvgWidgetPrivate::setButtonPath(QAbstractButton* button, const QString& path)
{
    if (path.isEmpty())
        button->setIcon(QIcon());
    setPath(path);
}

void SvgWidgetPrivate::updateButtonIcon(QAbstractButton* button)
{
    if (svgPath.isEmpty())
        return;
    QStyleOption option;
    option.initFrom(button);
    const bool colorChanged = setColor(option.palette.color(colorGroup(option), QPalette::ButtonText));
    const QSize size = button->iconSize();
    const bool sizeChanged = size != iconSize;
    setSize(size);
    if (!colorChanged && !sizeChanged && !stale)
        return;
    render();
    button->setIcon(QIcon(rendered));
}

void SvgWidgetPrivate::load()
{
    stale = true;
    drawn.clear();
    renderer.reset(svgPath.isEmpty() ? nullptr : new QSvgRenderer(svgPath));
}

} // namespace Zelvorin
