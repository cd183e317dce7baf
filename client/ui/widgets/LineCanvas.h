#pragma once

class QCPAxis;
class QCPGraph;
class QCPRange;
class QCustomPlot;

namespace Zelvorin {

// The chart's lines, drawn a pixel column at a time into one image the graphs share (a ring of
// columns kept from frame to frame) and painted onto the chart once they all have. A layer the
// chart owns, defined with its graphs in LineCanvas.cpp.
class LineCanvas;

// A canvas on a layer "lines" of its own, above the layer "main" of the graphs and below the axes.
LineCanvas* addLineCanvas(QCustomPlot* chart);
// The window stands on whole pixel columns of `column` seconds, its end at column `end` of the
// time since key 0, `pixels` columns wide: from frame to frame what was drawn scrolls.
void followWindow(LineCanvas* canvas, double column, double end, int pixels);
// A graph on `keys` and `values` whose plain line the canvas draws; anything else it draws as the
// library does. Registered with the chart, as the chart's addGraph() does.
QCPGraph* addColumnGraph(QCPAxis* keys, QCPAxis* values, LineCanvas* canvas);
// The graph's value range over `keys`, as QCPGraph::getValueRange gives it, from the digest of a
// graph the canvas draws where the range ends at its newest point.
QCPRange visibleValueRange(QCPGraph* graph, bool& found, const QCPRange& keys);

} // namespace Zelvorin
