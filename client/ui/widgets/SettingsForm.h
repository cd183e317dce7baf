#pragma once

// One gated form of a settings page that edits the controller's settings: the role gate and its
// red notice, the edit marks, what each load could read, and the Apply step that sends one setter
// per edited setting and reports the failures once. A page declares each row once:
//
//     offset = form.addDouble(tr("Offset"), "offset", -360, 360, 1, tr(" °"));        // the field
//     form.write(tr("Offset -"), {offset}, [this] {                                   // its setter
//         return motion()->setOffset(axis, offset->value()); });
//
// and in its load shows what the load read off the GUI thread:
// `form.show(offset, read.offsetRead, read.offset);`
//
// A field whose read failed (refused or not finite) is shown as not valid, and one whose value
// lies outside the field's range is shown clamped and marked as such; either is sent only when
// the operator changed its value, so a start value or a clamped one never overwrites the
// controller's setting. A value the field only rounds to its decimals counts as read.

#include "app/RoleGate.h"
#include "ui/widgets/FormBuilder.h"

#include "Zelvorin/Core/Status.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace Zelvorin {

class AppData;
class SwitchButton;

// "You do not have permission to edit or change <area>." in the red of the notices.
QString permissionNotice(const QString& area);
// "Permissions Limited - You may only edit <what>." in the same red.
QString limitedNotice(const QString& what);

// The value a form field shows, and setting it: spin boxes, switches and check boxes, combo
// boxes (the index) and line edits (the text).
QVariant fieldValue(const QWidget* field);
void setFieldValue(QWidget* field, const QVariant& value);

// An IPv4 address in plain dotted decimal ("10.0.0.1" from "010.000.000.001"), or an empty text
// when `text` is not four numbers of 0 to 255.
QString plainIpv4(const QString& text);

// The editors of the settings rows.
QDoubleSpinBox* doubleBox(double minimum, double maximum, double step = 1, const QString& suffix = {},
                          int decimals = 2);
QSpinBox* integerBox(int minimum, int maximum, int step = 1, const QString& suffix = {});

class SettingsForm : public QObject
{
    Q_OBJECT

public:
    using Send = std::function<Core::Status()>;
    // What a load found for a field: the value, no value, or one the field could only clamp.
    enum Reading { Read, Unread, Clamped };

    // Lays the form out on `host` (a grid with vertical spacing 6, fields from row 1). Without
    // the role the notice `noticeText` takes row 0, fields are disabled and Apply is hidden.
    // `heading` opens the error dialog of an Apply.
    SettingsForm(AppData& data, QWidget* host, Role threshold, const QString& noticeText, const QString& heading);

    bool allowed() const;
    FormBuilder& builder();
    QLabel* notice() const;
    QPushButton* applyButton() const;

    // Rows, in the page's order; each field is gated, marked by its change signal and tracked.
    QDoubleSpinBox* addDouble(const QString& caption, const char* name, double minimum, double maximum, double step = 1,
                              const QString& suffix = {}, int decimals = 2);
    QSpinBox* addInteger(const QString& caption, const char* name, int minimum, int maximum, int step = 1,
                         const QString& suffix = {});
    SwitchButton* addSwitch(const QString& caption, const char* name, const QString& onLabel = tr("Enabled"),
                            const QString& offLabel = tr("Disabled"));
    QLineEdit* addLine(const QString& caption, const char* name, const QString& inputMask = {});
    QComboBox* addChoice(const QString& caption, const char* name, const QStringList& items);
    // A field the page placed itself (in a group box): gated, marked and tracked the same way.
    template <class Widget>
    Widget* track(Widget* field)
    {
        registerField(field);
        return field;
    }
    // The same for a field marked by another change signal than its kind's (a line edit on
    // every keystroke, a spin box on every step).
    template <class Widget, class Signal>
    Widget* track(Widget* field, Signal changed)
    {
        registerField(field, false);
        connect(field, changed, this, &SettingsForm::onChanged);
        return field;
    }
    // A field editable from another role than the form's (pages with partial rights).
    void gate(QWidget* field, Role threshold);
    // The stretch row and the Apply row, last; Apply runs apply().
    QPushButton* addApply();

    // A setter, in the order Apply sends them: sent when any of `fields` is marked, with the
    // label its error line carries ("Offset -").
    void write(const QString& label, std::initializer_list<QWidget*> fields, Send send);
    // The same, also sent when one of `alongside` is marked (two settings that go together); sent
    // that way it is skipped without a line when `fields` hold a value that could not be read.
    void write(const QString& label, std::initializer_list<QWidget*> fields, Send send,
               std::initializer_list<QWidget*> alongside);
    // Apply does nothing (no call, no dialog, marks kept) while this says the service is absent.
    void setServiceCheck(std::function<bool()> present);
    // Apply leaves the marks set: an edited setting goes again with every Apply until the next load.
    void keepMarksOnApply(bool keep);
    // Apply clears only the marks of settings the controller took: a refused one goes again with
    // the next Apply (forms that are not reloaded between two Applies).
    void keepFailedMarksOnApply(bool keep);

    // A load whose reads land later: beginLoad() clears the marks (a page shown again starts from
    // the controller's values), land() runs the shows once the reads are in. A field the operator
    // changed in between, or whose value the controller announced meanwhile (showLive), holds
    // something newer than the load: its shows leave it as it is, its mark included.
    void beginLoad();
    void land(const std::function<void()>& shows);
    // Whether the landing load leaves the field alone, for a page that writes a field itself.
    bool keeps(QWidget* field) const;
    // A load whose reads are at hand: begun and landed at once.
    void load(const std::function<void()>& reads);
    // One read value into its field; it counts as read when the call succeeded, the value is
    // finite and lies within the field's range (rounded to its decimals); a choice, switch or
    // text counts as read when the field shows it.
    void show(QWidget* field, const Core::Status& status, const QVariant& value);
    // The same for a field bounded by a limit the controller gave: a value above a limit that
    // was read is shown at that limit on purpose and still counts as read.
    void showBounded(QDoubleSpinBox* field, const Core::Status& status, double value, bool limitRead);
    // A value the controller announced: shown without marking the field.
    void showLive(QWidget* field, const QVariant& value);

    bool isMarked(QWidget* field) const;
    bool wasRead(QWidget* field) const;
    Reading reading(QWidget* field) const;
    void clearMarks();
    void unmark(QWidget* field);

public slots:
    void onChanged();
    // Sends the marked settings in order and shows the failures once; nothing of the form is
    // touched after the error dialog, which may outlive the page. True when nothing failed; false
    // too when the service is absent and nothing was sent.
    bool apply();

private:
    struct FieldState
    {
        bool marked = false;
        // Edited or announced since the load began.
        bool newer = false;
        Reading reading = Read;
        QVariant loaded;
        // The page's own tool tip, and the one the form last gave the field.
        QString ownTip;
        QString shownTip;
    };
    struct Write
    {
        QString label;
        QList<QWidget*> fields;
        Send send;
        QList<QWidget*> alongside;
    };

    void registerField(QWidget* field, bool kindSignal = true);
    void setRead(QWidget* field, bool read);
    void setRead(QWidget* field, Reading reading, const QVariant& value = {});
    bool sendable(QWidget* field) const;

    AppData& data;
    QWidget* host;
    FormBuilder form;
    bool permitted;
    QLabel* noticeLabel = nullptr;
    QPushButton* button = nullptr;
    QString heading;
    QHash<QObject*, FieldState> fields;
    QList<Write> writes;
    std::function<bool()> servicePresent;
    bool loading = false;
    bool landing = false;
    bool keepMarks = false;
    bool keepFailedMarks = false;
};

} // namespace Zelvorin
