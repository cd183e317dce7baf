#pragma once

#include <QMutex>
#include <QObject>
#include <QWeakPointer>

#include <grpcpp/security/credentials.h>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

class AuthClientService;

// Adds the logged-in user's access token as "accesstoken" to every call but Login. gRPC owns
// it and runs it on threads of its own, so it holds the authentication service only weakly:
// the service must never be destroyed on one of those threads.
class ClientAuthenticator : public QObject, public grpc::MetadataCredentialsPlugin
{
    Q_OBJECT

public:
    explicit ClientAuthenticator(Common::ServiceManager* manager, QObject* parent = nullptr);

    grpc::Status GetMetadata(grpc::string_ref serviceUrl, grpc::string_ref methodName,
                             const grpc::AuthContext& channelAuthContext,
                             std::multimap<grpc::string, grpc::string>* metadata) override;

private:
    QSharedPointer<AuthClientService> findAuthService();

    Common::ServiceManager* manager;
    QMutex mutex; // several gRPC threads may look the service up at once
    QWeakPointer<AuthClientService> authService;
};

} // namespace Zelvorin
