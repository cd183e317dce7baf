/*
 * Runs the operator's login over gRPC: it gets an access token, stores it under a mutex for the
 * threads that read it, and keeps the login alive with a periodic call on the queue thread until
 * logout or loss of the channel. A login takes two steps, a request that stores no grant and a
 * keep that accepts the grant only while the connection is still the same. An atomic flag tells
 * the keep-alive timer whether someone is logged in. Account changes arrive on an event stream and
 * leave as signals.
 */
#include "services/AuthClientService.h"

#include "connection/AsyncClientCall.h"
#include "connection/AsyncClientStream.h"
#include "connection/ControllerWatch.h"
#include "connection/QueueTimer.h"
#include "services/ClientStub.h"

#include "auth.grpc.pb.h"

#include <QMutex>

#include <atomic>
#include <chrono>

namespace Zelvorin {

namespace AuthRpc = Norvex::Auth;
using AuthStub = AuthRpc::GrpcService::Stub;
using AuthEventStream = Grpc::AsyncClientStream<AuthRpc::EventRequest, AuthRpc::Event>;
using KeepAliveCall = Grpc::AsyncClientCall<AuthRpc::KeepAliveRequest, StatusReply>;

namespace {

// toStdString encodes as UTF-8, which protobuf string fields require; a null QString becomes an
// empty string.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

struct AuthClientServicePrivate
{
    explicit AuthClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    ~AuthClientServicePrivate()
    {
        // The timer goes first, as its tick holds raw pointers to the call and to loggedIn; in
        // another order a tick could start a deleted call.
        keepAliveTimer.reset();
        keepAliveCall.reset();
        eventStream.reset();
    }

    Common::ServiceManager* manager;
    ClientStub<AuthRpc::GrpcService> stub;
    mutable QMutex tokenMutex; // the token is written on the GUI thread and read on gRPC's
    AuthRpc::AccessToken accessToken;
    std::unique_ptr<AuthEventStream> eventStream;
    std::unique_ptr<KeepAliveCall> keepAliveCall;
    // Ticks on the queue thread, so the login is kept alive however busy the GUI thread is.
    std::unique_ptr<Grpc::QueueTimer> keepAliveTimer;
    // Set from a login until the logout or the loss of the channel.
    std::atomic_bool loggedIn{false};
    // When the keep-alive in flight was sent, on its watch's clock.
    std::atomic<Clock::Time::rep> keepAliveSentAt{0};
    QMetaObject::Connection expiry;
};

AuthClientService::AuthClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<AuthRpc::UserAccount>();
    d = std::make_unique<AuthClientServicePrivate>(manager);
    followWatch();
}

void AuthClientService::setLink(ChannelLink link)
{
    ClientService::setLink(std::move(link));
    followWatch();
}

// Any call refused as unauthenticated means the same as a keep-alive answered with code 7.
// Queued, so what receives it never runs inside the refused call; one told by the watch of a
// connection that has gone since is not this connection's.
void AuthClientService::followWatch()
{
    // Without this each new link would add a connection and leave the old one in place. On the
    // first call the handle is empty and nothing happens.
    disconnect(d->expiry);
    const std::shared_ptr<ControllerWatch> current = watch();
    d->expiry = ControllerWatch::follow(
        current, &ControllerWatch::loginExpired, this,
        [this, told = current.get()] {
            if (told == watch().get())
                emit loginRequired();
        },
        Qt::QueuedConnection);
}

AuthClientService::~AuthClientService() = default;

void AuthClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void AuthClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&AuthStub::AsyncGetEvents),
        [this](AuthRpc::Event& event) { onEvent(event); }, QStringLiteral("Auth Event"));
    if (!queue || d->keepAliveCall)
        return;
    // The callbacks below share ownership of this watch, so they report to the connection they
    // were started for, even after setLink has brought another.
    const std::shared_ptr<ControllerWatch> calls = watch();
    const CallLimits limits = calls->limits();
    d->keepAliveCall = std::make_unique<KeepAliveCall>(
        queue,
        [this, calls, deadline = limits.keepAliveDeadline](grpc::ClientContext* context,
                                                            const AuthRpc::KeepAliveRequest& request,
                                                            grpc::CompletionQueue* queue)
            -> std::unique_ptr<KeepAliveCall::Reader> {
            // Looked up at each start, so a keep-alive follows a changed channel; without a stub
            // no call goes out.
            const std::shared_ptr<AuthStub> stub = d->stub.get();
            if (!stub)
                return nullptr;
            context->set_deadline(std::chrono::system_clock::now() + deadline);
            // Stored before the call goes out, so that even the fastest reply finds its own send
            // time.
            d->keepAliveSentAt.store(calls->now().time_since_epoch().count());
            return stub->AsyncKeepAlive(context, request, queue);
        },
        [this, calls](StatusReply& reply) { onKeepAliveReply(*calls, reply); }, QStringLiteral("Auth Keep Alive"));
    // A keep-alive refused as unauthenticated says what code 7 says. One that runs out its
    // deadline marks nothing by itself: over a far link every one does, and the controller is
    // judged by the silence of everything it sends.
    d->keepAliveCall->setFailureHandler([this, calls](const grpc::Status& status) {
        calls->callEnded(status.error_code());
        calls->keepAliveEnded(status.error_code(), keepAliveTook(*calls));
    });
    // Raw pointers do here because both teardown paths, the destructor and stopAsyncStreams, drop
    // the timer before the call.
    KeepAliveCall* call = d->keepAliveCall.get();
    std::atomic_bool* loggedIn = &d->loggedIn;
    d->keepAliveTimer = std::make_unique<Grpc::QueueTimer>(queue, limits.keepAliveInterval, [call, calls, loggedIn] {
        // Logged in with the streams open, the controller is expected to show signs of life.
        const bool expected = loggedIn->load();
        // Told at every tick, also with false, so after a logout the watch stops expecting life by
        // the next tick at the latest.
        calls->expectLife(expected);
        if (expected)
            call->start();
    });
    d->keepAliveTimer->start();
    calls->expectLife(d->loggedIn.load());
}

void AuthClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
    // The timer first: no tick starts the call once it is stopped.
    d->keepAliveTimer.reset();
    stopStream(d->keepAliveCall);
    watch()->expectLife(false);
}

Core::Status AuthClientService::login(const QString& username, const QString& password)
{
    const LoginGrant grant = requestLogin(username, password);
    // A granted login may fail to be kept, as when the connection changed during the call. It is
    // then ended on the controller that granted it, since its token is not stored here.
    if (grant.granted() && !keep(grant))
        logoutGranted(grant);
    return grant.status;
}

LoginGrant AuthClientService::requestLogin(const QString& username, const QString& password)
{
    LoginGrant grant;
    const std::shared_ptr<AuthStub> stub = d->stub.get();
    const std::shared_ptr<ControllerWatch> calls = watch();
    if (!stub)
        return grant;
    setAccessToken(AuthRpc::AccessToken());
    AuthRpc::LoginRequest request;
    request.set_username(utf8(username));
    request.set_password(utf8(password));
    AuthRpc::AccessToken token;
    // The token is copied only from a reply that says Success; any other answer leaves it empty,
    // which makes granted() false.
    grant.status = d->stub.callEvenIfSilent(&AuthStub::Login, request, [&](const AuthRpc::LoginReply& reply) {
        if (reply.status().code() == Success)
            token = reply.token();
    });
    grant.token = std::move(token);
    // Holding the stub keeps it alive for logoutGranted after the channel has been replaced, and
    // lets keep recognise the connection.
    grant.origin = stub;
    grant.logoutDeadline = calls->limits().logoutDeadline;
    return grant;
}

bool AuthClientService::keep(const LoginGrant& grant)
{
    // Compares stub addresses: a login sent on stub A is turned down once stub B is in place. As
    // the grant still owns A, its address cannot have been reused for B.
    if (grant.status != Success || !grant.granted() || grant.origin != d->stub.get())
        return false;
    // Token before flag: as soon as loggedIn is true, a tick on the queue thread may send a
    // keep-alive, which needs the new token.
    setAccessToken(grant.token);
    d->loggedIn = true;
    return true;
}

Core::Status AuthClientService::logoutGranted(const LoginGrant& grant)
{
    const auto stub = std::static_pointer_cast<AuthStub>(grant.origin);
    if (!stub || !grant.granted())
        return Core::Status(1);
    // The call is made directly on the grant's stub, because d->stub stands for the current
    // connection, which may not be the one that granted the login.
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + grant.logoutDeadline);
    context.AddMetadata(AccessTokenKey, grant.token.token());
    // Declared after the context, so it is destroyed first and the CallCancel lets go of the
    // context before that dies.
    const CallCancel::Guard cancelled(CallCancel::current(), &context);
    StatusReply reply;
    const grpc::Status status = stub->Logout(&context, AuthRpc::LogoutRequest(), &reply);
    // First the server's own answer, then the transport outcome over it: after a failed call the
    // reply alone would tell nothing. The default arguments treat the logout as a call that
    // changes something and was sent.
    Core::Status result = Detail::replyStatus(reply);
    applyGrpcStatus(status, result);
    return result;
}

Core::Status AuthClientService::logout()
{
    if (!hasStub())
        return Core::Status(1);
    const Core::Status result =
        d->stub.callWith({{AccessTokenKey, sessionToken()}}, &AuthStub::Logout, AuthRpc::LogoutRequest());
    // The login ends locally whatever the controller answered. Lowering the flag first keeps later
    // ticks from starting a keep-alive without a token.
    d->loggedIn = false;
    setAccessToken(AuthRpc::AccessToken());
    return result;
}

// The token goes with the call, so it is cleared at once: no later call, to this controller or
// the next one, carries it. Without a token there is no login to end, and nothing is sent.
std::shared_ptr<Grpc::AsyncSentCall> AuthClientService::sendLogout(grpc::CompletionQueue* queue)
{
    // Copied before the stored token is cleared below; with an empty one the result is a null
    // pointer, though the local login is still reset.
    const std::string token = sessionToken();
    std::shared_ptr<Grpc::AsyncSentCall> sent;
    if (!token.empty())
        sent = d->stub.send(&AuthStub::PrepareAsyncLogout, AuthRpc::LogoutRequest(), queue,
                            watch()->limits().logoutDeadline, {{AccessTokenKey, token}});
    d->loggedIn = false;
    setAccessToken(AuthRpc::AccessToken());
    return sent;
}

Core::Status AuthClientService::getUserAccounts(QList<AuthRpc::UserAccount>& accounts)
{
    if (!hasStub())
        return Core::Status(1);
    // Emptied only once there is a stub, so without one the caller's list stays as it was. A read
    // that breaks off halfway leaves the accounts received up to then.
    accounts.clear();
    return d->stub.read(&AuthStub::GetUserAccounts, AuthRpc::GetUserAccountsRequest(),
                        [&accounts](const AuthRpc::UserAccount& account, Core::Status&) {
                            accounts.append(account);
                            return true;
                        });
}

Core::Status AuthClientService::createUser(const QString& username, const QString& firstname, const QString& lastname,
                                           AuthRpc::UserRole role)
{
    AuthRpc::CreateUserRequest request;
    request.set_username(utf8(username));
    request.set_firstname(utf8(firstname));
    request.set_lastname(utf8(lastname));
    request.set_role(role);
    return d->stub.call(&AuthStub::CreateUser, request);
}

Core::Status AuthClientService::updateUserName(const QString& username, const QString& firstname,
                                               const QString& lastname)
{
    AuthRpc::UpdateUserNameRequest request;
    request.set_username(utf8(username));
    request.set_firstname(utf8(firstname));
    request.set_lastname(utf8(lastname));
    return d->stub.call(&AuthStub::UpdateUserName, request);
}

Core::Status AuthClientService::updateUserRole(const QString& username, AuthRpc::UserRole role)
{
    AuthRpc::UpdateUserRoleRequest request;
    request.set_username(utf8(username));
    request.set_role(role);
    return d->stub.call(&AuthStub::UpdateUserRole, request);
}

Core::Status AuthClientService::deleteUser(const QString& username)
{
    AuthRpc::DeleteUserRequest request;
    request.set_username(utf8(username));
    return d->stub.call(&AuthStub::DeleteUser, request);
}

// The confirmation is sent along without being compared here, so a mismatch does not stop the
// call.
Core::Status AuthClientService::changePassword(const QString& username, const QString& currentPassword,
                                               const QString& newPassword, const QString& confirmPassword)
{
    AuthRpc::ChangePasswordRequest request;
    request.set_username(utf8(username));
    request.set_currentpassword(utf8(currentPassword));
    request.set_newpassword(utf8(newPassword));
    request.set_confirmpassword(utf8(confirmPassword));
    return d->stub.call(&AuthStub::ChangePassword, request);
}

Core::Status AuthClientService::resetPassword(const QString& username, const QString& newPassword,
                                              const QString& confirmPassword)
{
    AuthRpc::ResetPasswordRequest request;
    request.set_username(utf8(username));
    request.set_newpassword(utf8(newPassword));
    request.set_confirmpassword(utf8(confirmPassword));
    return d->stub.call(&AuthStub::ResetPassword, request);
}

AuthRpc::AccessToken AuthClientService::accessToken() const
{
    QMutexLocker lock(&d->tokenMutex);
    return d->accessToken;
}

void AuthClientService::onChannelDisconnected()
{
    // Sends no logout, as the channel is gone; the next tick finds the flag down and starts no
    // keep-alive.
    d->loggedIn = false;
    setAccessToken(AuthRpc::AccessToken());
}

std::string AuthClientService::sessionToken() const
{
    return accessToken().token();
}

void AuthClientService::setAccessToken(const AuthRpc::AccessToken& token)
{
    QMutexLocker lock(&d->tokenMutex);
    d->accessToken = token;
}

bool AuthClientService::hasStub() const
{
    return d->stub.get() != nullptr;
}

void AuthClientService::onEvent(const AuthRpc::Event& event)
{
    switch (event.Msg_case()) {
    case AuthRpc::Event::kAccountCreated:
        emit userCreated(event.accountcreated());
        break;
    case AuthRpc::Event::kAccountUpdated:
        emit userUpdated(event.accountupdated());
        break;
    case AuthRpc::Event::kAccountDeleted:
        emit userDeleted(event.accountdeleted());
        break;
    // An event kind that this build's schema does not know also parses as not set, so it is
    // ignored.
    case AuthRpc::Event::MSG_NOT_SET:
        break;
    }
}

// Runs only for a keep-alive that got through: the controller answers in time, and the time it
// took is a round trip of the link.
void AuthClientService::onKeepAliveReply(ControllerWatch& calls, const StatusReply& reply)
{
    calls.callEnded(grpc::StatusCode::OK);
    calls.keepAliveEnded(grpc::StatusCode::OK, keepAliveTook(calls));
    if (reply.code() == ErrorAlreadyOpen)
        calls.reportUnauthenticated();
}

// Both times come from the watch's own clock: sent at 10.000 s and read at 10.080 s gives 80 ms.
// The atomic holds the clock's raw count, turned back into a time point here.
std::chrono::nanoseconds AuthClientService::keepAliveTook(const ControllerWatch& calls) const
{
    return calls.now() - Clock::Time(Clock::Time::duration(d->keepAliveSentAt.load()));
}

} // namespace Zelvorin
