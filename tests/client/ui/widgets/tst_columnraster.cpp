#include "ui/widgets/ColumnRaster.h"

#include "InkColumns.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestColumnRaster : public QObject
{
    Q_OBJECT

private slots:
    void runs();
    void matchesThePaintersLine();
    void drawsOverWhatIsThere();
    void shiftedIntoOtherColumns();
    void refusesWhatItCannotDraw();
};

namespace {

constexpr QRgb Ink = qRgb(255, 0, 0);
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

QImage blank(int width = 20, int height = 20)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// How much ink a pixel holds, 0 to 1.
double share(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) / 255.0;
}

// The rows of each column at least half inked, as "column:first-last" (a gap in a column shows
// as a second run).
QStringList inked(const QImage& image)
{
    QStringList out;
    for (int x = 0; x < image.width(); ++x) {
        int first = -1;
        for (int y = 0; y <= image.height(); ++y) {
            const bool ink = y < image.height() && share(image, x, y) >= 0.5;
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

// The image drawn over white, as the chart shows it.
QImage overWhite(const QImage& image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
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
        // All the ink, in pixels.
        double ink;
    };
    const QRect all(0, 0, 20, 20);
    // clang-format off
    const Case cases[] = {
        // Turning back within a column: inked from its highest to its lowest point, at least a
        // pixel's height.
        {"up and down in one column", {{3.5, 2.2}, {3.5, 9.7}, {3.9, 5.0}}, all, {"3:2-9"}, 7.5},
        // Columns that each turn, side by side, and a step down beside the last.
        {"tall runs side by side", {{1.2, 2.3}, {1.5, 17.6}, {1.8, 2.3}, {2.2, 2.3}, {2.5, 17.6}, {2.8, 2.3},
                                    {3.2, 2.3}, {3.5, 17.6}, {3.8, 2.3}, {4.2, 2.3}, {4.5, 17.6}, {4.8, 2.3},
                                    {5.2, 2.3}, {5.5, 17.6}, {5.8, 2.3}, {6.5, 2.3}, {6.5, 12.0}},
         all, {"1:2-17", "2:2-17", "3:2-17", "4:2-17", "5:2-17", "6:2-11"}, 5 * 15.3 + 9.7},
        // Where the parts of the line meet in a pixel (the peak's), the later is drawn over the earlier.
        {"a peak", {{2.5, 6.0}, {3.5, 4.2}, {4.5, 6.0}}, all, {"2:5-5", "3:4-5", "4:5-5"}, 2.67},
        {"level across columns", {{2.0, 4.5}, {6.0, 4.5}}, all, {"2:4-4", "3:4-4", "4:4-4", "5:4-4", "6:4-4"}, 5.0},
        // A pixel's height of ink per column, split between the two rows a flat line lies across.
        {"level between rows", {{2.0, 5.0}, {5.0, 5.0}}, all, {"2:4-5", "3:4-5", "4:4-5", "5:4-5"}, 4.0},
        // Steep: a pixel's width per row, split between the columns the line leans into; each
        // row of the step holds one pixel of ink.
        {"steep step splits at the border", {{4.5, 2.0}, {5.5, 12.0}}, all, {"4:2-6", "5:7-11"}, 10.0},
        {"a NaN breaks the line", {{1.5, 1.0}, {1.5, 3.0}, {NaN, 5.0}, {8.5, 6.0}, {8.5, 8.0}}, all, {"1:1-2", "8:6-7"}, 4.0},
        {"a lone point between breaks draws nothing", {{2.5, 2.0}, {NaN, NaN}, {4.5, 4.0}, {Inf, 1.0}}, all, {}, 0.0},
        {"the clip bounds rows and columns", {{0.5, 0.0}, {0.5, 19.0}, {9.5, 19.0}}, QRect(0, 5, 4, 10), {"0:5-14"}, 10.0},
        // The slopes still hold: 45 degrees down to (2.5, 3), straight up, then along far above.
        {"far outside the image", {{-1e300, 1e300}, {2.5, 3.0}, {2.5, -1e300}, {1e300, 10.0}}, all,
         {"0:4-5", "1:3-4", "2:0-2"}, 5.38},
        {"nothing at all", {}, all, {}, 0.0},
    };
    // clang-format on
    for (const Case& row : cases) {
        QImage image = blank();
        QVERIFY2(drawColumnRuns(image, row.clip, row.points, Ink), row.name);
        QVERIFY2(inked(image) == row.expected,
                 qPrintable(QStringLiteral("%1: %2").arg(row.name, inked(image).join(' '))));
        // Only the ink's colour, by how much of each pixel it covers, and nothing outside the clip.
        double ink = 0.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const int alpha = qAlpha(pixel);
                QVERIFY2(qRed(pixel) == alpha && qGreen(pixel) == 0 && qBlue(pixel) == 0, row.name);
                QVERIFY2(alpha == 0 || row.clip.contains(x, y), row.name);
                ink += alpha / 255.0;
            }
        QVERIFY2(std::fabs(ink - row.ink) < 0.05, qPrintable(QStringLiteral("%1: %2 of ink").arg(row.name).arg(ink)));
    }
}

// A dense series, as a chart thins it (each column's extremes in time order), and a smooth one:
// every column covers the rows the painter's own antialiased one-pixel line covers, give or take
// a pixel, and holds about as much ink where the line only passes through.
void TestColumnRaster::matchesThePaintersLine()
{
    struct Case
    {
        const char* name;
        std::function<double(int)> value;
        // Where the line passes only, the ink of a column against the painter's, at most.
        double inkRatio;
    };
    const Case cases[] = {
        {"dense",
         [](int index) { return 60.0 + 50.0 * std::sin(index * 0.05) * std::cos(index * 0.013) + (index % 7) * 1.3; },
         0.0},
        {"smooth", [](int index) { return 60.0 + 40.0 * std::sin(index * 0.004); }, 1.35},
        {"steep and smooth", [](int index) { return 60.0 + 55.0 * std::sin(index * 0.02); }, 1.35},
    };
    const int width = 300;
    const int height = 120;
    for (const Case& row : cases) {
        QVector<QPointF> points;
        for (int index = 0; index < 4 * width; ++index)
            points << QPointF(10.0 + index * 0.25, row.value(index));
        // A gap in the data.
        points[500].setY(NaN);

        QImage ours = blank(width, height);
        QVERIFY(drawColumnRuns(ours, QRect(0, 0, width, height), points, Ink));

        QImage theirs = blank(width, height);
        {
            QPainter painter(&theirs);
            painter.setRenderHint(QPainter::Antialiasing);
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

        // Half-inked pixels of one against a quarter inked of the other: an antialiased line
        // splits its ink between two pixels by where it passes, in halves or not.
        const InkRuns mine = inkRuns(overWhite(ours), Ink, 0.5);
        const InkRuns painters = inkRuns(overWhite(theirs), Ink, 0.5);
        const InkRuns mineFaint = inkRuns(overWhite(ours), Ink, 0.25);
        const InkRuns paintersFaint = inkRuns(overWhite(theirs), Ink, 0.25);
        int compared = 0;
        for (int x = 0; x < width; ++x) {
            // Only at the ends of a line, or at the gap, may a column be empty here and inked by
            // the painter.
            const bool end = x <= 11 || x >= width - 2 || std::abs(x - 135) <= 1;
            if (mine[x].first < 0) {
                QVERIFY2(end || painters[x].first < 0,
                         qPrintable(QStringLiteral("%1: column %2 left empty").arg(row.name).arg(x)));
                continue;
            }
            QVERIFY2(inkWithin(mine[x], inkAround(paintersFaint, x)),
                     qPrintable(QStringLiteral("%1: column %2 is off the painter's line: %3-%4, the painter's %5-%6")
                                    .arg(row.name)
                                    .arg(x)
                                    .arg(mine[x].first)
                                    .arg(mine[x].second)
                                    .arg(inkAround(paintersFaint, x).first)
                                    .arg(inkAround(paintersFaint, x).second)));
            if (painters[x].first >= 0)
                QVERIFY2(inkWithin(painters[x], inkAround(mineFaint, x)),
                         qPrintable(QStringLiteral("%1: column %2 misses part of the line").arg(row.name).arg(x)));
            ++compared;
            if (row.inkRatio <= 0.0 || end)
                continue;
            double ink = 0.0;
            double painted = 0.0;
            for (int y = 0; y < height; ++y) {
                ink += share(ours, x, y);
                painted += share(theirs, x, y);
            }
            QVERIFY2(ink <= painted * row.inkRatio + 0.5 && painted <= ink * row.inkRatio + 0.5,
                     qPrintable(QStringLiteral("%1: column %2 holds %3 of ink, the painter's %4")
                                    .arg(row.name)
                                    .arg(x)
                                    .arg(ink)
                                    .arg(painted)));
        }
        QVERIFY2(compared > 250, row.name);
    }
}

// Drawn over what an image holds, opaque or not, a line looks as drawn on its own and laid over
// it: two lines crossing on white, drawn straight onto it or onto a transparent image shown over
// white.
void TestColumnRaster::drawsOverWhatIsThere()
{
    QVector<QPointF> rising;
    QVector<QPointF> wave;
    for (int index = 0; index < 160; ++index) {
        rising << QPointF(2.0 + index * 0.25, 38.0 - index * 0.22);
        wave << QPointF(2.0 + index * 0.25, 20.0 + 12.0 * std::sin(index * 0.09));
    }
    const QRgb blue = qRgb(0, 0, 255);
    QImage opaque(44, 40, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QImage layer = blank(44, 40);
    for (QImage* image : {&opaque, &layer}) {
        QVERIFY(drawColumnRuns(*image, image->rect(), rising, Ink));
        QVERIFY(drawColumnRuns(*image, image->rect(), wave, blue));
    }
    const QImage shown = overWhite(layer);
    int inked = 0;
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x) {
            const QRgb one = opaque.pixel(x, y);
            const QRgb other = shown.pixel(x, y);
            QVERIFY2(std::abs(qRed(one) - qRed(other)) <= 1 && std::abs(qGreen(one) - qGreen(other)) <= 1
                         && std::abs(qBlue(one) - qBlue(other)) <= 1,
                     qPrintable(
                         QStringLiteral("pixel %1,%2: %3 against %4").arg(x).arg(y).arg(one, 8, 16).arg(other, 8, 16)));
            inked += one != qRgb(255, 255, 255);
        }
    QVERIFY(inked > 80);
}

// Drawn with a shift, each column of the clip holds exactly what it holds drawn without one, that
// many columns further on, and nothing else of the image is touched: so a ring of columns can be
// drawn in pieces, each with its own shift.
void TestColumnRaster::shiftedIntoOtherColumns()
{
    struct Case
    {
        const char* name;
        QRect clip;
        int shift;
    };
    // clang-format off
    const Case cases[] = {
        {"whole image, moved right", {0, 0, 30, 40}, 10},
        {"a strip moved right to the image's end", {12, 0, 8, 40}, 20},
        {"a strip moved left to the image's start", {25, 0, 5, 40}, -25},
        {"a strip cut by the image's end", {20, 0, 10, 40}, 15},
        {"rows cut too", {5, 10, 10, 12}, 7},
    };
    // clang-format on
    // Steep, flat, turning and broken: every way a column is inked.
    QVector<QPointF> line;
    for (int index = 0; index < 240; ++index) {
        const double x = 0.5 + index * 0.125;
        line << QPointF(x, index == 120 ? NaN : 20.0 + 15.0 * std::sin(index * 0.11) + 3.0 * std::sin(index * 1.7));
    }
    for (const Case& row : cases) {
        QImage plain = blank(40, 40);
        QImage shifted = blank(40, 40);
        QVERIFY2(drawColumnRuns(plain, row.clip, line, Ink), row.name);
        QVERIFY2(drawColumnRuns(shifted, row.clip, line, Ink, row.shift), row.name);
        int inkedPixels = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int from = x - row.shift;
                const QRgb expected = from >= 0 && from < 40 && row.clip.contains(from, y) ? plain.pixel(from, y) : 0u;
                QVERIFY2(shifted.pixel(x, y) == expected,
                         qPrintable(QStringLiteral("%1: pixel %2,%3").arg(QLatin1String(row.name)).arg(x).arg(y)));
                inkedPixels += expected != 0u;
            }
        QVERIFY2(inkedPixels > 10, row.name);
    }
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

NORVEX_TEST_MAIN(TestColumnRaster)
#include "tst_columnraster.moc"
