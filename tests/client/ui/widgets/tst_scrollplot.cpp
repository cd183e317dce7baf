#include "ui/widgets/ScrollPlot.h"

#include "InkColumns.h"

#include <qcustomplot.h>

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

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
    void newsIsAPixelColumn();
    void longHistoryKeepsItsRange();
    void rangeOfTheWindowShown();
    void looksAsTheLibraryDrawsIt();
    void denseLineLooksAsTheLibraryDrawsIt();
    void liveFrameIsAFreshRedraw();
    void pictureIsWhatTheWindowShows();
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
    // The window ends on the first whole pixel column at or after the newest point and spans
    // the duration.
    const QCPRange window = chart->xAxis->range();
    const double column =
        30.0 / std::max(1L, std::lround(chart->axisRect()->width() * chart->bufferDevicePixelRatio()));
    QVERIFY2(window.upper >= 1020 - column * 1e-6 && window.upper < 1020 + column,
             qPrintable(QString::number(window.upper, 'f', 6)));
    QCOMPARE(window.size(), 30.0);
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
    plot.addGraph(QStringLiteral("h"), Qt::blue);
    const auto data = points({{1, 1}});
    const auto other = points({{1, 5}, {2, 6}});
    plot.setGraphData(0, data);
    plot.setGraphData(1, other);
    // Whoever fills the container fills the chart; clearing the chart empties the first one, in
    // place, and leaves the others.
    data->add(QCPGraphData(2, 2));
    QCOMPARE(plot.customPlot()->graph(0)->data()->size(), 2);
    plot.resize(400, 200);
    plot.show();
    plot.plot();
    plot.clear();
    QCOMPARE(data->size(), 0);
    QCOMPARE(plot.customPlot()->graph(0)->data(), data);
    QCOMPARE(other->size(), 2);
    // Emptied is news: the next frame draws it.
    QVERIFY(plot.hasNews());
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

void TestScrollPlot::newsIsAPixelColumn()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    const auto data = points({{1000, 1}, {1001, 2}});
    plot.setGraphData(0, data);
    plot.resize(630, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QVERIFY(plot.hasNews());
    plot.plot();
    QVERIFY(!plot.hasNews());
    QSignalSpy replots(plot.customPlot(), &QCustomPlot::afterReplot);
    const double column = 30.0 / plot.customPlot()->axisRect()->width();
    // A point that lands in the column last drawn is no news; one a column on is.
    const double columnEnd = (std::floor(1001 / column) + 1) * column;
    // The value axis spans 0.9 to 2.1 over some 200 pixels: a thousandth is under a pixel.
    data->add(QCPGraphData((1001 + columnEnd) / 2, 2.001));
    QVERIFY(!plot.hasNews());
    QVERIFY(plot.hasUndrawn());
    // The line's end a pixel or more away is news, in the same column too.
    data->add(QCPGraphData((1001 + 3 * columnEnd) / 4, 2.1));
    QVERIFY(plot.hasNews());
    plot.plot();
    QVERIFY(!plot.hasNews());
    data->add(QCPGraphData(columnEnd + column / 2, 2.1));
    QVERIFY(plot.hasNews());
    plot.plot();
    QCOMPARE(replots.count(), 2);
    QVERIFY(!plot.hasNews());
    // Emptied (the streams stopped): news.
    data->clear();
    QVERIFY(plot.hasNews());
    plot.plot();
    QVERIFY(!plot.hasNews());
    // A new size or duration: news.
    plot.resize(500, 300);
    QVERIFY(plot.hasNews());
    plot.plot();
    plot.setPlotDuration(10);
    QVERIFY(plot.hasNews());
}

void TestScrollPlot::longHistoryKeepsItsRange()
{
    // 30 s at 2 kHz: the range and the drawing come from the digest, and match every point.
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    auto data = QSharedPointer<QCPGraphDataContainer>::create();
    for (int index = 0; index < 60000; ++index)
        data->add(QCPGraphData(1000 + index * 0.0005, std::sin(index * 0.001) * (index == 40000 ? 50 : 1)));
    plot.setGraphData(0, data);
    plot.resize(630, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QCustomPlot* chart = plot.customPlot();
    plot.plot();
    plot.plot();
    bool found = false;
    const QCPRange exact = chart->graph(0)->getValueRange(found, QCP::sdBoth, chart->xAxis->range());
    plot.plot();
    QVERIFY(found);
    QCOMPARE(chart->yAxis->range().lower, exact.lower - 0.1);
    QCOMPARE(chart->yAxis->range().upper, exact.upper + 0.1);
    // The spike at point 40000 sets the range, though the drawing holds few of the points.
    QVERIFY(chart->yAxis->range().upper > 30.0);
}

// One plot() shows the values of the window it moves to, not of where the window was: a chart is
// redrawn only when something changed, so a stale range would stay.
void TestScrollPlot::rangeOfTheWindowShown()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    plot.setGraphData(0, points({{1000, 3}, {1010, 7}}));
    QCustomPlot* chart = plot.customPlot();
    plot.resize(630, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.plot();
    chart->xAxis->setRange(0, 30); // far from the points
    plot.plot();
    // The window's end on the first whole pixel column at or after the newest point.
    const QCPRange window = chart->xAxis->range();
    const double column = 30.0 / std::lround(chart->axisRect()->width() * chart->bufferDevicePixelRatio());
    QVERIFY2(window.upper >= 1010 - column * 1e-6 && window.upper < 1010 + column,
             qPrintable(QString::number(window.upper, 'f', 6)));
    QVERIFY(std::fabs(window.upper / column - std::round(window.upper / column)) < 1e-6);
    QCOMPARE(window.size(), 30.0);
    QCOMPARE(chart->yAxis->range().lower, 2.9);
    QCOMPARE(chart->yAxis->range().upper, 7.1);
}

namespace {

struct Series
{
    const char* name;
    QColor color;
    QSharedPointer<QCPGraphDataContainer> data;
};

// A chart as the plotting library draws it when set up as the scrolling plot is, with plain
// graphs of the same points and the same ranges: what the plot is to look like.
QImage drawnByTheLibrary(const ScrollPlot& plot, const QList<Series>& series, const QColor& background = Qt::white)
{
    const QCustomPlot* shown = plot.customPlot();
    QCustomPlot chart;
    chart.xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
    chart.axisRect()->setupFullAxesBox(false);
    chart.yAxis->setLabel(shown->yAxis->label());
    chart.legend->setVisible(true);
    chart.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    chart.plotLayout()->insertRow(0);
    const auto* title = qobject_cast<QCPTextElement*>(shown->plotLayout()->element(0, 0));
    chart.plotLayout()->addElement(
        0, 0, new QCPTextElement(&chart, title->text(), QFont(QStringLiteral("sans"), 10, QFont::Normal, false)));
    for (const Series& each : series) {
        QCPGraph* graph = chart.addGraph();
        graph->setName(QLatin1String(each.name));
        graph->setPen(QPen(each.color, 1));
        graph->setData(each.data);
    }
    chart.xAxis->setRange(shown->xAxis->range());
    chart.xAxis2->setRange(shown->xAxis->range());
    chart.yAxis->setRange(shown->yAxis->range());
    chart.yAxis2->setRange(shown->yAxis->range());
    chart.setBackground(background);
    chart.setBufferDevicePixelRatio(shown->bufferDevicePixelRatio());
    chart.resize(shown->size());
    chart.show();
    chart.replot();
    return chart.grab().toImage();
}

QString firstDifference(const QImage& one, const QImage& other)
{
    if (one.size() != other.size())
        return QStringLiteral("sizes differ");
    int count = 0;
    QString first;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y) && count++ == 0)
                first = QStringLiteral("pixel %1,%2: %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(one.pixel(x, y), 8, 16)
                            .arg(other.pixel(x, y), 8, 16);
    return count == 0 ? QString() : QStringLiteral("%1 pixels differ, the first %2").arg(count).arg(first);
}

// Where `one` differs from `other` away from the lines: a pixel may differ only within a pixel of
// where `other` differs from `bare`, the same chart with no line drawn.
QString differenceBesideTheLines(const QImage& one, const QImage& other, const QImage& bare)
{
    if (one.size() != other.size() || other.size() != bare.size())
        return QStringLiteral("sizes differ");
    const auto nearLine = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx;
                const int py = y + dy;
                if (px >= 0 && py >= 0 && px < bare.width() && py < bare.height()
                    && other.pixel(px, py) != bare.pixel(px, py))
                    return true;
            }
        return false;
    };
    int count = 0;
    QString first;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y) && !nearLine(x, y) && count++ == 0)
                first = QStringLiteral("pixel %1,%2: %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(one.pixel(x, y), 8, 16)
                            .arg(other.pixel(x, y), 8, 16);
    return count == 0 ? QString() : QStringLiteral("%1 pixels differ, the first %2").arg(count).arg(first);
}

} // namespace

// Axes, labels, legend, grid and background as the library draws them itself: the same pixels as
// the library's own chart; its lines, which the chart draws itself, within a pixel of the library's.
void TestScrollPlot::looksAsTheLibraryDrawsIt()
{
    struct Case
    {
        const char* name;
        QSize size;
        int points;
        int gapAt;
        QColor background;
    };
    // clang-format off
    const Case cases[] = {
        {"no points", {630, 300}, 0, -1, QColor()},
        {"sparse lines", {630, 300}, 300, -1, QColor()},
        {"a gap in a sparse line", {630, 300}, 300, 150, QColor()},
        {"a background of its own", {630, 300}, 300, -1, QColor(30, 40, 60)},
        {"a small chart", {260, 180}, 90, -1, QColor()},
    };
    // clang-format on
    for (const Case& row : cases) {
        ScrollPlot plot(QStringLiteral("Azimuth Position"), QStringLiteral("Position [degrees]"));
        const QList<Series> series{{"Command", QColor(255, 64, 0), QSharedPointer<QCPGraphDataContainer>::create()},
                                   {"Actual", QColor(70, 130, 180), QSharedPointer<QCPGraphDataContainer>::create()}};
        for (int index = 0; index < row.points; ++index) {
            const double key = 1.7e9 + index * 30.0 / row.points;
            series[0].data->add(QCPGraphData(key, index == row.gapAt ? qQNaN() : 5.0 + 4.0 * std::sin(index * 0.05)));
            series[1].data->add(QCPGraphData(key, 5.0 + 3.0 * std::cos(index * 0.031)));
        }
        for (int index = 0; index < series.size(); ++index) {
            plot.addGraph(QLatin1String(series[index].name), series[index].color);
            plot.setGraphData(index, series[index].data);
        }
        if (row.background.isValid())
            plot.customPlot()->setBackground(row.background);
        plot.resize(row.size);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.plot();
        const QImage ours = plot.customPlot()->grab().toImage();
        const QColor background = row.background.isValid() ? row.background : QColor(Qt::white);
        const QImage library = drawnByTheLibrary(plot, series, background);
        QList<Series> unlined = series;
        for (Series& each : unlined)
            each.data = QSharedPointer<QCPGraphDataContainer>::create();
        const QImage bare = drawnByTheLibrary(plot, unlined, background);
        QString difference = differenceBesideTheLines(ours, library, bare);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(row.name, difference)));
        // And the other way: where the library draws a line, so does the chart.
        difference = differenceBesideTheLines(library, ours, bare);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1, lines missing: %2").arg(row.name, difference)));
        if (row.points == 0)
            QVERIFY2(firstDifference(ours, library).isEmpty(), row.name);
        if (row.background.isValid())
            QCOMPARE(ours.pixelColor(ours.width() - 2, 2), row.background);
    }
}

// A dense line is drawn a column at a time from the points' per-column extremes: where the
// library's own line inks a column, so does ours, give or take a pixel, and nothing outside the
// axis rectangle.
void TestScrollPlot::denseLineLooksAsTheLibraryDrawsIt()
{
    struct Case
    {
        const char* name;
        std::function<double(int)> value;
    };
    const Case cases[] = {
        {"saw tooth", [](int index) { return (index % 100) / 10.0; }},
        {"wave with noise",
         [](int index) { return 5.0 + 6.0 * std::sin(index * 0.0007) + 0.4 * std::sin(index * 0.9); }},
        {"smooth wave", [](int index) { return 5.0 + 6.0 * std::sin(index * 0.0003); }},
    };
    const QColor ink(255, 0, 0);
    for (const Case& row : cases) {
        ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
        plot.addGraph(QStringLiteral("g"), ink);
        const QList<Series> series{{"g", ink, QSharedPointer<QCPGraphDataContainer>::create()}};
        for (int index = 0; index < 60000; ++index)
            series[0].data->add(QCPGraphData(1000 + index * 0.0005, row.value(index)));
        plot.setGraphData(0, series[0].data);
        plot.resize(630, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.plot();
        QCustomPlot* chart = plot.customPlot();
        const QImage ours = chart->grab().toImage();
        const QImage library = drawnByTheLibrary(plot, series);
        QCOMPARE(ours.size(), library.size());
        const QRect inside = chart->axisRect()->rect();
        // Half-inked pixels of one against a quarter inked of the other: an antialiased line
        // splits its ink between two pixels by where it passes, in halves or not.
        const InkRuns drawn = inkRuns(ours, ink.rgb(), 0.5);
        const InkRuns theirs = inkRuns(library, ink.rgb(), 0.5);
        const InkRuns drawnFaint = inkRuns(ours, ink.rgb(), 0.25);
        const InkRuns theirsFaint = inkRuns(library, ink.rgb(), 0.25);
        int inked = 0;
        for (int x = 0; x < ours.width(); ++x) {
            const auto run = drawn[x];
            if (run.first < 0)
                continue;
            // The legend's sample of the line sits inside the rectangle too; nothing outside.
            QVERIFY2(inside.adjusted(0, -1, 0, 0).contains(x, run.first) && inside.contains(x, run.second),
                     qPrintable(QStringLiteral("%1: column %2").arg(row.name).arg(x)));
            if (x <= inside.left() + 1 || x >= inside.right() - 1)
                continue;
            QVERIFY2(inkWithin(run, inkAround(theirsFaint, x)),
                     qPrintable(QStringLiteral("%1: column %2 is off the library's line: %3-%4, the library's %5-%6")
                                    .arg(row.name)
                                    .arg(x)
                                    .arg(run.first)
                                    .arg(run.second)
                                    .arg(inkAround(theirsFaint, x).first)
                                    .arg(inkAround(theirsFaint, x).second)));
            if (theirs[x].first >= 0)
                QVERIFY2(inkWithin(theirs[x], inkAround(drawnFaint, x)),
                         qPrintable(QStringLiteral("%1: column %2 misses part of the line").arg(row.name).arg(x)));
            ++inked;
        }
        QVERIFY2(inked > inside.width() / 2, row.name);
    }
}

namespace {

// A chart of two saw-tooth series (values 0 to 9.9, so the value axis stays put), fed like the
// status model feeds it.
struct SawChart
{
    // `gapEvery`: every so many points of the second series is NaN (a value the controller could
    // not measure), which breaks its line.
    explicit SawChart(double rate, int gapEvery = 0)
        : rate(rate)
        , gapEvery(gapEvery)
    {
        plot.addGraph(QStringLiteral("Commanded"), QColor(255, 0, 0));
        plot.addGraph(QStringLiteral("Actual"), QColor(0, 0, 255));
        plot.setGraphData(0, first);
        plot.setGraphData(1, second);
        plot.resize(630, 300);
        plot.show();
        feedUntil(Start + 30.0);
    }

    // Points at the rate up to `end`, and the newest at `end` itself: the window ends there.
    void feedUntil(double end)
    {
        for (; next < end; ++count) {
            add(next);
            next = Start + double(count + 1) / rate;
        }
        if (pointAtEnd)
            add(end);
    }

    void add(double key)
    {
        // A square wave from 0 to 9.9 and back keeps the value axis put at any rate.
        const double saw = pointAtEnd ? (count % 100) / 10.0 : double(count % 2) * 9.9;
        const double other = pointAtEnd ? ((count + 37) % 100) / 10.0 : double((count + 1) % 3) * 4.95;
        first->add(QCPGraphData(key, saw + climb * double(count)));
        const bool gap = gapEvery > 0 && count % gapEvery == 0;
        second->add(QCPGraphData(key, gap ? qQNaN() : other));
        first->removeBefore(key - 30.0);
        second->removeBefore(key - 30.0);
    }

    static constexpr double Start = 1.7e9 + 0.3183;
    const double rate;
    const int gapEvery;
    // Added to the first series' values per point: its range changes as it comes.
    double climb = 0.0;
    // The newest point at the end of each feed, as well as those at the rate; without, the values
    // go up and down a square wave.
    bool pointAtEnd = true;
    QSharedPointer<QCPGraphDataContainer> first = QSharedPointer<QCPGraphDataContainer>::create();
    QSharedPointer<QCPGraphDataContainer> second = QSharedPointer<QCPGraphDataContainer>::create();
    double next = Start;
    long long count = 0;
    ScrollPlot plot{QStringLiteral("Azimuth Position"), QStringLiteral("Position [degrees]")};
};

// The chart as a new chart drawing the same points once shows it.
QImage drawnAfresh(const SawChart& chart)
{
    const QCustomPlot* shown = chart.plot.customPlot();
    ScrollPlot fresh(QStringLiteral("Azimuth Position"), QStringLiteral("Position [degrees]"));
    for (int index = 0; index < shown->graphCount(); ++index) {
        fresh.addGraph(shown->graph(index)->name(), shown->graph(index)->pen().color());
        fresh.setGraphData(index, shown->graph(index)->data());
    }
    fresh.setPlotDuration(chart.plot.plotDuration());
    fresh.customPlot()->setBufferDevicePixelRatio(shown->bufferDevicePixelRatio());
    fresh.resize(chart.plot.size());
    fresh.show();
    fresh.plot();
    return fresh.customPlot()->grab().toImage();
}

} // namespace

// A chart drawn frame after frame as points arrive shows exactly what a new chart drawing the same
// points once shows: nothing of an earlier frame stays, whatever changed in between.
void TestScrollPlot::liveFrameIsAFreshRedraw()
{
    enum class Change {
        None,
        Spike,
        Refill,
        Restyle,
        Rename,
        Resize,
        Jump,
        Duration,
        Scaled,
        Silence,
        Climb,
        RateOnly
    };
    struct Case
    {
        const char* name;
        double rate;
        QVector<int> columns;
        int gapEvery;
        // Made halfway through.
        Change change;
    };
    // clang-format off
    const Case cases[] = {
        {"sparse, two columns a frame", 5.0, QVector<int>(40, 2), 0, Change::None},
        {"sparse, uneven steps", 7.0, {4, 2, 2, 8, 6, 2, 12, 2, 30, 2}, 0, Change::None},
        {"dense, two columns a frame", 2000.0, QVector<int>(30, 2), 0, Change::None},
        {"dense, uneven steps", 2000.0, {2, 10, 2, 4, 26, 2, 4}, 0, Change::None},
        {"dense, a frame within a column", 2000.0, {1, 0, 1, 0, 0, 3}, 0, Change::None},
        {"past a time label", 50.0, QVector<int>(120, 2), 0, Change::None},
        {"over twice the chart's width", 5.0, QVector<int>(600, 2), 0, Change::None},
        {"gaps in a sparse line", 5.0, QVector<int>(40, 2), 7, Change::None},
        {"gaps in a dense line", 2000.0, QVector<int>(30, 2), 501, Change::None},
        {"a value beyond the range", 50.0, QVector<int>(20, 2), 0, Change::Spike},
        {"a series emptied and filled again", 2000.0, QVector<int>(20, 2), 0, Change::Refill},
        {"a graph restyled", 50.0, QVector<int>(20, 2), 0, Change::Restyle},
        {"a graph renamed", 50.0, QVector<int>(20, 2), 0, Change::Rename},
        {"a new size", 2000.0, QVector<int>(20, 2), 0, Change::Resize},
        {"a jump of most of the window", 50.0, QVector<int>(20, 2), 0, Change::Jump},
        {"a shorter window", 2000.0, QVector<int>(20, 2), 0, Change::Duration},
        {"a high-density screen", 2000.0, QVector<int>(20, 2), 0, Change::Scaled},
        {"steps through the start of the window", 50.0, QVector<int>(400, 2), 0, Change::None},
        {"dense, steps through the start of the window", 500.0, QVector<int>(300, 2), 0, Change::None},
        {"a column a frame", 50.0, QVector<int>(80, 1), 0, Change::None},
        {"points many columns apart", 1.0, QVector<int>(80, 2), 0, Change::RateOnly},
        {"a silence in the data", 50.0, QVector<int>(30, 2), 0, Change::Silence},
        {"a silence in a dense line", 2000.0, QVector<int>(30, 2), 0, Change::Silence},
        {"a value range that changes each frame", 50.0, QVector<int>(30, 3), 0, Change::Climb},
    };
    // clang-format on
    for (const Case& row : cases) {
        SawChart chart(row.rate, row.gapEvery);
        QVERIFY(QTest::qWaitForWindowExposed(&chart.plot));
        chart.plot.plot();
        QCustomPlot* plot = chart.plot.customPlot();
        double end = (chart.first->constEnd() - 1)->key;
        for (int step = 0; step < row.columns.size(); ++step) {
            if (step == row.columns.size() / 2) {
                switch (row.change) {
                case Change::None:
                    break;
                case Change::Spike:
                    chart.first->add(QCPGraphData(chart.next, 20.0));
                    break;
                case Change::Refill:
                    chart.second->clear();
                    chart.second->add(QCPGraphData(end, 1.0));
                    break;
                case Change::Restyle:
                    plot->graph(1)->setPen(QPen(QColor(0, 160, 0), 1));
                    break;
                case Change::Rename:
                    plot->graph(1)->setName(QStringLiteral("Actual position, filtered"));
                    break;
                case Change::Resize:
                    chart.plot.resize(500, 280);
                    break;
                case Change::Jump:
                    end += 25.0;
                    break;
                case Change::Duration:
                    chart.plot.setPlotDuration(10);
                    break;
                case Change::Scaled:
                    plot->setBufferDevicePixelRatio(2.0);
                    break;
                case Change::Silence:
                    // No point for three seconds, then the points come again.
                    end += 3.0;
                    chart.next = end;
                    break;
                case Change::Climb:
                    chart.climb = 0.02;
                    break;
                case Change::RateOnly:
                    // Points at the rate only, none at each frame's end, steps from one to the next.
                    chart.pointAtEnd = false;
                    break;
                }
            }
            end += row.columns.at(step) * double(chart.plot.plotDuration()) / plot->axisRect()->width();
            chart.feedUntil(end);
            chart.plot.plot();
            // Some frames reach the window before the next, others are still waiting.
            if (step % 3 == 0)
                QCoreApplication::processEvents();
        }
        const QImage shown = plot->grab().toImage();
        // What the window shows is what the chart holds.
        QCoreApplication::processEvents();
        const QPoint at = plot->mapTo(plot->window(), QPoint(0, 0));
        const QImage window = plot->screen()
                                  ->grabWindow(plot->window()->winId(), at.x(), at.y(), plot->width(), plot->height())
                                  .toImage()
                                  .convertToFormat(shown.format());
        QString difference = firstDifference(window, shown);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1, on screen: %2").arg(row.name, difference)));
        difference = firstDifference(shown, drawnAfresh(chart));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(row.name, difference)));
    }
}

// What the window shows of the plot is what a picture of the chart shows there, drawn straight onto
// it layer over layer rather than through the paint buffer: the lines over the grid, where they
// cross too. (Antialiased ink the library draws itself, blended onto the clear buffer and then onto
// the background, may differ by a step from the same ink drawn once.)
void TestScrollPlot::pictureIsWhatTheWindowShows()
{
    struct Case
    {
        const char* name;
        double rate;
        int gapEvery;
        // Of the axis rectangle, drawn beneath the grid.
        QColor background;
    };
    // clang-format off
    const Case cases[] = {
        {"sparse lines", 5.0, 0, QColor()},
        {"dense lines", 2000.0, 0, QColor()},
        {"gaps in a dense line", 2000.0, 501, QColor()},
        {"a background in the axis rectangle", 50.0, 0, QColor(250, 240, 200)},
    };
    // clang-format on
    for (const Case& row : cases) {
        SawChart chart(row.rate, row.gapEvery);
        QCustomPlot* plot = chart.plot.customPlot();
        if (row.background.isValid())
            plot->axisRect()->setBackground(QBrush(row.background));
        QVERIFY(QTest::qWaitForWindowExposed(&chart.plot));
        chart.plot.plot();
        // A few frames on, so the lines were scrolled and drawn in part.
        for (int step = 0; step < 6; ++step) {
            chart.feedUntil((chart.first->constEnd() - 1)->key
                            + 2.0 * chart.plot.plotDuration() / plot->axisRect()->width());
            chart.plot.plot();
        }
        const QImage buffered = plot->grab().toImage();
        const QImage direct =
            plot->toPixmap(plot->width(), plot->height()).toImage().convertToFormat(buffered.format());
        const QRect inside = plot->axisRect()->rect();
        const QString difference = firstDifference(buffered.copy(inside), direct.copy(inside));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(row.name, difference)));
    }
}

NORVEX_TEST_MAIN(TestScrollPlot)
#include "tst_scrollplot.moc"
