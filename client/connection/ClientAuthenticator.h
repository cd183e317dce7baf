#pragma once

#include <QMutex>
#include <QObject>
#include <QWeakPointer>

#include <grpcpp/security/credentials.h>

namespace Zelvorin {

namespace Common {
class Service;
class ServiceManager;
} // namespace Common

class LoginSession;

// Adds the logged-in user's access token as "accesstoken" to every call but Login. gRPC owns
// it and runs it on threads of its own, so it holds the service that keeps the login only
// weakly: the service must never be destroyed on one of those threads.
class ClientAuthenticator : public QObject, public grpc::MetadataCredentialsPlugin
{
    Q_OBJECT

public:
    explicit ClientAuthenticator(Common::ServiceManager* manager, QObject* parent = nullptr);

    grpc::Status GetMetadata(grpc::string_ref serviceUrl, grpc::string_ref methodName,
                             const grpc::AuthContext& channelAuthContext,
                             std::multimap<grpc::string, grpc::string>* metadata) override;

private:
    QSharedPointer<Common::Service> findSession();

    Common::ServiceManager* manager;
    QMutex mutex; // several gRPC threads may look the service up at once
    QWeakPointer<Common::Service> session;
};

// The registered service that keeps the login, or null.
QSharedPointer<Common::Service> findLoginSession(Common::ServiceManager* manager);

} // namespace Zelvorin
