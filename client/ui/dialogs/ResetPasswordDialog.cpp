/*
 * Shows the account's user name read-only above the password fields, and apply() hands a reset
 * command with copies of that name and both passwords to the inherited send().
 */
#include "ui/dialogs/ResetPasswordDialog.h"

#include "app/AppData.h"
#include "services/AuthClientService.h"

#include <QLineEdit>

namespace Zelvorin {

ResetPasswordDialog::ResetPasswordDialog(AppData& data, Norvex::Auth::UserAccount account, QWidget* parent)
    : PasswordDialog(data, parent)
    , account(std::move(account))
{
    setObjectName(QStringLiteral("resetPasswordDialog"));
    // The parameter of the same name has been moved from by now, so this-> is needed to reach the
    // member.
    auto* username = new QLineEdit(QString::fromStdString(this->account.username()));
    username->setEnabled(false);
    build(tr("Username: "), username, "username");
}

void ResetPasswordDialog::apply()
{
    const auto auth = service<AuthClientService>(data);
    if (!auth)
        return;
    send(tr("Failed to reset password with error:<br>"),
         [auth, user = QString::fromStdString(account.username()), next = newPassword->text(),
          confirmed = confirmPassword->text()] { return auth->resetPassword(user, next, confirmed); });
}

} // namespace Zelvorin
