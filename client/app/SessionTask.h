#pragma once

#include "app/BackgroundJobs.h"

#include "Zelvorin/Core/Status.h"

#include <QString>

#include <memory>

namespace Zelvorin {

class CallCancel;
class ControllerWatch;

// Long work given on a connection (a download, a firmware update, RSSI zeroing): a job of the
// session it was made in that lands on its pool thread, as it reports on its way through signals
// of its own. A task the session's end finds not yet begun never starts; one that runs has its
// calls cancelled on the wire. Either way it reports once that it stopped because the connection
// ended, and the session says its name in the connection log, unless its work was done all the
// same; nothing of it reaches the next connection.
class SessionTask : public SessionJob
{
    Q_OBJECT

public:
    // Made on the GUI thread, in the session it belongs to. `name` is what the connection log
    // says of it when the session ends before it finished.
    SessionTask(AppData& data, QString name);

    // What a task reports when its session ended first: "Stopped: the connection to HOST ended".
    static Core::Status stopped(const QString& host);

protected:
    // The work, on the pool thread; `calls` ends every call made with it (and every one made
    // inside it through `CallCancel::current()`) when the session ends or the application exits.
    virtual Core::Status run(CallCancel& calls) = 0;
    // The task's one report of how it ended, on the pool thread, after `run`.
    virtual void report(const Core::Status& result) = 0;

private:
    void execute(CallCancel& calls) final;
    void notBegun() final;

    // The connection's own: it ends as the connection goes, a moment before the session does.
    std::shared_ptr<ControllerWatch> watch;
    const QString connection;
};

} // namespace Zelvorin
