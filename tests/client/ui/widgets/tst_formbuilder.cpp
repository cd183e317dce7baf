/*
 * Builds small forms on a bare page and reads the grid back to check where each piece lands and
 * which properties it carries. Captions go to column 0 and fields to column 1, one grid row per
 * addRow() call, so the order of calls decides the layout. Every test makes its own page and form
 * and shares nothing with the others.
 */
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Zelvorin;

class TestFormBuilder : public QObject
{
    Q_OBJECT

private slots:
    // Each field kind gets the properties the style sheet draws a form row by.
    void rowsCarryTheFormProperties()
    {
        struct Row
        {
            QWidget* field;
            const char* control;
        };
        QWidget page;
        FormBuilder form(&page);
        // Braced initializers are evaluated in order, so addRow() runs from top to bottom and the
        // index in this table is also the grid row.
        const Row rows[] = {
            {form.addRow(tr("Name:"), new QLineEdit, "name"), "form"},
            {form.addRow(tr("Offset:"), new QDoubleSpinBox, "offset"), "form"},
            {form.addRow(tr("Enable:"), new SwitchButton), "switchbutton"},
        };
        for (int index = 0; index < int(std::size(rows)); ++index) {
            const Row& row = rows[index];
            QCOMPARE(row.field->property("control").toString(), QString::fromLatin1(row.control));
            QCOMPARE(row.field->property("align").toString(), QStringLiteral("right"));
            QCOMPARE(form.grid()->itemAtPosition(index, 1)->widget(), row.field);
            // The cast gives null for any other widget type, and the check after it stops the test
            // before the properties are read.
            auto* caption = qobject_cast<QLabel*>(form.grid()->itemAtPosition(index, 0)->widget());
            QVERIFY(caption);
            QCOMPARE(caption->property("control").toString(), QStringLiteral("form"));
            QCOMPARE(caption->property("align").toString(), QStringLiteral("left"));
        }
        QCOMPARE(rows[0].field->objectName(), QStringLiteral("name"));
        // The caption's object name is the field's with "Label" added: "name" gives "nameLabel".
        QCOMPARE(form.grid()->itemAtPosition(0, 0)->widget()->objectName(), QStringLiteral("nameLabel"));
        // With stretch 0 against 1, spare width goes to the fields while the captions keep their
        // own width.
        QCOMPARE(form.grid()->columnStretch(0), 0);
        QCOMPARE(form.grid()->columnStretch(1), 1);
        QCOMPARE(form.grid()->horizontalSpacing(), 0);
    }

    // The role notice takes row 0 across both columns; fields start below it.
    void noticeAboveTheFields()
    {
        QWidget page;
        FormBuilder form(&page);
        QLabel* notice = form.setNotice(QStringLiteral("<b>No</b>"));
        auto* field = form.addRow(tr("Gain:"), new QDoubleSpinBox);
        // Start values that no placed item has, so the checks fail if the notice is not in the
        // grid and nothing is filled in.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        form.grid()->getItemPosition(form.grid()->indexOf(notice), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 0);
        QCOMPARE(columnSpan, 2);
        QCOMPARE(notice->textFormat(), Qt::RichText);
        QVERIFY(notice->wordWrap());
        QCOMPARE(form.grid()->itemAtPosition(1, 1)->widget(), field);
    }

    // A stretch row, then the Apply row kept to the right across both columns.
    void applyRowAtTheBottom()
    {
        QWidget page;
        // Counting starts at row 1: the field takes row 1, the stretch row 2 and the Apply row 3,
        // which leaves row() at 4, the next free one.
        FormBuilder form(&page, 1);
        form.addRow(tr("Rate:"), new QDoubleSpinBox);
        form.addStretch();
        QPushButton* apply = form.addApply();
        QCOMPARE(apply->text(), QStringLiteral("Apply"));
        QCOMPARE(apply->property("style").toString(), QStringLiteral("primary"));
        QVERIFY(apply->isDefault());
        QVERIFY(apply->autoDefault());
        QCOMPARE(form.row(), 4);
        QLayoutItem* stretch = form.grid()->itemAtPosition(2, 0);
        QVERIFY(stretch && stretch->spacerItem());
        QVERIFY(stretch->spacerItem()->expandingDirections() & Qt::Vertical);
        // The Apply row is a nested layout, so this cell holds a layout item and no widget of its
        // own.
        auto* buttons = qobject_cast<QHBoxLayout*>(form.grid()->itemAtPosition(3, 0)->layout());
        QVERIFY(buttons);
        // The spacer in front of the button is what pushes it to the right.
        QVERIFY(buttons->itemAt(0)->spacerItem());
        QCOMPARE(buttons->itemAt(1)->widget(), apply);
    }
};

NORVEX_TEST_MAIN(TestFormBuilder)

#include "tst_formbuilder.moc"
