#include "ui/widgets/ColumnRing.h"

#include "ui/widgets/ColumnRaster.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Zelvorin;

using RingStrips = QVector<ColumnRing::Strip>;

class TestColumnRing : public QObject
{
    Q_OBJECT

private slots:
    void piecesMapTheWindowRoundTheRing();
    void keptRingIsTheWindowShiftedByCopying();
    void resetClearsWhatWasDrawn();
};

namespace {

QImage clearImage(const QSize& size, double ratio)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    return image;
}

// What the ring shows: painted in the window's order onto a clear image of its size.
QImage shownByRing(const ColumnRing& ring)
{
    QImage shown = clearImage(ring.size(), ring.ratio());
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    ring.paint(painter, QPointF());
    return shown;
}

// The first pixel in which two images of one size differ, as "x,y: a b"; empty when none.
QString ringDifference(const QImage& is, const QImage& expected)
{
    if (is.size() != expected.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(is.width())
            .arg(is.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < is.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(is.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < is.width(); ++x)
            if (a[x] != b[x])
                return QStringLiteral("%1,%2: %3 %4").arg(x).arg(y).arg(a[x], 8, 16).arg(b[x], 8, 16);
    }
    return QString();
}

bool anyInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != 0)
                return true;
    }
    return false;
}

// A zigzag over the window and a few columns beyond, within rows `top` to `bottom`, broken once
// where the window is wide enough.
QVector<QPointF> zigzag(QRandomGenerator& random, int width, int top, int bottom)
{
    QVector<QPointF> points;
    const int breakAt = width >= 8 ? int(random.bounded(2, width - 2)) : -10;
    for (double x = -4.5; x < width + 4.5; x += 0.3 + random.generateDouble() * 1.4) {
        const double y = x > breakAt && x < breakAt + 1.0 ? std::numeric_limits<double>::quiet_NaN()
                                                          : top + 0.5 + random.generateDouble() * (bottom - top);
        points.append(QPointF(x, y));
    }
    return points;
}

// The same window kept the plain way: every column copied to where it moved, and what is drawn
// again cleared whole.
class CopiedWindow
{
public:
    CopiedWindow(const QSize& size, double ratio)
        : image(clearImage(size, ratio))
    {
    }

    void scroll(int shift)
    {
        QImage moved = clearImage(image.size(), image.devicePixelRatio());
        for (int y = 0; y < image.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(moved.scanLine(y));
            for (int x = 0; x + shift < image.width(); ++x)
                to[x] = from[x + shift];
        }
        image = moved;
    }

    // The runs of columns to draw again: those up to `left`, those from `right` on, and the
    // ones that scrolled in.
    RingStrips changed(int shift, int left, int right) const
    {
        const int width = image.width();
        RingStrips runs;
        for (int x = 0; x < width; ++x) {
            if (!(x <= left || x >= right || x >= width - shift))
                continue;
            if (!runs.isEmpty() && runs.last().to == x - 1)
                runs.last().to = x;
            else
                runs.append(ColumnRing::Strip{x, x});
        }
        return runs;
    }

    void redraw(const RingStrips& runs, const QVector<QVector<QPointF>>& lines, const QVector<QRgb>& colors, int top,
                int bottom)
    {
        for (const ColumnRing::Strip& run : runs)
            for (int y = 0; y < image.height(); ++y)
                for (int x = run.from; x <= run.to; ++x)
                    image.setPixel(x, y, 0);
        for (int index = 0; index < lines.size(); ++index)
            for (const ColumnRing::Strip& run : runs)
                drawColumnRuns(image, QRect(run.from, top, run.to - run.from + 1, bottom - top + 1), lines.at(index),
                               colors.at(index));
    }

    QImage image;
};

} // namespace

// Every column of a range lands once, in order, in the image's column the ring keeps it in,
// however far the ring turned.
void TestColumnRing::piecesMapTheWindowRoundTheRing()
{
    for (const int width : {1, 2, 7, 64}) {
        ColumnRing ring;
        ring.reset(QSize(width, 3), 1.0);
        int origin = 0;
        for (const int shift : {0, 1, 3, width - 1, width, width + 2, 5 * width + 1, 1}) {
            ring.scroll(shift);
            origin = (origin + std::max(shift, 0)) % width;
            for (int from = 0; from < width; ++from) {
                for (int to = from; to < width; ++to) {
                    const QString where = QStringLiteral("width %1, origin %2, columns %3 to %4")
                                              .arg(width)
                                              .arg(origin)
                                              .arg(from)
                                              .arg(to);
                    int next = from;
                    int pieces = 0;
                    ring.eachPiece(from, to, [&](int first, int last, int offset) {
                        ++pieces;
                        QVERIFY2(first == next && last >= first, qPrintable(where));
                        for (int x = first; x <= last; ++x)
                            QVERIFY2(x + offset == (origin + x) % width, qPrintable(where));
                        next = last + 1;
                    });
                    QVERIFY2(next == to + 1, qPrintable(where));
                    // Two pieces exactly where the range holds the image's last column and its first.
                    const bool seam = origin != 0 && from < width - origin && to >= width - origin;
                    QVERIFY2(pieces == (seam ? 2 : 1), qPrintable(where));
                }
            }
        }
    }
}

// Frame after frame the ring scrolls and draws again only what changed, and shows what an image
// scrolled by copying every column and drawn at the same columns shows, pixel for pixel.
void TestColumnRing::keptRingIsTheWindowShiftedByCopying()
{
    struct Step
    {
        int shift;
        // The columns up to `left` changed (-1: none), and from `right` on (the width: none).
        int left;
        int right;
        // The rows the frame's lines lie in.
        int top;
        int bottom;
    };
    struct Case
    {
        const char* name;
        QSize size;
        double ratio;
        QVector<Step> steps;
        // A strip drawn again must lie across the image's last column and its first.
        bool acrossTheSeam;
    };
    const int W = 64;
    const QVector<Case> cases = {
        {"by 0",
         {W, 24},
         1.0,
         {{0, -1, W, 2, 20}, {0, -1, W - 5, 2, 20}, {0, 4, W, 6, 12}, {0, 3, W - 3, 0, 23}},
         false},
        {"by 1",
         {W, 24},
         1.0,
         {{1, -1, W - 4, 3, 18}, {1, -1, W - 4, 3, 18}, {1, 2, W - 4, 5, 9}, {1, -1, W, 3, 18}},
         false},
        {"by many", {W, 24}, 1.0, {{23, -1, W - 26, 2, 21}, {17, 5, W - 20, 4, 8}, {9, -1, W, 10, 22}}, false},
        {"by the width less one", {W, 24}, 1.0, {{W - 1, -1, W, 1, 22}, {W - 1, -1, W - 2, 1, 22}}, false},
        {"by the width and more",
         {W, 24},
         1.0,
         {{W, -1, W, 1, 22}, {10, -1, W - 12, 3, 7}, {W + 37, -1, W, 4, 20}},
         false},
        {"round and round",
         {W, 24},
         1.0,
         {{30, -1, W - 33, 2, 12},
          {30, -1, W - 33, 10, 22},
          {30, 1, W - 33, 0, 23},
          {29, -1, W - 31, 5, 15},
          {31, -1, W - 34, 6, 16}},
         false},
        {"strips across the seam",
         {50, 16},
         1.0,
         {{40, -1, 5, 2, 14}, {0, 20, 50, 1, 10}, {3, 25, 45, 4, 12}, {1, 12, 49, 0, 15}},
         true},
        {"start and end meet", {W, 24}, 1.0, {{3, 30, 31, 2, 20}, {5, 40, 20, 4, 9}, {2, W + 5, -3, 1, 21}}, false},
        {"one column", {1, 8}, 1.0, {{0, -1, 1, 1, 6}, {1, -1, 1, 2, 5}, {3, 0, 1, 0, 7}}, false},
        {"at twice the pixels", {40, 30}, 2.0, {{7, -1, 30, 2, 28}, {20, 3, 15, 5, 11}, {13, -1, 40, 0, 29}}, true},
    };
    for (const Case& row : cases) {
        QRandomGenerator random(7);
        const int width = row.size.width();
        ColumnRing ring;
        CopiedWindow copied(row.size, row.ratio);
        ring.reset(row.size, row.ratio);
        QCOMPARE(ring.size(), row.size);
        int origin = 0;
        bool acrossTheSeam = false;
        for (int frame = 0; frame <= row.steps.size(); ++frame) {
            const QString where = QStringLiteral("%1, frame %2").arg(QLatin1String(row.name)).arg(frame);
            // The first frame draws the whole window.
            const Step step = frame == 0 ? Step{0, width - 1, 0, 1, row.size.height() - 2} : row.steps.at(frame - 1);
            ring.scroll(step.shift);
            copied.scroll(step.shift);
            origin = int((origin + qint64(step.shift)) % width);
            const RingStrips strips = ring.strips(step.shift, step.left, step.right);
            QVERIFY2(strips == copied.changed(step.shift, step.left, step.right), qPrintable(where));
            // Each frame draws two lines of colours of its own, the later over the earlier.
            const QVector<QVector<QPointF>> lines = {zigzag(random, width, step.top, step.bottom),
                                                     zigzag(random, width, step.top, step.bottom)};
            const QVector<QRgb> colors = {qRgb(40 * frame % 256, 200, 30), qRgb(230, 20 * frame % 256, 90)};
            for (const ColumnRing::Strip& strip : strips) {
                ring.clear(strip);
                acrossTheSeam =
                    acrossTheSeam || (origin != 0 && strip.from < width - origin && strip.to >= width - origin);
            }
            for (int index = 0; index < lines.size(); ++index)
                for (const ColumnRing::Strip& strip : strips)
                    ring.drawLine(strip, step.top, step.bottom, lines.at(index), colors.at(index));
            copied.redraw(strips, lines, colors, step.top, step.bottom);
            QVERIFY2(anyInk(copied.image), qPrintable(where));
            const QString difference = ringDifference(shownByRing(ring), copied.image);
            QVERIFY2(difference.isEmpty(), qPrintable(where + QStringLiteral(": ") + difference));
        }
        if (row.acrossTheSeam)
            QVERIFY2(acrossTheSeam, row.name);
    }
}

// A reset shows nothing and starts the window in the image's first column, whether it keeps the
// image or makes another; clearing a strip clears the ink of every line drawn there.
void TestColumnRing::resetClearsWhatWasDrawn()
{
    QRandomGenerator random(11);
    const QSize size(32, 20);
    ColumnRing ring;
    QVERIFY(!ring.hasInk());
    ring.reset(size, 1.0);
    ring.scroll(13);
    const ColumnRing::Strip all{0, size.width() - 1};
    ring.drawLine(all, 2, 9, zigzag(random, size.width(), 2, 9), qRgb(0, 0, 255));
    ring.drawLine(all, 8, 18, zigzag(random, size.width(), 8, 18), qRgb(255, 0, 0));
    QVERIFY(ring.hasInk());
    QVERIFY(anyInk(shownByRing(ring)));

    // A strip cleared across the seam shows nothing there and keeps the rest.
    QImage before = shownByRing(ring);
    const ColumnRing::Strip strip{10, 25};
    ring.clear(strip);
    for (int x = 0; x < size.width(); ++x)
        for (int y = 0; y < size.height(); ++y)
            if (x >= strip.from && x <= strip.to)
                before.setPixel(x, y, 0);
    QCOMPARE(ringDifference(shownByRing(ring), before), QString());

    for (const auto& [next, ratio] : {std::pair{size, 1.0}, std::pair{QSize(20, 12), 1.0}, std::pair{size, 2.0}}) {
        ring.drawLine(ColumnRing::Strip{0, ring.width() - 1}, 0, 11, zigzag(random, ring.width(), 0, 11),
                      qRgb(0, 120, 0));
        ring.scroll(5);
        ring.reset(next, ratio);
        QCOMPARE(ring.size(), next);
        QCOMPARE(ring.ratio(), ratio);
        QVERIFY(!ring.hasInk());
        QVERIFY(!anyInk(shownByRing(ring)));
        ring.eachPiece(0, next.width() - 1, [](int, int, int shift) { QCOMPARE(shift, 0); });
        // What is drawn now is all there is.
        const QVector<QPointF> line = zigzag(random, next.width(), 1, 10);
        ring.drawLine(ColumnRing::Strip{0, next.width() - 1}, 1, 10, line, qRgb(200, 0, 200));
        QImage alone = clearImage(next, ratio);
        drawColumnRuns(alone, QRect(0, 1, next.width(), 10), line, qRgb(200, 0, 200));
        QCOMPARE(ringDifference(shownByRing(ring), alone), QString());
    }
}

NORVEX_TEST_MAIN(TestColumnRing)
#include "tst_columnring.moc"
