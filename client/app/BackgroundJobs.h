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

namespace Detail {

struct NoUnlanded
{
    template <class... Result>
    void operator()(Result&&...) const
    {
    }
};

// One job on a pool: `run()` runs inside the job's call cancel, so a drop ends its calls; what it
// returns goes through the session's relay to the GUI thread, where `land(result)` gets it once
// while `owner` lives and the job was not dropped, and `unlanded(result)` otherwise.
template <class Run, class Land, class Unlanded>
class Job final : public BackgroundTask
{
public:
    Job(AppData& data, std::shared_ptr<JobTicket> ticket, QObject* owner, Run run, Land land, Unlanded unlanded)
        : BackgroundTask(data)
        , ticket(std::move(ticket))
        , owner(owner)
        , run(std::move(run))
        , land(std::move(land))
        , unlanded(std::move(unlanded))
    {
    }

protected:
    void work() override
    {
        if (!ticket->begin())
            return;
        const CallCancel::Scope scope(&ticket->calls());
        using Result = std::decay_t<std::invoke_result_t<Run&>>;
        if constexpr (std::is_void_v<Result>) {
            run();
            data.session.post([ticket = ticket, owner = owner, land = std::move(land)]() mutable {
                if (owner && ticket->land())
                    land();
                else
                    ticket->drop();
            });
        } else {
            auto result = std::make_shared<Result>(run());
            data.session.post([ticket = ticket, owner = owner, land = std::move(land), unlanded = std::move(unlanded),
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

    // The application's end: the calls end at once.
    void cancelling() override { ticket->calls().cancel(); }

private:
    std::shared_ptr<JobTicket> ticket;
    QPointer<QObject> owner;
    Run run;
    Land land;
    Unlanded unlanded;
};

} // namespace Detail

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
                                     Unlanded unlanded = {})
    {
        auto ticket = std::make_shared<JobTicket>(std::move(name));
        ticket->onDropped = std::move(onDropped);
        track(ticket);
        (data.tasks.*pool)(new Detail::Job<Run, Land, Unlanded>(data, ticket, this, std::move(run), std::move(land),
                                                                std::move(unlanded)));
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

// Runs `work` on the global pool outside every session: what must still reach a controller after
// its session ended (the logout of a login given up). The application's end waits for it.
void runUnbound(AppData& data, std::function<void()> work);

} // namespace Zelvorin
