/*
 * Works out the start order by a depth-first walk and tells each registered dependency which
 * services rely on it.
 */
#include "service/ServiceManagerPrivate.h"

#include "service/Service.h"

namespace Zelvorin::Common {

void ServiceManagerPrivate::buildStartOrder()
{
    startOrder.clear();
    QStringList path;
    for (auto it = services.cbegin(); it != services.cend(); ++it) {
        if (!startOrder.contains(it.key()))
            visit(it.key(), path);
    }
    orderDirty = false;
}

bool ServiceManagerPrivate::isRunning(const QString& id) const
{
    const QSharedPointer<Service> service = services.value(id);
    return service && service->isRunning();
}

// id must be registered, as both callers ensure, since the service is used unchecked. path holds
// the visits still in progress. If A needs B, visiting A first visits B, so startOrder becomes B,
// A.
void ServiceManagerPrivate::visit(const QString& id, QStringList& path)
{
    const QSharedPointer<Service> service = services.value(id);
    path.append(id);
    const QStringList dependencies = service->dependencies();
    for (const QString& dependency : dependencies) {
        const QSharedPointer<Service> needed = services.value(dependency);
        if (!needed)
            continue;
        // A dependency already on the path closes a cycle; visiting it again would never end.
        if (!startOrder.contains(dependency) && !path.contains(dependency))
            visit(dependency, path);
        // Recorded even when the dependency is already placed or closes a cycle; addDependent
        // drops repeats from later rebuilds.
        needed->addDependent(id);
    }
    startOrder.append(id);
    path.removeLast();
}

} // namespace Zelvorin::Common
