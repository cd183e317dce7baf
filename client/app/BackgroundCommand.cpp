#include "app/BackgroundCommand.h"

#include "connection/ClientChannel.h"

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace Zelvorin {

BackgroundCommands::BackgroundCommands(AppData& data, QObject* owner)
    : BackgroundJobs(data, owner)
{
}

BackgroundCommands& BackgroundCommands::of(AppData& data, QObject* owner)
{
    if (auto* found = owner->findChild<BackgroundCommands*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new BackgroundCommands(data, owner);
}

// One sequence: the GUI thread gives its steps and ends it; the step out records what became of
// it. What later commands overtook of it is its ledger entry's.
struct CommandSequences::Sequence
{
    QString name;
    QString host;
    QList<CommandStep> steps;
    std::function<void()> finished;
    std::function<void()> dropped;
    QPointer<BackgroundCommands> giver;
    std::shared_ptr<SessionLedger::Press> press;
    quint64 serial = 0;
    int next = 0;      // GUI thread
    bool over = false; // GUI thread

    // The job of the step given last: whether its call went, when the session's end drops it.
    std::weak_ptr<JobTicket> stepOut; // GUI thread

    mutable QMutex mutex;
    // What became of each step that ran, as its calls recorded it.
    QList<std::optional<CallOutcome>> became;
    // The steps whose end the log has said (overtaken, not sent at a stall, dropped).
    QSet<int> said;

    // Off the GUI thread, inside the step's job: whether the steps go on.
    bool run(int index);
    void note(int index, const CallCancel& calls);
    // True the first time the end of step `index` is to be said: each step's end is said once.
    bool sayOnce(int index);
    // "Answered: …. Refused: …. Not answered: …. Not sent: …." of its steps, for the log.
    QString outcome() const;
    // What became of the step at `index`, as its report's line would carry it.
    CallOutcome outcomeOf(int index) const;
};

void CommandSequences::Sequence::note(int index, const CallCancel& calls)
{
    QMutexLocker lock(&mutex);
    became[index] = calls.outcome();
}

bool CommandSequences::Sequence::sayOnce(int index)
{
    QMutexLocker lock(&mutex);
    if (said.contains(index))
        return false;
    said.insert(index);
    return true;
}

CallOutcome CommandSequences::Sequence::outcomeOf(int index) const
{
    QMutexLocker lock(&mutex);
    return became.value(index).value_or(CallOutcome());
}

bool CommandSequences::Sequence::run(int index)
{
    CallCancel* calls = CallCancel::current();
    // Refused as it began because it waited behind a call that ran out under the mark; a refusal
    // of another kind says nothing of a stall.
    const std::optional<Core::Status> refused = calls->refusal();
    const bool behindStall = refused && CallOutcome::of(*refused).why() == CallOutcome::Why::Stalled;
    if (behindStall && sayOnce(index))
        ConnectionSession::sayNotAnswering(host, steps.at(index).name);
    bool goOn = steps.at(index).call();
    note(index, *calls);
    // A later command changed first what the step changes: said once, with what overtook it.
    if (const QString by = press->takeOvertaken(); !by.isEmpty() && sayOnce(index))
        ConnectionSession::sayOvertaken(host, steps.at(index).name, by);
    if (!behindStall && !calls->ranOutUnderMark())
        return goOn;
    // A sequence into a stall ends here: the rest would each wait out the same silence. It is
    // not sent and fails at once, so the report comes now.
    for (int rest = index + 1; goOn && rest < steps.size(); ++rest) {
        CallCancel unsent;
        unsent.refuse(ConnectionSession::notSentStalled());
        if (sayOnce(rest))
            ConnectionSession::sayNotAnswering(host, steps.at(rest).name);
        const CallCancel::Scope scope(&unsent);
        goOn = steps.at(rest).call();
        note(rest, unsent);
    }
    return false;
}

QString CommandSequences::Sequence::outcome() const
{
    QList<QPair<QString, CallOutcome>> named;
    const QString prefix = name + QStringLiteral(": ");
    QMutexLocker lock(&mutex);
    for (int index = 0; index < steps.size(); ++index) {
        QString step = steps.at(index).name;
        if (step.startsWith(prefix))
            step = step.mid(prefix.size());
        named.append({step, became.value(index).value_or(CallOutcome())});
    }
    return CallOutcome::summary(named, QLatin1Char(' '));
}

CommandSequences::CommandSequences(AppData& data, QObject* session)
    : BackgroundJobs(data, session)
{
}

CommandSequences& CommandSequences::of(AppData& data)
{
    if (auto* found = data.session.findChild<CommandSequences*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new CommandSequences(data, &data.session);
}

void CommandSequences::give(const std::shared_ptr<Sequence>& sequence)
{
    const int index = sequence->next++;
    if (index == 0) {
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](const std::weak_ptr<Sequence>& kept) {
                                     const std::shared_ptr<Sequence> held = kept.lock();
                                     return !held || held->over;
                                 }),
                  out.end());
        out << sequence;
    }
    // Given from the landing of the step before, so a step is always one of the session the
    // first was given in: that session's end drops the step out before it lands, and the rest.
    const QPointer<CommandSequences> self(this);
    // Unnamed: the sequence says each step's end itself, once (`dropped`).
    sequence->stepOut = start(
        &TaskRunner::startCommand, QString(), [sequence, index] { return sequence->run(index); },
        [this, sequence](bool goOn) { landed(sequence, goOn); },
        [self, sequence] {
            if (self)
                self->dropped(sequence);
        },
        Detail::NoUnlanded(), JobSetup{sequence->press, {}});
}

bool CommandSequences::busy() const
{
    return std::any_of(out.cbegin(), out.cend(), [](const std::weak_ptr<Sequence>& kept) {
        const std::shared_ptr<Sequence> held = kept.lock();
        return held && !held->over;
    });
}

void CommandSequences::landed(const std::shared_ptr<Sequence>& sequence, bool goOn)
{
    if (sequence->over)
        return;
    if (goOn && sequence->next < sequence->steps.size()) {
        give(sequence);
        return;
    }
    sequence->over = true;
    sequence->press->over = true;
    if (!giveBack(*sequence, sequence->finished)) {
        // Its owner went (a page closed): the report went with it, the log keeps what happened.
        ConnectionSession::sayOutcome(sequence->host, sequence->name, sequence->outcome());
    }
}

void CommandSequences::dropped(const std::shared_ptr<Sequence>& sequence)
{
    if (sequence->over)
        return;
    sequence->over = true;
    sequence->press->over = true;
    // The step out, and those after it never given; one said already (overtaken, not sent at a
    // stall) is not said again.
    const std::shared_ptr<JobTicket> out = sequence->stepOut.lock();
    for (int index = sequence->next - 1; index < sequence->steps.size(); ++index) {
        if (index >= 0 && sequence->sayOnce(index))
            ConnectionSession::sayDropped(sequence->host, sequence->steps.at(index).name,
                                          index == sequence->next - 1 && out && out->calls().hasSent());
    }
    giveBack(*sequence, sequence->dropped);
}

// The control is free again before `then` (a report or a control given back), while the giver lives.
bool CommandSequences::giveBack(const Sequence& sequence, const std::function<void()>& then)
{
    BackgroundCommands* giver = sequence.giver;
    if (!giver)
        return false;
    giver->finished(sequence.serial);
    if (then)
        then();
    return true;
}

bool BackgroundCommands::sendSteps(const QString& name, QList<CommandStep> steps, std::function<void()> finished,
                                   QWidget* control, std::function<void()> dropped)
{
    if (steps.isEmpty() || (control && repeats(control)))
        return false;
    auto sequence = std::make_shared<CommandSequences::Sequence>();
    sequence->name = name;
    sequence->host = data.clientChannel.host();
    sequence->became = QList<std::optional<CallOutcome>>(steps.size());
    sequence->steps = std::move(steps);
    sequence->finished = std::move(finished);
    sequence->dropped = std::move(dropped);
    sequence->giver = this;
    // Its place among what the operator gives: what is given after it overtakes its steps.
    sequence->press = data.session.ledger()->press(name);
    sequence->serial = ++lastSerial;
    given(sequence->serial, control);
    CommandSequences::of(data).give(sequence);
    return true;
}

bool BackgroundCommands::busy(const QWidget* control) const
{
    for (const QPointer<QWidget>& giver : outstanding)
        if (giver == control)
            return true;
    return false;
}

bool BackgroundCommands::repeats(const QWidget* control) const
{
    const auto last = outstanding.constFind(lastSerial);
    return last != outstanding.cend() && last.value() == control;
}

void BackgroundCommands::given(quint64 serial, QWidget* control)
{
    const bool wasBusy = busy();
    if (control && !busy(control))
        control->setCursor(Qt::BusyCursor);
    outstanding.insert(serial, control);
    if (!wasBusy)
        emit busyChanged(true);
}

void BackgroundCommands::finished(quint64 serial)
{
    if (!outstanding.contains(serial))
        return;
    const QPointer<QWidget> control = outstanding.take(serial);
    if (control && !busy(control))
        control->unsetCursor();
    if (outstanding.isEmpty())
        emit busyChanged(false);
}

} // namespace Zelvorin
