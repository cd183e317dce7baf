/*
 * Puts the login's session token into the metadata of outgoing calls. GetMetadata finds the
 * session through the Source it shares with the channel, which remembers it weakly, and searches
 * the manager's services again once it has expired. Look-up and release take the same mutex; after
 * a release, calls go on without a token.
 */
#include "connection/ClientAuthenticator.h"

#include "connection/LoginSession.h"

#include "service/Service.h"
#include "service/ServiceManager.h"

namespace Zelvorin {

QSharedPointer<Common::Service> findLoginSession(Common::ServiceManager* manager)
{
    for (const QWeakPointer<Common::Service>& weak : manager->getServices()) {
        // An expired entry gives null, which the cast below passes on as null, so the loop moves
        // on.
        QSharedPointer<Common::Service> service = weak.toStrongRef();
        if (dynamic_cast<LoginSession*>(service.data()))
            return service;
    }
    return {};
}

ClientAuthenticator::Source::Source(Common::ServiceManager* manager)
    : manager(manager)
{
}

void ClientAuthenticator::Source::release()
{
    QMutexLocker lock(&mutex);
    manager = nullptr;
    session.clear();
}

ClientAuthenticator::ClientAuthenticator(std::shared_ptr<Source> source, QObject* parent)
    : QObject(parent)
    , source(std::move(source))
{
}

grpc::Status ClientAuthenticator::GetMetadata(grpc::string_ref, grpc::string_ref methodName, const grpc::AuthContext&,
                                              std::multimap<grpc::string, grpc::string>* metadata)
{
    // The login itself carries no token, the logout the one it ends; the method name alone tells
    // them, whatever the service.
    if (methodName == grpc::string_ref("Login") || methodName == grpc::string_ref("Logout"))
        return grpc::Status::OK;
    // Held while the token is read, so the channel's release waits for this look-up.
    QMutexLocker lock(&source->mutex);
    if (!source->manager)
        return grpc::Status::OK;
    QSharedPointer<Common::Service> found = source->session.toStrongRef();
    if (!found) {
        found = findLoginSession(source->manager);
        source->session = found;
    }
    const auto* login = dynamic_cast<const LoginSession*>(found.data());
    // Not an error: without a login the call still goes out, only without a token.
    if (!login)
        return grpc::Status::OK;
    const grpc::string token = login->sessionToken();
    lock.unlock();
    // A multimap keeps duplicates, so emplace alone would add a second token beside an existing
    // one.
    const auto entry = metadata->find(AccessTokenKey);
    if (entry != metadata->end())
        entry->second = token;
    else
        metadata->emplace(AccessTokenKey, token);
    return grpc::Status::OK;
}

} // namespace Zelvorin
