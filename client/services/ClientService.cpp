/*
 * Keeps a client service's identity, its running flag and the watch it shares with its reopener.
 * The link may bring a new watch at any time, so access to it goes through a mutex.
 */
#include "services/ClientService.h"

#include "connection/ControllerWatch.h"

namespace Zelvorin {

ClientService::ClientService(const ClientServiceIdentity& identity, QObject* parent)
    : Common::Service(parent)
    , identity(identity)
    , channelWatch(std::make_shared<ControllerWatch>())
{
    setRunning(false);
    setStartupType(Automatic);
    reopener.setWatch(channelWatch);
}

ClientService::~ClientService() = default;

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

void ClientService::setLink(ChannelLink link)
{
    if (link.watch) {
        // The lock ends with this block because watch() below takes the same mutex. A link without
        // a watch leaves the current one in place.
        QMutexLocker lock(&watchMutex);
        channelWatch = std::move(link.watch);
    }
    reopener.setWatch(watch());
    reopener.setHooks(std::move(link.mayReopen), std::move(link.reopened));
}

std::shared_ptr<ControllerWatch> ClientService::watch() const
{
    // Returns a shared pointer, so the caller's watch lives on when setLink replaces it.
    QMutexLocker lock(&watchMutex);
    return channelWatch;
}

} // namespace Zelvorin
