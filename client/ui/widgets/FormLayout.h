#pragma once

#include "app/RoleGate.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/FormRows.h"

#include <QHash>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;

namespace Zelvorin {

class AppData;
class SwitchButton;

// The layout of a settings form and its role gate: a grid on the page with vertical spacing 6
// and the fields from row 1; for a user below the form's role the red notice in row 0, every
// field disabled and Apply hidden; the gates of single fields (pages with partial rights); and
// the Apply button, disabled while an Apply is out and afterwards enabled as the gates say then.
class FormLayout
{
public:
    // `context` owns the connections the layout makes.
    FormLayout(AppData& data, QWidget* host, QObject* context, Role threshold, const QString& noticeText);

    bool allowed() const;
    FormBuilder& builder();
    QLabel* notice() const;
    QPushButton* applyButton() const;

    // A row's caption and editor, in the page's order.
    QDoubleSpinBox* add(const Rows::Number& row);
    QSpinBox* add(const Rows::Integer& row);
    SwitchButton* add(const Rows::Switch& row);
    QLineEdit* add(const Rows::Line& row);
    QComboBox* add(const Rows::Choice& row);

    // A field of the form: enabled by the form's gate.
    void gateField(QWidget* field);
    // A field editable from another role than the form's; the Apply button gated so while an
    // Apply is out is enabled by that gate once the Apply lands.
    void gate(QWidget* field, Role threshold);
    // The stretch row and the Apply row, last; Apply shows only with the form's role.
    QPushButton* addApply();
    // The Apply button, placed by the page or by addApply().
    void useApply(QPushButton* apply);

    // An Apply is out: its button is disabled (handing its focus to no field); once the Apply
    // lands, the button is enabled as the gates say now, not as they said at the press.
    void setBusy(bool out);

private:
    bool applyOpen() const;

    AppData& data;
    QObject* context;
    FormBuilder form;
    bool permitted;
    QLabel* noticeLabel = nullptr;
    QPushButton* button = nullptr;
    // What the gates given after the form's own say of a widget.
    QHash<const QObject*, bool> gates;
    bool busy = false;
    bool buttonHadFocus = false;
};

} // namespace Zelvorin
