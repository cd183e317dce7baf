#include "connection/ClientAuthenticator.h"

#include "connection/LoginSession.h"

#include "service/Service.h"
#include "service/ServiceManager.h"

namespace Zelvorin {

QSharedPointer<Common::Service> findLoginSession(Common::ServiceManager* manager)
{
    for (const QWeakPointer<Common::Service>& weak : manager->getServices()) {
        QSharedPointer<Common::Service> service = weak.toStrongRef();
        if (dynamic_cast<LoginSession*>(service.data()))
            return service;
    }
    return {};
}

ClientAuthenticator::ClientAuthenticator(Common::ServiceManager* manager, QObject* parent)
    : QObject(parent)
    , manager(manager)
{
}

grpc::Status ClientAuthenticator::GetMetadata(grpc::string_ref, grpc::string_ref methodName, const grpc::AuthContext&,
                                              std::multimap<grpc::string, grpc::string>* metadata)
{
    // The login itself carries no token, the logout the one it ends; the method name alone tells
    // them, whatever the service.
    if (methodName == grpc::string_ref("Login") || methodName == grpc::string_ref("Logout"))
        return grpc::Status::OK;
    const QSharedPointer<Common::Service> found = findSession();
    const auto* login = dynamic_cast<const LoginSession*>(found.data());
    if (!login)
        return grpc::Status::OK;
    const grpc::string token = login->sessionToken();
    const auto entry = metadata->find(AccessTokenKey);
    if (entry != metadata->end())
        entry->second = token;
    else
        metadata->emplace(AccessTokenKey, token);
    return grpc::Status::OK;
}

QSharedPointer<Common::Service> ClientAuthenticator::findSession()
{
    QMutexLocker lock(&mutex);
    QSharedPointer<Common::Service> found = session.toStrongRef();
    if (!found) {
        found = findLoginSession(manager);
        session = found;
    }
    return found;
}

} // namespace Zelvorin
