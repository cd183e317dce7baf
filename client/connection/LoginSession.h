#pragma once

#include "Zelvorin/Core/Status.h"

#include <memory>
#include <string>

namespace grpc {
class CompletionQueue;
}

namespace Zelvorin {

namespace Grpc {
class AsyncSentCall;
}

// The metadata entry that carries the login's token. The credentials add it to every call but the
// login, which has none, and the logout, which carries the token it ends itself.
inline constexpr const char* AccessTokenKey = "accesstoken";

// What the channel needs of the login: the token every call carries and the logout before the
// channel goes. The authentication service is it.
class LoginSession
{
public:
    virtual ~LoginSession() = default;

    // Safe on any thread: gRPC's credential threads read it for every call.
    virtual std::string sessionToken() const = 0;
    // Ends the login at once and sends the logout on `queue` without waiting for it; the call
    // keeps its stub, so the channel may go right after. Nothing is sent, and null returned,
    // without a token or without a channel.
    virtual std::shared_ptr<Grpc::AsyncSentCall> sendLogout(grpc::CompletionQueue* queue) = 0;
};

} // namespace Zelvorin
