/*
 * Turns row descriptions into editors on a form grid and decides from the user's role what is
 * open. The form's role is checked once, at construction, while gate() asks again at each call and
 * stores the answer per widget. The add methods do not gate what they create; the page calls
 * gateField() or gate() for that. setBusy() brackets an Apply and combines both answers when it
 * enables the button again.
 */
#include "ui/widgets/FormLayout.h"

#include "ui/widgets/SwitchButton.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

FormLayout::FormLayout(AppData& data, QWidget* host, QObject* context, Role threshold, const QString& noticeText)
    : data(data)
    , context(context)
    , form(host, 1)
    , permitted(userMay(data, threshold))
{
    form.grid()->setVerticalSpacing(6);
    if (!permitted)
        noticeLabel = form.setNotice(noticeText);
}

bool FormLayout::allowed() const
{
    return permitted;
}

FormBuilder& FormLayout::builder()
{
    return form;
}

QLabel* FormLayout::notice() const
{
    return noticeLabel;
}

QPushButton* FormLayout::applyButton() const
{
    return button;
}

QDoubleSpinBox* FormLayout::add(const Rows::Number& row)
{
    return form.addRow(row.caption, doubleBox(row.minimum, row.maximum, row.step, row.suffix, row.decimals), row.name);
}

QSpinBox* FormLayout::add(const Rows::Integer& row)
{
    return form.addRow(row.caption, integerBox(row.minimum, row.maximum, row.step, row.suffix), row.name);
}

SwitchButton* FormLayout::add(const Rows::Switch& row)
{
    // The default texts need both texts empty; with one given, both are used as they are.
    auto* toggle = row.on.isEmpty() && row.off.isEmpty()
                       ? new SwitchButton(QCoreApplication::translate("Zelvorin::SettingsForm", "Enabled"),
                                          QCoreApplication::translate("Zelvorin::SettingsForm", "Disabled"))
                       : new SwitchButton(row.on, row.off);
    return form.addRow(row.caption, toggle, row.name);
}

QLineEdit* FormLayout::add(const Rows::Line& row)
{
    auto* edit = new QLineEdit;
    if (!row.inputMask.isEmpty())
        edit->setInputMask(row.inputMask);
    return form.addRow(row.caption, edit, row.name);
}

QComboBox* FormLayout::add(const Rows::Choice& row)
{
    auto* combo = new QComboBox;
    // The value travels as item data, while fieldValue() gives the index: with items of values 1
    // and 4, choosing the second gives index 1 and data 4.
    for (const auto& [text, value] : row.items)
        combo->addItem(text, value);
    return form.addRow(row.caption, combo, row.name);
}

void FormLayout::gateField(QWidget* field)
{
    field->setEnabled(permitted);
}

void FormLayout::gate(QWidget* field, Role threshold)
{
    const bool open = userMay(data, threshold);
    // Connected at the first gate of a field, so gating it again adds no second connection.
    // Removing the entry keeps a later widget at the same address from inheriting it. The lambda
    // uses this layout, which must live as long as the context.
    if (!gates.contains(field))
        QObject::connect(field, &QObject::destroyed, context, [this](QObject* gone) { gates.remove(gone); });
    gates.insert(field, open);
    // The Apply button stays disabled while its answers are out; the gate holds once they land.
    if (field != button || !busy)
        field->setEnabled(open);
}

QPushButton* FormLayout::addApply()
{
    // The stretch takes the spare height above the button, so call this after the last field.
    form.addStretch();
    QPushButton* added = form.addApply();
    added->setVisible(permitted);
    added->setEnabled(permitted);
    useApply(added);
    return added;
}

void FormLayout::useApply(QPushButton* apply)
{
    button = apply;
}

bool FormLayout::applyOpen() const
{
    // A button without a gate of its own follows the form's role alone; with one, both must allow
    // it.
    return permitted && gates.value(button, true);
}

void FormLayout::setBusy(bool out)
{
    busy = out;
    if (!button)
        return;
    if (out) {
        // Disabled with the focus, the button would hand it to a field, which then counts as
        // edited when the next press takes it away again.
        buttonHadFocus = button->hasFocus();
        if (buttonHadFocus)
            button->clearFocus();
    }
    button->setEnabled(!out && applyOpen());
    // Focus returns to the button if nothing else took it meanwhile, so an operator who moved on
    // to a field is not pulled back.
    if (!out && buttonHadFocus && !QApplication::focusWidget())
        button->setFocus();
}

} // namespace Zelvorin
