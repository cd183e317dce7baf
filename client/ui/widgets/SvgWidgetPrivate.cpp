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
    : m_path(path)
    , m_color(color)
{
    load();
}

SvgWidgetPrivate::SvgWidgetPrivate(const SvgWidgetPrivate& other)
    : m_path(other.m_path)
    , m_color(other.m_color)
    , m_size(other.m_size)
{
    load();
}

void SvgWidgetPrivate::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_pixmap = QPixmap();
    load();
}

bool SvgWidgetPrivate::setColor(const QColor& color)
{
    if (color == m_color)
        return false;
    m_color = color;
    return true;
}

void SvgWidgetPrivate::setSize(const QSize& size)
{
    m_size = size;
}

void SvgWidgetPrivate::render()
{
    m_stale = false;
    m_pixmap = QPixmap();
    if (m_size.isEmpty())
        return;
    QPixmap pixmap(m_size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (m_renderer)
        m_renderer->render(&painter, QRectF(pixmap.rect()));
    // Keep the drawing's coverage, replace its colours by the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), m_color);
    painter.end();
    m_pixmap = pixmap;
}

void SvgWidgetPrivate::setButtonPath(QAbstractButton* button, const QString& path)
{
    if (path.isEmpty())
        button->setIcon(QIcon());
    setPath(path);
}

void SvgWidgetPrivate::updateButtonIcon(QAbstractButton* button)
{
    if (m_path.isEmpty())
        return;
    QStyleOption option;
    option.initFrom(button);
    const bool colorChanged = setColor(option.palette.color(colorGroup(option), QPalette::ButtonText));
    const QSize size = button->iconSize();
    const bool sizeChanged = size != m_size;
    setSize(size);
    if (!colorChanged && !sizeChanged && !m_stale)
        return;
    render();
    button->setIcon(QIcon(m_pixmap));
}

void SvgWidgetPrivate::load()
{
    m_stale = true;
    m_renderer.reset(m_path.isEmpty() ? nullptr : new QSvgRenderer(m_path));
}

} // namespace Zelvorin
