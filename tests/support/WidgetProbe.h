#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QImage>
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

} // namespace WidgetProbe
