#include "services/ClientService.h"

namespace Zelvorin {

ClientService::ClientService(const ClientServiceIdentity& identity, QObject* parent)
    : Common::Service(parent)
    , identity(identity)
{
    setRunning(false);
    setStartupType(Automatic);
}

QString ClientService::id()
{
    return QString::fromLatin1(identity.id);
}

QString ClientService::name()
{
    return QString::fromLatin1(identity.name);
}

QStringList ClientService::dependencies()
{
    return {};
}

bool ClientService::start()
{
    setRunning(true);
    return true;
}

bool ClientService::stop()
{
    setRunning(false);
    return true;
}

} // namespace Zelvorin
