#include "app/BackgroundJobs.h"

#include <algorithm>

namespace Zelvorin {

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
    data.session.enlist(ticket);
}

void BackgroundJobs::dropAll()
{
    for (const std::shared_ptr<JobTicket>& job : std::exchange(given, {}))
        job->drop();
}

namespace {

class UnboundTask final : public BackgroundTask
{
public:
    UnboundTask(AppData& data, std::function<void()> work)
        : BackgroundTask(data)
        , job(std::move(work))
    {
    }

protected:
    void work() override
    {
        const CallCancel::Scope scope(&calls);
        job();
    }
    void cancelling() override { calls.cancel(); }

private:
    std::function<void()> job;
    CallCancel calls;
};

} // namespace

void runUnbound(AppData& data, std::function<void()> work)
{
    data.tasks.start(new UnboundTask(data, std::move(work)));
}

} // namespace Zelvorin
