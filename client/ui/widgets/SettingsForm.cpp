#include "ui/widgets/SettingsForm.h"

#include "ui/widgets/SwitchButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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

SettingsForm::~SettingsForm()
{
    if (running)
        running->formGone();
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

QDoubleSpinBox* SettingsForm::add(const Rows::Number& row)
{
    return track(form.addRow(row.caption, doubleBox(row.minimum, row.maximum, row.step, row.suffix, row.decimals),
                             row.name));
}

QSpinBox* SettingsForm::add(const Rows::Integer& row)
{
    return track(form.addRow(row.caption, integerBox(row.minimum, row.maximum, row.step, row.suffix), row.name));
}

SwitchButton* SettingsForm::add(const Rows::Switch& row)
{
    auto* toggle = row.on.isEmpty() && row.off.isEmpty() ? new SwitchButton(tr("Enabled"), tr("Disabled"))
                                                         : new SwitchButton(row.on, row.off);
    return track(form.addRow(row.caption, toggle, row.name));
}

QLineEdit* SettingsForm::add(const Rows::Line& row)
{
    auto* edit = new QLineEdit;
    if (!row.inputMask.isEmpty())
        edit->setInputMask(row.inputMask);
    return track(form.addRow(row.caption, edit, row.name));
}

QComboBox* SettingsForm::add(const Rows::Choice& row)
{
    auto* combo = new QComboBox;
    for (const auto& [text, value] : row.items)
        combo->addItem(text, value);
    return track(form.addRow(row.caption, combo, row.name));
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
    const bool open = userMay(data, threshold);
    if (!gates.contains(field))
        connect(field, &QObject::destroyed, this, [this](QObject* gone) { gates.remove(gone); });
    gates.insert(field, open);
    // The Apply button stays busy while its answers are out; the gate holds once they land.
    if (field != button || !sending)
        field->setEnabled(open);
}

bool SettingsForm::applyOpen() const
{
    return permitted && gates.value(button, true);
}

QPushButton* SettingsForm::addApply()
{
    form.addStretch();
    QPushButton* added = form.addApply();
    added->setVisible(permitted);
    added->setEnabled(permitted);
    return useApply(added);
}

QPushButton* SettingsForm::useApply(QPushButton* apply)
{
    button = apply;
    connect(button, &QPushButton::clicked, this, &SettingsForm::apply);
    return button;
}

SettingsForm::Entry& SettingsForm::addEntry(const QString& label, QList<QWidget*> sent)
{
    entries.push_back(std::make_unique<Entry>());
    Entry& entry = *entries.back();
    entry.label = label;
    entry.fields = std::move(sent);
    if (!entry.fields.isEmpty())
        writes.append(&entry);
    return entry;
}

SettingsForm::Setting SettingsForm::handle(Entry& entry)
{
    Setting setting;
    setting.entry = &entry;
    setting.form = this;
    return setting;
}

SettingsForm::Setting SettingsForm::write(const QString& label, std::initializer_list<QWidget*> sent, Prepare prepare)
{
    Entry& entry = addEntry(label, QList<QWidget*>(sent));
    entry.prepare = std::move(prepare);
    return handle(entry);
}

const SettingsForm::Setting& SettingsForm::Setting::startingAt(const QVariantList& values) const
{
    for (int index = 0; index < values.size() && index < entry->starts.size(); ++index)
        if (values.at(index).isValid())
            entry->starts[index] = values.at(index);
    return *this;
}

const SettingsForm::Setting& SettingsForm::Setting::whenUnread(WhenUnread shows) const
{
    entry->unread = shows;
    return *this;
}

const SettingsForm::Setting& SettingsForm::Setting::sentAfter(const Setting& other) const
{
    form->writes.removeOne(entry);
    form->writes.insert(form->writes.indexOf(other.entry) + 1, entry);
    return *this;
}

const SettingsForm::Setting& SettingsForm::Setting::alongside(std::initializer_list<QWidget*> partners) const
{
    entry->alongside = QList<QWidget*>(partners);
    return *this;
}

const SettingsForm::Setting& SettingsForm::Setting::checkedBy(Check check) const
{
    entry->check = std::move(check);
    return *this;
}

void SettingsForm::setServiceCheck(std::function<bool()> present)
{
    servicePresent = std::move(present);
}

void SettingsForm::keepMarksOnApply(bool keep)
{
    keepMarks = keep;
}

void SettingsForm::boundByLimit(QDoubleSpinBox* field, bool read)
{
    auto found = fields.find(field);
    if (found != fields.end())
        found->limitRead = read;
}

bool SettingsForm::declaresReads() const
{
    return std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return bool(entry->read); });
}

QSharedPointer<QObject> SettingsForm::declaredService() const
{
    return lookup ? lookup() : nullptr;
}

SettingsForm::Fetch SettingsForm::fetcher() const
{
    // Copies, so the load runs on what the form declared and touches nothing of it.
    QList<std::pair<std::function<Found(QObject&, const QVariantList&)>, QVariantList>> reads;
    for (const auto& entry : entries)
        reads.emplaceBack(entry->read, entry->starts);
    return [reads](QObject& service) {
        Reads found;
        for (const auto& [read, starts] : reads)
            found.append(read ? read(service, starts) : Found());
        return found;
    };
}

void SettingsForm::showReads(const Reads& reads)
{
    const auto count = std::min(entries.size(), std::size_t(reads.size()));
    // What a field offers and where it ends come first, so its value shows within them.
    for (std::size_t index = 0; index < count; ++index)
        if (entries[index]->use)
            entries[index]->use(reads.at(int(index)));
    for (std::size_t index = 0; index < count; ++index)
        if (entries[index]->read && !entries[index]->use)
            showFound(*entries[index], reads.at(int(index)));
}

void SettingsForm::showWithoutService()
{
    const Core::Status absent(8, tr("The service is not available."));
    land([&] {
        for (const auto& entry : entries)
            if (entry->read && !entry->use && entry->unread == ShowsStart)
                showFound(*entry, Found{absent, entry->starts, {}});
    });
}

std::pair<Core::Status, QVariant> SettingsForm::found(const Reads& reads, QWidget* field) const
{
    for (std::size_t index = 0; index < entries.size() && int(index) < reads.size(); ++index) {
        const int place = int(entries[index]->fields.indexOf(field));
        if (place >= 0 && entries[index]->read)
            return {reads.at(int(index)).status, reads.at(int(index)).values.value(place)};
    }
    return {Core::Status(1), QVariant()};
}

// A choice shows the item of the value read; a value none of its items holds is not read.
void SettingsForm::showFound(const Entry& entry, const Found& read)
{
    for (int index = 0; index < entry.fields.size(); ++index) {
        QWidget* field = entry.fields.at(index);
        Core::Status status = read.status;
        QVariant value = read.values.value(index);
        if (status.code() != 0 && entry.unread == KeepsShown) {
            show(field, status, fieldValue(field));
            continue;
        }
        if (status.code() != 0 && entry.unread == ShowsStart)
            value = entry.starts.value(index);
        auto* combo = qobject_cast<QComboBox*>(field);
        if (combo && (combo->count() == 0 || combo->itemData(0).isValid())) {
            const int item = combo->findData(value);
            if (item < 0 && status.code() == 0)
                status = Core::Status(3, tr("The controller's value is none of the choices."));
            value = std::max(item, 0);
        }
        show(field, status, value);
    }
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
    // Above a limit the controller gave, the field shows that limit on purpose.
    const auto* box = qobject_cast<const QDoubleSpinBox*>(field);
    if (box && fields.value(field).limitRead && status.code() == 0 && finite(value)
        && value.toDouble() > box->maximum() && box->value() == box->maximum())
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

bool SettingsForm::busy() const
{
    return sending;
}

void SettingsForm::setBusy(bool out)
{
    if (sending == out)
        return;
    sending = out;
    if (button) {
        if (out) {
            // Disabled with the focus, the button would hand it to a field, which then counts as
            // edited when the next press takes it away again.
            buttonHadFocus = button->hasFocus();
            if (buttonHadFocus)
                button->clearFocus();
        }
        // As the gates say now, not as they said at the press.
        button->setEnabled(!out && applyOpen());
        if (!out && buttonHadFocus && !QApplication::focusWidget())
            button->setFocus();
    }
    emit busyChanged(out);
}

// The combo box's value for a setter is its item's value, where its items carry one.
QVariant SettingsForm::sentValue(const QWidget* field) const
{
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        if (combo->currentData().isValid())
            return combo->currentData();
    return fieldValue(field);
}

void SettingsForm::apply()
{
    // A second press while the first is out is not queued.
    if (sending)
        return;
    if (servicePresent && !servicePresent())
        return;
    QList<Step> steps;
    QList<Job> jobs;
    const auto marked = [this](QWidget* f) { return isMarked(f); };
    for (const Entry* setting : std::as_const(writes)) {
        const bool own = std::any_of(setting->fields.begin(), setting->fields.end(), marked);
        if (!own && std::none_of(setting->alongside.begin(), setting->alongside.end(), marked))
            continue;
        Step step{setting->label, setting->fields, {}, false};
        if (!std::all_of(setting->fields.begin(), setting->fields.end(), [this](QWidget* f) { return sendable(f); })) {
            // An unread partner the operator left alone stays as the controller has it.
            if (!own)
                continue;
            QString what = setting->label.trimmed();
            if (what.endsWith(QLatin1Char('-')))
                what = what.chopped(1).trimmed();
            const bool unread = std::any_of(setting->fields.begin(), setting->fields.end(), [this](QWidget* f) {
                return !sendable(f) && fields.value(f).reading == Unread;
            });
            if (unread)
                step.notSent = what.isEmpty() ? tr("Not sent: the value could not be read.")
                                              : tr("%1 not sent: the value could not be read.").arg(what);
            else
                step.notSent = what.isEmpty()
                                   ? tr("Not sent: the controller's value is outside the field's range.")
                                   : tr("%1 not sent: the controller's value is outside the field's range.").arg(what);
            steps << step;
            continue;
        }
        Job job;
        if (setting->prepare) {
            job = setting->prepare();
        } else if (setting->makeJob) {
            QVariantList values;
            for (QWidget* field : setting->fields)
                values << sentValue(field);
            const Core::Status checked = setting->check ? setting->check(values) : Core::Status();
            if (checked.code() != 0) {
                const Core::Status refused = checked;
                job = [refused] { return refused; };
            } else {
                job = setting->makeJob(values);
            }
        }
        step.sent = true;
        steps << step;
        jobs << job;
    }
    // The values went with the press; an edit made while the answers are out is a new one.
    if (!keepMarks)
        clearMarks();
    auto* run = new ApplyRun(data, host, heading, steps);
    running = run;
    const auto settle = [this](const QList<Step>& done, const QList<Core::Status>& results) {
        settleApply(done, results);
    };
    const auto reported = [this](bool stored) { emit applied(stored); };
    // Nothing to send (only lines that were not sent, or setters with nothing to say): answered now.
    if (std::none_of(jobs.begin(), jobs.end(), [](const Job& job) { return bool(job); })) {
        run->answer(settle, reported);
        return;
    }
    setBusy(true);
    run->send(button, std::move(jobs), settle, reported);
}

void SettingsForm::settleApply(const QList<Step>& steps, const QList<Core::Status>& results)
{
    setBusy(false);
    QList<QWidget*> refused;
    int next = 0;
    for (const Step& step : steps) {
        if (!step.sent) {
            refused << step.fields;
            continue;
        }
        if (results.value(next++, Core::Status(1)).code() == 0) {
            // The controller now holds what the fields sent.
            for (QWidget* field : step.fields)
                if (fields.contains(field))
                    setRead(field, true);
        } else {
            refused << step.fields;
        }
    }
    // Not stored: the field keeps the operator's value and goes again with the next Apply.
    if (!keepMarks)
        for (QWidget* field : std::as_const(refused))
            if (fields.contains(field))
                fields[field].marked = true;
    const QList<std::function<void()>> waiting = std::exchange(waitingForWrites, {});
    for (const auto& start : waiting)
        start();
}

void SettingsForm::afterWrites(std::function<void()> start)
{
    if (sending)
        waitingForWrites << std::move(start);
    else
        start();
}

} // namespace Zelvorin
