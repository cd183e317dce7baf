#pragma once

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QVector>
#include <Qt>

class QImage;

namespace Zelvorin {

// Draws a one-pixel, opaque, aliased polyline whose x never decreases (a time series) straight
// into an image, one vertical run per pixel column: the rows the line passes through in that
// column. A dense series has a run as tall as the chart in every column; the painter's line
// stroker blends each of its pixels one by one and draws every run twice (down and back up),
// which was most of a chart's redraw. Points are in image pixels, a point at (x, y) lying in
// the pixel (floor(x), floor(y)); a point with a NaN or infinite coordinate breaks the line.
// Nothing is drawn outside `clip`. Returns false, having drawn nothing, when the image is not
// 32-bit RGB or x decreases somewhere: the caller then draws the line as it would otherwise.
bool drawColumnRuns(QImage& image, const QRect& clip, const QVector<QPointF>& points, QRgb color);

// Draws one straight grid line of one pixel into an image: along row `at` from column `from` to
// column `to` when `direction` is horizontal, else along column `at` from row `from` to row `to`
// (either end first). A dotted line sets every other pixel, counting from `from`, so that strips
// drawn at different times meet without a seam. Nothing is drawn outside `clip`. Returns false,
// having drawn nothing, when the image is not 32-bit RGB.
bool drawGridLine(QImage& image, const QRect& clip, Qt::Orientation direction, int at, int from, int to, bool dotted,
                  QRgb color);

} // namespace Zelvorin
