#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSize>
#include <QVector>

#include <algorithm>

class QPainter;

namespace Zelvorin {

// An image of a window of pixel columns that moves on by whole columns, kept as a ring: moving
// the window moves where the ring starts (nothing is copied), and the columns that leave at the
// start are the ones the newest take. The window's column x is kept in the image's column
// (origin + x) modulo the width. Columns are counted in the window unless said otherwise.
class ColumnRing
{
public:
    // The window's columns `from` to `to`.
    struct Strip
    {
        int from = 0;
        int to = 0;

        bool operator==(const Strip& other) const { return from == other.from && to == other.to; }
    };

    // A clear window of `size` device pixels at `ratio`, its first column in the image's first;
    // the image is kept when it has that size and ratio already.
    void reset(const QSize& size, double ratio);
    // The window moved on by `shift` columns (none when not above 0): what was its column `shift`
    // is now its first, and the columns that scrolled in hold what scrolled out until drawn again.
    void scroll(int shift);
    // The columns to draw again after a scroll by `shift`: those up to `left` (-1: none) and from
    // `right` on (the width: none) whose line changed, and the ones that scrolled in; one strip of
    // the whole window where those meet.
    QVector<Strip> strips(int shift, int left, int right) const;
    // Clears the strip's columns.
    void clear(const Strip& strip);
    // Draws a line (as drawColumnRuns does) into the strip's columns, rows `top` to `bottom`.
    void drawLine(const Strip& strip, int top, int bottom, const QVector<QPointF>& points, QRgb color);
    // Paints the rows that hold ink in the window's order, its top-left corner at `at` (in the
    // painter's logical pixels).
    void paint(QPainter& painter, const QPointF& at) const;

    // For each part of the image that holds the window's columns `from` to `to` (at most two,
    // in the window's order): `each(from, to, shift)`, the window's column x being kept in the
    // image's column x + shift.
    template <class Each>
    void eachPiece(int from, int to, Each each) const
    {
        // The window's column kept in the image's first column.
        const int wrap = image.width() - origin;
        if (from < wrap)
            each(from, std::min(to, wrap - 1), origin);
        if (to >= wrap)
            each(std::max(from, wrap), to, origin - image.width());
    }

    QSize size() const { return image.size(); }
    double ratio() const { return image.devicePixelRatio(); }
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    bool hasInk() const { return inkBottom >= inkTop; }

private:
    QImage image;
    // The image column the window's first column is kept in.
    int origin = 0;
    // Rows that may hold ink.
    int inkTop = 0;
    int inkBottom = -1;
};

} // namespace Zelvorin
