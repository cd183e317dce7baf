#pragma once

#include "service/Service.h"
#include "service/ServiceManager.h"

#include <QSharedPointer>

namespace Zelvorin {

// The registered service of that identifier as the class the caller names; null when none is
// registered, it is gone, or it is of another class.
template <class ClientServiceClass>
QSharedPointer<ClientServiceClass> getClientService(Common::ServiceManager* manager, const QString& id)
{
    if (!manager)
        return {};
    return qSharedPointerObjectCast<ClientServiceClass>(manager->getService(id).toStrongRef());
}

// The registered service of the class the caller names, found by that class's own identity.
template <class ClientServiceClass>
QSharedPointer<ClientServiceClass> service(Common::ServiceManager* manager)
{
    return getClientService<ClientServiceClass>(manager, QString::fromLatin1(ClientServiceClass::Identity.id));
}

} // namespace Zelvorin
