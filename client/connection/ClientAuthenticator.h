#pragma once

#include <QMutex>
#include <QObject>
#include <QWeakPointer>

#include <grpcpp/security/credentials.h>

#include <memory>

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
    // Where the plug-in looks the login up. gRPC may still run the plug-in for a call that is
    // ending after the channel and its manager went, so the channel releases it first.
    class Source
    {
    public:
        explicit Source(Common::ServiceManager* manager);
        // No look-up reaches the manager from now on; waits for one under way.
        void release();

    private:
        friend class ClientAuthenticator;
        QMutex mutex; // several gRPC threads may look the service up at once
        Common::ServiceManager* manager;
        QWeakPointer<Common::Service> session;
    };

    explicit ClientAuthenticator(std::shared_ptr<Source> source, QObject* parent = nullptr);

    grpc::Status GetMetadata(grpc::string_ref serviceUrl, grpc::string_ref methodName,
                             const grpc::AuthContext& channelAuthContext,
                             std::multimap<grpc::string, grpc::string>* metadata) override;

private:
    std::shared_ptr<Source> source;
};

// The registered service that keeps the login, or null.
QSharedPointer<Common::Service> findLoginSession(Common::ServiceManager* manager);

} // namespace Zelvorin
