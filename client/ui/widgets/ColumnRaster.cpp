#include "ui/widgets/ColumnRaster.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Zelvorin {

namespace {

bool finite(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// The rows one column of the line passes through, gathered segment by segment and written once
// the line has left the column.
class Runs
{
public:
    Runs(QImage& image, const QRect& clip, QRgb color)
        : bits(image.bits())
        , stride(image.bytesPerLine())
        , clip(clip)
        , pixel(0xff000000u | color)
    {
    }

    void extend(int column, double y0, double y1)
    {
        if (column != current) {
            flush();
            current = column;
            top = std::min(y0, y1);
            bottom = std::max(y0, y1);
            return;
        }
        top = std::min({top, y0, y1});
        bottom = std::max({bottom, y0, y1});
    }

    void flush()
    {
        const int column = std::exchange(current, NoColumn);
        if (column < clip.left() || column > clip.right() || !(top <= bottom))
            return;
        // Compared as doubles first: a run may reach far beyond the image.
        if (bottom < clip.top() || top >= clip.bottom() + 1.0)
            return;
        const int first = top < clip.top() ? clip.top() : int(std::floor(top));
        const int last = bottom >= clip.bottom() + 1.0 ? clip.bottom() : int(std::floor(bottom));
        uchar* at = bits + qsizetype(first) * stride + qsizetype(column) * 4;
        for (int row = first; row <= last; ++row, at += stride)
            *reinterpret_cast<quint32*>(at) = pixel;
    }

    // One segment, left to right, cut at the clip's left and right edges and split into the
    // columns it crosses.
    void segment(const QPointF& a, const QPointF& b)
    {
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        // Within one column, or so steep that its slope overflows.
        if (a.x() == b.x() || !std::isfinite(slope)) {
            if (a.x() >= clip.left() && a.x() < clip.right() + 1.0)
                extend(int(std::floor(a.x())), a.y(), b.y());
            return;
        }
        const double left = std::max(a.x(), double(clip.left()));
        const double right = std::min(b.x(), clip.right() + 1.0);
        if (left > right || left >= clip.right() + 1.0)
            return;
        // From the nearer end: with an end far off the image the other would lose all precision.
        const auto valueAt = [&](double x) {
            return x - a.x() <= b.x() - x ? a.y() + (x - a.x()) * slope : b.y() - (b.x() - x) * slope;
        };
        const int firstColumn = int(std::floor(left));
        const int lastColumn = std::min(int(std::floor(right)), clip.right());
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double from = std::max(left, double(column));
            const double to = std::min(right, column + 1.0);
            extend(column, valueAt(from), valueAt(to));
        }
    }

private:
    static constexpr int NoColumn = std::numeric_limits<int>::min();

    uchar* bits;
    qsizetype stride;
    QRect clip;
    quint32 pixel;
    int current = NoColumn;
    double top = 0.0;
    double bottom = 0.0;
};

} // namespace

bool drawColumnRuns(QImage& image, const QRect& clip, const QVector<QPointF>& points, QRgb color)
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    double lastX = -std::numeric_limits<double>::infinity();
    for (const QPointF& point : points) {
        if (!finite(point))
            continue;
        if (point.x() < lastX)
            return false;
        lastX = point.x();
    }
    const QRect area = clip & image.rect();
    if (area.isEmpty())
        return true;
    Runs runs(image, area, color);
    for (qsizetype index = 1; index < points.size(); ++index) {
        const QPointF& a = points.at(index - 1);
        const QPointF& b = points.at(index);
        if (finite(a) && finite(b))
            runs.segment(a, b);
    }
    runs.flush();
    return true;
}

bool drawGridLine(QImage& image, const QRect& clip, Qt::Orientation direction, int at, int from, int to, bool dotted,
                  QRgb color)
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRect area = clip & image.rect();
    const bool across = direction == Qt::Horizontal;
    // The line's own coordinate first, then its span cut to the clip.
    if (area.isEmpty() || at < (across ? area.top() : area.left()) || at > (across ? area.bottom() : area.right()))
        return true;
    int first = std::max(std::min(from, to), across ? area.left() : area.top());
    const int last = std::min(std::max(from, to), across ? area.right() : area.bottom());
    const int step = dotted ? 2 : 1;
    // The first pixel on the dots' pattern, counted from `from`.
    if (dotted && (first - from) % 2 != 0)
        ++first;
    const quint32 pixel = 0xff000000u | color;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    if (across) {
        auto* line = reinterpret_cast<quint32*>(bits + qsizetype(at) * stride);
        for (int x = first; x <= last; x += step)
            line[x] = pixel;
    } else {
        for (int y = first; y <= last; y += step)
            reinterpret_cast<quint32*>(bits + qsizetype(y) * stride)[at] = pixel;
    }
    return true;
}

} // namespace Zelvorin
