// The simulator's accounts: the users, the routes that change and answer them, and their events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Builds one list helper over the users and hangs the Auth routes on it. A route that changes an
// account hands the helper a step that answers with a Refusal or an empty verdict, plus the event
// to announce, so the lambdas below hold just the rules of each call. The routes run long after
// this method has returned, so they capture the helpers by value.
void Simulator::addAccountRoutes()
{
    // The password is left out on purpose of the message: replies and events are built here, so
    // neither carries it.
    const auto account = [](const User& user) {
        auto item = std::make_shared<Na::UserAccount>();
        item->set_username(user.username);
        item->set_firstname(user.firstname);
        item->set_lastname(user.lastname);
        item->set_role(static_cast<Na::UserRole>(user.role));
        item->set_lastlogin(user.lastlogin);
        item->set_lastpwchange(user.lastpwchange);
        return item;
    };
    // Accounts are keyed by user name, which is why CreateUser has to refuse a second account with
    // the same name.
    const ListOf<User, decltype(users)> list(
        users, [](const User& user) { return user.username; }, "No such user.");
    // Every change of an account is announced with it and reaches the double's logins.
    const auto announce = [this, account](Na::UserAccount* (Na::Event::*field)()) {
        // The pointer to the event's accessor picks created, updated or deleted, so one lambda
        // serves the three kinds. The account message is built when the announcement runs and
        // shows the fields as they are then.
        return [this, account, field](const User& user) {
            event("Auth", itemEvent(field, *account(user)));
            syncAccounts();
        };
    };
    // Both ends count as valid; a number below the view role or above the admin role is refused
    // before it is stored.
    const auto validRole = [](int role) { return role >= Na::USER_ROLE_VIEW && role <= Na::USER_ROLE_ADMIN; };
    constexpr const char* NoRole = "Not a role a user can have.";
    // A reset sets what a change sets, without the current password.
    const auto setPassword = [](User& user, const auto& request) -> Verdict {
        // This check alone would let two empty passwords through, because they are equal; the next
        // one catches them.
        if (request.newpassword() != request.confirmpassword())
            return Refusal{ErrorInvalidArg, "The new password and its confirmation differ."};
        if (request.newpassword().empty())
            return Refusal{ErrorInvalidArg, "The new password is empty."};
        // Reached after both checks, so a refused request leaves the old password and its date as
        // they were.
        user.password = request.newpassword();
        user.lastpwchange = nowSeconds();
        return {};
    };
    route(path("Auth", "GetUserAccounts"), typed<Na::GetUserAccountsRequest>([list, account](const auto&, const auto&) {
              return list.stream(account);
          }));
    // The answer looks at neither the request nor the caller: whoever asks is told to be in
    // control.
    route(path("Auth", "IsUserInControl"), typed<Na::UserInControlRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Na::UserInControlReply>();
              reply->set_incontrol(true);
              return one(reply);
          }));
    route(path("Auth", "CreateUser"),
          typed<Na::CreateUserRequest>([list, announce, validRole](const auto& request, const auto&) {
              return list.add<StatusReply>(
                  [&](User& user) -> Verdict {
                      // The three checks come before the assignment to the user, so a refusal
                      // returns with no field filled in.
                      if (request.username().empty())
                          return Refusal{ErrorInvalidArg, "A user name is needed."};
                      if (list.item(request.username()))
                          return Refusal{ErrorAlreadyExists, "A user with this name already exists."};
                      if (!validRole(request.role()))
                          return Refusal{ErrorInvalidArg, NoRole};
                      // A new account's password is its name until it is reset or changed.
                      user = {request.username(),  request.firstname(), request.lastname(),
                              int(request.role()), request.username(),  0,
                              nowSeconds()};
                      return {};
                  },
                  announce(&Na::Event::mutable_accountcreated));
          }));
    route(path("Auth", "UpdateUserName"),
          typed<Na::UpdateUserNameRequest>([list, announce](const auto& request, const auto&) {
              return list.change(
                  request.username(),
                  [&](User& user) {
                      user.firstname = request.firstname();
                      user.lastname = request.lastname();
                      return Verdict();
                  },
                  announce(&Na::Event::mutable_accountupdated));
          }));
    route(path("Auth", "UpdateUserRole"),
          typed<Na::UpdateUserRoleRequest>([list, announce, validRole](const auto& request, const auto& caller) {
              return list.change(
                  request.username(),
                  [&](User& user) -> Verdict {
                      if (!validRole(request.role()))
                          return Refusal{ErrorInvalidArg, NoRole};
                      // The role has passed validRole, so being below admin means being some role
                      // other than admin. An admin may set the own role to admin again, and may
                      // lower the role of somebody else.
                      if (user.username == caller && request.role() < Na::USER_ROLE_ADMIN)
                          return Refusal{ErrorNotAllowed, "You cannot lower your own role."};
                      user.role = int(request.role());
                      return {};
                  },
                  announce(&Na::Event::mutable_accountupdated));
          }));
    route(path("Auth", "DeleteUser"),
          typed<Na::DeleteUserRequest>([list, announce](const auto& request, const auto& caller) {
              return list.remove(request.username(), announce(&Na::Event::mutable_accountdeleted),
                                 [&](const User& user) -> Verdict {
                                     // The caller's name comes with the call, not from the
                                     // request, and is compared with the account found.
                                     if (user.username == caller)
                                         return Refusal{ErrorNotAllowed, "You cannot delete your own account."};
                                     return {};
                                 });
          }));
    route(path("Auth", "ChangePassword"),
          typed<Na::ChangePasswordRequest>([list, announce, setPassword](const auto& request, const auto&) {
              return list.change(
                  request.username(),
                  [&](User& user) -> Verdict {
                      // Tested before the new password is looked at, so a request with a wrong
                      // current password and a mismatched confirmation is answered with the wrong
                      // current password.
                      if (user.password != request.currentpassword())
                          return Refusal{ErrorPermissionDenied, "The current password is wrong."};
                      return setPassword(user, request);
                  },
                  announce(&Na::Event::mutable_accountupdated));
          }));
    route(path("Auth", "ResetPassword"),
          typed<Na::ResetPasswordRequest>([list, announce, setPassword](const auto& request, const auto&) {
              return list.change(
                  request.username(), [&](User& user) { return setPassword(user, request); },
                  announce(&Na::Event::mutable_accountupdated));
          }));
}

} // namespace Zelvorin::Testing
