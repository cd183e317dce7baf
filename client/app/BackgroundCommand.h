#pragma once

#include "app/BackgroundJobs.h"

#include "Zelvorin/Core/Status.h"

#include <QCursor>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Zelvorin {

// What the calls of one command answered, with the label of each, carried to the GUI thread.
using CommandLines = QList<QPair<QString, Core::Status>>;

// The rules of one command, as options of its job.
struct CommandOptions
{
    // The command as the operator knows it: what the log says of it when its session ends
    // before it landed. Empty only for what the operator did not give by name.
    QString name;
    // The control that gave it: it shows a wait cursor while the command is out, and a press
    // that repeats the last command given while that one is out sends nothing, so a second press
    // is not queued behind the first; a press of another control in between (Go, Stop, Go) goes
    // out in its turn. None: never held back (a choice, an owner's own command).
    QWidget* control = nullptr;
    // Runs instead of `land` when the session's end drops the command, while the commands' object
    // lives (a control given back).
    std::function<void()> dropped = {};
};

// One step of a sequence: what it was (the log's name, "Move to the Sun: the sun's position") and
// its calls, off the GUI thread; false ends the sequence there (a read that failed). What it
// changes is known from its calls as they are given.
struct CommandStep
{
    QString name;
    std::function<bool()> call;
};

class CommandSequences;

// The commands an owner (a panel, view, dialog or form) sends for the operator, as jobs on the
// channel's command line: one at a time, in the order they were given, whichever owner gave them,
// so a Stop given after a Go reaches the controller after it. `send` runs there with the service
// and returns what the controller answered; `land` gets that on the GUI thread, once, while this
// object lives. A command already given still goes out when its owner goes; only its report is
// dropped. The end of the session a command was given in drops it: a queued one never goes out
// (a named one is said in the log), one that is out is cancelled, and its report is dropped.
// `send` sees nothing of the owner: it gets what it needs by value.
class BackgroundCommands : public BackgroundJobs
{
    Q_OBJECT

public:
    BackgroundCommands(AppData& data, QObject* owner);

    // The commands of `owner`: its first own child of this class, made when it has none.
    static BackgroundCommands& of(AppData& data, QObject* owner);

    // Sends `call()` (it holds what it needs, its service included) and lands its answer in
    // `land`. The rules a command follows are its options: see CommandOptions. False when nothing
    // was sent (a repeated press).
    template <class Call, class Land>
    bool send(Call call, Land land, CommandOptions options = {})
    {
        if (options.control && repeats(options.control))
            return false;
        start(std::move(call), std::move(land), std::move(options));
        return true;
    }

    // The same with `send(service)`; nothing without the service.
    template <class Service, class Send, class Land>
    bool send(QSharedPointer<Service> service, Send send, Land land, CommandOptions options = {})
    {
        if (!service)
            return false;
        return this->send([service = std::move(service), send = std::move(send)]() mutable { return send(*service); },
                          std::move(land), std::move(options));
    }

    // One intent of several calls (a press, an Apply's setters), `name` as the operator knows it:
    // its steps go out a job each, in order, the next given once the one before landed, so a
    // command given meanwhile waits for the call then out only. The steps belong to the session,
    // not to this object: they go on when its owner goes. A call of a later command (any, the
    // hand input's too) that changes an axis's mode or motion or a setting overtakes, as it is
    // given, what the steps given after it would change: those calls are not sent, they fail
    // saying by what, and the log says so once per step. A step whose call ran out under the mark ends the sequence:
    // the rest is not sent and fails at once. `finished()` runs on the GUI thread after the last
    // step, or after one that ended them, while this object lives; otherwise the log says what
    // became of it. The session's end drops the step out and gives none after it (`dropped`
    // runs). False when nothing was sent (no steps, a repeated press).
    bool sendSteps(const QString& name, QList<CommandStep> steps, std::function<void()> finished,
                   QWidget* control = nullptr, std::function<void()> dropped = {});

    // A command of this owner is out.
    bool busy() const { return !outstanding.isEmpty(); }
    // A command of this control is out.
    bool busy(const QWidget* control) const;
    // The last command given is this control's and is still out.
    bool repeats(const QWidget* control) const;

signals:
    void busyChanged(bool busy);

private:
    friend class CommandSequences;

    template <class Call, class Land>
    void start(Call call, Land land, CommandOptions options)
    {
        const quint64 serial = ++lastSerial;
        given(serial, options.control);
        auto landed = [this, serial, land = std::move(land)](auto&&... result) mutable {
            // The control is free again before the report, which may wait for the operator.
            finished(serial);
            land(std::forward<decltype(result)>(result)...);
        };
        // Both run only while this object lives: a drop handler may well hold its owner.
        BackgroundJobs::start(
            &TaskRunner::startCommand, options.name, std::move(call), std::move(landed),
            [self = QPointer<BackgroundCommands>(this), serial, dropped = std::move(options.dropped)] {
                if (!self)
                    return;
                self->finished(serial);
                if (dropped)
                    dropped();
            });
    }

    void given(quint64 serial, QWidget* control);
    void finished(quint64 serial);

    quint64 lastSerial = 0;
    // Every command out, with the control that gave it (none for a command of the owner's).
    QHash<quint64, QPointer<QWidget>> outstanding;
};

// The sequences of a session (BackgroundCommands::sendSteps): their steps are its jobs, given
// from the landing of the one before whatever became of the owner that gave them; one per
// session object, its child.
class CommandSequences : public BackgroundJobs
{
    Q_OBJECT

public:
    static CommandSequences& of(AppData& data);

    struct Sequence;
    void give(const std::shared_ptr<Sequence>& sequence);
    // A sequence of the session has a step out or still to give: its press or Apply is not over.
    // GUI thread.
    bool busy() const;

private:
    CommandSequences(AppData& data, QObject* session);

    void landed(const std::shared_ptr<Sequence>& sequence, bool goOn);
    void dropped(const std::shared_ptr<Sequence>& sequence);
    static bool giveBack(const Sequence& sequence, const std::function<void()>& then);

    QList<std::weak_ptr<Sequence>> out;
};

} // namespace Zelvorin
