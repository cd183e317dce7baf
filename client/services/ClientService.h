#pragma once

#include "services/ClientServiceIdentity.h"
#include "services/IClientService.h"

#include "service/Service.h"

namespace Zelvorin {

// What all client services share: their identity, no dependencies, automatic start-up, and
// start and stop that only flip the running flag. Each service adds its stub and streams.
class ClientService : public Common::Service, public IClientService
{
    Q_OBJECT

public:
    ClientService(const ClientServiceIdentity& identity, QObject* parent);

    QString id() override;
    QString name() override;
    QStringList dependencies() override;
    bool start() override;
    bool stop() override;

private:
    const ClientServiceIdentity identity;
};

} // namespace Zelvorin
