/*
 * Owns registered services through shared pointers and starts and stops them by the dependencies
 * they report. startServices rebuilds the start order if a registration has marked it dirty, then
 * goes through it front to back; stopServices walks the same list backwards. startService refuses
 * while a dependency is down, and stopService refuses while a recorded dependent is up. Changes to
 * the map take the write lock, and lookups hand out weak pointers, so holding one does not keep a
 * service alive.
 */
#include "service/ServiceManager.h"

#include "service/Service.h"
#include "service/ServiceManagerPrivate.h"

#include <algorithm>

namespace Zelvorin::Common {

ServiceManager::ServiceManager(QObject* parent)
    : QObject(parent)
    , d_ptr(new ServiceManagerPrivate)
{
}

ServiceManager::~ServiceManager()
{
    // Runs while the services are still registered, because stopping looks them up by id.
    stopServices();
    ServiceManagerPrivate* d = d_func();
    // Out of the registry first, so a lookup from another thread finds nothing while they go.
    QMap<QString, QSharedPointer<Service>> services;
    {
        const QWriteLocker lock(&d->lock);
        services.swap(d->services);
    }
    // QMap iterates in ascending key order, the release order that is promised.
    for (auto it = services.begin(); it != services.end(); ++it)
        it.value().reset();
    delete d_ptr;
}

ServiceManagerPrivate* ServiceManager::d_func()
{
    return d_ptr;
}

bool ServiceManager::registerService(Service* service)
{
    // Owned from here on, so a rejected service is deleted on return.
    const QSharedPointer<Service> owned(service);
    if (!owned)
        return false;
    ServiceManagerPrivate* d = d_func();
    const QString id = owned->id();
    {
        // The lock ends with this block, so a rejected service is deleted and the signals are
        // connected outside it.
        const QWriteLocker lock(&d->lock);
        if (d->services.contains(id))
            return false;
        d->services.insert(id, owned);
    }
    // Makes the next startServices place the new service in the order.
    d->orderDirty = true;
    connect(service, &Service::started, this, &ServiceManager::serviceStarted);
    connect(service, &Service::stopped, this, &ServiceManager::serviceStopped);
    return true;
}

bool ServiceManager::startService(QString id)
{
    ServiceManagerPrivate* d = d_func();
    const QSharedPointer<Service> service = d->services.value(id);
    if (!service)
        return false;
    if (service->isRunning())
        return true;
    const QStringList dependencies = service->dependencies();
    // An unregistered dependency counts as not running, so it blocks the start.
    const bool ready = std::all_of(dependencies.cbegin(), dependencies.cend(),
                                   [d](const QString& dependency) { return d->isRunning(dependency); });
    return ready && service->start();
}

bool ServiceManager::startServices()
{
    ServiceManagerPrivate* d = d_func();
    if (d->orderDirty)
        d->buildStartOrder();
    // The call comes before && result below, so one failure is remembered without keeping later
    // services from their turn.
    bool result = true;
    // A copy: a service's start may reach back into the manager.
    const QStringList order = d->startOrder;
    for (const QString& id : order) {
        const QSharedPointer<Service> service = d->services.value(id);
        // Manual services are passed over even when an Automatic one needs them; unless already
        // running, they make that one fail.
        if (service && service->startupType() == Service::Automatic)
            result = startService(id) && result;
    }
    return result;
}

bool ServiceManager::stopService(QString id)
{
    ServiceManagerPrivate* d = d_func();
    const QSharedPointer<Service> service = d->services.value(id);
    if (!service)
        return false;
    if (!service->isRunning())
        return true;
    const QStringList dependents = service->dependents();
    const bool needed = std::any_of(dependents.cbegin(), dependents.cend(),
                                    [d](const QString& dependent) { return d->isRunning(dependent); });
    return !needed && service->stop();
}

bool ServiceManager::stopServices()
{
    const QStringList order = d_func()->startOrder;
    bool result = true;
    // Backwards, so dependents stop before the services they rely on.
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        result = stopService(*it) && result;
    return result;
}

QWeakPointer<Service> ServiceManager::getService(QString id)
{
    const ServiceManagerPrivate* d = d_func();
    const QReadLocker lock(&d->lock);
    // An unknown id gives a null weak pointer.
    return d->services.value(id).toWeakRef();
}

QList<QWeakPointer<Service>> ServiceManager::getServices()
{
    QList<QWeakPointer<Service>> result;
    const ServiceManagerPrivate* d = d_func();
    const QReadLocker lock(&d->lock);
    result.reserve(d->services.size());
    for (const QSharedPointer<Service>& service : d->services)
        result.append(service.toWeakRef());
    return result;
}

} // namespace Zelvorin::Common
