#include "ui/widgets/ScrollPlot.h"

#include "InkColumns.h"

#include <qcustomplot.h>

#include <QScreen>
#include <QSignalSpy>
#include <cmath>
#include <QTest>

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
    void drawsWithOneBufferAndPlainLines();
    void newsIsAPixelColumn();
    void longHistoryKeepsItsRange();
    void rangeOfTheWindowShown();
    void denseLineLooksAsTheLibraryDrawsIt();
    void frameAndGridLookAsThePainterDrawsThem();
    void scrollsWhatIsDrawn_data();
    void scrollsWhatIsDrawn();
    void redrawsInFullWhenMoreThanTimeMoved();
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

void TestScrollPlot::drawsWithOneBufferAndPlainLines()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), Qt::red);
    QCustomPlot* chart = plot.customPlot();
    // The overlay holds nothing: it shares the one paint buffer instead of keeping its own.
    QCOMPARE(chart->layer(QStringLiteral("overlay"))->mode(), QCPLayer::lmLogical);
    for (int index = 0; index < chart->layerCount(); ++index)
        QVERIFY(chart->layer(index)->mode() == QCPLayer::lmLogical || chart->layer(index)->name() == "background");
    QVERIFY(!chart->graph(0)->antialiased());
    QVERIFY(chart->notAntialiasedElements().testFlag(QCP::aePlottables));
    // The cached labels read as the library's own.
    const auto ticker = chart->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
    QVERIFY(ticker);
    QCPAxisTickerDateTime plain;
    QVector<QString> labels;
    QVector<double> ticks;
    QVector<QString> plainLabels;
    QVector<double> plainTicks;
    for (int round = 0; round < 2; ++round) {
        ticker->generate(QCPRange(1.7e9, 1.7e9 + 30), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
        plain.generate(QCPRange(1.7e9, 1.7e9 + 30), QLocale::c(), 'g', 6, plainTicks, nullptr, &plainLabels);
        QCOMPARE(labels, plainLabels);
    }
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
    const int replots = plot.replotCount();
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
    QCOMPARE(plot.replotCount(), replots + 2);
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
    chart->xAxis->setRange(0, 30); // far from the points
    plot.plot();
    QCOMPARE(chart->xAxis->range(), QCPRange(980, 1010));
    QCOMPARE(chart->yAxis->range().lower, 2.9);
    QCOMPARE(chart->yAxis->range().upper, 7.1);
}

// A dense series is written straight into the chart's image: it must look as the library draws
// it (here onto a pixmap, which takes the library's own line), within a pixel, and stay inside
// the axis rectangle.
void TestScrollPlot::denseLineLooksAsTheLibraryDrawsIt()
{
    ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
    plot.addGraph(QStringLiteral("g"), QColor(255, 0, 0));
    plot.addGraph(QStringLiteral("h"), QColor(0, 0, 255));
    auto saw = QSharedPointer<QCPGraphDataContainer>::create();
    auto wave = QSharedPointer<QCPGraphDataContainer>::create();
    for (int index = 0; index < 60000; ++index) {
        const double key = 1000 + index * 0.0005;
        saw->add(QCPGraphData(key, (index % 100) / 10.0));
        wave->add(QCPGraphData(key, 5.0 + 6.0 * std::sin(index * 0.0007)));
    }
    plot.setGraphData(0, saw);
    plot.setGraphData(1, wave);
    plot.resize(630, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.plot();
    QCustomPlot* chart = plot.customPlot();
    const QImage direct = chart->grab().toImage();
    const QImage library = chart->toPixmap(chart->width(), chart->height()).toImage();
    QCOMPARE(direct.size(), library.size());
    const QRect inside = chart->axisRect()->rect();

    for (const QRgb ink : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
        const InkRuns drawn = inkRuns(direct, ink);
        const InkRuns theirs = inkRuns(library, ink);
        int inked = 0;
        for (int x = 0; x < direct.width(); ++x) {
            const auto run = drawn[x];
            if (run.first < 0)
                continue;
            // The legend's sample of the line sits inside the rectangle too; nothing outside.
            QVERIFY(inside.contains(x, run.first) && inside.contains(x, run.second));
            if (x <= inside.left() + 1 || x >= inside.right() - 1)
                continue;
            QVERIFY2(inkWithin(run, inkAround(theirs, x)), qPrintable(QStringLiteral("column %1").arg(x)));
            ++inked;
        }
        QVERIFY(inked > inside.width() / 2);
    }
}

// The grid's dots and the frame's lines and ticks are written straight into the chart's image;
// drawn through a painter on another device (an export), they take the painter's own way. Both
// must give the same pixels, zero line and subticks included.
void TestScrollPlot::frameAndGridLookAsThePainterDrawsThem()
{
    struct Case
    {
        const char* name;
        QSize size;
        double low;
        double high;
    };
    const Case cases[] = {
        {"range across zero", {630, 300}, -1.0, 1.0},
        {"range above zero", {500, 260}, 3.0, 17.5},
        {"small chart", {260, 180}, -40.0, -2.0},
    };
    for (const Case& row : cases) {
        ScrollPlot plot(QStringLiteral("t"), QStringLiteral("l"));
        plot.addGraph(QStringLiteral("g"), QColor(255, 0, 0));
        auto points = QSharedPointer<QCPGraphDataContainer>::create();
        for (int index = 0; index < 12; ++index)
            points->add(QCPGraphData(1000 + index * 2.5, index % 2 ? row.low : row.high));
        plot.setGraphData(0, points);
        plot.resize(row.size);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.plot();
        QCustomPlot* chart = plot.customPlot();
        const QImage direct = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage painted =
            chart->toPixmap(chart->width(), chart->height()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(direct.size(), painted.size());
        const QRgb ink = qRgb(255, 0, 0);
        // The frame with everything inside it but the legend: text is drawn from cached pictures
        // on the chart's image and directly on other devices.
        const QRect inside = chart->axisRect()->rect();
        const QRect frame = inside.adjusted(-1, -1, 1, 1);
        const QRect legend = chart->legend->outerRect().adjusted(-1, -1, 1, 1);
        int compared = 0;
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x) {
                const QRgb one = direct.pixel(x, y);
                const QRgb other = painted.pixel(x, y);
                // The line itself is compared elsewhere; where it lies, what is beneath differs.
                if (one == ink || other == ink || legend.contains(x, y))
                    continue;
                ++compared;
                if (one != other)
                    QFAIL(qPrintable(QStringLiteral("%1: pixel %2,%3 is %4 drawn directly, %5 painted")
                                         .arg(row.name)
                                         .arg(x)
                                         .arg(y)
                                         .arg(one, 8, 16)
                                         .arg(other, 8, 16)));
            }
        QVERIFY(compared > frame.width() * frame.height() / 2);
        // Not a white chart: the frame and the grid are there to compare.
        QCOMPARE(direct.pixel(inside.right() + 1, inside.center().y()), qRgb(0, 0, 0));
        QCOMPARE(direct.pixel(inside.center().x(), inside.top() - 1), qRgb(0, 0, 0));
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
        add(end);
    }

    void add(double key)
    {
        first->add(QCPGraphData(key, (count % 100) / 10.0));
        const bool gap = gapEvery > 0 && count % gapEvery == 0;
        second->add(QCPGraphData(key, gap ? qQNaN() : ((count + 37) % 100) / 10.0));
        first->removeBefore(key - 30.0);
        second->removeBefore(key - 30.0);
    }

    static constexpr double Start = 1.7e9 + 0.3183;
    const double rate;
    const int gapEvery;
    QSharedPointer<QCPGraphDataContainer> first = QSharedPointer<QCPGraphDataContainer>::create();
    QSharedPointer<QCPGraphDataContainer> second = QSharedPointer<QCPGraphDataContainer>::create();
    double next = Start;
    long long count = 0;
    ScrollPlot plot{QStringLiteral("Azimuth Position"), QStringLiteral("Position [degrees]")};
};

// The chart as a fresh, full drawing of the same points shows it.
QImage drawnAfresh(const SawChart& chart)
{
    ScrollPlot fresh(QStringLiteral("Azimuth Position"), QStringLiteral("Position [degrees]"));
    fresh.addGraph(QStringLiteral("Commanded"), QColor(255, 0, 0));
    fresh.addGraph(QStringLiteral("Actual"), QColor(0, 0, 255));
    fresh.setGraphData(0, chart.first);
    fresh.setGraphData(1, chart.second);
    fresh.resize(chart.plot.size());
    fresh.show();
    fresh.plot();
    return fresh.customPlot()->grab().toImage();
}

} // namespace

// While only time moves on, what is drawn scrolls and only the uncovered strips are drawn; the
// chart must then look exactly as if it were drawn in full, legend, labels and axes included.
void TestScrollPlot::scrollsWhatIsDrawn_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QVector<int>>("columns");
    QTest::addColumn<int>("gapEvery");
    QTest::newRow("sparse, two columns a frame") << 5.0 << QVector<int>(40, 2) << 0;
    QTest::newRow("sparse, uneven steps") << 7.0 << QVector<int>{4, 2, 2, 8, 6, 2, 12, 2, 30, 2} << 0;
    QTest::newRow("dense, two columns a frame") << 2000.0 << QVector<int>(30, 2) << 0;
    QTest::newRow("dense, uneven steps") << 2000.0 << QVector<int>{2, 10, 2, 4, 26, 2, 4} << 0;
    QTest::newRow("past a time label") << 50.0 << QVector<int>(120, 2) << 0;
    // What scrolled is kept wider than the chart and moved back now and then.
    QTest::newRow("over twice the chart's width") << 5.0 << QVector<int>(600, 2) << 0;
    QTest::newRow("gaps in a sparse line") << 5.0 << QVector<int>(40, 2) << 7;
    QTest::newRow("gaps in a dense line") << 2000.0 << QVector<int>(30, 2) << 501;
}

void TestScrollPlot::scrollsWhatIsDrawn()
{
    QFETCH(double, rate);
    QFETCH(QVector<int>, columns);
    QFETCH(int, gapEvery);
    SawChart chart(rate, gapEvery);
    QVERIFY(QTest::qWaitForWindowExposed(&chart.plot));
    chart.plot.plot();
    // Showing the chart drew it as well.
    const int inFull = chart.plot.fullRedrawCount();
    QVERIFY(inFull >= 1);
    QCustomPlot* plot = chart.plot.customPlot();
    const double column = 30.0 / plot->axisRect()->width();
    double end = (chart.first->constEnd() - 1)->key;
    for (int step = 0; step < columns.size(); ++step) {
        end += columns.at(step) * column;
        chart.feedUntil(end);
        chart.plot.plot();
        // The axis keeps the exact window, whatever pixel the drawing scrolled to.
        QCOMPARE(plot->xAxis->range().upper, (chart.first->constEnd() - 1)->key);
        // Some frames reach the window before the next scroll, others are still waiting.
        if (step % 3 == 0)
            QCoreApplication::processEvents();
    }
    QCOMPARE(chart.plot.fullRedrawCount(), inFull);
    const QImage shown = plot->grab().toImage();
    // What the window shows is what the chart holds: its pixels were moved and painted to match.
    QCoreApplication::processEvents();
    const QPoint at = plot->mapTo(plot->window(), QPoint(0, 0));
    const QImage window = plot->screen()
                              ->grabWindow(plot->window()->winId(), at.x(), at.y(), plot->width(), plot->height())
                              .toImage()
                              .convertToFormat(shown.format());
    QCOMPARE(window.size(), shown.size());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (window.pixel(x, y) != shown.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 on screen, %4 in the chart")
                                     .arg(x)
                                     .arg(y)
                                     .arg(window.pixel(x, y), 8, 16)
                                     .arg(shown.pixel(x, y), 8, 16)));
    const QImage fresh = drawnAfresh(chart);
    QCOMPARE(shown.size(), fresh.size());
    // A line drawn in pieces may step to the next pixel at another place than drawn whole: where
    // the two differ, one holds a line's ink that the other holds a pixel away. Anything
    // else (a stale strip, a label or grid line missing or moved) differs otherwise.
    const QList<QRgb> inks{qRgb(255, 0, 0), qRgb(0, 0, 255)};
    const auto nearby = [](const QImage& image, int x, int y, QRgb colour) {
        for (int row = std::max(0, y - 1); row <= std::min(image.height() - 1, y + 1); ++row)
            for (int at = std::max(0, x - 1); at <= std::min(image.width() - 1, x + 1); ++at)
                if (image.pixel(at, row) == colour)
                    return true;
        return false;
    };
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb one = shown.pixel(x, y);
            const QRgb other = fresh.pixel(x, y);
            if (one == other)
                continue;
            ++differing;
            const bool stepped = (inks.contains(one | 0xff000000u) && nearby(fresh, x, y, one))
                                 || (inks.contains(other | 0xff000000u) && nearby(shown, x, y, other));
            QVERIFY2(stepped, qPrintable(QStringLiteral("pixel %1,%2: %3 shown, %4 when drawn anew")
                                             .arg(x)
                                             .arg(y)
                                             .arg(one, 8, 16)
                                             .arg(other, 8, 16)));
        }
    QVERIFY2(differing < shown.width() * shown.height() / 500, qPrintable(QString::number(differing)));
}

// Anything but the window moving is drawn in full: a new value range, a series replaced or
// emptied, a new size, a graph restyled.
void TestScrollPlot::redrawsInFullWhenMoreThanTimeMoved()
{
    SawChart chart(50.0);
    QVERIFY(QTest::qWaitForWindowExposed(&chart.plot));
    chart.plot.plot();
    const int inFull = chart.plot.fullRedrawCount();
    QCustomPlot* plot = chart.plot.customPlot();
    const double column = 30.0 / plot->axisRect()->width();
    double end = chart.next;
    const auto frame = [&] {
        end += 2 * column;
        chart.feedUntil(end);
        chart.plot.plot();
    };
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull);
    // Asked to plot with nothing new: drawn in full.
    chart.plot.plot();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 1);
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 1);
    // A value beyond the range moves the value axis.
    chart.first->add(QCPGraphData(chart.next, 20.0));
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 2);
    // Its ticks are made for the new range, not kept from the old one.
    QVERIFY2(plot->yAxis->tickVectorLabels().contains(QStringLiteral("20")),
             qPrintable(plot->yAxis->tickVectorLabels().join(' ')));
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 2);
    // The series emptied and refilled in between.
    chart.second->clear();
    chart.second->add(QCPGraphData(end, 1.0));
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 3);
    plot->graph(1)->setPen(QPen(Qt::green, 1));
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 4);
    chart.plot.resize(500, 300);
    QCoreApplication::sendPostedEvents();
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 5);
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 5);
    // A jump of most of the window is drawn anew as well.
    end += 25.0;
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 6);
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 6);
    // On a high-density screen the image has more pixels than the chart: always in full.
    plot->setBufferDevicePixelRatio(2.0);
    frame();
    frame();
    QCOMPARE(chart.plot.fullRedrawCount(), inFull + 8);
}

NORVEX_TEST_MAIN(TestScrollPlot)
#include "tst_scrollplot.moc"
