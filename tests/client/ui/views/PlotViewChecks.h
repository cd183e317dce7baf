#pragma once

// What the tests of the plotting views share: the binding table check, the replot count of a
// hidden view and the charts filling from the double's moving antenna.

#include "services/StatusClientService.h"
#include "ui/views/PlotView.h"
#include "ui/widgets/FrameGate.h"
#include "ui/widgets/ScrollPlot.h"

#include "ModelBench.h"

#include <qcustomplot.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace Zelvorin::Testing {

inline const std::string PlotStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

// One graph of a view: its chart's title, its name and the status series behind it.
struct BoundGraph
{
    const char* chart;
    int graph;
    const char* name;
    QColor color;
    int series;
};

inline ScrollPlot* chartTitled(const PlotView& view, const QString& title)
{
    for (ScrollPlot* plot : view.charts()) {
        auto* text = qobject_cast<QCPTextElement*>(plot->customPlot()->plotLayout()->element(0, 0));
        if (text && text->text() == title)
            return plot;
    }
    return nullptr;
}

// Each graph holds the model's own container, not a copy.
inline void checkBindings(AppData& data, const PlotView& view, const std::vector<BoundGraph>& graphs)
{
    for (const BoundGraph& bound : graphs) {
        ScrollPlot* plot = chartTitled(view, QLatin1String(bound.chart));
        QVERIFY2(plot, bound.chart);
        QCPGraph* graph = plot->customPlot()->graph(bound.graph);
        QVERIFY2(graph, bound.name);
        QVERIFY2(graph->name() == QLatin1String(bound.name), bound.name);
        QVERIFY2(graph->pen().color() == bound.color, bound.name);
        QVERIFY2(graph->pen().width() == 1, bound.name);
        QVERIFY2(graph->data() == data.statusModel.plotData(bound.series), bound.name);
    }
}

// Charts replot when new points arrive while the view shows, at most once a frame; without
// news, or while the view is hidden, they do not replot at all.
inline void checkReplotsOnlyWhenShown(AppData& data, PlotView& view)
{
    // The chart's own queued first replot is not the view's.
    QCoreApplication::processEvents();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (ScrollPlot* plot : view.charts())
        spies.push_back(std::make_unique<QSignalSpy>(plot->customPlot(), &QCustomPlot::afterReplot));
    const auto counts = [&spies] {
        std::vector<int> list;
        for (const auto& spy : spies)
            list.push_back(spy->count());
        return list;
    };
    // One status a column apart (a second is more than one pixel column of 30 s), with a track
    // channel so that every series takes a point.
    qint64 time = 1700000000000;
    const auto status = [&data, &time] {
        Norvex::Status::Status message;
        message.add_axis();
        message.add_axis();
        message.mutable_track()->add_channels()->set_rssi(double(time % 7));
        message.set_time(time);
        time += 1000;
        data.statusModel.onStatus(message);
    };
    // Hidden: points arrive, nothing is drawn.
    status();
    QTest::qWait(5 * PlotView::PlotIntervalMs);
    QVERIFY(counts() == std::vector<int>(spies.size(), 0));
    // Shown: what came while hidden is drawn once.
    view.show();
    QTRY_VERIFY(std::all_of(spies.begin(), spies.end(), [](const auto& spy) { return spy->count() >= 1; }));
    QTest::qWait(2 * PlotView::PlotIntervalMs);
    const std::vector<int> shown = counts();
    // A frame without news draws nothing.
    QTest::qWait(5 * PlotView::PlotIntervalMs);
    QVERIFY(counts() == shown);
    QVERIFY(!view.frameGate()->isPending());
    // News: one replot per chart for a burst of statuses between two frames.
    for (int index = 0; index < 20; ++index)
        status();
    QTRY_VERIFY(counts() != shown);
    QTest::qWait(3 * PlotView::PlotIntervalMs);
    for (std::size_t index = 0; index < spies.size(); ++index)
        QCOMPARE(spies[index]->count(), shown[index] + 1);
    // Hidden again: statuses draw nothing.
    view.hide();
    const std::vector<int> hidden = counts();
    status();
    QTest::qWait(5 * PlotView::PlotIntervalMs);
    QVERIFY(counts() == hidden);
}

// The chart's time window ends on the first whole pixel column (of its paint buffer) at or after
// `key`.
inline bool windowEndsAt(const QCustomPlot& chart, double key)
{
    const QCPRange window = chart.xAxis->range();
    const double column = window.size() / std::lround(chart.axisRect()->width() * chart.bufferDevicePixelRatio());
    return window.upper >= key - column * 1e-6 && window.upper < key + column;
}

// Every chart is asked whether it holds points not drawn yet, not only the first: a point that
// reached only the last chart's series is drawn at the next status.
inline void checkEveryChartAskedForUndrawn(AppData& data, PlotView& view)
{
    view.resize(900, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!view.frameGate()->isPending());
    ScrollPlot* last = view.charts().last();
    QVERIFY(last != view.charts().first());
    QSignalSpy replots(last->customPlot(), &QCustomPlot::afterReplot);
    last->customPlot()->graph(0)->data()->add(QCPGraphData(1700000000.0, 1.0));
    // A status without a tracking channel adds no point to any series.
    Norvex::Status::Status message;
    message.add_axis();
    message.add_axis();
    message.set_time(1700000000000);
    data.statusModel.onStatus(message);
    QTRY_VERIFY(replots.count() > 0);
    QVERIFY(windowEndsAt(*last->customPlot(), 1700000000.0));
}

// The double's antenna with tracking channels fills every graph; when the streams stop the
// model empties its series and so every chart.
inline void checkFillsAndEmpties(ModelBench& bench, PlotView& view)
{
    bench.controller->setTrackChannels(2);
    QVERIFY(bench.connectAndLogin());
    QVERIFY(bench.startStreams(PlotStatusStream));
    view.show();
    bench.controller->runAntenna(50);
    const auto allFilled = [&view] {
        for (ScrollPlot* plot : view.charts())
            for (int index = 0; index < plot->customPlot()->graphCount(); ++index)
                if (plot->customPlot()->graph(index)->data()->size() < 3)
                    return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allFilled(), int(ModelBench::Timeout.count()));
    bench.controller->stopAntenna();
    // The time window follows the newest point.
    for (ScrollPlot* plot : view.charts()) {
        QTRY_VERIFY(windowEndsAt(*plot->customPlot(), (plot->customPlot()->graph(0)->data()->constEnd() - 1)->key));
        QCOMPARE(plot->customPlot()->xAxis->range().size(), 30.0);
    }

    bench.stopStreams();
    for (ScrollPlot* plot : view.charts())
        for (int index = 0; index < plot->customPlot()->graphCount(); ++index)
            QCOMPARE(plot->customPlot()->graph(index)->data()->size(), 0);
}

} // namespace Zelvorin::Testing
