/*
 * Exercises a tree whose top-level items act as collapsible groups, each showing one list widget
 * in a child row. Trees live on the stack and receive lists from a shared helper. The tests that
 * send mouse or wheel events first show the window and wait until it is exposed, because item
 * rectangles and scroll ranges depend on a finished layout.
 */
#include "ui/widgets/CollapsibleBoxTreeWidget.h"

#include <QApplication>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>

using namespace Zelvorin;

namespace {

// The list comes back without a parent, so the caller must give it to a tree or delete it.
CollapsibleListWidget* listOf(int rows)
{
    auto* list = new CollapsibleListWidget;
    for (int row = 0; row < rows; ++row)
        list->addItem(QStringLiteral("Page %1").arg(row));
    return list;
}

} // namespace

class TestCollapsibleBoxTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    void groups();
    void presses_data();
    void presses();
    void listHeight();
    void wheelOverAListScrollsTheTree();
};

void TestCollapsibleBoxTreeWidget::groups()
{
    CollapsibleBoxTreeWidget tree;
    auto* list = listOf(2);
    QCOMPARE(tree.addGroup(QStringLiteral("Mission"), list), list);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree.topLevelItem(0);
    QCOMPARE(group->text(0), QStringLiteral("Mission"));
    QVERIFY(group->isExpanded());
    QCOMPARE(group->childCount(), 1);
    // The child row only carries the list; being disabled, it cannot be selected as an entry of
    // its own.
    QVERIFY(group->child(0)->isDisabled());
    QCOMPARE(tree.itemWidget(group->child(0), 0), list);
    // With Qt's own double-click expansion on, a double click could toggle a group again on top of
    // its presses.
    QVERIFY(!tree.expandsOnDoubleClick());
    QVERIFY(tree.isHeaderHidden());
}

void TestCollapsibleBoxTreeWidget::presses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onHeader");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("left on the header closes") << int(Qt::LeftButton) << true << false;
    QTest::newRow("right on the header does nothing") << int(Qt::RightButton) << true << true;
    QTest::newRow("middle on the header does nothing") << int(Qt::MiddleButton) << true << true;
    QTest::newRow("left inside the list does nothing") << int(Qt::LeftButton) << false << true;
}

void TestCollapsibleBoxTreeWidget::presses()
{
    QFETCH(int, button);
    QFETCH(bool, onHeader);
    QFETCH(bool, expanded);
    CollapsibleBoxTreeWidget tree;
    tree.addGroup(QStringLiteral("Client Preferences"), listOf(3));
    tree.addGroup(QStringLiteral("Hardware"), listOf(3));
    tree.resize(300, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QTreeWidgetItem* group = tree.topLevelItem(0);
    QWidget* target = tree.viewport();
    // visualItemRect answers in viewport coordinates, so the press must go to the viewport and not
    // to the tree itself.
    QPoint point = tree.visualItemRect(group).center();
    if (!onHeader) {
        target = tree.itemWidget(group->child(0), 0);
        // This point counts from the list's own top left corner, near its first row.
        point = QPoint(10, 5);
    }
    QTest::mousePress(target, Qt::MouseButton(button), {}, point);
    QTest::mouseRelease(target, Qt::MouseButton(button), {}, point);
    QCOMPARE(group->isExpanded(), expanded);
    // The second group is never pressed, so it shows that a press affects only its own group.
    QVERIFY(tree.topLevelItem(1)->isExpanded());
    if (!expanded) {
        // The next left press opens it again.
        QTest::mousePress(target, Qt::LeftButton, {}, point);
        QTest::mouseRelease(target, Qt::LeftButton, {}, point);
        QVERIFY(group->isExpanded());
    }
}

// A list is exactly as tall as its rows; an empty one asks for a single pixel.
void TestCollapsibleBoxTreeWidget::listHeight()
{
    struct Row
    {
        int rows;
    };
    const Row rows[] = {{0}, {1}, {5}};
    for (const Row& row : rows) {
        std::unique_ptr<CollapsibleListWidget> list(listOf(row.rows));
        // The height of 50 differs from what the rows need, so a hint that merely echoed the
        // current size would fail.
        list->resize(200, 50);
        if (row.rows == 0) {
            QCOMPARE(list->sizeHint().height(), 1);
            continue;
        }
        const QRect last = list->visualRect(list->model()->index(row.rows - 1, 0));
        // QRect's bottom is top + height - 1, so the hint ends one pixel past the rows. If the
        // last row had top 80 and height 20, bottom would be 99 and the hint 101. No rows plus
        // that pixel gives the 1 checked above.
        QCOMPARE(list->sizeHint().height(), last.bottom() + 2);
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QVERIFY(list->sizeHint().height() >= row.rows * first.height());
    }
}

void TestCollapsibleBoxTreeWidget::wheelOverAListScrollsTheTree()
{
    CollapsibleBoxTreeWidget tree;
    auto* first = listOf(30);
    // Shorter than its rows, so a list that took the wheel itself would scroll.
    first->setFixedHeight(60);
    tree.addGroup(QStringLiteral("Client Preferences"), first);
    tree.addGroup(QStringLiteral("Mission"), listOf(30));
    tree.resize(300, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QScrollBar* bar = tree.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // The list must have room to scroll, or its unchanged value at the end would prove nothing.
    QVERIFY(first->verticalScrollBar()->maximum() > 0);
    const int listBefore = first->verticalScrollBar()->value();

    const QPoint inside(20, 20);
    // An angle delta of -120 is one notch towards the user, which raises a vertical bar's value
    // from its starting 0.
    QWheelEvent wheel(QPointF(inside), QPointF(first->viewport()->mapToGlobal(inside)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only a wheel event from the window system goes on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Sending would take the mark off again; notify delivers it as the window system would.
    qApp->notify(first->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
    QCOMPARE(first->verticalScrollBar()->value(), listBefore);
}

NORVEX_TEST_MAIN(TestCollapsibleBoxTreeWidget)

#include "tst_collapsibleboxtreewidget.moc"
