#include "ui/widgets/ScrollPlot.h"

#include <qcustomplot.h>

#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;

class TestScrollPlot : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void noGraph();
    void flatValues();
    void emptyFirstGraph();
    void plotDuration();
    void graphIndices();
    void boundContainerIsShared();
    void newDataTrims();
};

namespace {

QSharedPointer<QCPGraphDataContainer> points(std::initializer_list<std::pair<double, double>> list)
{
    auto data = QSharedPointer<QCPGraphDataContainer>::create();
    for (const auto& [key, value] : list)
        data->add(QCPGraphData(key, value));
    return data;
}

} // namespace

void TestScrollPlot::construction()
{
    ScrollPlot plot(QStringLiteral("Azimuth Position"), QStringLiteral("Position [degrees]"));
    QCustomPlot* chart = plot.customPlot();
    QCOMPARE(chart->yAxis->label(), QStringLiteral("Position [degrees]"));
    QVERIFY(chart->legend->visible());
    QVERIFY(chart->xAxis2->visible() && chart->yAxis2->visible());
    auto* title = qobject_cast<QCPTextElement*>(chart->plotLayout()->element(0, 0));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Azimuth Position"));
    QCOMPARE(title->font().family(), QStringLiteral("sans"));
    QCOMPARE(title->font().pointSize(), 10);
    QVERIFY(chart->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>());
    // Top and right follow bottom and left.
    chart->xAxis->setRange(100, 200);
    chart->yAxis->setRange(-3, 7);
    QCOMPARE(chart->xAxis2->range(), QCPRange(100, 200));
    QCOMPARE(chart->yAxis2->range(), QCPRange(-3, 7));
}

void TestScrollPlot::noGraph()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    QCustomPlot* chart = plot.customPlot();
    const QCPRange keys = chart->xAxis->range();
    QSignalSpy replots(chart, &QCustomPlot::afterReplot);
    plot.plot();
    QCOMPARE(replots.count(), 1);
    QCOMPARE(chart->yAxis->range(), QCPRange(-1, 1));
    QCOMPARE(chart->xAxis->range(), keys);
    plot.clear();
    plot.newData(1, 2);
}

void TestScrollPlot::flatValues()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    plot.setGraphData(0, points({{1000, 5}, {1010, 5}, {1020, 5}}));
    QCustomPlot* chart = plot.customPlot();
    chart->xAxis->setRange(995, 1025);
    plot.plot();
    QCOMPARE(chart->yAxis->range().lower, 4.9);
    QCOMPARE(chart->yAxis->range().upper, 5.1);
    // The window ends at the newest point and spans the duration.
    QCOMPARE(chart->xAxis->range(), QCPRange(990, 1020));
    QCOMPARE(chart->graph(0)->pen().width(), 1);
}

void TestScrollPlot::emptyFirstGraph()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("empty"), Qt::red);
    plot.addGraph(QStringLiteral("filled"), Qt::blue);
    plot.setGraphData(1, points({{1000, -2}, {1005, 8}}));
    QCustomPlot* chart = plot.customPlot();
    chart->xAxis->setRange(990, 1010);
    bool found = true;
    const QCPRange empty = chart->graph(0)->getValueRange(found, QCP::sdBoth, chart->xAxis->range());
    QVERIFY(!found);
    plot.plot();
    // Merged from graph 1 with whatever graph 0's empty range starts at.
    QCOMPARE(chart->yAxis->range().lower, qMin(empty.lower, -2.0) - 0.1);
    QCOMPARE(chart->yAxis->range().upper, qMax(empty.upper, 8.0) + 0.1);
    QCOMPARE(chart->xAxis->range(), QCPRange(990, 1010));
}

void TestScrollPlot::plotDuration()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    QCOMPARE(plot.plotDuration(), 30);
    plot.setPlotDuration(12.7);
    QCOMPARE(plot.plotDuration(), 12);
    plot.setPlotDuration(std::numeric_limits<double>::quiet_NaN());
    plot.setPlotDuration(1e300);
    QCOMPARE(plot.plotDuration(), 12);
    plot.addGraph(QStringLiteral("g"), Qt::red);
    plot.setGraphData(0, points({{500, 1}, {600, 2}}));
    plot.plot();
    QCOMPARE(plot.customPlot()->xAxis->range(), QCPRange(588, 600));
}

void TestScrollPlot::graphIndices()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    const auto data = points({{1, 1}});
    for (int index : {-1, 1, 100, std::numeric_limits<int>::min()}) {
        plot.setGraphData(index, data);
        plot.newData(5, 5, index);
    }
    QCOMPARE(plot.customPlot()->graph(0)->data()->size(), 0);
    plot.setGraphData(0, data);
    QCOMPARE(plot.customPlot()->graph(0)->data(), data);
}

void TestScrollPlot::boundContainerIsShared()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    const auto data = points({{1, 1}});
    plot.setGraphData(0, data);
    // Whoever fills the container fills the chart; clearing the chart empties it.
    data->add(QCPGraphData(2, 2));
    QCOMPARE(plot.customPlot()->graph(0)->data()->size(), 2);
    plot.clear();
    QCOMPARE(data->size(), 0);
}

void TestScrollPlot::newDataTrims()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    plot.setPlotDuration(10);
    for (int second = 0; second <= 20; ++second)
        plot.newData(second, second);
    const auto data = plot.customPlot()->graph(0)->data();
    QCOMPARE(data->size(), 11);
    QCOMPARE(data->constBegin()->key, 10.0);
}

QTEST_MAIN(TestScrollPlot)
#include "tst_scrollplot.moc"
