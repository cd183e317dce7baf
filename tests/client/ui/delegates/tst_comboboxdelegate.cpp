/*
 * Exercises a combo box item delegate, built from a map of integer keys to texts, on small
 * standard item models. The commit cases follow the order in which a view uses a delegate: create
 * the editor, fill it from the cell, let the operator pick, write back. A cell starts out holding
 * a display text and keeps it until a different choice is picked; then it holds that choice's key.
 * Editor geometry and size hint are checked apart from that path.
 */
#include "ui/delegates/ComboBoxDelegate.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

using namespace Zelvorin;

class TestComboBoxDelegate : public QObject
{
    Q_OBJECT

private slots:
    void choicesInKeyOrder();
    void commit_data();
    void commit();
    void editorTakesTheCell();
    void widerTextWiderHint();
};

namespace {

// Built out of order on purpose: the editor lists by key.
QMap<int, QString> choices()
{
    QMap<int, QString> map;
    map.insert(255, QStringLiteral("Off"));
    map.insert(1, QStringLiteral("Channel 2"));
    map.insert(0, QStringLiteral("Channel 1"));
    return map;
}

} // namespace

void TestComboBoxDelegate::choicesInKeyOrder()
{
    ComboBoxDelegate delegate(choices());
    QStandardItemModel model(1, 1);
    QWidget parent;
    // The editor has two owners, this pointer and its parent widget. Being declared after the
    // parent it is destroyed first, and a destroyed QWidget takes itself off its parent's child
    // list, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(combo);
    QCOMPARE(combo->parent(), &parent);
    QStringList texts;
    QList<int> keys;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
        keys << combo->itemData(i, Qt::UserRole).toInt();
    }
    QCOMPARE(texts, QStringList({"Channel 1", "Channel 2", "Off"}));
    QCOMPARE(keys, QList<int>({0, 1, 255}));
}

void TestComboBoxDelegate::commit_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("pick");       // -2: the operator does not touch the editor
    QTest::addColumn<QVariant>("after"); // what the cell holds after the commit

    QTest::newRow("known, untouched") << "Channel 2" << 1 << -2 << QVariant("Channel 2");
    // Index 2 is the highest key, so the cell turns from the text "Channel 2" into the integer
    // 255, not into "Off".
    QTest::newRow("known, changed") << "Channel 2" << 1 << 2 << QVariant(255);
    QTest::newRow("known, picked again") << "Channel 2" << 1 << 1 << QVariant("Channel 2");
    QTest::newRow("first choice kept") << "Channel 1" << 0 << -2 << QVariant("Channel 1");
    // A value the choices do not hold stays as it is until the operator picks one.
    QTest::newRow("unknown, untouched") << "Unknown" << -1 << -2 << QVariant("Unknown");
    // The first choice has key 0, so a zero key has to be written like any other and not be taken
    // for "nothing picked".
    QTest::newRow("unknown, picked first") << "Unknown" << -1 << 0 << QVariant(0);
    // Matching is case sensitive: "channel 2" finds no choice and leaves the editor at index -1.
    QTest::newRow("other letter case") << "channel 2" << -1 << -2 << QVariant("channel 2");
    QTest::newRow("empty cell") << "" << -1 << -2 << QVariant("");
}

void TestComboBoxDelegate::commit()
{
    QFETCH(QString, shown);
    QFETCH(int, preselected);
    QFETCH(int, pick);
    QFETCH(QVariant, after);
    ComboBoxDelegate delegate(choices());
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), shown);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(combo);
    delegate.setEditorData(combo, model.index(0, 0));
    QCOMPARE(combo->currentIndex(), preselected);
    if (pick != -2)
        combo->setCurrentIndex(pick);
    // The spy starts after the cell was filled and the choice made, so it counts nothing but the
    // commit's own change.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    delegate.setModelData(combo, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), after);
    // Picking 255 over "Channel 2" compares "255" with "Channel 2" and expects one signal; picking
    // "Channel 2" again gives equal texts and expects none.
    QCOMPARE(changed.size(), after.toString() == shown ? 0 : 1);
}

void TestComboBoxDelegate::editorTakesTheCell()
{
    ComboBoxDelegate delegate(choices());
    QStandardItemModel model(1, 1);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    QStyleOptionViewItem option;
    // An origin away from 0,0 makes the check cover the editor's position as well as its size.
    option.rect = QRect(17, 23, 140, 31);
    delegate.updateEditorGeometry(editor.get(), option, model.index(0, 0));
    QCOMPARE(editor->geometry(), option.rect);
}

void TestComboBoxDelegate::widerTextWiderHint()
{
    ComboBoxDelegate delegate(choices());
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QStringLiteral("Off"));
    model.setData(model.index(1, 0), QStringLiteral("A receiver channel with a long name"));
    QWidget widget;
    QStyleOptionViewItem option;
    option.initFrom(&widget);
    const QSize narrow = delegate.sizeHint(option, model.index(0, 0));
    const QSize wide = delegate.sizeHint(option, model.index(1, 0));
    QVERIFY(narrow.width() >= option.fontMetrics.horizontalAdvance(QStringLiteral("Off")));
    // Margins around the text are the same for both cells and cancel out in the difference, so the
    // check needs no knowledge of the style's padding.
    QCOMPARE(wide.width() - narrow.width(),
             option.fontMetrics.horizontalAdvance(QStringLiteral("A receiver channel with a long name"))
                 - option.fontMetrics.horizontalAdvance(QStringLiteral("Off")));
}

NORVEX_TEST_MAIN(TestComboBoxDelegate)
#include "tst_comboboxdelegate.moc"
