/*
 * Paints a solid red 20x20 picture through drawInside onto a white 40x40 image, once per table row
 * as a QImage and once as a QPixmap. After each call it checks the painter's clip, then compares
 * every target pixel with the row's expected region, so both missing and stray paint fail.
 */
#include "ui/widgets/PartialPaint.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace Zelvorin;

class TestPartialPaint : public QObject
{
    Q_OBJECT

private slots:
    void drawInsideCopiesOnlyTheRegion();
};

// A cached picture is copied into a paint event's region only, part by part, and the painter's
// own clip is left as the caller set it.
void TestPartialPaint::drawInsideCopiesOnlyTheRegion()
{
    struct Case
    {
        const char* name;
        QRegion region;
        QPoint at;
        // In target coordinates, like region: the part of region that the picture covers when its
        // top left corner is at `at`.
        QRegion expected; // where the picture's colour lands
    };
    // Columns 2-5 and 12-16: painting the bounding rectangle instead of the parts would redden the
    // gap between and fail.
    const QRegion twoParts = QRegion(QRect(2, 2, 4, 10)) + QRegion(QRect(12, 4, 5, 3));
    // In the second row the picture spans columns 4-23, so only columns 4 and 5 of the first part
    // turn red, and all of the second.
    const Case cases[] = {
        {"two parts, picture covering both", twoParts, QPoint(0, 0), twoParts},
        {"two parts, picture under one and part of the other", twoParts, QPoint(4, 0),
         (twoParts & QRect(4, 0, 20, 20))},
        {"region beside the picture", QRegion(QRect(30, 30, 5, 5)), QPoint(0, 0), QRegion()},
        {"empty region", QRegion(), QPoint(0, 0), QRegion()},
    };
    for (const Case& row : cases) {
        for (const bool asPixmap : {false, true}) {
            QImage target(40, 40, QImage::Format_RGB32);
            target.fill(Qt::white);
            QImage picture(20, 20, QImage::Format_RGB32);
            picture.fill(Qt::red);
            // Encloses every region in the table, so this clip never changes the expected pixels.
            const QRegion callerClip(QRect(0, 0, 35, 35));
            QPainter painter(&target);
            painter.setClipRegion(callerClip);
            if (asPixmap)
                drawInside(painter, row.region, row.at, QPixmap::fromImage(picture));
            else
                drawInside(painter, row.region, row.at, picture);
            QVERIFY2(painter.hasClipping(), row.name);
            QVERIFY2(painter.clipRegion() == callerClip, row.name);
            // Painting must be finished before the target's pixels are read.
            painter.end();
            for (int y = 0; y < target.height(); ++y)
                for (int x = 0; x < target.width(); ++x) {
                    const QRgb expected = row.expected.contains(QPoint(x, y)) ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
                    if (target.pixel(x, y) != expected)
                        QFAIL(qPrintable(QStringLiteral("%1 (%2): pixel %3,%4 is %5")
                                             .arg(row.name, asPixmap ? "pixmap" : "image")
                                             .arg(x)
                                             .arg(y)
                                             .arg(target.pixel(x, y), 8, 16)));
                }
        }
    }
}

NORVEX_TEST_MAIN(TestPartialPaint)
#include "tst_partialpaint.moc"
