#include "app/BackgroundJobs.h"

#include <algorithm>
#include <optional>

namespace Zelvorin {

namespace {

// Every call of a job passes its session's ledger: what it changes overtakes what earlier presses
// would change later, and what it changed is read again by the loads given after it.
class LedgerGate final : public CallGate
{
public:
    LedgerGate(ConnectionSession& session, JobTicket& job)
        : session(session)
        , job(job)
    {
    }

    std::optional<Core::Status> giving(const CallKeys& keys) override { return job.ledger->giving(job, keys); }

    void ended(const CallKeys& keys) override
    {
        for (std::function<void()>& again : job.ledger->ended(job, keys))
            session.post(std::move(again));
    }

private:
    ConnectionSession& session;
    JobTicket& job;
};

} // namespace

SessionJob::SessionJob(AppData& data, QString name, std::function<void()> onDropped, JobTicket::Kind kind, Bound bound)
    : BackgroundTask(data)
    , job(std::make_shared<JobTicket>(std::move(name), kind))
{
    job->onDropped = std::move(onDropped);
    if (bound == Bound::Session)
        data.session.enlist(job);
}

void SessionJob::work()
{
    if (!job->begin()) {
        notBegun();
        return;
    }
    // Given before a call of the line ran out under the mark, it would wait out the same silence:
    // it ends at once, unsent, and says so as its calls fail.
    if (data.session.isBehindStall(*job)) {
        job->calls().refuse(ConnectionSession::notSentStalled());
        if (!job->name.isEmpty())
            ConnectionSession::sayNotAnswering(job->host, job->name);
    }
    std::optional<LedgerGate> gate;
    if (job->ledger) {
        gate.emplace(data.session, *job);
        job->calls().setGate(&*gate);
    }
    const CallCancel::Scope scope(&job->calls());
    execute(job->calls());
    job->calls().setGate(nullptr);
}

void SessionJob::callsEnded()
{
    if (job->linedUp != 0 && job->calls().ranOutUnderMark())
        data.session.stalledAt(job->linedUp);
}

void SessionJob::cancelling()
{
    job->calls().cancel();
}

BackgroundJobs::BackgroundJobs(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
{
}

void BackgroundJobs::track(const std::shared_ptr<JobTicket>& ticket)
{
    given.erase(
        std::remove_if(given.begin(), given.end(), [](const std::shared_ptr<JobTicket>& job) { return job->isOver(); }),
        given.end());
    given.append(ticket);
}

void BackgroundJobs::dropAll()
{
    for (const std::shared_ptr<JobTicket>& job : std::exchange(given, {}))
        job->drop();
}

namespace {

class UnboundJob final : public SessionJob
{
public:
    UnboundJob(AppData& data, std::function<void()> call)
        : SessionJob(data, QString(), {}, JobTicket::Kind::Command, Bound::Unbound)
        , call(std::move(call))
    {
    }

protected:
    void execute(CallCancel&) override
    {
        call();
        ticket()->land();
    }

private:
    std::function<void()> call;
};

} // namespace

void runUnbound(AppData& data, std::function<void()> work)
{
    data.tasks.start(new UnboundJob(data, std::move(work)));
}

} // namespace Zelvorin
