#include "ui/widgets/SettingsForm.h"

#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/SwitchButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

QString permissionNotice(const QString& area)
{
    return QStringLiteral("<b><font color='#FF0000'>")
           + SettingsForm::tr("You do not have permission to edit or change %1.").arg(area.toHtmlEscaped())
           + QStringLiteral("</font></b>");
}

QString limitedNotice(const QString& what)
{
    return QStringLiteral("<b><font color='#FF0000'>")
           + SettingsForm::tr("Permissions Limited - You may only edit %1.").arg(what.toHtmlEscaped())
           + QStringLiteral("</font></b>");
}

QVariant fieldValue(const QWidget* field)
{
    if (const auto* box = qobject_cast<const QDoubleSpinBox*>(field))
        return box->value();
    if (const auto* box = qobject_cast<const QSpinBox*>(field))
        return box->value();
    if (const auto* button = qobject_cast<const QAbstractButton*>(field))
        return button->isChecked();
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentIndex();
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    return {};
}

void setFieldValue(QWidget* field, const QVariant& value)
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        box->setValue(value.toDouble());
    else if (auto* box = qobject_cast<QSpinBox*>(field))
        box->setValue(value.toInt());
    else if (auto* toggle = qobject_cast<SwitchButton*>(field))
        toggle->setChecked(value.toBool());
    else if (auto* button = qobject_cast<QAbstractButton*>(field))
        button->setChecked(value.toBool());
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setCurrentIndex(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(value.toString());
}

QString plainIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {};
    QStringList octets;
    for (const QString& part : parts) {
        const QString digits = part.trimmed();
        bool number = digits.size() >= 1 && digits.size() <= 3;
        for (const QChar c : digits)
            number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int value = number ? digits.toInt() : -1;
        if (value < 0 || value > 255)
            return {};
        octets << QString::number(value);
    }
    return octets.join(QLatin1Char('.'));
}

QDoubleSpinBox* doubleBox(double minimum, double maximum, double step, const QString& suffix, int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

QSpinBox* integerBox(int minimum, int maximum, int step, const QString& suffix)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

namespace {

bool finite(const QVariant& value)
{
    return value.typeId() != QMetaType::Double || std::isfinite(value.toDouble());
}

// A number outside what a spin box can hold, once rounded to the decimals it shows: the box
// clamps it, so the controller's value is not what the operator sees. Only rounding is fine.
bool outsideRange(const QWidget* field, const QVariant& value)
{
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float && !value.canConvert<qlonglong>())
        return false;
    if (const auto* box = qobject_cast<const QDoubleSpinBox*>(field)) {
        const double scale = std::pow(10.0, box->decimals());
        const double rounded = std::round(value.toDouble() * scale) / scale;
        return rounded < box->minimum() || rounded > box->maximum();
    }
    if (const auto* box = qobject_cast<const QSpinBox*>(field)) {
        const double rounded = std::round(value.toDouble());
        return rounded < box->minimum() || rounded > box->maximum();
    }
    return false;
}

// Whether a field that is no spin box shows the value as read (a switch, a choice, a text).
bool shows(const QWidget* field, const QVariant& value)
{
    const QVariant shown = fieldValue(field);
    if (shown.typeId() == QMetaType::Bool)
        return shown.toBool() == value.toBool();
    if (shown.typeId() == QMetaType::Int)
        return value.canConvert<qlonglong>() && value.toLongLong() == shown.toInt();
    return shown.toString() == value.toString();
}

bool isSpinBox(const QWidget* field)
{
    return qobject_cast<const QAbstractSpinBox*>(field) != nullptr;
}

QString numberText(const QVariant& value)
{
    return QString::number(value.toDouble(), 'g', 12);
}

void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

SettingsForm::SettingsForm(AppData& data, QWidget* host, Role threshold, const QString& noticeText,
                           const QString& heading)
    : QObject(host)
    , data(data)
    , host(host)
    , form(host, 1)
    , permitted(userMay(data, threshold))
    , heading(heading)
{
    form.grid()->setVerticalSpacing(6);
    if (!permitted)
        noticeLabel = form.setNotice(noticeText);
}

bool SettingsForm::allowed() const
{
    return permitted;
}

FormBuilder& SettingsForm::builder()
{
    return form;
}

QLabel* SettingsForm::notice() const
{
    return noticeLabel;
}

QPushButton* SettingsForm::applyButton() const
{
    return button;
}

QDoubleSpinBox* SettingsForm::addDouble(const QString& caption, const char* name, double minimum, double maximum,
                                        double step, const QString& suffix, int decimals)
{
    return track(form.addRow(caption, doubleBox(minimum, maximum, step, suffix, decimals), name));
}

QSpinBox* SettingsForm::addInteger(const QString& caption, const char* name, int minimum, int maximum, int step,
                                   const QString& suffix)
{
    return track(form.addRow(caption, integerBox(minimum, maximum, step, suffix), name));
}

SwitchButton* SettingsForm::addSwitch(const QString& caption, const char* name, const QString& onLabel,
                                      const QString& offLabel)
{
    return track(form.addRow(caption, new SwitchButton(onLabel, offLabel), name));
}

QLineEdit* SettingsForm::addLine(const QString& caption, const char* name, const QString& inputMask)
{
    auto* edit = new QLineEdit;
    if (!inputMask.isEmpty())
        edit->setInputMask(inputMask);
    return track(form.addRow(caption, edit, name));
}

QComboBox* SettingsForm::addChoice(const QString& caption, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox;
    combo->addItems(items);
    return track(form.addRow(caption, combo, name));
}

void SettingsForm::registerField(QWidget* field, bool kindSignal)
{
    fields.insert(field, FieldState{});
    field->setEnabled(permitted);
    connect(field, &QObject::destroyed, this, [this](QObject* gone) { fields.remove(gone); });
    if (!kindSignal)
        return;
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        connect(box, &QAbstractSpinBox::editingFinished, this, &SettingsForm::onChanged);
    else if (auto* button = qobject_cast<QAbstractButton*>(field))
        connect(button, &QAbstractButton::toggled, this, &SettingsForm::onChanged);
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        connect(combo, &QComboBox::currentIndexChanged, this, &SettingsForm::onChanged);
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        connect(edit, &QLineEdit::editingFinished, this, &SettingsForm::onChanged);
}

void SettingsForm::gate(QWidget* field, Role threshold)
{
    field->setEnabled(userMay(data, threshold));
}

QPushButton* SettingsForm::addApply()
{
    form.addStretch();
    button = form.addApply();
    button->setVisible(permitted);
    button->setEnabled(permitted);
    connect(button, &QPushButton::clicked, this, &SettingsForm::apply);
    return button;
}

void SettingsForm::write(const QString& label, std::initializer_list<QWidget*> sent, Send send)
{
    writes.append(Write{label, QList<QWidget*>(sent), std::move(send), {}});
}

void SettingsForm::write(const QString& label, std::initializer_list<QWidget*> sent, Send send,
                         std::initializer_list<QWidget*> alongside)
{
    writes.append(Write{label, QList<QWidget*>(sent), std::move(send), QList<QWidget*>(alongside)});
}

void SettingsForm::setServiceCheck(std::function<bool()> present)
{
    servicePresent = std::move(present);
}

void SettingsForm::keepMarksOnApply(bool keep)
{
    keepMarks = keep;
}

void SettingsForm::keepFailedMarksOnApply(bool keep)
{
    keepFailedMarks = keep;
}

void SettingsForm::beginLoad()
{
    for (FieldState& state : fields) {
        state.marked = false;
        state.newer = false;
    }
}

void SettingsForm::land(const std::function<void()>& shows)
{
    const bool wasLoading = loading;
    const bool wasLanding = landing;
    loading = true;
    landing = true;
    shows();
    loading = wasLoading;
    landing = wasLanding;
}

bool SettingsForm::keeps(QWidget* field) const
{
    return fields.value(field).newer;
}

void SettingsForm::load(const std::function<void()>& reads)
{
    beginLoad();
    land(reads);
}

void SettingsForm::show(QWidget* field, const Core::Status& status, const QVariant& value)
{
    if (landing && keeps(field))
        return;
    const bool wasLoading = loading;
    loading = true;
    setFieldValue(field, value);
    loading = wasLoading;
    if (status.code() != 0 || !finite(value))
        setRead(field, Unread);
    else if (outsideRange(field, value))
        setRead(field, Clamped, value);
    else if (!isSpinBox(field) && !shows(field, value))
        setRead(field, Unread);
    else
        setRead(field, Read);
}

void SettingsForm::showBounded(QDoubleSpinBox* field, const Core::Status& status, double value, bool limitRead)
{
    if (landing && keeps(field))
        return;
    show(field, status, value);
    const bool atLimit = limitRead && status.code() == 0 && std::isfinite(value) && value > field->maximum()
                         && field->value() == field->maximum();
    if (atLimit)
        setRead(field, Read);
}

void SettingsForm::showLive(QWidget* field, const QVariant& value)
{
    show(field, Core::Status(), value);
    auto found = fields.find(field);
    if (found != fields.end())
        found->newer = true;
}

void SettingsForm::setRead(QWidget* field, bool read)
{
    setRead(field, read ? Read : Unread);
}

void SettingsForm::setRead(QWidget* field, Reading reading, const QVariant& value)
{
    auto found = fields.find(field);
    if (found == fields.end())
        return;
    found->reading = reading;
    found->loaded = fieldValue(field);
    // The page's own tip (a valid range) stays; the mark's text is added below it.
    if (field->toolTip() != found->shownTip)
        found->ownTip = field->toolTip();
    QString mark;
    if (reading == Unread) {
        mark = tr("This value could not be read from the controller.");
    } else if (reading == Clamped) {
        const auto* box = qobject_cast<const QAbstractSpinBox*>(field);
        mark = tr("The controller holds %1, outside the range this field shows; it is shown as %2 and is not "
                  "sent unless you change it.")
                   .arg(numberText(value), box ? box->text() : fieldValue(field).toString());
    }
    QStringList tip;
    if (!found->ownTip.isEmpty())
        tip << found->ownTip;
    if (!mark.isEmpty())
        tip << mark;
    found->shownTip = tip.join(QLatin1Char('\n'));
    field->setToolTip(found->shownTip);
    const char* valid = reading == Read ? "true" : reading == Clamped ? "clamped" : "false";
    field->setProperty("valid", QString::fromLatin1(valid));
    repolish(field);
}

bool SettingsForm::isMarked(QWidget* field) const
{
    return fields.value(field).marked;
}

bool SettingsForm::wasRead(QWidget* field) const
{
    return fields.value(field).reading == Read;
}

SettingsForm::Reading SettingsForm::reading(QWidget* field) const
{
    return fields.value(field).reading;
}

void SettingsForm::clearMarks()
{
    for (FieldState& state : fields)
        state.marked = false;
}

void SettingsForm::unmark(QWidget* field)
{
    auto found = fields.find(field);
    if (found != fields.end())
        found->marked = false;
}

void SettingsForm::onChanged()
{
    if (loading)
        return;
    auto found = fields.find(sender());
    if (found != fields.end()) {
        found->marked = true;
        found->newer = true;
    }
}

bool SettingsForm::sendable(QWidget* field) const
{
    const FieldState state = fields.value(field);
    return state.reading == Read || fieldValue(field) != state.loaded;
}

bool SettingsForm::apply()
{
    if (servicePresent && !servicePresent())
        return false;
    ErrorReport report(data, host, heading);
    QList<QWidget*> refused;
    const auto marked = [this](QWidget* f) { return isMarked(f); };
    for (const Write& setting : writes) {
        const bool own = std::any_of(setting.fields.begin(), setting.fields.end(), marked);
        if (!own && std::none_of(setting.alongside.begin(), setting.alongside.end(), marked))
            continue;
        if (!std::all_of(setting.fields.begin(), setting.fields.end(), [this](QWidget* f) { return sendable(f); })) {
            // An unread partner the operator left alone stays as the controller has it.
            if (!own)
                continue;
            QString what = setting.label.trimmed();
            if (what.endsWith(QLatin1Char('-')))
                what = what.chopped(1).trimmed();
            const bool unread = std::any_of(setting.fields.begin(), setting.fields.end(), [this](QWidget* f) {
                return !sendable(f) && fields.value(f).reading == Unread;
            });
            if (unread)
                report.addError(what.isEmpty() ? tr("Not sent: the value could not be read.")
                                               : tr("%1 not sent: the value could not be read.").arg(what));
            else
                report.addError(
                    what.isEmpty() ? tr("Not sent: the controller's value is outside the field's range.")
                                   : tr("%1 not sent: the controller's value is outside the field's range.").arg(what));
            refused << setting.fields;
            continue;
        }
        if (report.add(setting.label, setting.send()).code() == 0) {
            // The controller now holds what the fields show.
            for (QWidget* field : setting.fields)
                setRead(field, true);
        } else {
            refused << setting.fields;
        }
    }
    if (!keepMarks) {
        clearMarks();
        if (keepFailedMarks)
            for (QWidget* field : std::as_const(refused))
                fields[field].marked = true;
    }
    return report.finish();
}

} // namespace Zelvorin
