/*
 * Checks a button that shows its colour as an icon swatch, announces colours through a signal and
 * lets the user pick one in a child dialog.
 */
#include "ui/widgets/ColorButton.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;

class TestColorButton : public QObject
{
    Q_OBJECT

private slots:
    void swatchSize()
    {
        struct Row
        {
            QSize button;
            QSize swatch;
        };
        // The expected sides are three quarters of the button's, rounded down and at most 15:
        // 20x12 gives 15x9, 100x30 is capped at 15x15, and 4x2 gives 3x1.
        const Row rows[] = {{{20, 12}, {15, 9}}, {{100, 30}, {15, 15}}, {{4, 2}, {3, 1}}, {{0, 0}, {0, 0}}};
        for (const Row& row : rows) {
            ColorButton button(Qt::red);
            button.resize(row.button);
            button.setColor(Qt::blue);
            const QList<QSize> sizes = button.icon().availableSizes();
            // An icon without a pixmap lists no sizes, so first() must not be called on it; that
            // case counts as 0x0.
            QCOMPARE(sizes.isEmpty() ? QSize(0, 0) : sizes.first(), row.swatch);
        }
        // Not laid out yet: Qt's default size gives the largest swatch.
        ColorButton fresh(Qt::green);
        QCOMPARE(fresh.icon().availableSizes().value(0), QSize(15, 15));
        QCOMPARE(fresh.icon().pixmap(15, 15).toImage().pixelColor(7, 7), QColor(Qt::green));
    }

    void sameColourStillAnnounced()
    {
        ColorButton button(Qt::red);
        QSignalSpy changed(&button, &ColorButton::colorChanged);
        button.setColor(Qt::red);
        button.setColor(Qt::red);
        QCOMPARE(changed.size(), 2);
    }

    void cancelKeepsTheColour()
    {
        ColorButton button(Qt::red);
        QSignalSpy changed(&button, &ColorButton::colorChanged);
        button.click();
        // click() returns while the dialog is still open, which lets the test drive it from here.
        auto* dialog = button.findChild<QColorDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
        dialog->reject();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(button.currentColor(), QColor(Qt::red));

        button.click();
        // The rejected dialog may still be a child of the button, so the newest, last in child
        // order, is taken.
        dialog = button.findChildren<QColorDialog*>().last();
        dialog->setCurrentColor(Qt::cyan);
        dialog->accept();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(button.currentColor(), QColor(Qt::cyan));
    }
};

NORVEX_TEST_MAIN(TestColorButton)

#include "tst_colorbutton.moc"
