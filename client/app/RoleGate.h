#pragma once

namespace Zelvorin {

class AppData;

// The thresholds the windows, pages and dialogs gate their controls by.
enum class Role {
    Operate, // operator, administrator or factory
    Admin,   // administrator or factory
    Factory, // factory only
};

// Whether a user role (the schema's UserRole) passes; viewer, invalid and unknown values never do.
bool roleAllows(int userRole, Role threshold);

// The logged-in user's role as the authentication service holds it; invalid when it is not
// registered or nobody is logged in.
int currentRole(AppData& data);

// roleAllows(currentRole(data), threshold).
bool userMay(AppData& data, Role threshold);

} // namespace Zelvorin
