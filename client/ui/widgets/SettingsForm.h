#pragma once

// One gated form of a settings page that edits the controller's settings: the declared
// getter/setter pairs with the rows of their values, the loads that read them and the Apply step
// that sends one setter per edited setting off the GUI thread. Its parts live beside it: the
// layout and role gate (FormLayout), each field's state (FieldStates), the rows and their editors
// (FormRows), an Apply's setters and its report (ApplyRun). A page declares each getter/setter
// pair once, with the rows of the values it carries, in the order Apply sends them:
//
//     form.pair(tr("Offset -"), keys(axis), &MotionClientService::getOffset, &MotionClientService::setOffset,
//               Rows::Number{tr("Offset"), "offset", -360, 360, 1, tr(" °")});
//
// The form lays the rows out, runs every getter in a load (off the GUI thread, see
// ServerSettingsPanel::loadForm), shows each value with what its read found, and on Apply sends
// each setter whose fields were edited, with the values they held at the press.
//
// A field whose read failed (refused or not finite) is shown as not valid, and one whose value
// lies outside the field's range is shown clamped and marked as such; either is sent only when
// the operator changed its value, so a start value or a clamped one never overwrites the
// controller's setting. A value the field only rounds to its decimals counts as read.

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "app/RoleGate.h"
#include "ui/widgets/ApplyRun.h"
#include "ui/widgets/FieldStates.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/FormLayout.h"
#include "ui/widgets/FormRows.h"
#include "ui/widgets/SwitchButton.h"

#include "Zelvorin/Core/Status.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <any>
#include <functional>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace Zelvorin {

// The arguments a getter and its setter take before their values (an axis, a limit's type).
template <class... Key>
std::tuple<std::decay_t<Key>...> keys(Key&&... key)
{
    return std::tuple<std::decay_t<Key>...>(std::forward<Key>(key)...);
}

namespace FormDetail {

template <std::size_t Skip, class Tuple, class Sequence>
struct TailOf;
template <std::size_t Skip, class... T, std::size_t... I>
struct TailOf<Skip, std::tuple<T...>, std::index_sequence<I...>>
{
    using type = std::tuple<std::decay_t<std::tuple_element_t<Skip + I, std::tuple<T...>>>...>;
};
// The parameters after the keys, as plain values.
template <std::size_t Skip, class... T>
using Tail = typename TailOf<Skip, std::tuple<T...>, std::make_index_sequence<sizeof...(T) - Skip>>::type;

template <class T>
QVariant toVariant(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return int(value);
    else if constexpr (std::is_same_v<T, bool>)
        return value;
    else if constexpr (std::is_integral_v<T>)
        return qlonglong(value);
    else
        return QVariant::fromValue(value);
}

template <class T>
T fromVariant(const QVariant& value)
{
    if constexpr (std::is_enum_v<T>)
        return T(value.toInt());
    else if constexpr (std::is_same_v<T, bool>)
        return value.toBool();
    else if constexpr (std::is_integral_v<T>)
        return T(value.toLongLong());
    else if constexpr (std::is_floating_point_v<T>)
        return T(value.toDouble());
    else
        return value.value<T>();
}

// Each element from the value at its place, where the list holds one.
template <class Tuple, std::size_t... I>
void assignFrom(Tuple& values, const QVariantList& from, std::index_sequence<I...>)
{
    ((I < std::size_t(from.size()) && from.at(int(I)).isValid()
          ? void(std::get<I>(values) = fromVariant<std::tuple_element_t<I, Tuple>>(from.at(int(I))))
          : void()),
     ...);
}

template <class Tuple>
Tuple tupleFrom(const QVariantList& from)
{
    Tuple values{};
    assignFrom(values, from, std::make_index_sequence<std::tuple_size_v<Tuple>>());
    return values;
}

template <class Tuple>
QVariantList listFrom(const Tuple& values)
{
    return std::apply([](const auto&... value) { return QVariantList{toVariant(value)...}; }, values);
}

} // namespace FormDetail

class SettingsForm : public QObject
{
    Q_OBJECT

public:
    // What a field shows when its getter failed: what the getter left (its start value unless
    // the reply carried one), the start value whatever the reply carried, or what it showed.
    enum WhenUnread { ShowsLeft, ShowsStart, KeepsShown };

    // A setter's call, taken at the press with the values it sends; runs off the GUI thread and
    // touches no widget. Empty: nothing to send, taken as stored.
    using Job = ApplyRun::Job;
    // Makes the job on the GUI thread at the press.
    using Prepare = std::function<Job()>;
    // At the press, before a pair's job is made: may rewrite the values; a failure is reported as
    // the setter's own and nothing is sent.
    using Check = std::function<Core::Status(QVariantList& values)>;

    // What one load read, entry by entry in the order they were declared.
    struct Found
    {
        Core::Status status;
        QVariantList values;
        std::any extra;
    };
    using Reads = QList<Found>;
    using Fetch = std::function<Reads(QObject& service)>;

private:
    // A declared setting, as the form keeps it.
    struct Entry
    {
        QString label;
        QList<QWidget*> fields;
        QList<QWidget*> alongside;
        QVariantList starts;
        WhenUnread unread = ShowsLeft;
        // The getter (null for a setter alone), what a read that fills no field gives its result
        // to, and the setter: a job made from the values at the press.
        std::function<Found(QObject&, const QVariantList&)> read;
        std::function<void(const Found&)> use;
        std::function<Job(const QVariantList&)> makeJob;
        Prepare prepare;
        Check check;
    };

public:
    // A declared setting, to give it what its row cannot say.
    class Setting
    {
    public:
        // The getter's out-values before it runs (its start values), in the order of its fields.
        const Setting& startingAt(const QVariantList& values) const;
        const Setting& whenUnread(WhenUnread shows) const;
        // Sent right after `other` (a page whose Apply order differs from its reading order).
        const Setting& sentAfter(const Setting& other) const;
        // Also sent when one of `fields` is marked (settings that go together); sent that way it
        // is skipped without a line when its own fields hold a value that could not be read.
        const Setting& alongside(std::initializer_list<QWidget*> fields) const;
        const Setting& checkedBy(Check check) const;

    private:
        friend class SettingsForm;
        Entry* entry = nullptr;
        SettingsForm* form = nullptr;
    };

    // Lays the form out on `host` (a grid with vertical spacing 6, fields from row 1). Without
    // the role the notice `noticeText` takes row 0, fields are disabled and Apply is hidden.
    // `heading` opens the error dialog of an Apply.
    SettingsForm(AppData& data, QWidget* host, Role threshold, const QString& noticeText, const QString& heading);
    // An Apply still out goes on without the form; its report says what was stored.
    ~SettingsForm() override;

    bool allowed() const;
    FormBuilder& builder();
    QLabel* notice() const;
    QPushButton* applyButton() const;

    // A row, in the page's order; each field is gated, marked by its change signal and tracked.
    QDoubleSpinBox* add(const Rows::Number& row);
    QSpinBox* add(const Rows::Integer& row);
    SwitchButton* add(const Rows::Switch& row);
    QLineEdit* add(const Rows::Line& row);
    QComboBox* add(const Rows::Choice& row);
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
    // A field editable from another role than the form's (pages with partial rights); the Apply
    // button gated so while an Apply is out is enabled by that gate once the Apply lands.
    void gate(QWidget* field, Role threshold);
    // The stretch row and the Apply row, last; Apply runs apply().
    QPushButton* addApply();
    // An Apply button the page placed itself: it runs apply() and shows the form busy.
    QPushButton* useApply(QPushButton* apply);

    // One getter/setter pair and the fields of its values, each a row to add now (Rows::…) or a
    // field already tracked. The getter is read in every load, the setter sent when a field was
    // edited, with the label its error line carries ("Offset -").
    template <class Service, class... Get, class... Set, class... Fields>
    Setting pair(const QString& label, Core::Status (Service::*get)(Get...), Core::Status (Service::*set)(Set...),
                 Fields&&... rows)
    {
        return pair(label, std::tuple<>(), get, set, std::forward<Fields>(rows)...);
    }
    template <class Service, class... Key, class... Get, class... Set, class... Fields>
    Setting pair(const QString& label, std::tuple<Key...> keys, Core::Status (Service::*get)(Get...),
                 Core::Status (Service::*set)(Set...), Fields&&... rows)
    {
        static_assert(sizeof...(Get) == sizeof...(Key) + sizeof...(Fields), "one field per value of the getter");
        const Setting setting = sends(label, keys, set, std::forward<Fields>(rows)...);
        setting.entry->read = reader(keys, get);
        return setting;
    }
    // A setter whose fields are shown from elsewhere (no getter).
    template <class Service, class... Set, class... Fields>
    Setting sends(const QString& label, Core::Status (Service::*set)(Set...), Fields&&... rows)
    {
        return sends(label, std::tuple<>(), set, std::forward<Fields>(rows)...);
    }
    template <class Service, class... Key, class... Set, class... Fields>
    Setting sends(const QString& label, std::tuple<Key...> keys, Core::Status (Service::*set)(Set...),
                  Fields&&... rows)
    {
        static_assert(sizeof...(Set) == sizeof...(Key) + sizeof...(Fields), "one field per value of the setter");
        using Values = FormDetail::Tail<sizeof...(Key), Set...>;
        uses<Service>();
        AppData* const app = &data;
        Entry& entry = addEntry(label, {place(std::forward<Fields>(rows))...});
        entry.starts = FormDetail::listFrom(Values{});
        entry.makeJob = [app, keys, set](const QVariantList& values) -> Job {
            const QSharedPointer<Service> found = service<Service>(*app);
            if (!found)
                return {};
            return [found, keys, set, sent = FormDetail::tupleFrom<Values>(values)] {
                return std::apply(
                    [&](const auto&... key) {
                        return std::apply([&](const auto&... value) { return ((*found).*set)(key..., value...); },
                                          sent);
                    },
                    keys);
            };
        };
        return handle(entry);
    }
    // A setter of the page's own making, sent when any of `fields` is marked.
    Setting write(const QString& label, std::initializer_list<QWidget*> fields, Prepare prepare);

    // A read of the load that fills no field (the choices a field offers, a field's bound): in the
    // declared place among the getters; `use` gets the result on the GUI thread before the
    // fields are shown.
    template <class Service, class... Key, class... Get, class Use>
    void read(std::tuple<Key...> keys, Core::Status (Service::*get)(Get...), Use use)
    {
        static_assert(sizeof...(Get) == sizeof...(Key) + 1, "one value read");
        using Value = std::tuple_element_t<0, FormDetail::Tail<sizeof...(Key), Get...>>;
        uses<Service>();
        Entry& entry = addEntry(QString(), {});
        entry.read = reader(keys, get);
        entry.use = [use = std::move(use)](const Found& found) {
            use(found.status, FormDetail::fromVariant<Value>(found.values.value(0)));
        };
    }
    template <class Service, class Get, class Use>
    void read(Core::Status (Service::*get)(Get&), Use use)
    {
        read(std::tuple<>(), get, std::move(use));
    }
    // The same for a read of the page's own making: `fetch(service)` returns a plain value.
    template <class Service, class FetchOne, class Use>
    void read(FetchOne fetch, Use use)
    {
        using Value = std::decay_t<std::invoke_result_t<FetchOne&, Service&>>;
        uses<Service>();
        Entry& entry = addEntry(QString(), {});
        entry.read = [fetch](QObject& target, const QVariantList&) {
            Found found;
            found.extra = fetch(static_cast<Service&>(target));
            return found;
        };
        entry.use = [use = std::move(use)](const Found& found) { use(std::any_cast<const Value&>(found.extra)); };
    }

    // Apply does nothing (no call, no dialog, marks kept) while this says the service is absent.
    void setServiceCheck(std::function<bool()> present);
    // Apply leaves the marks set: an edited setting goes again with every Apply until the next load.
    // Otherwise Apply clears only the marks of settings the controller took: one refused or not
    // answered keeps the operator's value and goes again with the next Apply.
    void keepMarksOnApply(bool keep);
    // A field above its maximum shows the maximum as read when `read`: the maximum is a limit
    // the controller gave, and the value lies beyond it on purpose.
    void boundByLimit(QDoubleSpinBox* field, bool read);

    // The declared reads: the service they need (looked up now; null without it), what runs off
    // the GUI thread (it copies what it needs and touches nothing of the page), and the shows of
    // its result. Without the service a field whose unread value is its start value shows it.
    bool declaresReads() const;
    QSharedPointer<QObject> declaredService() const;
    Fetch fetcher(const std::function<bool(const Entry&)>& only = {}) const;
    void showReads(const Reads& reads);
    void showWithoutService();
    // What the declared reads found for one field.
    std::pair<Core::Status, QVariant> found(const Reads& reads, QWidget* field) const;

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
    // A value the controller announced: shown without marking the field.
    void showLive(QWidget* field, const QVariant& value);

    bool isMarked(QWidget* field) const;
    void clearMarks();
    void unmark(QWidget* field);
    // An Apply is out: its button is disabled and another press is not taken.
    bool busy() const;
    // An Apply of the page's own making (it asks or checks first, or its setters hang together):
    // the steps and the jobs of those sent (in order) go out, settle and report as apply()'s own
    // do. False, and nothing sent, while an Apply is out.
    bool applySteps(QList<ApplyRun::Step> steps, QList<Job> jobs);
    // Runs `start` once no Apply of this form is out (now, or once the answers are settled): a
    // load started after an Apply reads what it wrote.
    void afterWrites(std::function<void()> start);

signals:
    void busyChanged(bool busy);
    // An Apply's answer landed and was reported: true when every setter was stored. Not emitted
    // for a press that sent nothing because the service was absent or an Apply was out.
    void applied(bool stored);

public slots:
    void onChanged();
    // Takes the marked settings' values, sends their setters in order off the GUI thread and
    // shows the failures once when the answers land; nothing of the form is touched after the
    // error dialog, which may outlive the page.
    void apply();

private:
    using Step = ApplyRun::Step;

    Entry& addEntry(const QString& label, QList<QWidget*> fields);
    Setting handle(Entry& entry);
    template <class Service>
    void uses()
    {
        if (lookup)
            return;
        AppData* const app = &data;
        lookup = [app] { return QSharedPointer<QObject>(service<Service>(*app)); };
        if (!servicePresent)
            servicePresent = [app] { return bool(service<Service>(*app)); };
    }
    template <class... Key, class Service, class... Get>
    static std::function<Found(QObject&, const QVariantList&)> reader(std::tuple<Key...> keys,
                                                                       Core::Status (Service::*get)(Get...))
    {
        using Values = FormDetail::Tail<sizeof...(Key), Get...>;
        return [keys, get](QObject& target, const QVariantList& starts) {
            Values values = FormDetail::tupleFrom<Values>(starts);
            Found found;
            found.status = std::apply(
                [&](const auto&... key) {
                    return std::apply(
                        [&](auto&... value) { return (static_cast<Service&>(target).*get)(key..., value...); },
                        values);
                },
                keys);
            found.values = FormDetail::listFrom(values);
            return found;
        };
    }
    QWidget* place(QWidget* field) { return field; }
    template <class Row, class = decltype(std::declval<Row>().caption)>
    QWidget* place(const Row& row)
    {
        return add(row);
    }
    void showFound(const Entry& entry, const Found& found);
    QVariant sentValue(const QWidget* field) const;

    void registerField(QWidget* field, bool kindSignal = true);
    void setBusy(bool out);
    // Sends what an Apply took at the press and reports it.
    void run(QList<Step> steps, QList<Job> jobs);
    // The answers of an Apply, before its report: what was stored shows as read, what was not
    // stays marked; then the loads that waited for the writes start.
    void settleApply(const QList<Step>& steps, const QList<Core::Status>& results);
    // Reads again what a later command overtook: the fields show what the controller holds,
    // unless the operator edited them since.
    void readOvertaken(const QList<QWidget*>& overtaken);

    AppData& data;
    QWidget* host;
    FormLayout layout;
    FieldStates fields;
    QString heading;
    // In the order they are read; `writes` in the order Apply sends them.
    std::vector<std::unique_ptr<Entry>> entries;
    QList<Entry*> writes;
    std::function<QSharedPointer<QObject>()> lookup;
    std::function<bool()> servicePresent;
    QPointer<ApplyRun> running;
    BackgroundLoads* readsAgain = nullptr;
    QList<std::function<void()>> waitingForWrites;
    bool loading = false;
    bool landing = false;
    bool keepMarks = false;
    bool sending = false;
};

} // namespace Zelvorin
