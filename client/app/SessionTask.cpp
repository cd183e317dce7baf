#include "app/SessionTask.h"

#include "app/AppData.h"
#include "connection/ControllerWatch.h"
#include "services/CallCancel.h"

namespace Zelvorin {

namespace {

// The schema's code of a failed exchange with the controller.
constexpr int ConnectionEnded = 8;

} // namespace

SessionTask::SessionTask(AppData& data, QString name)
    : SessionJob(data, std::move(name), {}, JobTicket::Kind::Work)
    , watch(data.clientChannel.watch())
    , connection(data.clientChannel.host())
{
}

Core::Status SessionTask::stopped(const QString& host)
{
    return Core::Status(ConnectionEnded, tr("Stopped: the connection to %1 ended").arg(host));
}

void SessionTask::execute(CallCancel& calls)
{
    Core::Status result = run(calls);
    // Landed here, on the pool thread: from now on the session's end has nothing of it to stop.
    // The connection's calls are cancelled as it goes, before its session ends, so a call that
    // failed on an ended connection failed with the session too: such a task is left for the
    // session's end to drop and name. Work that was done before the end took hold (a file stored
    // whole) stays a success.
    if (result && (watch->isEnded() || !ticket()->land()))
        result = stopped(connection);
    else if (!result)
        ticket()->land();
    report(result);
}

void SessionTask::notBegun()
{
    report(stopped(connection));
}

} // namespace Zelvorin
