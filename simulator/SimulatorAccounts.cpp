// The simulator's accounts: the users, the routes that change and answer them, and their events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

void Simulator::addAccountRoutes()
{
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
    const auto find = [this](const std::string& name) {
        return std::find_if(users.begin(), users.end(), [&](const User& user) { return user.username == name; });
    };
    const auto changed = [this, account](const User& user, int kind) {
        Na::Event event;
        auto item = account(user);
        if (kind == 0)
            *event.mutable_accountcreated() = *item;
        else if (kind == 1)
            *event.mutable_accountupdated() = *item;
        else
            *event.mutable_accountdeleted() = *item;
        this->event("Auth", event);
        syncAccounts();
    };
    route(path("Auth", "GetUserAccounts"), typed<Na::GetUserAccountsRequest>([this, account](const auto&, const auto&) {
              HandledCall call;
              for (const User& user : users)
                  call.messages.push_back(account(user));
              return call;
          }));
    route(path("Auth", "IsUserInControl"), typed<Na::UserInControlRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Na::UserInControlReply>();
              reply->set_incontrol(true);
              return one(reply);
          }));
    route(path("Auth", "CreateUser"),
          typed<Na::CreateUserRequest>([this, find, changed](const auto& request, const auto&) {
              if (request.username().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "A user name is needed.");
              if (find(request.username()) != users.end())
                  return failed<StatusReply>(ErrorAlreadyExists, "A user with this name already exists.");
              if (request.role() < Na::USER_ROLE_VIEW || request.role() > Na::USER_ROLE_ADMIN)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a role a user can have.");
              // A new account's password is its name until it is reset or changed.
              users.push_back({request.username(), request.firstname(), request.lastname(), int(request.role()),
                               request.username(), 0, nowSeconds()});
              changed(users.back(), 0);
              return done();
          }));
    route(path("Auth", "UpdateUserName"),
          typed<Na::UpdateUserNameRequest>([find, changed, this](const auto& request, const auto&) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              user->firstname = request.firstname();
              user->lastname = request.lastname();
              changed(*user, 1);
              return done();
          }));
    route(path("Auth", "UpdateUserRole"),
          typed<Na::UpdateUserRoleRequest>([find, changed, this](const auto& request, const auto& caller) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              if (request.role() < Na::USER_ROLE_VIEW || request.role() > Na::USER_ROLE_ADMIN)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a role a user can have.");
              if (user->username == caller && request.role() < Na::USER_ROLE_ADMIN)
                  return failed<StatusReply>(ErrorNotAllowed, "You cannot lower your own role.");
              user->role = int(request.role());
              changed(*user, 1);
              return done();
          }));
    route(path("Auth", "DeleteUser"),
          typed<Na::DeleteUserRequest>([find, changed, this](const auto& request, const auto& caller) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              if (user->username == caller)
                  return failed<StatusReply>(ErrorNotAllowed, "You cannot delete your own account.");
              const User removed = *user;
              users.erase(user);
              changed(removed, 2);
              return done();
          }));
    route(path("Auth", "ChangePassword"),
          typed<Na::ChangePasswordRequest>([find, changed, this](const auto& request, const auto&) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              if (user->password != request.currentpassword())
                  return failed<StatusReply>(ErrorPermissionDenied, "The current password is wrong.");
              if (request.newpassword() != request.confirmpassword())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password and its confirmation differ.");
              if (request.newpassword().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password is empty.");
              user->password = request.newpassword();
              user->lastpwchange = nowSeconds();
              changed(*user, 1);
              return done();
          }));
    route(path("Auth", "ResetPassword"),
          typed<Na::ResetPasswordRequest>([find, changed, this](const auto& request, const auto&) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              if (request.newpassword() != request.confirmpassword())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password and its confirmation differ.");
              if (request.newpassword().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password is empty.");
              user->password = request.newpassword();
              user->lastpwchange = nowSeconds();
              changed(*user, 1);
              return done();
          }));
}

} // namespace Zelvorin::Testing
