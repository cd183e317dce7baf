#include "app/SessionTask.h"

#include "app/AppData.h"
#include "connection/ConnectionLog.h"
#include "connection/ControllerWatch.h"
#include "services/CallCancel.h"

namespace Zelvorin {

namespace {

// The schema's code of a failed exchange with the controller.
constexpr int ConnectionEnded = 8;

} // namespace

SessionTask::SessionTask(AppData& data, QString name)
    : BackgroundTask(data)
    , ticket(std::make_shared<JobTicket>(QString()))
    , watch(data.clientChannel.watch())
    , connection(data.clientChannel.host())
    , name(std::move(name))
{
    data.session.enlist(ticket);
}

Core::Status SessionTask::stopped(const QString& host)
{
    return Core::Status(ConnectionEnded, tr("Stopped: the connection to %1 ended").arg(host));
}

void SessionTask::work()
{
    Core::Status result(1);
    const bool began = ticket->begin();
    if (began) {
        const CallCancel::Scope scope(&ticket->calls());
        result = run(ticket->calls());
    }
    // Landed here, on the pool thread: from now on the session's end has nothing of it to stop.
    // The connection's calls are cancelled as it goes, before its session ends, so a call that
    // failed on an ended connection failed with the session too. Work that was done before the
    // end took hold (a file stored whole) stays a success.
    const bool landed = began && ticket->land();
    if (result && (!landed || watch->isEnded())) {
        result = stopped(connection);
        qCWarning(lcConnection).noquote().nospace()
            << "Not finished, the connection to " << connection << " ended: " << name;
    }
    report(result);
}

void SessionTask::cancelling()
{
    ticket->calls().cancel();
}

} // namespace Zelvorin
