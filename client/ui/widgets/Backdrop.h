#pragma once

class QPainter;
class QWidget;

namespace Zelvorin {

// Paints what the window shows behind `widget` (the window's palette, filled and style-sheet
// backgrounds of its ancestors) into `painter`, in the widget's coordinates. An opaque painted
// widget puts this into its cached image, so nothing under it has to be painted first.
void paintBackdrop(const QWidget& widget, QPainter& painter);

} // namespace Zelvorin
