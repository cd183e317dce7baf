#include "ui/widgets/ColumnRaster.h"

#include "InkColumns.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestColumnRaster : public QObject
{
    Q_OBJECT

private slots:
    void runs();
    void matchesThePaintersLine();
    void refusesWhatItCannotDraw();
    void gridLines();
};

namespace {

constexpr QRgb Ink = qRgb(255, 0, 0);
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

QImage blank(int width = 20, int height = 20)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The inked rows of each column as "column:first-last" (a gap in a column shows as a second run).
QStringList inked(const QImage& image)
{
    QStringList out;
    for (int x = 0; x < image.width(); ++x) {
        int first = -1;
        for (int y = 0; y <= image.height(); ++y) {
            const bool ink = y < image.height() && image.pixel(x, y) == (Ink | 0xff000000u);
            if (ink && first < 0)
                first = y;
            if (!ink && first >= 0) {
                out << QStringLiteral("%1:%2-%3").arg(x).arg(first).arg(y - 1);
                first = -1;
            }
        }
    }
    return out;
}

} // namespace

void TestColumnRaster::runs()
{
    struct Case
    {
        const char* name;
        QVector<QPointF> points;
        QRect clip;
        QStringList expected;
    };
    const QRect all(0, 0, 20, 20);
    const Case cases[] = {
        {"up and down in one column", {{3.5, 2.2}, {3.5, 9.7}, {3.9, 5.0}}, all, {"3:2-9"}},
        {"level across columns", {{2.0, 4.5}, {6.0, 4.5}}, all, {"2:4-4", "3:4-4", "4:4-4", "5:4-4", "6:4-4"}},
        // The step between two columns is shared: the top half in the first, the rest in the next.
        {"steep step splits at the border", {{4.5, 2.0}, {5.5, 12.0}}, all, {"4:2-7", "5:7-12"}},
        {"a NaN breaks the line",
         {{1.5, 1.0}, {1.5, 3.0}, {NaN, 5.0}, {8.5, 6.0}, {8.5, 8.0}},
         all,
         {"1:1-3", "8:6-8"}},
        {"a lone point between breaks draws nothing", {{2.5, 2.0}, {NaN, NaN}, {4.5, 4.0}, {Inf, 1.0}}, all, {}},
        {"the clip bounds rows and columns", {{0.5, 0.0}, {0.5, 19.0}, {9.5, 19.0}}, QRect(0, 5, 4, 10), {"0:5-14"}},
        // The slopes still hold: 45 degrees down to (2.5, 3), straight up, then along far above.
        {"far outside the image",
         {{-1e300, 1e300}, {2.5, 3.0}, {2.5, -1e300}, {1e300, 10.0}},
         all,
         {"0:4-5", "1:3-4", "2:0-3"}},
        {"nothing at all", {}, all, {}},
    };
    for (const Case& row : cases) {
        QImage image = blank();
        QVERIFY2(drawColumnRuns(image, row.clip, row.points, Ink), row.name);
        QCOMPARE(inked(image), row.expected);
        // Nothing but the ink and the white it started from.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(image.pixel(x, y) == 0xffffffffu || image.pixel(x, y) == (Ink | 0xff000000u), row.name);
    }
}

// A dense series, as a chart thins it (each column's extremes in time order): every column
// covers the rows the painter's own one-pixel line covers, give or take a pixel at the ends.
void TestColumnRaster::matchesThePaintersLine()
{
    const int width = 300;
    const int height = 120;
    QVector<QPointF> points;
    for (int index = 0; index < 4 * width; ++index) {
        const double x = 10.0 + index * 0.25;
        const double y = 60.0 + 50.0 * std::sin(index * 0.05) * std::cos(index * 0.013) + (index % 7) * 1.3;
        points << QPointF(x, y);
    }
    // A gap in the data.
    points[500].setY(NaN);

    QImage ours = blank(width, height);
    QVERIFY(drawColumnRuns(ours, QRect(0, 0, width, height), points, Ink));

    QImage theirs = blank(width, height);
    {
        QPainter painter(&theirs);
        painter.setPen(QPen(QColor(Ink), 1));
        QVector<QPointF> part;
        for (const QPointF& point : points) {
            if (std::isfinite(point.y())) {
                part << point;
                continue;
            }
            painter.drawPolyline(part.constData(), int(part.size()));
            part.clear();
        }
        painter.drawPolyline(part.constData(), int(part.size()));
    }

    const InkRuns mine = inkRuns(ours, Ink);
    const InkRuns painters = inkRuns(theirs, Ink);
    int compared = 0;
    for (int x = 0; x < width; ++x) {
        // Only at the ends of a line, or at the gap, may a column be empty here and inked by the painter.
        const bool end = x <= 11 || x >= width - 1 || std::abs(x - 135) <= 1;
        if (mine[x].first < 0) {
            QVERIFY2(end || painters[x].first < 0, qPrintable(QStringLiteral("column %1 left empty").arg(x)));
            continue;
        }
        QVERIFY2(inkWithin(mine[x], inkAround(painters, x)),
                 qPrintable(QStringLiteral("column %1 is off the painter's line").arg(x)));
        if (painters[x].first >= 0)
            QVERIFY2(inkWithin(painters[x], inkAround(mine, x)),
                     qPrintable(QStringLiteral("column %1 misses part of the line").arg(x)));
        ++compared;
    }
    QVERIFY(compared > 250);
}

void TestColumnRaster::refusesWhatItCannotDraw()
{
    const QVector<QPointF> line{{1.0, 1.0}, {5.0, 5.0}};
    QImage indexed(10, 10, QImage::Format_Indexed8);
    indexed.fill(0);
    QVERIFY(!drawColumnRuns(indexed, indexed.rect(), line, Ink));
    QCOMPARE(indexed.pixelIndex(3, 3), 0);
    // x going back: not a time series.
    QImage image = blank();
    QVERIFY(!drawColumnRuns(image, image.rect(), {{5.0, 1.0}, {4.0, 2.0}}, Ink));
    QVERIFY(inked(image).isEmpty());
    // Empty clip: nothing drawn, and that is not a failure.
    QVERIFY(drawColumnRuns(image, QRect(), line, Ink));
    QVERIFY(inked(image).isEmpty());
}

// Grid lines are drawn in strips at different times: a dotted line's dots are counted from its
// start, wherever the clip cuts it, so the pieces meet as one line.
void TestColumnRaster::gridLines()
{
    struct Case
    {
        const char* name;
        Qt::Orientation direction;
        int at;
        int from;
        int to;
        bool dotted;
        QRect clip;
        QStringList expected;
    };
    const QRect all(0, 0, 20, 20);
    const Case cases[] = {
        {"solid across", Qt::Horizontal, 3, 2, 6, false, all, {"2:3-3", "3:3-3", "4:3-3", "5:3-3", "6:3-3"}},
        {"dotted across", Qt::Horizontal, 3, 2, 7, true, all, {"2:3-3", "4:3-3", "6:3-3"}},
        {"dotted across, cut by the clip on an off pixel", Qt::Horizontal, 3, 2, 9, true, QRect(3, 0, 5, 20),
         {"4:3-3", "6:3-3"}},
        {"dotted across, cut by the clip on a dot", Qt::Horizontal, 3, 2, 9, true, QRect(6, 0, 10, 20),
         {"6:3-3", "8:3-3"}},
        {"dotted up from the bottom", Qt::Vertical, 5, 9, 2, true, all, {"5:3-3", "5:5-5", "5:7-7", "5:9-9"}},
        {"solid down, clipped", Qt::Vertical, 5, 0, 19, false, QRect(0, 4, 20, 3), {"5:4-6"}},
        {"a line beside the clip draws nothing", Qt::Vertical, 12, 0, 19, false, QRect(0, 0, 10, 20), {}},
        {"a line off the image draws nothing", Qt::Horizontal, 25, 0, 19, false, all, {}},
        {"ends off the image are cut", Qt::Horizontal, 1, -7, 40, true, all,
         {"1:1-1", "3:1-1", "5:1-1", "7:1-1", "9:1-1", "11:1-1", "13:1-1", "15:1-1", "17:1-1", "19:1-1"}},
    };
    for (const Case& row : cases) {
        QImage image = blank();
        QVERIFY2(drawGridLine(image, row.clip, row.direction, row.at, row.from, row.to, row.dotted, Ink), row.name);
        QVERIFY2(inked(image) == row.expected, qPrintable(QStringLiteral("%1: %2").arg(row.name, inked(image).join(' '))));
    }
    // Two strips drawn apart make the line drawn whole.
    QImage whole = blank();
    QVERIFY(drawGridLine(whole, whole.rect(), Qt::Horizontal, 8, 1, 18, true, Ink));
    QImage pieces = blank();
    QVERIFY(drawGridLine(pieces, QRect(0, 0, 7, 20), Qt::Horizontal, 8, 1, 18, true, Ink));
    QVERIFY(drawGridLine(pieces, QRect(7, 0, 13, 20), Qt::Horizontal, 8, 1, 18, true, Ink));
    QCOMPARE(pieces, whole);
    QImage indexed(10, 10, QImage::Format_Indexed8);
    indexed.fill(0);
    QVERIFY(!drawGridLine(indexed, indexed.rect(), Qt::Horizontal, 2, 0, 9, false, Ink));
    QCOMPARE(indexed.pixelIndex(3, 2), 0);
}

NORVEX_TEST_MAIN(TestColumnRaster)
#include "tst_columnraster.moc"
