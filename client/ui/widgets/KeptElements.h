#pragma once

#include <QSharedPointer>

class QCPAbstractLegendItem;
class QCPAbstractPlottable;
class QCPAxisTickerDateTime;
class QCPLegend;
class QCPTextElement;
class QCustomPlot;
class QFont;
class QString;

namespace Zelvorin {

// Chart elements that keep what they measured or drew while what they depend on holds: the
// library lays them out and draws them at every frame though they do not move with time.

// A date-time ticker whose labels are kept by their tick.
QSharedPointer<QCPAxisTickerDateTime> keptDateTimeTicker();
// A title whose size and picture are kept (owned by the chart's layout once added to it).
QCPTextElement* keptTitle(QCustomPlot* chart, const QString& text, const QFont& font);
// A legend entry of `plottable` whose size and picture are kept (owned by the legend once added).
QCPAbstractLegendItem* keptLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable);
// The value axes of the chart's axis rectangle replaced by ones that keep their picture.
void keepValueAxes(QCustomPlot* chart);

} // namespace Zelvorin
