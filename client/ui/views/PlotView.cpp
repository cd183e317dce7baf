#include "ui/views/PlotView.h"

#include "app/AppData.h"
#include "ui/widgets/FrameGate.h"
#include "ui/widgets/ScrollPlot.h"

#include <QCoreApplication>

#include <algorithm>

namespace Zelvorin {

PlotView::PlotView(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , gate(FrameGate::forStream([this] { onPlotTimeout(); }, this))
{
    // Every point reaches the series with a status; a hidden view catches up when shown. A frame
    // due is drawn in the turn that brings a status, so a stream wakes the loop once per status.
    connect(&data.statusModel, &StatusModel::statusReceived, gate, [this] {
        statusSinceFrame = true;
        // A status without tracking channels adds no point: nothing to draw.
        if (isVisible() && (gate->isPending() || std::any_of(plots.cbegin(), plots.cend(), [](const ScrollPlot* plot) {
                                return plot->hasUndrawn();
                            })))
            gate->request();
    });
}

void PlotView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    gate->request();
}

void PlotView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    gate->request();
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
    // While statuses stream, a chart redraws when its window has moved by a pixel column; once
    // they pause, the points still in the last column are drawn too.
    const bool quiet = !statusSinceFrame;
    statusSinceFrame = false;
    bool undrawn = false;
    for (ScrollPlot* plot : std::as_const(plots)) {
        if (plot->hasNews() || (quiet && plot->hasUndrawn()))
            plot->plot();
        undrawn = undrawn || plot->hasUndrawn();
    }
    if (undrawn)
        gate->request();
}

} // namespace Zelvorin
