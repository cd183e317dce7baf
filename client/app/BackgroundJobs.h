#pragma once

#include "app/AppData.h"
#include "app/BackgroundTask.h"
#include "app/ConnectionSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Zelvorin {

// The one kind of job of a session: a name, the session it belongs to (the one current when it
// was made, on the GUI thread), its start on a pool of the runner (`work`, inside its own call
// cancel), its landing and its drop. A job the session's end drops before it began never runs;
// one that runs has its calls cancelled on the wire; `onDropped` (GUI thread) is what its drop
// tells its owner, and the session says its name in the log (ConnectionSession: the one rule).
// Where it lands is its own: an owner's job on the GUI thread (Detail::Job), long work and hand
// input on the pool thread as they report through signals of their own. A job `Unbound` belongs
// to no session: what must still reach a controller after its session ended.
class SessionJob : public BackgroundTask
{
public:
    enum class Bound { Session, Unbound };

    SessionJob(AppData& data, QString name, std::function<void()> onDropped = {},
               JobTicket::Kind kind = JobTicket::Kind::Command, Bound bound = Bound::Session);

    const std::shared_ptr<JobTicket>& ticket() const { return job; }

protected:
    // On the pool thread, once begun, inside the job's call cancel (`calls`, also
    // `CallCancel::current()`); lands the job where it lands.
    virtual void execute(CallCancel& calls) = 0;
    // On the pool thread, for a job dropped before it began.
    virtual void notBegun() {}
    // On the pool thread, once its calls came back and before it lands: a call of a job of the
    // command line that ran out under the mark ends what waits behind it.
    void callsEnded();

private:
    void work() final;
    // The application's end: the calls end at once.
    void cancelling() final;

    std::shared_ptr<JobTicket> job;
};

namespace Detail {

struct NoUnlanded
{
    template <class... Result>
    void operator()(Result&&...) const
    {
    }
};

// An owner's job: what `call()` returns goes through the session's relay to the GUI thread, where
// `land(result)` gets it once while `owner` lives and the job was not dropped, and
// `unlanded(result)` otherwise.
template <class Call, class Land, class Unlanded>
class Job final : public SessionJob
{
public:
    Job(AppData& data, QString name, std::function<void()> onDropped, QObject* owner, Call call, Land land,
        Unlanded unlanded)
        : SessionJob(data, std::move(name), std::move(onDropped))
        , owner(owner)
        , call(std::move(call))
        , land(std::move(land))
        , unlanded(std::move(unlanded))
    {
    }

protected:
    void execute(CallCancel&) override
    {
        using Result = std::decay_t<std::invoke_result_t<Call&>>;
        if constexpr (std::is_void_v<Result>) {
            call();
            callsEnded();
            data.session.post([ticket = ticket(), owner = owner, land = std::move(land)]() mutable {
                if (owner && ticket->land())
                    land();
                else
                    ticket->drop();
            });
        } else {
            auto result = std::make_shared<Result>(call());
            callsEnded();
            data.session.post([ticket = ticket(), owner = owner, land = std::move(land), unlanded = std::move(unlanded),
                               result]() mutable {
                if (owner && ticket->land()) {
                    land(std::move(*result));
                } else {
                    ticket->drop();
                    unlanded(std::move(*result));
                }
            });
        }
    }

private:
    QPointer<QObject> owner;
    Call call;
    Land land;
    Unlanded unlanded;
};

} // namespace Detail

// What a job is besides its work, set before it runs: the press it is a step of, what runs a
// load again.
struct JobSetup
{
    std::shared_ptr<SessionLedger::Press> press;
    std::function<void()> readAgain;
};

// The jobs one owner (a panel, view, dialog, form or model) gives: each runs off the GUI thread on
// a pool of the application's runner and belongs to the session of the connection current when it
// was given. Its result lands on the GUI thread once, while this object lives and neither the
// owner nor the session's end dropped the job. The commands' and the loads' roads are layers on
// it.
class BackgroundJobs : public QObject
{
    Q_OBJECT

public:
    // A child of `owner`, so it goes with it.
    BackgroundJobs(AppData& data, QObject* owner);

    using Pool = void (TaskRunner::*)(BackgroundTask*);

    // Starts `run()` as a job on `pool`; `land(result)` gets what it returned (see above), and
    // `unlanded(result)`, when given, gets a result that did not land: what it holds must be
    // undone (a login granted after it was given up). `onDropped` runs when the session's end
    // drops the job.
    template <class Run, class Land, class Unlanded = Detail::NoUnlanded>
    std::shared_ptr<JobTicket> start(Pool pool, QString name, Run run, Land land, std::function<void()> onDropped = {},
                                     Unlanded unlanded = {}, JobSetup setup = {})
    {
        auto* job = new Detail::Job<Run, Land, Unlanded>(data, std::move(name), std::move(onDropped), this,
                                                         std::move(run), std::move(land), std::move(unlanded));
        std::shared_ptr<JobTicket> ticket = job->ticket();
        // A step's calls are given in its press's place.
        if (setup.press)
            ticket->given = setup.press->order;
        ticket->press = std::move(setup.press);
        ticket->readAgain = std::move(setup.readAgain);
        // One at a time, in the order given: what waits there behind a stall is not sent.
        if (pool == &TaskRunner::startCommand)
            data.session.lineUp(ticket);
        track(ticket);
        (data.tasks.*pool)(job);
        return ticket;
    }

    // Drops every job of this owner that has not landed.
    void dropAll();

protected:
    AppData& data;

private:
    void track(const std::shared_ptr<JobTicket>& ticket);

    QList<std::shared_ptr<JobTicket>> given;
};

// Runs `work` on the global pool as a job of no session: what must still reach a controller after
// its session ended (the logout of a login given up). The application's end waits for it.
void runUnbound(AppData& data, std::function<void()> work);

} // namespace Zelvorin
