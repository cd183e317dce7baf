#pragma once

#include "app/SessionLedger.h"
#include "services/CallCancel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Zelvorin {

class ClientChannel;

// What the task that runs a job, the owner that gave it and the session it was given in share of
// that job. A job is queued, then out (its work runs), then landed; until it lands it may be
// dropped: then it never starts, or its calls end at once, and its result reaches nobody.
class JobTicket
{
public:
    enum class Stage { Queued, Out, Landed, Dropped };

    // What the log says of the job when the session's end drops it: a command was sent or not,
    // long work did not finish.
    enum class Kind { Command, Work };

    // `name` names the job in the log when the session's end drops it; empty for the jobs the
    // operator did not give by name (loads, a model's own commands).
    explicit JobTicket(QString name, Kind kind = Kind::Command)
        : name(std::move(name))
        , kind(kind)
    {
    }

    // On the pool thread, before the work: false when the job was dropped and must not run.
    bool begin();
    // Before the result is handed over (on the GUI thread for an owner's job, on the pool thread
    // for a long task, which reports through signals of its own): false when the job was dropped.
    bool land();
    // Drops a job that has not landed yet and ends its calls; returns the stage it was in.
    Stage drop();
    bool isDropped() const { return stage == Stage::Dropped; }
    bool isOver() const { return stage == Stage::Landed || stage == Stage::Dropped; }
    CallCancel& calls() { return cancel; }

    const QString name;
    const Kind kind;
    // Its place on the command line (0: not on it) and the host it was given for; set when it is
    // given, before it runs.
    quint64 linedUp = 0;
    QString host;
    // Its place in the order the operator gave things in (a press's step: the press's), the
    // ledger of its session, the press it is a step of, and what a call it makes overtakes with
    // (empty: `name`); set before it runs, `given` and `giver` also by its own work.
    std::atomic<quint64> given{0};
    std::shared_ptr<SessionLedger> ledger;
    std::shared_ptr<SessionLedger::Press> press;
    QString giver;
    // A load's own: runs it again on the GUI thread, when an earlier command changed what it read.
    std::function<void()> readAgain;
    // The owner's bookkeeping when the session's end drops the job (a control freed, a load no
    // longer pending, what the operator must still learn handed to `tellAfterLogin`); GUI thread.
    std::function<void()> onDropped;

private:
    bool advance(Stage from, Stage to);

    std::atomic<Stage> stage{Stage::Queued};
    CallCancel cancel;
};

// The session of a login: everything given on the connection (a command, a load, a login, hand
// input, a long task) is a job of the session current when it was given. The session ends with
// the login it was given under, before the next login is given: when the channel ends the login
// (lost with the link past the grace, or no longer taken: loginEnded) or the host goes (a
// disconnect, or a connection to another or the same server, which disconnects first); a cut that
// the channel mends by itself is the same session. At its end every job of it that has not landed
// is dropped: a queued one never goes out, one that is out has its calls cancelled on the wire,
// and no answer reaches the next session.
//
// What the end tells is one rule, kept here: every named job it drops is said once in the
// connection log, by name; what the operator must still learn of one (which settings an Apply
// stored, that a download stopped) stays with its owner's report while that owner lives, and
// otherwise is handed to `tellAfterLogin`, shown without a modal once the next login is settled,
// so it never stands over the server selection or the Login. The results of every job reach the
// GUI thread through here, the one relay: it lives as long as the application's data, longer than
// any task.
class ConnectionSession : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionSession(ClientChannel& channel);
    ~ConnectionSession() override;

    // Makes `job` one of the current session; GUI thread.
    void enlist(const std::shared_ptr<JobTicket>& job);
    // Runs `landing` on the GUI thread; from any thread.
    template <class Landing>
    void post(Landing landing)
    {
        QMetaObject::invokeMethod(this, std::move(landing), Qt::QueuedConnection);
    }
    // Ends the current session and begins the next; run when the login ends or the host goes, and
    // the one call that ends a session.
    void end();
    // Counts the sessions ended: what was opened for one session (hand input's slots) is not
    // reused in the next.
    quint64 serial() const { return endCount; }

    // Gives `job` its place on the command line; GUI thread, before it runs.
    void lineUp(const std::shared_ptr<JobTicket>& job);
    // What the current session's calls change and read; replaced when it ends.
    const std::shared_ptr<SessionLedger>& ledger() const { return calls; }
    // A call of the job at `place` ran out under the mark: what was given before it and waits
    // behind it is not sent, as it would only wait out the same silence. From the command line.
    void stalledAt(quint64 place);
    // The job waited behind a call that ran out under the mark; from the command line.
    bool isBehindStall(const JobTicket& job) const;
    // What a call the command road ended unsent returns (CallCancel::refuse): its outcome is
    // not sent, stalled or overtaken by `by`.
    static Core::Status notSentStalled();
    static Core::Status notSentOvertaken(const QString& by);

    // Runs `tell` on the GUI thread once the next login is settled (the streams of the next
    // session started), while `receiver` lives: what the operator must still learn of a job the
    // end of its session dropped, shown over no Login and no server selection. That login may be
    // to another controller, so the receiver's ControllerProperty is set now to the host the
    // report is about: that of the session that ended last, until the next login is settled, else
    // the current one's.
    void tellAfterLogin(QObject* receiver, std::function<void()> tell);
    static constexpr const char* ControllerProperty = "controller";

    // Says in the log, as `sayDropped` does, that the end of the session dropped `name` before it
    // went out, with the host of the session that ended last (or of the current one before any
    // end): for what a job's drop handler gives up besides its job (a choice waiting in its slot).
    void sayNotSent(const QString& name) const;

    // Says once in the connection log that the end of the session with `host` dropped the command
    // `name`: before it went out, or, `sent`, before its answer was shown.
    static void sayDropped(const QString& host, const QString& name, bool sent);
    // The same for long work that did not finish.
    static void sayUnfinished(const QString& host, const QString& name);
    // A step of the command road not sent: a later command `by` changes what it would change.
    static void sayOvertaken(const QString& host, const QString& name, const QString& by);
    // A command or step not sent: it waited behind a call that ran out under the mark.
    static void sayNotAnswering(const QString& host, const QString& name);
    // What became of work whose owner went before its answer was shown (a press of a page that
    // closed, an Apply's report shown alone): `outcome`, as its report would say it.
    static void sayOutcome(const QString& host, const QString& name, const QString& outcome);

private:
    ClientChannel& channel;
    // The host the session's jobs were given for, for the log.
    QString host;
    // The host of the session that ended last, until the next login is settled: what is told
    // meanwhile is about that one (`toldHost`), else about the current one.
    QString endedHost;
    QString toldHost() const;
    std::vector<std::weak_ptr<JobTicket>> jobs;
    std::shared_ptr<SessionLedger> calls = std::make_shared<SessionLedger>();
    quint64 endCount = 0;
    std::atomic<quint64> linedUp{0};
    std::atomic<quint64> stallBefore{0};
};

} // namespace Zelvorin
