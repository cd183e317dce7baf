#pragma once

#include "ui/dialogs/PasswordDialog.h"

#include "auth.pb.h"

namespace Zelvorin {

// An administrator sets a new password for the account it was opened for.
class ResetPasswordDialog : public PasswordDialog
{
    Q_OBJECT

public:
    ResetPasswordDialog(AppData& data, Norvex::Auth::UserAccount account, QWidget* parent = nullptr);

public slots:
    void apply() override;

private:
    const Norvex::Auth::UserAccount account;
};

} // namespace Zelvorin
