/*
 * Answers whether the role in the current access token passes a threshold, by matching named role
 * constants rather than comparing their numbers, so a role that a case does not list is refused.
 */
#include "app/RoleGate.h"

#include "app/AppData.h"
#include "services/AuthClientService.h"

namespace Zelvorin {

bool roleAllows(int userRole, Role threshold)
{
    using namespace Norvex::Auth;
    switch (threshold) {
    case Role::Operate:
        return userRole == USER_ROLE_OPERATE || userRole == USER_ROLE_ADMIN || userRole == USER_ROLE_FACTORY;
    case Role::Admin:
        return userRole == USER_ROLE_ADMIN || userRole == USER_ROLE_FACTORY;
    case Role::Factory:
        return userRole == USER_ROLE_FACTORY;
    }
    // Reached only for a threshold outside the enum, which no role passes.
    return false;
}

int currentRole(AppData& data)
{
    if (const auto auth = service<AuthClientService>(data))
        return auth->accessToken().role();
    return Norvex::Auth::USER_ROLE_INVALID;
}

bool userMay(AppData& data, Role threshold)
{
    return roleAllows(currentRole(data), threshold);
}

} // namespace Zelvorin
