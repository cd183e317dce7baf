/*
 * Drives a TrackingView over the data of a ModelBench and checks which StatusModel series its
 * charts are bound to, where they sit in the grid, and when they draw and fill. QtTest runs init
 * and cleanup around each test function, so each one gets a fresh bench that already serves the
 * status service. Shared check helpers do the binding, replot and fill checks, while the last test
 * connects, streams and runs the antenna by itself.
 */
#include "ui/views/TrackingView.h"

#include "PlotViewChecks.h"
#include "TestMain.h"

#include <QGridLayout>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestTrackingView : public QObject
{
    Q_OBJECT

public:
    explicit TestTrackingView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chartsBoundToTheSeries();
    void layout();
    void replotsOnlyWhenShown();
    void everyChartAskedForUndrawn();
    void fillsFromTheAntennaAndEmptiesOnStop();
    void noTrackingChannelLeavesChartsEmpty();

private:
    // When not empty, initTestCase skips with this text as the reason.
    QString isolationError;
    // Made anew by init, so no stream or model state carries over between tests. The views refer
    // to its data and are locals of the test functions, so they are gone before cleanup destroys
    // it.
    std::unique_ptr<ModelBench> bench;
};

void TestTrackingView::initTestCase()
{
    // A skip in initTestCase makes QtTest leave out the test functions of the whole class, not
    // just this step.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestTrackingView::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->startServing());
}

void TestTrackingView::cleanup()
{
    bench.reset();
}

void TestTrackingView::chartsBoundToTheSeries()
{
    TrackingView view(*bench->data);
    QCOMPARE(view.objectName(), QStringLiteral("TrackingView"));
    // The number after the title counts graphs from 0 within that chart, so the order of the
    // graphs is checked along with name, colour and source. Reordering the four bandwidth graphs,
    // 0 to 3, means changing these rows too.
    checkBindings(*bench->data, view,
                  {{"Tracking Error History", 0, "Az Error", QColor(255, 0, 0), StatusModel::AzError},
                   {"Tracking Error History", 1, "El Error", QColor(0, 255, 0), StatusModel::ElError},
                   {"Tracking Error History", 2, "Error Magnitude", QColor(0, 0, 255), StatusModel::ErrorMagnitude},
                   {"Dynamic Bandwidth History", 0, "Az Bw", QColor(255, 0, 0), StatusModel::AzBandwidth},
                   {"Dynamic Bandwidth History", 1, "El Bw", QColor(0, 255, 0), StatusModel::ElBandwidth},
                   {"Dynamic Bandwidth History", 2, "Az Est", QColor(255, 255, 0), StatusModel::AzDynamicsEstimate},
                   {"Dynamic Bandwidth History", 3, "El Est", QColor(0, 0, 0), StatusModel::ElDynamicsEstimate},
                   {"Tracking RSSI History", 0, "RSSI", QColor(255, 0, 0), StatusModel::Rssi}});
    // The texts are compared exactly: this label has two spaces before its unit, the bandwidth
    // label below only one.
    QCOMPARE(chartTitled(view, QStringLiteral("Tracking RSSI History"))->customPlot()->yAxis->label(),
             QStringLiteral("RSSI  [dB]"));
    QCOMPARE(chartTitled(view, QStringLiteral("Dynamic Bandwidth History"))->customPlot()->yAxis->label(),
             QStringLiteral("Noise Bw [Hz]"));
}

void TestTrackingView::layout()
{
    TrackingView view(*bench->data);
    auto* grid = qobject_cast<QGridLayout*>(view.layout());
    // The cast gives null for any other kind of layout; this stops the test before the grid is
    // used.
    QVERIFY(grid);
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), chartTitled(view, QStringLiteral("Tracking Error History")));
    QCOMPARE(grid->itemAtPosition(1, 0)->widget(), chartTitled(view, QStringLiteral("Tracking RSSI History")));
    QCOMPARE(grid->itemAtPosition(2, 0)->widget(), chartTitled(view, QStringLiteral("Dynamic Bandwidth History")));
}

void TestTrackingView::replotsOnlyWhenShown()
{
    TrackingView view(*bench->data);
    checkReplotsOnlyWhenShown(*bench->data, view);
}

void TestTrackingView::everyChartAskedForUndrawn()
{
    TrackingView view(*bench->data);
    checkEveryChartAskedForUndrawn(*bench->data, view);
}

void TestTrackingView::fillsFromTheAntennaAndEmptiesOnStop()
{
    TrackingView view(*bench->data);
    view.resize(900, 900);
    checkFillsAndEmpties(*bench, view);
}

void TestTrackingView::noTrackingChannelLeavesChartsEmpty()
{
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(PlotStatusStream));
    TrackingView view(*bench->data);
    view.show();
    QSignalSpy received(&bench->data->statusModel, &StatusModel::statusReceived);
    bench->controller->runAntenna(50);
    // Five statuses must have reached the model first. Without this wait the graphs would also be
    // empty because nothing had arrived yet, and the check below would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 5, int(ModelBench::Timeout.count()));
    bench->controller->stopAntenna();
    for (ScrollPlot* plot : view.charts())
        QCOMPARE(plot->customPlot()->graph(0)->data()->size(), 0);
}

NORVEX_ISOLATED_TEST_MAIN(TestTrackingView)
#include "tst_trackingview.moc"
