#pragma once

#include "app/SessionTask.h"
#include "services/ClientStub.h"

#include <QSharedPointer>
#include <QString>

namespace Zelvorin {

class SystemClientService;

// Sends one firmware image to the controller on a pool thread and passes on what the controller
// reports while it installs it. The system service is taken when the task is made; the pool
// side touches nothing else. The end of its connection's session (and the application's exit)
// ends the transfer.
class UpdateFirmwareTask : public SessionTask
{
    Q_OBJECT

public:
    UpdateFirmwareTask(AppData& data, QString fileName);

signals:
    void onProgress(int taskNum, QString name, int percentComplete);
    void onLogMessage(QString msg);
    // Always last.
    void finished();
    // Before finished(), when the update failed.
    void error(int code, QString msg);

protected:
    Core::Status run(CallCancel& calls) override;
    void report(const Core::Status& result) override;

private:
    const QString fileName;
    QSharedPointer<SystemClientService> system;
};

} // namespace Zelvorin
