/*
 * Keeps a moving window of pixel columns in a fixed image, so that a scroll just moves the origin.
 * After a scroll the strips from strips() hold old pixels, and the caller clears them before
 * drawing lines into them, because drawing goes over what is there. The rows from inkTop to
 * inkBottom bound what was drawn since the last reset, which lets clear(), paint() and a reset at
 * the same size leave the other rows alone.
 */
#include "ui/widgets/ColumnRing.h"

#include "ui/widgets/ColumnRaster.h"

#include <QPainter>

#include <cstring>

namespace Zelvorin {

void ColumnRing::reset(const QSize& size, double ratio)
{
    if (image.size() != size || image.devicePixelRatio() != ratio) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0);
    } else if (hasInk()) {
        // Scan lines lie one after another in a QImage, so one call clears the whole band; it has
        // to run before the band is emptied below.
        std::memset(image.scanLine(inkTop), 0, size_t(image.bytesPerLine()) * size_t(inkBottom - inkTop + 1));
    }
    inkTop = size.height();
    inkBottom = -1;
    origin = 0;
}

// The columns that scrolled out are the ones that scroll in: the strip at the end clears and
// draws them.
void ColumnRing::scroll(int shift)
{
    if (shift > 0 && image.width() > 0)
        origin = int((qint64(origin) + shift) % image.width());
}

QVector<ColumnRing::Strip> ColumnRing::strips(int shift, int left, int right) const
{
    const int width = image.width();
    // What scrolled in is drawn with the end.
    if (shift > 0)
        right = std::min(right, width - shift);
    // A width of 100 and a shift of 3 with left -1 and right 100 give right 97 here, hence the
    // single strip 97 to 99.
    right = std::max(right, 0);
    left = std::min(left, width - 1);
    if (left >= 0 && left + 1 >= right)
        return {Strip{0, width - 1}};
    QVector<Strip> list;
    if (left >= 0)
        list.append(Strip{0, left});
    if (right < width)
        list.append(Strip{right, width - 1});
    return list;
}

void ColumnRing::clear(const Strip& strip)
{
    eachPiece(std::max(strip.from, 0), std::min(strip.to, image.width() - 1), [this](int from, int to, int shift) {
        const auto at = size_t(from + shift) * 4;
        const auto bytes = size_t(to - from + 1) * 4;
        for (int row = inkTop; row <= inkBottom; ++row)
            std::memset(image.scanLine(row) + at, 0, bytes);
    });
}

void ColumnRing::drawLine(const Strip& strip, int top, int bottom, const QVector<QPointF>& points, QRgb color)
{
    eachPiece(strip.from, strip.to, [&](int from, int to, int shift) {
        drawColumnRuns(image, QRect(from, top, to - from + 1, bottom - top + 1), points, color, shift);
    });
    // The band grows until the next reset; its rows must lie in the image, as clear() takes them
    // as scan line numbers.
    inkTop = std::min(inkTop, top);
    inkBottom = std::max(inkBottom, bottom);
}

void ColumnRing::paint(QPainter& painter, const QPointF& at) const
{
    if (!hasInk())
        return;
    const double scale = image.devicePixelRatio();
    const int rows = inkBottom - inkTop + 1;
    eachPiece(0, image.width() - 1, [&](int from, int to, int shift) {
        const QRect drawn(from + shift, inkTop, to - from + 1, rows);
        painter.drawImage(QRectF(QPointF(at.x() + from / scale, at.y() + inkTop / scale), QSizeF(drawn.size()) / scale),
                          image, QRectF(drawn));
    });
}

} // namespace Zelvorin
