#include "ui/widgets/EditMarks.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

using Zelvorin::EditMarks;
using Zelvorin::SwitchButton;

class TestEditMarks : public QObject
{
    Q_OBJECT

private slots:
    void operatorChangesMark();
    void forgottenFields();
};

// What the operator changes marks its field until the next load begins; a value written with the
// field's signals blocked, as loads and events write them, marks nothing.
void TestEditMarks::operatorChangesMark()
{
    struct Row
    {
        const char* kind;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> change;
    };
    const Row rows[] = {
        {"double spin box", [] { return new QDoubleSpinBox; },
         [](QWidget* w) { static_cast<QDoubleSpinBox*>(w)->setValue(2.5); }},
        {"spin box", [] { return new QSpinBox; }, [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(7); }},
        {"switch", [] { return new SwitchButton; }, [](QWidget* w) { static_cast<SwitchButton*>(w)->click(); }},
        {"combo box",
         [] {
             auto* combo = new QComboBox;
             combo->addItems({"a", "b"});
             return combo;
         },
         [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(1); }},
        {"line edit", [] { return new QLineEdit; }, [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("x"); }},
    };
    for (const Row& row : rows) {
        QWidget host;
        EditMarks marks(&host);
        QWidget* field = row.make();
        field->setParent(&host);
        QWidget* other = row.make();
        other->setParent(&host);
        marks.watch({field, other});
        {
            const QSignalBlocker quiet(field);
            row.change(field);
        }
        QVERIFY2(!marks.edited(field), row.kind);
        row.change(other);
        QVERIFY2(marks.edited(other) && !marks.edited(field), row.kind);
        QVERIFY2(marks.anyEdited({field, other}), row.kind);
        QVERIFY2(!marks.anyEdited({field}), row.kind);
        marks.clear();
        QVERIFY2(!marks.edited(other), row.kind);
    }
}

// A watched field that goes leaves no mark for another made at its address later; a widget of
// no known kind is never marked.
void TestEditMarks::forgottenFields()
{
    QWidget host;
    EditMarks marks(&host);
    auto* box = new QSpinBox(&host);
    marks.watch(box);
    box->setValue(3);
    QVERIFY(marks.edited(box));
    const QWidget* gone = box;
    delete box;
    QVERIFY(!marks.edited(gone));

    auto* plain = new QWidget(&host);
    marks.watch(plain);
    marks.watch(nullptr);
    QVERIFY(!marks.edited(plain));
}

NORVEX_TEST_MAIN(TestEditMarks)
#include "tst_editmarks.moc"
