#pragma once

#include "Zelvorin/Core/Status.h"

#include <string>

namespace Zelvorin {

// What the channel needs of the login: the token every call carries and the logout before the
// channel goes. The authentication service is it.
class LoginSession
{
public:
    virtual ~LoginSession() = default;

    // Safe on any thread: gRPC's credential threads read it for every call.
    virtual std::string sessionToken() const = 0;
    virtual Core::Status logout() = 0;
};

} // namespace Zelvorin
