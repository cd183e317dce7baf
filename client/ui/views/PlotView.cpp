#include "ui/views/PlotView.h"

#include "app/AppData.h"
#include "ui/widgets/ScrollPlot.h"

#include <QCoreApplication>

namespace Zelvorin {

PlotView::PlotView(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    connect(&plotTimer, &QTimer::timeout, this, &PlotView::onPlotTimeout);
    plotTimer.start(PlotIntervalMs);
}

ScrollPlot* PlotView::addChart(const Chart& chart)
{
    auto* plot = new ScrollPlot(QCoreApplication::translate("Zelvorin::PlotView", chart.title),
                                QCoreApplication::translate("Zelvorin::PlotView", chart.label));
    for (int index = 0; index < chart.graphs.size(); ++index) {
        const Graph& graph = chart.graphs.at(index);
        plot->addGraph(QCoreApplication::translate("Zelvorin::PlotView", graph.name), graph.color);
        plot->setGraphData(index, data.statusModel.plotData(graph.series));
    }
    plots << plot;
    return plot;
}

void PlotView::onPlotTimeout()
{
    if (!isVisible())
        return;
    for (ScrollPlot* plot : std::as_const(plots))
        plot->plot();
}

} // namespace Zelvorin
