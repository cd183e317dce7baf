#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>

// Looks at what a button actually shows: its icon as rendered at its icon size.
namespace WidgetProbe {

inline QImage iconImage(const QAbstractButton& button)
{
    return button.icon().pixmap(button.iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour of the first fully opaque pixel of the button's icon; invalid when none is.
inline QColor iconColor(const QAbstractButton& button)
{
    const QImage image = iconImage(button);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255)
                return image.pixelColor(x, y);
    return QColor();
}

// The icon's coverage alone, so two icons of different colours can be compared by shape.
inline QImage iconShape(const QAbstractButton& button)
{
    return iconImage(button).convertToFormat(QImage::Format_Alpha8);
}

// Matches the style sheet's rules anew, as widgets do after a property change.
inline void repolish(QWidget& widget)
{
    widget.style()->unpolish(&widget);
    widget.style()->polish(&widget);
}

// Paints the widget once, as a real paint would.
inline void paint(QWidget& widget)
{
    (void)widget.grab();
}

// What a shown widget's window shows: the pixels its paints left in the window's backing store.
inline QImage onScreen(QWidget& widget)
{
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels that differ between two images; -1 when their sizes differ.
inline int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Records the regions a widget is asked to paint, as an event filter on it.
class PaintRegions : public QObject
{
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }

    QRegion all() const
    {
        QRegion region;
        for (const QRegion& part : regions)
            region += part;
        return region;
    }

    QList<QRegion> regions;
};

} // namespace WidgetProbe
