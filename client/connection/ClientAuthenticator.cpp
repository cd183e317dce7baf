#include "connection/ClientAuthenticator.h"

#include "services/AuthClientService.h"
#include "services/GetClientService.h"

namespace Zelvorin {

namespace {

const grpc::string AccessTokenKey = "accesstoken";

} // namespace

ClientAuthenticator::ClientAuthenticator(Common::ServiceManager* manager, QObject* parent)
    : QObject(parent)
    , manager(manager)
{
}

grpc::Status ClientAuthenticator::GetMetadata(grpc::string_ref, grpc::string_ref methodName, const grpc::AuthContext&,
                                              std::multimap<grpc::string, grpc::string>* metadata)
{
    // The login itself carries no token; the method name alone tells it, whatever the service.
    if (methodName == grpc::string_ref("Login"))
        return grpc::Status::OK;
    const QSharedPointer<AuthClientService> auth = findAuthService();
    if (!auth)
        return grpc::Status::OK;
    const grpc::string token = auth->accessToken().token();
    const auto entry = metadata->find(AccessTokenKey);
    if (entry != metadata->end())
        entry->second = token;
    else
        metadata->emplace(AccessTokenKey, token);
    return grpc::Status::OK;
}

QSharedPointer<AuthClientService> ClientAuthenticator::findAuthService()
{
    QMutexLocker lock(&mutex);
    QSharedPointer<AuthClientService> auth = authService.toStrongRef();
    if (!auth) {
        auth = service<AuthClientService>(manager);
        authService = auth;
    }
    return auth;
}

} // namespace Zelvorin
