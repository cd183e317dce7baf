#include "ui/widgets/SeriesDigest.h"

#include <qcustomplot.h>

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Zelvorin;

class TestSeriesDigest : public QObject
{
    Q_OBJECT

private slots:
    void rangesMatchEveryPoint();
    void followsAGrowingSeries();
    void startsOverWhenTheSeriesIsNotAppended();
    void thinsToTheColumns();
    void nanValuesDoNotCount();
    void windowRangeFollowsTheWindow();
    void trimmedSeriesIsAsIfReadAnew();
    void laterStartDrawsTheSameLine();
};

namespace {

// The extremes over [lower, upper] read point by point, as the chart library does.
bool exactRange(const QCPGraphDataContainer& data, double lower, double upper, double& low, double& high)
{
    bool found = false;
    const QCPRange range =
        const_cast<QCPGraphDataContainer&>(data).valueRange(found, QCP::sdBoth, QCPRange(lower, upper));
    low = range.lower;
    high = range.upper;
    return found;
}

void digestThin(const SeriesDigest& digest, const QCPGraphDataContainer& data, QVector<QCPGraphData>& out)
{
    digest.thinned(data, 0, data.size() - 1, out);
}

void append(QCPGraphDataContainer& data, double key, double value, double window)
{
    data.add(QCPGraphData(key, value));
    data.removeBefore(key - window);
}

} // namespace

void TestSeriesDigest::rangesMatchEveryPoint()
{
    QCPGraphDataContainer data;
    QRandomGenerator random(7);
    SeriesDigest digest;
    const double width = 0.05;
    int readAnew = 0;
    for (int index = 0; index < 20000; ++index) {
        append(data, 1000.0 + index * 0.002, random.generateDouble() * 10.0 - 5.0, 30.0);
        if (index % 997 != 0)
            continue;
        readAnew += digest.sync(data, width) ? 1 : 0;
        const double last = (data.constEnd() - 1)->key;
        struct Window
        {
            double lower, upper;
        };
        // Windows that start and end inside a column, on a column's edge, or hold one column.
        const Window windows[] = {{last - 30.0, last}, {last - 10.013, last - 3.021}, {last - 0.2, last - 0.15},
                                  {last - 0.01, last}, {last - 5.0, last - 4.999},    {last + 1.0, last + 2.0}};
        for (const Window& window : windows) {
            double low = 0.0, high = 0.0, exactLow = 0.0, exactHigh = 0.0;
            const bool found = digest.valueRange(data, window.lower, window.upper, low, high);
            const bool exactFound = exactRange(data, window.lower, window.upper, exactLow, exactHigh);
            QCOMPARE(found, exactFound);
            if (found) {
                QCOMPARE(low, exactLow);
                QCOMPARE(high, exactHigh);
            }
        }
    }
    // Taken in as the points came: read whole only once.
    QCOMPARE(readAnew, 1);
}

void TestSeriesDigest::followsAGrowingSeries()
{
    QCPGraphDataContainer data;
    SeriesDigest digest;
    // Several points share a key, as statuses within one millisecond do.
    int readAnew = 0;
    for (int index = 0; index < 3000; ++index) {
        append(data, 100.0 + (index / 5) * 0.001, std::sin(index * 0.01), 1.0);
        readAnew += digest.sync(data, 0.01) ? 1 : 0;
    }
    QCOMPARE(readAnew, 1);
    // The window's 1 s in 10 ms columns, and nothing older.
    QVERIFY(digest.columnCount() <= 101);
    SeriesDigest whole;
    whole.sync(data, 0.01);
    const double last = (data.constEnd() - 1)->key;
    double a = 0, b = 0, c = 0, d = 0;
    QVERIFY(digest.valueRange(data, last - 1.0, last, a, b));
    QVERIFY(whole.valueRange(data, last - 1.0, last, c, d));
    QCOMPARE(a, c);
    QCOMPARE(b, d);
}

void TestSeriesDigest::startsOverWhenTheSeriesIsNotAppended()
{
    QCPGraphDataContainer data;
    SeriesDigest digest;
    for (int index = 0; index < 100; ++index)
        data.add(QCPGraphData(index, index));
    QVERIFY(digest.sync(data, 1.0));
    struct Row
    {
        const char* name;
        std::function<void()> change;
        bool rebuilds;
        double low, high;
    };
    // clang-format off
    const Row rows[] = {
        {"one point appended", [&] { data.add(QCPGraphData(100, 500)); }, false, 0, 500},
        {"a point before the newest (the controller's clock went back)", [&] { data.add(QCPGraphData(50.5, -7)); }, true, -7, 500},
        {"emptied and filled again", [&] { data.clear(); data.add(QCPGraphData(1, 3)); data.add(QCPGraphData(2, 4)); }, true, 3, 4},
        {"a new column width", [] {}, true, 3, 4},
    };
    // clang-format on
    double width = 1.0;
    for (const Row& row : rows) {
        row.change();
        if (QLatin1String(row.name) == QLatin1String("a new column width"))
            width = 0.5;
        QVERIFY2(digest.sync(data, width) == row.rebuilds, row.name);
        double low = 0, high = 0;
        QVERIFY2(digest.valueRange(data, -1000, 1000, low, high), row.name);
        QVERIFY2(low == row.low && high == row.high, row.name);
    }
}

void TestSeriesDigest::thinsToTheColumns()
{
    QCPGraphDataContainer data;
    for (int index = 0; index < 10000; ++index)
        data.add(QCPGraphData(index * 0.001, index % 7 == 0 ? 10.0 : (index % 11 == 0 ? -10.0 : 0.0)));
    SeriesDigest digest;
    const double width = 0.1; // 100 columns
    digest.sync(data, width);
    QVector<QCPGraphData> thin;
    digest.thinned(data, 0, data.size() - 1, thin);
    // About two points per column, the first and last points kept, in time order, and every
    // column's extremes there.
    QVERIFY(thin.size() <= 2 * 100 + 2);
    QVERIFY(thin.size() >= 100);
    QCOMPARE(thin.first().key, data.constBegin()->key);
    QCOMPARE(thin.last().key, (data.constEnd() - 1)->key);
    for (int index = 1; index < thin.size(); ++index)
        QVERIFY(thin.at(index).key >= thin.at(index - 1).key);
    double low = 0, high = 0;
    for (const QCPGraphData& point : thin) {
        low = std::min(low, point.value);
        high = std::max(high, point.value);
    }
    QCOMPARE(low, -10.0);
    QCOMPARE(high, 10.0);

    // A stretch the controller could not measure breaks the line, however many columns it spans:
    // no point inside it has a value, and a break lies inside it.
    struct Case
    {
        const char* name;
        double from;
        double to;
    };
    const Case gaps[] = {{"one column", 2.995, 3.105}, {"many columns", 4.0, 6.5}};
    for (const Case& gap : gaps) {
        QCPGraphDataContainer gapped;
        for (int index = 0; index < 10000; ++index) {
            const double key = index * 0.001;
            gapped.add(QCPGraphData(key, key >= gap.from && key < gap.to ? qQNaN() : std::sin(index * 0.01)));
        }
        SeriesDigest thinner;
        thinner.sync(gapped, width);
        digestThin(thinner, gapped, thin);
        bool broken = false;
        for (const QCPGraphData& point : thin) {
            const bool inside = point.key >= gap.from && point.key < gap.to;
            QVERIFY2(!inside || std::isnan(point.value), gap.name);
            broken = broken || (std::isnan(point.value) && point.key >= gap.from - width && point.key < gap.to);
        }
        QVERIFY2(broken, gap.name);
    }
}

void TestSeriesDigest::nanValuesDoNotCount()
{
    QCPGraphDataContainer data;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int index = 0; index < 1000; ++index)
        data.add(QCPGraphData(index * 0.01, index == 500 ? 42.0 : nan));
    SeriesDigest digest;
    digest.sync(data, 0.05);
    double low = 0, high = 0;
    QVERIFY(digest.valueRange(data, 0, 10, low, high));
    QCOMPARE(low, 42.0);
    QCOMPARE(high, 42.0);
    QVERIFY(!digest.valueRange(data, 0, 4.9, low, high));
}

// A window ending at the newest point, its start moving on as points arrive (and sometimes back),
// keeps the extremes every point would give, NaN values and refills included.
void TestSeriesDigest::windowRangeFollowsTheWindow()
{
    struct Case
    {
        const char* name;
        std::function<double(int)> value;
        // How far the window's start lags the newest point, per step.
        std::function<double(int)> span;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QRandomGenerator random(11);
    const Case cases[] = {
        {"noise", [&](int) { return random.generateDouble() * 10.0 - 5.0; }, [](int) { return 3.0; }},
        {"rising: the smallest leaves at every step", [](int index) { return index * 0.5; }, [](int) { return 3.0; }},
        {"falling", [](int index) { return -index * 0.5; }, [](int) { return 3.0; }},
        {"flat with NaN gaps", [&](int index) { return index % 7 == 3 ? nan : 1.0; }, [](int) { return 3.0; }},
        {"window widening and narrowing", [&](int index) { return std::sin(index * 0.05); },
         [](int index) { return index % 400 < 200 ? 2.0 : 5.0; }},
    };
    for (const Case& row : cases) {
        QCPGraphDataContainer data;
        SeriesDigest digest;
        for (int index = 0; index < 4000; ++index) {
            const double key = 100.0 + (index / 3) * 0.004; // some share a key
            append(data, key, row.value(index), 30.0);
            if (index % 5 != 0)
                continue;
            digest.sync(data, 0.01);
            const double lower = key - row.span(index);
            double low = 0.0, high = 0.0, exactLow = 0.0, exactHigh = 0.0;
            const bool found = digest.windowRange(data, lower, low, high);
            const bool exactFound = exactRange(data, lower, key, exactLow, exactHigh);
            QVERIFY2(found == exactFound, row.name);
            if (found) {
                QVERIFY2(low == exactLow && high == exactHigh,
                         qPrintable(QStringLiteral("%1 at %2: %3..%4, every point gives %5..%6")
                                        .arg(row.name)
                                        .arg(index)
                                        .arg(low)
                                        .arg(high)
                                        .arg(exactLow)
                                        .arg(exactHigh)));
            }
        }
    }
    // A series read anew (replaced) keeps no extremes of the old one.
    QCPGraphDataContainer data;
    SeriesDigest digest;
    for (int index = 0; index < 100; ++index)
        append(data, 10.0 + index * 0.01, 50.0, 30.0);
    digest.sync(data, 0.01);
    double low = 0.0, high = 0.0;
    QVERIFY(digest.windowRange(data, 10.0, low, high));
    QCOMPARE(high, 50.0);
    data.clear();
    for (int index = 0; index < 100; ++index)
        append(data, 5.0 + index * 0.01, -2.0, 30.0);
    digest.sync(data, 0.01);
    QVERIFY(digest.windowRange(data, 5.0, low, high));
    QCOMPARE(low, -2.0);
    QCOMPARE(high, -2.0);
    // Nothing from the start on.
    QVERIFY(!digest.windowRange(data, 100.0, low, high));
}

// Points trimmed from the start within the oldest column: the digest kept as they went is the one
// made from what is left, its oldest column included, and says it was not read anew.
void TestSeriesDigest::trimmedSeriesIsAsIfReadAnew()
{
    struct Case
    {
        const char* name;
        int perColumn;
        // Every so many points a NaN.
        int nanEvery;
    };
    const Case cases[] = {
        {"many points a column", 40, 0},
        {"a point or two a column", 2, 0},
        {"NaN values among them", 25, 7},
    };
    const double width = 0.01;
    for (const Case& row : cases) {
        QCPGraphDataContainer data;
        SeriesDigest kept;
        QRandomGenerator random(11);
        const double step = width / row.perColumn;
        for (int index = 0; index < 4000; ++index) {
            const bool nan = row.nanEvery > 0 && index % row.nanEvery == 0;
            append(data, 1000.0 + index * step, nan ? qQNaN() : random.generateDouble() * 10.0, 2000 * step);
            QVERIFY2(!kept.sync(data, width) || index == 0, row.name);
            if (index % 97 != 0)
                continue;
            SeriesDigest fresh;
            QVERIFY(fresh.sync(data, width));
            QVector<QCPGraphData> ours;
            QVector<QCPGraphData> theirs;
            kept.thinnedFrom(data, data.constBegin()->key, data.size() - 1, ours);
            fresh.thinnedFrom(data, data.constBegin()->key, data.size() - 1, theirs);
            QCOMPARE(ours.size(), theirs.size());
            for (int at = 0; at < ours.size(); ++at) {
                QCOMPARE(ours.at(at).key, theirs.at(at).key);
                QVERIFY2(ours.at(at).value == theirs.at(at).value
                             || (std::isnan(ours.at(at).value) && std::isnan(theirs.at(at).value)),
                         qPrintable(QStringLiteral("%1: point %2 at %3").arg(row.name).arg(at).arg(index)));
            }
        }
    }
}

// A line thinned from a later start is, past the column it starts in, the line thinned from an
// earlier one: a strip of a chart drawn again matches the chart drawn whole.
void TestSeriesDigest::laterStartDrawsTheSameLine()
{
    QCPGraphDataContainer data;
    QRandomGenerator random(5);
    for (int index = 0; index < 5000; ++index)
        data.add(QCPGraphData(1000.0 + index * 0.003 + (index > 2500 ? 2.0 : 0.0),
                              index % 301 == 0 ? qQNaN() : random.generateDouble()));
    SeriesDigest digest;
    const double width = 0.02;
    digest.sync(data, width);
    QVector<QCPGraphData> whole;
    digest.thinnedFrom(data, 900.0, data.size() - 1, whole);
    QVERIFY(whole.size() > 100);
    for (const double from : {1001.0, 1004.567, 1008.5 /* in the gap */, 1012.0, 1016.9}) {
        QVector<QCPGraphData> part;
        digest.thinnedFrom(data, from, data.size() - 1, part);
        const double firstColumnEnd = (std::floor(from / width) + 1.0) * width;
        // The same points from the second column on.
        auto wholeAt = std::find_if(whole.cbegin(), whole.cend(),
                                    [&](const QCPGraphData& point) { return point.key >= firstColumnEnd; });
        auto partAt = std::find_if(part.cbegin(), part.cend(),
                                   [&](const QCPGraphData& point) { return point.key >= firstColumnEnd; });
        QVERIFY(partAt != part.cend());
        QCOMPARE(whole.cend() - wholeAt, part.cend() - partAt);
        for (; partAt != part.cend(); ++partAt, ++wholeAt) {
            QCOMPARE(partAt->key, wholeAt->key);
            QVERIFY(partAt->value == wholeAt->value || (std::isnan(partAt->value) && std::isnan(wholeAt->value)));
        }
        // Before the column it starts in, only the last column with points before it.
        const double startColumn = std::floor(from / width) * width;
        // The line comes in from the last column with points before it, however far off.
        if (whole.first().key < startColumn)
            QVERIFY2(part.first().key < startColumn, qPrintable(QString::number(from)));
        for (const QCPGraphData& point : std::as_const(part))
            if (point.key < startColumn)
                QCOMPARE(std::floor(point.key / width), std::floor(part.first().key / width));
    }
}

NORVEX_TEST_MAIN(TestSeriesDigest)
#include "tst_seriesdigest.moc"
