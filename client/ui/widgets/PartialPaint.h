#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSizeF>

#include <functional>

class QImage;
class QPaintDevice;
class QPaintEvent;
class QPainter;
class QPixmap;
class QPoint;
class QRawFont;
class QString;
class QWidget;

namespace Zelvorin {

// What instruments that repaint only the pixels that changed share.

// Antialiased edges are blended a pixel or so past a shape's exact bounds.
QRect paddedArea(const QRectF& area);

// The region a paint event must draw. A paint of the whole widget, or one after its cached
// drawing was rebuilt, shows what is set now: `adoptNow` takes that state and returns the pixels it
// changed, and what the window still shows from before is asked for again (a grab or render paints
// elsewhere, `paintingOn` being the widget's redirected(), and leaves the window as it was).
QRegion paintRegion(QWidget& widget, const QPaintEvent& event, const QPaintDevice* paintingOn, bool rebuilt,
                    const std::function<QRegion()>& adoptNow);

// Asks for a repaint of all of `widget` when `whole`, else of the area `adoptChanges` returns
// (after taking what changed into the drawn state). True when a repaint was asked for.
bool updateChanged(QWidget& widget, bool whole, const std::function<QRegion()>& adoptChanges);

// Copies the parts of a cached picture placed at `at` that lie inside `region`: the rest of the
// window already shows them.
void drawInside(QPainter& painter, const QRegion& region, const QPoint& at, const QPixmap& picture);
void drawInside(QPainter& painter, const QRegion& region, const QPoint& at, const QImage& picture);

// A number drawn as glyphs looked up in a raw font, unshaped: digits need no shaping, and knowing
// where each glyph lands lets a new number repaint only the glyphs that differ.
class GlyphLine
{
public:
    // A text's glyphs laid out from the start of their baseline; `size` is the advance by the
    // font's ascent plus descent.
    struct Layout
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QSizeF size;
    };
    static Layout layOut(const QRawFont& font, const QString& text);

    // Shows `layout` with its baseline starting at `at` and returns the pixels that change: each
    // glyph that differs or moved, where it was and where it is; every glyph, old and new, when
    // `whole` or the number of glyphs changed.
    QRegion place(const QRawFont& font, const Layout& layout, const QPointF& at, bool whole);

    void draw(QPainter& painter) const;
    // Where each glyph shown is painted.
    const QList<QRect>& areas() const { return glyphAreas; }

private:
    QGlyphRun run;
    QPointF origin;
    QList<QRect> glyphAreas;
};

} // namespace Zelvorin
