/*
 * Turns an SVG into a one-colour pixmap and keeps a button's icon in step with its palette. A new
 * path loads a renderer and marks the pixmap stale; at paint time updateButtonIcon takes in colour
 * and size, and calls render only if one of them changed or the path did. Render first looks for
 * an earlier pixmap of the same colour and size.
 */
#include "ui/widgets/SvgWidgetPrivate.h"

#include <QAbstractButton>
#include <QHash>
#include <QPainter>
#include <QStyleOption>

namespace Zelvorin {

namespace {

QPalette::ColorGroup colorGroup(const QStyleOption& option)
{
    // Disabled is tested first, so it wins in an active window too.
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

// Many buttons show the same few icons (at start, 68 buttons show 13): an icon of the program's
// resources, which cannot change, is read once while any button holds it. A file may change
// between reads, so it is read by each.
std::shared_ptr<QSvgRenderer> rendererFor(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    if (!path.startsWith(QLatin1String(":/")))
        return std::make_shared<QSvgRenderer>(path);
    // Weak pointers keep no drawing alive. An unknown path yields an empty pointer, whose lock()
    // is null just as after the last holder went, so both cases read again.
    static QHash<QString, std::weak_ptr<QSvgRenderer>> read;
    std::shared_ptr<QSvgRenderer> renderer = read.value(path).lock();
    if (!renderer) {
        renderer = std::make_shared<QSvgRenderer>(path);
        read.insert(path, renderer);
    }
    return renderer;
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
    // Pixmaps are not copied; the copy starts stale and draws its own.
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
    // An empty size also ends here with a null pixmap; a later usable size counts as a change and
    // draws.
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
    // With eight kept, a ninth combination drops the one drawn first, even if it was used
    // recently.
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
    // Colour and size are both stored before the test below, so a change of both needs one render.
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
    // The kept pixmaps are keyed by colour and size alone, so those of the old path must go.
    drawn.clear();
    renderer = rendererFor(svgPath);
}

} // namespace Zelvorin
