#include "ui/widgets/ColumnRaster.h"

#include <QImage>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Zelvorin {

namespace {

bool finite(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// What the line does within one pixel column, gathered piece by piece and written once the line
// has left the column.
class Runs
{
public:
    Runs(QImage& image, const QRect& clip, QRgb color, int shift)
        : bits(image.bits())
        , stride(image.bytesPerLine())
        , shift(shift)
        , clip(clip)
        , reach(clip.adjusted(-1, 0, 1, 0))
    {
        for (int alpha = 0; alpha < 256; ++alpha) {
            const auto part = [alpha](int channel) { return uint((channel * alpha + 127) / 255); };
            shades[size_t(alpha)] =
                (uint(alpha) << 24) | (part(qRed(color)) << 16) | (part(qGreen(color)) << 8) | part(qBlue(color));
        }
    }

    // The part of the line from `a` to `b`, both within `column`.
    void extend(int column, const QPointF& a, const QPointF& b)
    {
        const int direction = b.y() > a.y() ? 1 : b.y() < a.y() ? -1 : 0;
        if (column != current) {
            flush();
            current = column;
            top = std::min(a.y(), b.y());
            bottom = std::max(a.y(), b.y());
            in = a;
            out = b;
            heading = direction;
            turns = false;
            path.clear();
            path.append(a);
            path.append(b);
            return;
        }
        top = std::min(top, std::min(a.y(), b.y()));
        bottom = std::max(bottom, std::max(a.y(), b.y()));
        // Once it turned, the column is inked whole: its path no longer matters.
        if (turns)
            return;
        // The line turns back within the column, or starts anew after a break in it.
        if (a.x() != out.x() || a.y() != out.y() || (direction != 0 && heading != 0 && direction != heading)) {
            turns = true;
            return;
        }
        if (heading == 0)
            heading = direction;
        out = b;
        path.append(b);
    }

    void flush()
    {
        const int column = current;
        current = NoColumn;
        if (column == NoColumn || !(top <= bottom))
            return;
        if (turns) {
            // Back and forth (a dense series): the column is inked from its highest to its lowest
            // point, as the painter's line ends at its points; at least a pixel's height of it.
            const double more = std::max(0.0, (1.0 - (bottom - top)) / 2.0);
            fill(column, top - more, bottom + more);
            return;
        }
        const double rise = bottom - top;
        const double run = out.x() - in.x();
        if (rise <= run) {
            // Flat: one pixel's height of ink around the line's middle, split between the rows
            // it lies across.
            const double middle = (top + bottom) / 2.0;
            fill(column, middle - 0.5, middle + 0.5);
            return;
        }
        // Steep: one pixel's width of ink in each row, split between the columns it lies across.
        steep(column);
    }

    // One segment, left to right, cut at the clip's left and right edges and split into the
    // columns it crosses.
    void segment(const QPointF& a, const QPointF& b)
    {
        // Most segments of a dense series lie within one column.
        if (a.x() >= reach.left() && b.x() < reach.right() + 1.0) {
            const int column = floorOf(a.x());
            if (column == floorOf(b.x())) {
                extend(column, a, b);
                return;
            }
        }
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        // Within one column, or so steep that its slope overflows.
        if (a.x() == b.x() || !std::isfinite(slope)) {
            if (a.x() >= reach.left() && a.x() < reach.right() + 1.0)
                extend(floorOf(a.x()), a, QPointF(a.x(), b.y()));
            return;
        }
        const double left = std::max(a.x(), double(reach.left()));
        const double right = std::min(b.x(), reach.right() + 1.0);
        if (left > right || left >= reach.right() + 1.0)
            return;
        // From the nearer end: with an end far off the image the other would lose all precision.
        const auto valueAt = [&](double x) {
            return x - a.x() <= b.x() - x ? a.y() + (x - a.x()) * slope : b.y() - (b.x() - x) * slope;
        };
        const int firstColumn = floorOf(left);
        const int lastColumn = std::min(floorOf(right), reach.right());
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double from = std::max(left, double(column));
            const double to = std::min(right, column + 1.0);
            extend(column, QPointF(from, valueAt(from)), QPointF(to, valueAt(to)));
        }
    }

private:
    static constexpr int NoColumn = std::numeric_limits<int>::min();

    // The rows from `top` to `bottom`, each split between the two columns the line's middle lies
    // across at that row. The line only goes one way up or down here, so each row meets one
    // piece of it, found walking the pieces along with the rows.
    void steep(int column)
    {
        const double first = std::max(top, double(clip.top()));
        const double last = std::min(bottom, clip.bottom() + 1.0);
        if (!(first < last))
            return;
        // Top to bottom.
        if (path.front().y() > path.back().y())
            std::reverse(path.begin(), path.end());
        const int firstRow = floorOf(first);
        const int lastRow = floorOf(std::ceil(last)) - 1;
        // Half a pixel left of the line's middle at height y: it leans into columns floor(x) and
        // the next. `piece` moves on to the piece holding y.
        qsizetype piece = 0;
        const auto xAt = [&](double y) {
            while (piece + 2 < path.size() && path.at(piece + 1).y() < y)
                ++piece;
            const QPointF& from = path.at(piece);
            const QPointF& to = path.at(piece + 1);
            return (to.y() == from.y() ? to.x() : from.x() + (y - from.y()) * (to.x() - from.x()) / (to.y() - from.y()))
                   - 0.5;
        };
        // Both columns it may lean into inside the clip, or each pixel checked.
        const bool inside = column - 1 >= clip.left() && column + 1 <= clip.right();
        const auto put = [&](uchar* line, int row, int left, int ink, int share) {
            if (inside && left >= column - 1 && left <= column) {
                auto* pixels = reinterpret_cast<quint32*>(line) + left + shift;
                pixels[0] = over(pixels[0], ink - share);
                pixels[1] = over(pixels[1], share);
            } else {
                add(left, row, (ink - share) / 255.0);
                add(left + 1, row, share / 255.0);
            }
        };
        // The end rows, covered in part.
        for (const int row : {firstRow, lastRow}) {
            const double x = xAt(std::clamp(row + 0.5, top, bottom));
            const int left = floorOf(x);
            const auto ink = int((std::min(row + 1.0, last) - std::max(double(row), first)) * 255.0 + 0.5);
            put(bits + qsizetype(row) * stride, row, left, ink, int((x - left) * ink + 0.5));
            if (lastRow == firstRow)
                return;
        }
        // The rows between, whole, piece by piece in steps of a 65536th of a pixel.
        piece = 0;
        uchar* line = bits + qsizetype(firstRow + 1) * stride;
        for (int row = firstRow + 1; row < lastRow;) {
            auto fixed = qint64(xAt(row + 0.5) * 65536.0 + 0.5);
            const QPointF& from = path.at(piece);
            const double to = path.at(piece + 1).y();
            // Rows whose middle lies on this piece.
            const int end = piece + 2 < path.size() ? std::clamp(floorOf(to - 0.5) + 1, row + 1, lastRow) : lastRow;
            const auto step =
                qint64((to == from.y() ? 0.0 : (path.at(piece + 1).x() - from.x()) / (to - from.y())) * 65536.0);
            if (!inside) {
                for (; row < end; ++row, line += stride, fixed += step)
                    put(line, row, int(fixed >> 16), 255, int((fixed >> 8) & 0xff));
                continue;
            }
            // The line's middle stays within the column, so it leans into this column and the
            // one before or after, all inside the clip.
            for (; row < end; ++row, line += stride, fixed += step) {
                auto* pixels = reinterpret_cast<quint32*>(line) + (fixed >> 16) + shift;
                const auto share = int((fixed >> 8) & 0xff);
                pixels[0] = over(pixels[0], 255 - share);
                pixels[1] = over(pixels[1], share);
            }
        }
    }

    // floor() without the library call, for what fits an int.
    static int floorOf(double value)
    {
        const auto whole = int(value);
        return value < whole ? whole - 1 : whole;
    }

    // Ink from `from` to `to` down one column, the end rows by how much of them it covers. Compared
    // as doubles first: a run may reach far beyond the image.
    void fill(int column, double from, double to)
    {
        from = std::max(from, double(clip.top()));
        to = std::min(to, clip.bottom() + 1.0);
        if (!(from < to) || column < clip.left() || column > clip.right())
            return;
        const int first = floorOf(from);
        const int last = floorOf(std::ceil(to)) - 1;
        if (first == last) {
            add(column, first, to - from);
            return;
        }
        add(column, first, first + 1.0 - from);
        uchar* at = bits + qsizetype(first + 1) * stride + qsizetype(column + shift) * 4;
        for (int row = first + 1; row < last; ++row, at += stride)
            *reinterpret_cast<quint32*>(at) = shades[255];
        add(column, last, to - last);
    }

    // The pen over what is there where it covers `covered` of a pixel (0 to 1).
    void add(int column, int row, double covered)
    {
        if (column < clip.left() || column > clip.right() || row < clip.top() || row > clip.bottom())
            return;
        auto& pixel = reinterpret_cast<quint32*>(bits + qsizetype(row) * stride)[column + shift];
        pixel = over(pixel, int(covered * 255.0 + 0.5));
    }

    // The pen at `alpha` (0 to 255) over a premultiplied pixel.
    quint32 over(quint32 pixel, int alpha) const
    {
        if (alpha >= 255)
            return shades[255];
        if (alpha <= 0)
            return pixel;
        // Mostly drawn onto nothing.
        if (pixel == 0)
            return shades[size_t(alpha)];
        // Two channels at a time, each times the part left of it, rounded.
        const auto rest = quint32(255 - alpha);
        quint32 even = (pixel & 0xff00ffu) * rest;
        even = ((even + ((even >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
        quint32 odd = ((pixel >> 8) & 0xff00ffu) * rest;
        odd = (odd + ((odd >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
        return shades[size_t(alpha)] + (even | odd);
    }

    uchar* bits;
    qsizetype stride;
    // Added to a column where it is written.
    int shift;
    QRect clip;
    // The columns traced: the clip's and one on either side.
    QRect reach;
    // The pen's colour premultiplied by each alpha.
    std::array<quint32, 256> shades{};
    int current = NoColumn;
    double top = 0.0;
    double bottom = 0.0;
    // Where the line entered the column and where it has got to.
    QPointF in;
    QPointF out;
    // Down (1), up (-1) or level (0) so far.
    int heading = 0;
    bool turns = false;
    // The line's points within the column, from where it entered.
    QVarLengthArray<QPointF, 32> path;
};

} // namespace

bool drawColumnRuns(QImage& image, const QRect& clip, const QVector<QPointF>& points, QRgb color, int shift)
{
    // Blended channel by channel: opaque or premultiplied pixels only.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    double lastX = -std::numeric_limits<double>::infinity();
    for (const QPointF& point : points) {
        if (!finite(point))
            continue;
        if (point.x() < lastX)
            return false;
        lastX = point.x();
    }
    const QRect area = clip & image.rect().translated(-shift, 0);
    if (area.isEmpty())
        return true;
    Runs runs(image, area, color, shift);
    for (qsizetype index = 1; index < points.size(); ++index) {
        const QPointF& a = points.at(index - 1);
        const QPointF& b = points.at(index);
        if (finite(a) && finite(b))
            runs.segment(a, b);
    }
    runs.flush();
    return true;
}

} // namespace Zelvorin
