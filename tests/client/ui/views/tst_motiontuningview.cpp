/*
 * Checks MotionTuningView's four charts, position and velocity for each axis, against a bench that
 * serves status data. The chart titles, series, colours and grid places are spelled out here,
 * while redrawing, filling and emptying are left to the shared plot view checks. Each test builds
 * its own view on the bench that init() made and cleanup() drops.
 */
#include "ui/views/MotionTuningView.h"

#include "PlotViewChecks.h"
#include "TestMain.h"

#include <QGridLayout>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestMotionTuningView : public QObject
{
    Q_OBJECT

public:
    explicit TestMotionTuningView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chartsBoundToTheSeries();
    void elevationOnTheLeft();
    void replotsOnlyWhenShown();
    void everyChartAskedForUndrawn();
    void fillsFromTheAntennaAndEmptiesOnStop();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestMotionTuningView::initTestCase()
{
    // Skipping here skips all the test functions, not just this one.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestMotionTuningView::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->startServing());
}

void TestMotionTuningView::cleanup()
{
    bench.reset();
}

void TestMotionTuningView::chartsBoundToTheSeries()
{
    MotionTuningView view(*bench->data);
    QCOMPARE(view.objectName(), QStringLiteral("MotionTuningView"));
    // The same two colours serve all four charts, so command and actual look alike for either
    // axis.
    const QColor command(255, 64, 0);
    const QColor actual(70, 130, 180);
    // A row names the chart, the graph's index in it, the series name, its colour and the
    // StatusModel column behind it: graph 1 of "Azimuth Position" is "Actual", drawn from
    // AzPositionActual.
    checkBindings(*bench->data, view,
                  {{"Azimuth Position", 0, "Command", command, StatusModel::AzPositionCommand},
                   {"Azimuth Position", 1, "Actual", actual, StatusModel::AzPositionActual},
                   {"Elevation Position", 0, "Command", command, StatusModel::ElPositionCommand},
                   {"Elevation Position", 1, "Actual", actual, StatusModel::ElPositionActual},
                   {"Azimuth Velocity", 0, "Command", command, StatusModel::AzVelocityCommand},
                   {"Azimuth Velocity", 1, "Actual", actual, StatusModel::AzVelocityActual},
                   {"Elevation Velocity", 0, "Command", command, StatusModel::ElVelocityCommand},
                   {"Elevation Velocity", 1, "Actual", actual, StatusModel::ElVelocityActual}});
    QCOMPARE(chartTitled(view, QStringLiteral("Elevation Velocity"))->customPlot()->yAxis->label(),
             QStringLiteral("Velocity [degrees/sec]"));
}

void TestMotionTuningView::elevationOnTheLeft()
{
    MotionTuningView view(*bench->data);
    auto* grid = qobject_cast<QGridLayout*>(view.layout());
    // The cast gives null for any other kind of layout; the check ends the test before grid is
    // used.
    QVERIFY(grid);
    // itemAtPosition() takes the row, then the column: positions fill row 0 and velocities row 1,
    // with elevation in column 0.
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), chartTitled(view, QStringLiteral("Elevation Position")));
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), chartTitled(view, QStringLiteral("Azimuth Position")));
    QCOMPARE(grid->itemAtPosition(1, 0)->widget(), chartTitled(view, QStringLiteral("Elevation Velocity")));
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), chartTitled(view, QStringLiteral("Azimuth Velocity")));
}

void TestMotionTuningView::replotsOnlyWhenShown()
{
    MotionTuningView view(*bench->data);
    checkReplotsOnlyWhenShown(*bench->data, view);
}

void TestMotionTuningView::everyChartAskedForUndrawn()
{
    MotionTuningView view(*bench->data);
    checkEveryChartAskedForUndrawn(*bench->data, view);
}

void TestMotionTuningView::fillsFromTheAntennaAndEmptiesOnStop()
{
    MotionTuningView view(*bench->data);
    // The view is a top-level widget with no parent layout to size it, so the test sets the size
    // itself.
    view.resize(1000, 700);
    // Takes the whole bench, where the other checks need only its data.
    checkFillsAndEmpties(*bench, view);
}

NORVEX_ISOLATED_TEST_MAIN(TestMotionTuningView)
#include "tst_motiontuningview.moc"
