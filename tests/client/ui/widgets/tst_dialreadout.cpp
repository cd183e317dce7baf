/*
 * Checks the box a DialReadout takes up beside the dial's centre. The box is fixed by drawing, not
 * by the setters: it is null until drawBackground() and drawValue() have run, and stays null for a
 * hidden readout. Its edges are then compared with those of the dial.
 */
#include "ui/widgets/DialReadout.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Zelvorin;

class TestDialReadout : public QObject
{
    Q_OBJECT

private slots:
    void boxes();
    void hiddenReadoutFixesNoBox();
};

void TestDialReadout::boxes()
{
    struct Row
    {
        const char* name;
        int placement;
        bool left; // the box starts at the dial's left edge, else at its centre
        bool top;  // the box starts at the dial's top edge, else ends at its bottom
    };
    const Row rows[] = {
        {"bottom right", int(Qt::AlignRight | Qt::AlignBottom), false, false},
        {"top left", int(Qt::AlignLeft | Qt::AlignTop), true, true},
        {"bottom left", int(Qt::AlignLeft | Qt::AlignBottom), true, false},
        {"top, neither side", int(Qt::AlignTop), false, true},
    };
    // The dial spans x from 50 to 250 and y from 20 to 220. A left box starts at 55, a right one
    // runs from 150 to 245.
    const double cx = 150;
    const double cy = 120;
    const double r = 100;
    for (const Row& row : rows) {
        DialReadout readout(row.placement);
        readout.setLabel(QStringLiteral("Velocity"));
        readout.setValue(QStringLiteral("1.23"));
        readout.setDialCenter(cx, cy);
        readout.setDialRadius(r);
        QVERIFY2(readout.box().isNull(), row.name);
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        // Declared after the image, so the painter ends first; a paint device must outlive its
        // painter.
        QPainter painter(&image);
        readout.drawBackground(painter);
        readout.drawValue(painter);
        const QRectF box = readout.box();
        QVERIFY2(box.isValid(), row.name);
        QVERIFY2(box.height() > 0 && box.height() < r, row.name);
        if (row.left) {
            QVERIFY2(box.left() == cx - r + 5, row.name);
            QVERIFY2(box.right() < cx, row.name);
        } else {
            QVERIFY2(box.left() == cx, row.name);
            // Without a side the box lies right of the centre too, but reaches the full radius,
            // 250, without the 5 pixel margin.
            const double right = (row.placement & Qt::AlignRight) ? cx + r - 5 : cx + r;
            QVERIFY2(box.right() == right, row.name);
        }
        // The top edge must match exactly, while the bottom edge may be a pixel off.
        if (row.top)
            QVERIFY2(box.top() == cy - r, row.name);
        else
            QVERIFY2(std::abs(box.bottom() - (cy + r)) <= 1, row.name);
    }
}

void TestDialReadout::hiddenReadoutFixesNoBox()
{
    DialReadout readout(Qt::AlignLeft | Qt::AlignTop);
    readout.setDialRadius(100);
    // Set before drawing, as both draw calls still run and must leave the box alone.
    readout.setVisible(false);
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    readout.drawBackground(painter);
    readout.drawValue(painter);
    QVERIFY(readout.box().isNull());
}

NORVEX_TEST_MAIN(TestDialReadout)
#include "tst_dialreadout.moc"
