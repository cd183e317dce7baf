#pragma once

#include "connection/CallLimits.h"
#include "connection/LoginSession.h"
#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "auth.pb.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct AuthClientServicePrivate;

// What the controller answered a login: its outcome and, when it granted the login, the token,
// with the stub it came on. Nothing is stored until the grant is kept; a grant that is not kept
// (a login given up) is ended on the controller that granted it, with its own token.
struct LoginGrant
{
    Core::Status status{1};
    Norvex::Auth::AccessToken token;
    // The stub of the connection the login went out on, type-erased to keep gRPC out of here.
    std::shared_ptr<void> origin;
    // How long the logout of a grant that is not kept waits, taken with the login: that logout
    // runs on a pool thread and reads nothing the GUI thread may change meanwhile.
    std::chrono::milliseconds logoutDeadline = CallLimits().logoutDeadline;

    bool granted() const { return !token.token().empty(); }
};

// Logs the operator in and out, keeps the access token and the login alive, and manages the
// controller's user accounts.
class AuthClientService : public ClientService, public LoginSession
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Auth;

    explicit AuthClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~AuthClientService() override;

    void setLink(ChannelLink link) override;
    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Logs in and keeps the token it got: requestLogin and keep in one.
    Core::Status login(const QString& username, const QString& password);
    // The login call alone, off the GUI thread; the stored token is cleared, nothing is stored.
    LoginGrant requestLogin(const QString& username, const QString& password);
    // Stores the grant's token when it came on the connection current now; GUI thread. False
    // (nothing stored) for a refused login or one of a connection that has gone.
    bool keep(const LoginGrant& grant);
    // Ends a granted login that is not kept, with its token, on the connection it came on; waits
    // for the answer, so off the GUI thread. The stored token is not touched.
    Core::Status logoutGranted(const LoginGrant& grant);
    // Waits for the answer; the channel sends it off the GUI thread (sendLogout).
    Core::Status logout();
    std::shared_ptr<Grpc::AsyncSentCall> sendLogout(grpc::CompletionQueue* queue) override;
    Core::Status getUserAccounts(QList<Norvex::Auth::UserAccount>& accounts);
    Core::Status createUser(const QString& username, const QString& firstname, const QString& lastname,
                            Norvex::Auth::UserRole role);
    Core::Status updateUserName(const QString& username, const QString& firstname, const QString& lastname);
    Core::Status updateUserRole(const QString& username, Norvex::Auth::UserRole role);
    Core::Status deleteUser(const QString& username);
    Core::Status changePassword(const QString& username, const QString& currentPassword, const QString& newPassword,
                                const QString& confirmPassword);
    Core::Status resetPassword(const QString& username, const QString& newPassword, const QString& confirmPassword);

    // A consistent copy; safe on any thread, as the credentials read it on gRPC's threads.
    Norvex::Auth::AccessToken accessToken() const;
    std::string sessionToken() const override;

signals:
    void loginRequired();
    void userCreated(Zelvorin::Norvex::Auth::UserAccount account);
    void userUpdated(Zelvorin::Norvex::Auth::UserAccount account);
    void userDeleted(Zelvorin::Norvex::Auth::UserAccount account);

public slots:
    void onChannelDisconnected();

private:
    void followWatch();
    void setAccessToken(const Norvex::Auth::AccessToken& token);
    bool hasStub() const;
    void onEvent(const Norvex::Auth::Event& event);
    void onKeepAliveReply(ControllerWatch& calls, const StatusReply& reply);
    // Since the keep-alive out was sent, on the watch's clock.
    std::chrono::nanoseconds keepAliveTook(const ControllerWatch& calls) const;

    std::unique_ptr<AuthClientServicePrivate> d;
};

} // namespace Zelvorin
