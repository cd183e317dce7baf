/*
 * Limits repainting to the pixels that changed. updateChanged() requests the area a new state
 * touches, paintRegion() settles what a paint event has to draw, and drawInside() copies the
 * matching parts of a cached picture. Both region functions take the new state over through a
 * callback that returns the changed pixels, so the drawn state and the requested area stay in
 * step. GlyphLine works out such an area for a line of glyphs.
 */
#include "ui/widgets/PartialPaint.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QWidget>

namespace Zelvorin {

QRect paddedArea(const QRectF& area)
{
    // A span from 10.3 to 20.6 grows to 8.3 to 22.6 and is rounded outwards to the edges 8 and 23.
    return area.adjusted(-2, -2, 2, 2).toAlignedRect();
}

QRegion paintRegion(QWidget& widget, const QPaintEvent& event, const QPaintDevice* paintingOn, bool rebuilt,
                    const std::function<QRegion()>& adoptNow)
{
    const QRegion region = event.region() & widget.rect();
    const bool whole = QRegion(widget.rect()).subtracted(region).isEmpty();
    // Other partial paints keep to the old state: adopting the new one here would count changes
    // outside the region as drawn while the window still shows the old pixels there.
    if (whole || rebuilt) {
        const QRegion changed = adoptNow();
        QBackingStore* store = widget.backingStore();
        const bool paintsWindow = store && paintingOn == store->paintDevice();
        if (!whole)
            widget.update(); // the new drawing everywhere
        else if (!changed.isEmpty() && !paintsWindow)
            widget.update(changed); // the window still shows the state before
    }
    return region;
}

bool updateChanged(QWidget& widget, bool whole, const std::function<QRegion()>& adoptChanges)
{
    // The callback is not run here; the full paint that follows can adopt the state through
    // paintRegion().
    if (whole) {
        widget.update();
        return true;
    }
    const QRegion changed = adoptChanges();
    if (changed.isEmpty())
        return false;
    widget.update(changed);
    return true;
}

namespace {

template <class Picture, class Draw>
void drawPartsInside(QPainter& painter, const QRegion& region, const QPoint& at, const Picture& picture, Draw draw)
{
    const QRect area(at, picture.size());
    if (picture.isNull() || !region.intersects(area))
        return;
    // Each part clipped to itself: under a clip of several rectangles (a paint event's region)
    // the raster engine would not copy rows but blend them span by span, waking its thread pool
    // for every tall part.
    painter.save();
    for (const QRect& part : region) {
        const QRect overlap = part & area;
        if (overlap.isEmpty())
            continue;
        // Replaces the clip of the part before; the save and restore around the loop bring the
        // caller's clip back.
        painter.setClipRect(overlap);
        // The source is the same part in the picture's own coordinates: with the picture at 10,
        // 20, a part starting at 15, 30 is read from 5, 10.
        draw(overlap, overlap.translated(-at));
    }
    painter.restore();
}

} // namespace

void drawInside(QPainter& painter, const QRegion& region, const QPoint& at, const QPixmap& picture)
{
    drawPartsInside(painter, region, at, picture,
                    [&](const QRect& target, const QRect& source) { painter.drawPixmap(target, picture, source); });
}

void drawInside(QPainter& painter, const QRegion& region, const QPoint& at, const QImage& picture)
{
    drawPartsInside(painter, region, at, picture,
                    [&](const QRect& target, const QRect& source) { painter.drawImage(target, picture, source); });
}

GlyphLine::Layout GlyphLine::layOut(const QRawFont& font, const QString& text)
{
    Layout layout;
    layout.glyphs = font.glyphIndexesForString(text);
    layout.positions.reserve(layout.glyphs.size());
    double width = 0.0;
    for (const QPointF& advance : font.advancesForGlyphIndexes(layout.glyphs)) {
        // Each glyph starts where the advances before it end: advances of 7, 7 and 4 give the
        // positions 0, 7 and 14 and a width of 18.
        layout.positions.append(QPointF(width, 0.0));
        width += advance.x();
    }
    layout.size = QSizeF(width, font.ascent() + font.descent());
    return layout;
}

QRegion GlyphLine::place(const QRawFont& font, const Layout& layout, const QPointF& at, bool whole)
{
    QList<QRect> areas;
    areas.reserve(layout.glyphs.size());
    for (qsizetype index = 0; index < layout.glyphs.size(); ++index)
        areas.append(paddedArea(font.boundingRect(layout.glyphs.at(index)).translated(at + layout.positions.at(index))));
    QRegion changed;
    // With unequal counts the glyphs cannot be compared by index, and the old lists could be read
    // past their end.
    if (whole || areas.size() != glyphAreas.size()) {
        for (const QRect& area : std::as_const(glyphAreas))
            changed += area;
        for (const QRect& area : std::as_const(areas))
            changed += area;
    } else {
        const QList<quint32> before = run.glyphIndexes();
        for (qsizetype index = 0; index < areas.size(); ++index) {
            // When 128 becomes 129 in the same place with equal advances, only the last glyph's
            // old and new areas are returned: the old to be cleared, the new to be drawn.
            if (layout.glyphs.at(index) != before.at(index) || areas.at(index) != glyphAreas.at(index)) {
                changed += glyphAreas.at(index);
                changed += areas.at(index);
            }
        }
    }
    // Replaced only now, since the comparison above needs the glyphs and areas still shown.
    run = QGlyphRun();
    run.setRawFont(font);
    run.setGlyphIndexes(layout.glyphs);
    run.setPositions(layout.positions);
    origin = at;
    glyphAreas = areas;
    return changed;
}

void GlyphLine::draw(QPainter& painter) const
{
    painter.drawGlyphRun(origin, run);
}

} // namespace Zelvorin
