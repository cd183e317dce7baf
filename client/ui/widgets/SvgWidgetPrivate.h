#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QSvgRenderer>

#include <memory>

class QAbstractButton;

namespace Zelvorin {

// The tinted icon cache of the SVG buttons: an SVG drawn at the icon size and filled
// with one colour, kept until the path, the colour or the size changes. The few colours
// and sizes a button takes in turn (enabled, disabled, flashing) are kept drawn, so
// coming back to one gives the same pixmap: Qt's pixmap cache keys on it, and a new
// pixmap for every change of state would fill that cache with copies.
class SvgWidgetPrivate
{
public:
    explicit SvgWidgetPrivate(const QString& path = QString(), const QColor& color = Qt::black);
    SvgWidgetPrivate(const SvgWidgetPrivate& other);
    SvgWidgetPrivate& operator=(const SvgWidgetPrivate&) = delete;

    QString path() const { return svgPath; }
    QPixmap pixmap() const { return rendered; }

    void setPath(const QString& path);
    bool setColor(const QColor& color);
    void setSize(const QSize& size);
    void render();

    // An empty path also takes the button's icon away.
    void setButtonPath(QAbstractButton* button, const QString& path);

    // Gives the button a pixmap in its current button-text colour at its icon size,
    // rendering only when something changed; nothing for an empty path.
    void updateButtonIcon(QAbstractButton* button);

private:
    void load();

    QString svgPath;
    // Shared by the icons of one resource path; drawn from only, never changed.
    std::shared_ptr<QSvgRenderer> renderer;
    QColor tint;
    QSize iconSize;
    QPixmap rendered;
    bool stale = true;

    struct Drawn
    {
        QRgb tint;
        QSize size;
        QPixmap pixmap;
    };
    static constexpr int DrawnKept = 8;
    QList<Drawn> drawn; // the newest last
};

} // namespace Zelvorin
