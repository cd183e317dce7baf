/*
 * Carries a settings page's declared settings between the controller and the fields. A load runs
 * the functions from fetcher() against the service and hands the results to showReads(), which
 * matches them to the declared entries by position. Edits mark fields, and apply() turns the
 * entries with marked fields into steps and jobs for an ApplyRun, whose answers come back through
 * settleApply(). Three flags tie these paths together: loading keeps the form's own shows from
 * marking fields, landing makes a load's shows skip fields that hold something newer, and sending
 * admits one Apply at a time. For a load, beginLoad() comes first and the shows run inside land().
 */
#include "ui/widgets/SettingsForm.h"

#include "services/CallOutcome.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace Zelvorin {

SettingsForm::SettingsForm(AppData& data, QWidget* host, Role threshold, const QString& noticeText,
                           const QString& heading)
    : QObject(host)
    , data(data)
    , host(host)
    , layout(data, host, this, threshold, noticeText)
    , fields(this)
    , heading(heading)
{
}

SettingsForm::~SettingsForm()
{
    // The run's callbacks hold a plain pointer to this form, so a run that is still alive must let
    // go of it before the members are destroyed.
    if (running)
        running->formGone();
}

bool SettingsForm::allowed() const
{
    return layout.allowed();
}

FormBuilder& SettingsForm::builder()
{
    return layout.builder();
}

QLabel* SettingsForm::notice() const
{
    return layout.notice();
}

QPushButton* SettingsForm::applyButton() const
{
    return layout.applyButton();
}

QDoubleSpinBox* SettingsForm::add(const Rows::Number& row)
{
    return track(layout.add(row));
}

QSpinBox* SettingsForm::add(const Rows::Integer& row)
{
    return track(layout.add(row));
}

SwitchButton* SettingsForm::add(const Rows::Switch& row)
{
    return track(layout.add(row));
}

QLineEdit* SettingsForm::add(const Rows::Line& row)
{
    return track(layout.add(row));
}

QComboBox* SettingsForm::add(const Rows::Choice& row)
{
    return track(layout.add(row));
}

// Without kindSignal the field is tracked and gated but nothing is connected here; the caller then
// connects its own signal to onChanged(), or edits go unnoticed.
void SettingsForm::registerField(QWidget* field, bool kindSignal)
{
    fields.add(field);
    layout.gateField(field);
    if (!kindSignal)
        return;
    // A spin box also reports editingFinished when it merely loses focus, while toggled and
    // currentIndexChanged also fire when code sets the value. That is why onChanged() has to check
    // loading.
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
    layout.gate(field, threshold);
}

QPushButton* SettingsForm::addApply()
{
    return useApply(layout.addApply());
}

QPushButton* SettingsForm::useApply(QPushButton* apply)
{
    layout.useApply(apply);
    connect(apply, &QPushButton::clicked, this, &SettingsForm::apply);
    return apply;
}

SettingsForm::Entry& SettingsForm::addEntry(const QString& label, QList<QWidget*> sent)
{
    // Each entry has its own allocation because writes and the Setting handles keep raw pointers
    // to it, which must stay valid while the vector grows.
    entries.push_back(std::make_unique<Entry>());
    Entry& entry = *entries.back();
    entry.label = label;
    entry.fields = std::move(sent);
    // An entry without fields is a read of the load alone, so it gets no place in the Apply order.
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

// The entry has neither getter nor start values. Loads leave its fields alone, and apply() takes
// its job from prepare without consulting a check.
SettingsForm::Setting SettingsForm::write(const QString& label, std::initializer_list<QWidget*> sent, Prepare prepare)
{
    Entry& entry = addEntry(label, QList<QWidget*>(sent));
    entry.prepare = std::move(prepare);
    return handle(entry);
}

// An invalid value leaves the start at its place as it was, and surplus values are ignored: starts
// 0, 0 given an invalid value and 5 become 0, 5.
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

// Changes the sending order alone; entries, and with it the reading order, stays as declared.
const SettingsForm::Setting& SettingsForm::Setting::sentAfter(const Setting& other) const
{
    // The entry is taken out before the other's place is looked up, so the index fits the
    // shortened list. With A, B, C and C sent after A, the list becomes A, B, then A is found at 0
    // and C goes in at 1: A, C, B.
    form->writes.removeOne(entry);
    form->writes.insert(form->writes.indexOf(other.entry) + 1, entry);
    return *this;
}

// Works one way: a mark on a partner brings this setting along, but a mark on this setting's own
// fields does not send the partner's. A second call replaces the first list.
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

// Replaces the default check that uses() installs, whether it is called before or after the
// declarations.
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
    fields.setLimitRead(field, read);
}

bool SettingsForm::declaresReads() const
{
    return std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return bool(entry->read); });
}

// The first declaration that names a service sets lookup, and later ones leave it. All pairs and
// reads of a form must therefore name the same service class, since each reader casts this one
// object to its own.
QSharedPointer<QObject> SettingsForm::declaredService() const
{
    return lookup ? lookup() : nullptr;
}

SettingsForm::Fetch SettingsForm::fetcher(const std::function<bool(const Entry&)>& only) const
{
    // Copies, so the load runs on what the form declared and touches nothing of it.
    QList<std::pair<std::function<Found(QObject&, const QVariantList&)>, QVariantList>> reads;
    // Entries left out by the filter, or without a getter, still get a slot with a null function.
    // With three entries and only the last wanted, the result is two empty Founds and then the
    // read one, so positions keep matching entries.
    for (const auto& entry : entries)
        reads.emplaceBack(!only || only(*entry) ? entry->read : nullptr, entry->starts);
    return [reads](QObject& service) {
        Reads found;
        for (const auto& [read, starts] : reads)
            found.append(read ? read(service, starts) : Found());
        return found;
    };
}

// Call it inside land() or load(): a use callback that refills a combo box fires its change
// signal, and this method does not set loading for it.
void SettingsForm::showReads(const Reads& reads)
{
    // Bounds both loops when entries were declared after the fetch was made, or when fewer results
    // came back.
    const auto count = std::min(entries.size(), std::size_t(reads.size()));
    // What a field offers and where it ends come first, so its value shows within them.
    for (std::size_t index = 0; index < count; ++index)
        if (entries[index]->use)
            entries[index]->use(reads.at(int(index)));
    for (std::size_t index = 0; index < count; ++index)
        if (entries[index]->read && !entries[index]->use)
            showFound(*entries[index], reads.at(int(index)));
}

// Touches just the entries set to ShowsStart; fields under the other two rules keep what they
// show.
void SettingsForm::showWithoutService()
{
    const Core::Status absent(8, tr("The service is not available."));
    land([&] {
        for (const auto& entry : entries)
            if (entry->read && !entry->use && entry->unread == ShowsStart)
                showFound(*entry, Found{absent, entry->starts, {}});
    });
}

// Takes the first entry that has a getter and carries the field. Without one, or with too few
// results, the answer is a failed status and an invalid value.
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
        // Copied for each field, so that a choice without a matching item fails alone and not its
        // neighbours from the same getter.
        Core::Status status = read.status;
        QVariant value = read.values.value(index);
        // The field's present value is shown again together with the failed status, so its state
        // changes while its content does not.
        if (status.code() != 0 && entry.unread == KeepsShown) {
            show(field, status, fieldValue(field));
            continue;
        }
        if (status.code() != 0 && entry.unread == ShowsStart)
            value = entry.starts.value(index);
        auto* combo = qobject_cast<QComboBox*>(field);
        // Items with data are matched by that data, and an empty box counts as such. A box whose
        // first item has no data skips this and gets the value as read.
        if (combo && (combo->count() == 0 || combo->itemData(0).isValid())) {
            const int item = combo->findData(value);
            if (item < 0 && status.code() == 0)
                status = Core::Status(3, tr("The controller's value is none of the choices."));
            // From here the value is an item index. With item data 10, 20, 30 a read 20 gives
            // index 1; a read 25 finds nothing, so the first item is shown under status 3. A read
            // that had already failed keeps its own status.
            value = std::max(item, 0);
        }
        show(field, status, value);
    }
}

void SettingsForm::beginLoad()
{
    fields.beginLoad();
}

void SettingsForm::land(const std::function<void()>& shows)
{
    // The earlier values are put back instead of false, so a land() nested in another does not end
    // the outer one.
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
    return fields.isNewer(field);
}

void SettingsForm::load(const std::function<void()>& reads)
{
    beginLoad();
    land(reads);
}

void SettingsForm::show(QWidget* field, const Core::Status& status, const QVariant& value)
{
    // Applies to a load's shows alone; outside land() a show writes over a newer value too.
    if (landing && keeps(field))
        return;
    // Setting the widget emits its change signal at once, and onChanged() must find loading set or
    // the value read would count as an edit.
    const bool wasLoading = loading;
    loading = true;
    fields.show(field, status, value);
    loading = wasLoading;
}

void SettingsForm::showLive(QWidget* field, const QVariant& value)
{
    show(field, Core::Status(), value);
    // Recorded so that a load already under way, which may have read an older value, leaves this
    // field alone when it lands.
    fields.announced(field);
}

bool SettingsForm::isMarked(QWidget* field) const
{
    return fields.isMarked(field);
}

void SettingsForm::clearMarks()
{
    fields.clearMarks();
}

void SettingsForm::unmark(QWidget* field)
{
    fields.unmark(field);
}

// Must be reached through a signal, because sender() names the edited field and is null in a
// direct call.
void SettingsForm::onChanged()
{
    if (!loading)
        fields.edited(sender());
}

bool SettingsForm::busy() const
{
    return sending;
}

void SettingsForm::setBusy(bool out)
{
    // Keeps busyChanged to real changes: settleApply() clears the flag even after an Apply that
    // had nothing to send and never set it.
    if (sending == out)
        return;
    sending = out;
    layout.setBusy(out);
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

// With nothing marked both lists stay empty, and run() still starts an ApplyRun that answers at
// once.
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
        // Tells the operator's own edit from a setting that merely goes along with a partner; the
        // two are treated differently when a value cannot be sent.
        const bool own = std::any_of(setting->fields.begin(), setting->fields.end(), marked);
        if (!own && std::none_of(setting->alongside.begin(), setting->alongside.end(), marked))
            continue;
        Step step{setting->label, setting->fields, {}, false, {}};
        // A setter takes all its values together, so one field that cannot be sent holds back the
        // whole setting, even if another of its fields was edited.
        if (!std::all_of(setting->fields.begin(), setting->fields.end(),
                         [this](QWidget* f) { return fields.sendable(f); })) {
            // An unread partner the operator left alone stays as the controller has it.
            if (!own)
                continue;
            // Turns a label such as "Offset -" into "Offset" for the sentence; a label of just "-"
            // becomes empty and takes the wording without a name.
            QString what = setting->label.trimmed();
            if (what.endsWith(QLatin1Char('-')))
                what = what.chopped(1).trimmed();
            const bool unread = std::any_of(setting->fields.begin(), setting->fields.end(), [this](QWidget* f) {
                return !fields.sendable(f) && fields.isUnread(f);
            });
            if (unread)
                step.notSent = what.isEmpty() ? tr("Not sent: the value could not be read.")
                                              : tr("%1 not sent: the value could not be read.").arg(what);
            else
                step.notSent = what.isEmpty()
                                   ? tr("Not sent: the controller's value is outside the field's range.")
                                   : tr("%1 not sent: the controller's value is outside the field's range.").arg(what);
            // Recorded with sent still false and without a job, so the line is reported and
            // settleApply() takes no result for it.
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
            // The check gets the list itself and may rewrite it, so it has to run before makeJob
            // copies the values into the job.
            const Core::Status checked = setting->check ? setting->check(values) : Core::Status();
            if (checked.code() != 0) {
                const Core::Status refused = checked;
                // A refusal becomes a job that returns the check's status, so it is reported in
                // this setting's place without a call to the service.
                job = [refused] { return refused; };
            } else {
                job = setting->makeJob(values);
            }
        }
        // An empty job counts as sent too. Each sent step must add exactly one job, since the
        // results are matched to the steps by counting.
        step.sent = true;
        steps << step;
        jobs << job;
    }
    run(std::move(steps), std::move(jobs));
}

// Neither the marks nor the service check are consulted here, so the caller decides what goes out.
// It must pass one job for each step with sent set, in the same order.
bool SettingsForm::applySteps(QList<ApplyRun::Step> steps, QList<Job> jobs)
{
    if (sending)
        return false;
    run(std::move(steps), std::move(jobs));
    return true;
}

void SettingsForm::run(QList<Step> steps, QList<Job> jobs)
{
    // The values went with the press; an edit made while the answers are out is a new one.
    if (!keepMarks)
        clearMarks();
    // The last Apply's report may still be open; it no longer reports to the form.
    if (running)
        running->formGone();
    auto* started = new ApplyRun(data, host, heading, steps);
    running = started;
    const auto settle = [this](const QList<Step>& done, const QList<Core::Status>& results) {
        settleApply(done, results);
    };
    const auto reported = [this](bool stored) { emit applied(stored); };
    // Nothing to send (only lines that were not sent, or setters with nothing to say): answered now.
    if (std::none_of(jobs.begin(), jobs.end(), [](const Job& job) { return bool(job); })) {
        started->answer(settle, reported);
        return;
    }
    // Set before the send, so that from here on another press is turned away and afterWrites()
    // queues its loads.
    setBusy(true);
    started->send(layout.applyButton(), std::move(jobs), settle, reported);
}

void SettingsForm::settleApply(const QList<Step>& steps, const QList<Core::Status>& results)
{
    // Comes first so that the loads started at the end, and listeners to busyChanged, already find
    // the form free.
    setBusy(false);
    QList<QWidget*> refused;
    QList<QWidget*> overtaken;
    // Advances on sent steps alone. For steps sent, not sent, sent with results 0 and 5, the first
    // takes 0, the second none and the third 5.
    int next = 0;
    for (const Step& step : steps) {
        if (!step.sent) {
            refused << step.fields;
            continue;
        }
        // A result that is missing counts as a failure, so its setting is not taken as stored.
        const Core::Status& result = results.value(next++, Core::Status(1));
        if (result.code() == 0) {
            // The controller now holds what the fields sent.
            for (QWidget* field : step.fields)
                fields.stored(field);
        } else if (CallOutcome::of(result).why() == CallOutcome::Why::Overtaken) {
            // The operator's later command stands: the setting goes with no later Apply.
            overtaken << step.fields;
        } else {
            refused << step.fields;
        }
    }
    // Not stored: the field keeps the operator's value and goes again with the next Apply.
    if (!keepMarks)
        for (QWidget* field : std::as_const(refused))
            fields.mark(field);
    // Runs after the marking, so a field that is in both lists ends up unmarked.
    for (QWidget* field : std::as_const(overtaken))
        fields.unmark(field);
    readOvertaken(overtaken);
    // The list is emptied before the calls, so a start that queues another one does not change the
    // list being walked.
    const QList<std::function<void()>> waiting = std::exchange(waitingForWrites, {});
    for (const auto& start : waiting)
        start();
}

void SettingsForm::readOvertaken(const QList<QWidget*>& overtaken)
{
    const QSharedPointer<QObject> service = declaredService();
    if (overtaken.isEmpty() || !service)
        return;
    // Holds its own copy of the overtaken fields, because the callback below uses it after this
    // method has returned. One overtaken field is enough to read its whole entry again.
    const auto meets = [overtaken](const Entry& entry) {
        return entry.read && !entry.use && std::any_of(entry.fields.cbegin(), entry.fields.cend(), [&overtaken](QWidget* field) {
                   return overtaken.contains(field);
               });
    };
    if (std::none_of(entries.cbegin(), entries.cend(), [&meets](const auto& entry) { return meets(*entry); }))
        return;
    if (!readsAgain)
        readsAgain = new BackgroundLoads(data, this);
    readsAgain->run(service, fetcher(meets), [this, meets](const Reads& read) {
        // The filtered fetch still returns a slot for each entry, so the same index serves both
        // lists; meets() picks out those that were really read.
        for (std::size_t index = 0; index < entries.size() && int(index) < read.size(); ++index) {
            const Entry& entry = *entries[index];
            // An edit made since is the operator's newer word.
            if (meets(entry) && std::none_of(entry.fields.cbegin(), entry.fields.cend(),
                                             [this](QWidget* field) { return fields.isMarked(field); }))
                showFound(entry, read.at(int(index)));
        }
    });
}

// With no Apply out, start runs before this returns; otherwise settleApply() runs the waiting ones
// in the order they were queued.
void SettingsForm::afterWrites(std::function<void()> start)
{
    if (sending)
        waitingForWrites << std::move(start);
    else
        start();
}

} // namespace Zelvorin
