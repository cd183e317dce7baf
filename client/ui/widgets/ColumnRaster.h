#pragma once

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QVector>

class QImage;

namespace Zelvorin {

// Draws a one-pixel, opaque, antialiased polyline whose x never decreases (a time series) over what
// an RGB32 or premultiplied ARGB32 image holds, one pixel column at a time. Where the line turns
// back within a column (a dense series), the column is inked once from its highest to its lowest
// point: the painter's line stroker blends each pixel of such a run one by one and draws it twice
// (down and back up), which was most of a chart's redraw. Where it only passes through, it is drawn
// as an antialiased line is: a pixel's height of ink split between two rows where it is flat, a
// pixel's width split between two columns where it is steep. Points are in image pixels with the
// pixels' centres at half-integers (as the chart's painter places antialiased lines); a point with
// a NaN or infinite coordinate breaks the line. Where two parts of it meet in a pixel, the later is
// drawn over the earlier. Nothing is drawn outside `clip`, and what is drawn inside it is what
// drawing the whole image would put there, so a strip of columns can be drawn again on its own.
// Returns false, having drawn nothing, when the image has another format or x decreases somewhere:
// the caller then draws the line as it would otherwise. With a `shift`, column x lands in the
// image's column x + shift (and `clip` is in the unshifted columns): an image kept as a ring of
// columns is drawn into without moving the points, so the pixels are the same wherever they land.
bool drawColumnRuns(QImage& image, const QRect& clip, const QVector<QPointF>& points, QRgb color, int shift = 0);

} // namespace Zelvorin
