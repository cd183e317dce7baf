/*
 * One form creates or edits a user account, depending on a flag fixed at construction. Building
 * the form decides which fields exist and which slot the action button calls. Each slot copies the
 * entries into a plain struct before handing the service calls to sendWrites, so those calls never
 * touch a widget. The dialog is accepted only when the writes are reported as stored; otherwise it
 * stays open with its entries.
 */
#include "ui/dialogs/AddEditUserDialog.h"

#include "app/AppData.h"
#include "app/RoleGate.h"
#include "app/UsersModel.h"
#include "services/AuthClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

using Norvex::Auth::UserAccount;
using Norvex::Auth::UserRole;

// Passes an empty account, which build() does not read in add mode.
AddEditUserDialog::AddEditUserDialog(AppData& data, QWidget* parent)
    : AddEditUserDialog(data, UserAccount(), false, parent)
{
}

AddEditUserDialog::AddEditUserDialog(AppData& data, UserAccount account, QWidget* parent)
    : AddEditUserDialog(data, std::move(account), true, parent)
{
}

AddEditUserDialog::AddEditUserDialog(AppData& data, UserAccount account, bool edit, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , edit(edit)
    , account(std::move(account))
    , username(new QLineEdit)
    , firstName(new QLineEdit)
    , lastName(new QLineEdit)
    , role(new QComboBox)
{
    build();
}

// Runs once, from the constructor, after the mode and the account are set. The role list must be
// complete before the edit branch looks up the account's role in it.
void AddEditUserDialog::build()
{
    setObjectName(QStringLiteral("addEditUserDialog"));
    setWindowTitle(tr("%1 User").arg(edit ? tr("Edit") : tr("Add")));

    const int own = currentRole(data);
    const struct
    {
        QString text;
        UserRole value;
    } offered[] = {
        {tr("Viewer"), Norvex::Auth::USER_ROLE_VIEW},
        {tr("Operator"), Norvex::Auth::USER_ROLE_OPERATE},
        {tr("Administrator"), Norvex::Auth::USER_ROLE_ADMIN},
    };
    // The comparison relies on role numbers rising with privilege: an operator gets Viewer and
    // Operator, but not Administrator. The number is stored as int, the type that findData and
    // chosenRole() use later.
    for (const auto& entry : offered) {
        // Factory accounts may grant every role offered; nobody grants more than their own.
        if (own == Norvex::Auth::USER_ROLE_FACTORY || entry.value <= own)
            role->addItem(entry.text, int(entry.value));
    }

    FormBuilder form(this);
    form.grid()->setHorizontalSpacing(0);
    form.grid()->setVerticalSpacing(6);
    form.grid()->setColumnStretch(1, 1);
    form.addRow(tr("Username: "), username, "username");
    form.addRow(tr("First Name: "), firstName, "firstName");
    form.addRow(tr("Last Name: "), lastName, "lastName");
    form.addRow(tr("Role: "), role, "role");
    auto* action = primaryButton(edit ? tr("Update") : tr("Create"), "actionButton");
    action->setAutoDefault(true);
    action->setDefault(true);
    auto* cancel = primaryButton(tr("Cancel"), "cancelButton");
    if (edit) {
        // The name identifies the account in the update calls, so it can be seen but not changed.
        username->setEnabled(false);
        username->setText(QString::fromStdString(account.username()));
        firstName->setText(QString::fromStdString(account.firstname()));
        lastName->setText(QString::fromStdString(account.lastname()));
        int index = role->findData(int(account.role()));
        if (index < 0) {
            // Kept as it is unless the operator picks another.
            const QString text = account.role() == Norvex::Auth::USER_ROLE_FACTORY
                                     ? tr("Factory")
                                     : UsersModel::roleText(account.role());
            role->addItem(text, int(account.role()));
            // The extra entry is the last one. With Viewer and Operator at 0 and 1, an
            // administrator's role lands at index 2 and is selected, so an untouched form reports
            // no role change.
            index = role->count() - 1;
        }
        role->setCurrentIndex(index);
        connect(action, &QPushButton::clicked, this, &AddEditUserDialog::updateUser);
    } else {
        // These two fields exist only in add mode; in edit mode both pointers stay null.
        password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        confirmPassword = new QLineEdit;
        confirmPassword->setEchoMode(QLineEdit::Password);
        form.addRow(tr("Password: "), password, "password");
        form.addRow(tr("Confirm Password: "), confirmPassword, "confirmPassword");
        connect(action, &QPushButton::clicked, this, &AddEditUserDialog::addUser);
    }
    form.addStretch();
    form.addButtons({action, cancel})->setSpacing(6);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int AddEditUserDialog::chosenRole() const
{
    return role->currentData().toInt();
}

// Needs add mode, because it reads the two password fields.
void AddEditUserDialog::addUser()
{
    struct Account
    {
        QString user, first, last, password, confirmed;
        int role;
        QString createLabel, passwordLabel;
    };
    // The labels are translated here too, so the job carries finished text and needs nothing from
    // the dialog.
    const Account given{username->text(),        firstName->text(), lastName->text(),        password->text(),
                        confirmPassword->text(), chosenRole(),      tr("Create Account - "), tr("Password - ")};
    sendWrites(
        data, this, this, service<AuthClientService>(data),
        tr("Failed to create user. The following errors occurred: <br>"),
        [given](AuthClientService& auth) {
            // A status that tests true is an error. If creation fails, the list holds that one
            // line and the password call is skipped; otherwise it holds both results.
            CommandLines lines{
                {given.createLabel, auth.createUser(given.user, given.first, given.last, UserRole(given.role))}};
            // The first password goes out only for an account that now exists.
            if (!lines.front().second)
                lines.append({given.passwordLabel, auth.resetPassword(given.user, given.password, given.confirmed)});
            return lines;
        },
        [this](bool stored) {
            if (stored)
                accept();
        });
}

// Sends the names on every update, and the role only when it differs from the account the dialog
// was opened with.
void AddEditUserDialog::updateUser()
{
    struct Update
    {
        QString user, first, last;
        bool roleChanged;
        int role;
        QString nameLabel, roleLabel;
    };
    const Update given{QString::fromStdString(account.username()),
                       firstName->text(),
                       lastName->text(),
                       chosenRole() != int(account.role()),
                       chosenRole(),
                       tr("Name - "),
                       tr("Role - ")};
    sendWrites(
        data, this, this, service<AuthClientService>(data),
        tr("Failed to update user. The following errors occurred: <br>"),
        [given](AuthClientService& auth) {
            CommandLines lines{{given.nameLabel, auth.updateUserName(given.user, given.first, given.last)}};
            // Does not depend on the name update: the role is still sent if that call failed, and
            // each result gets its own line in the report.
            if (given.roleChanged)
                lines.append({given.roleLabel, auth.updateUserRole(given.user, UserRole(given.role))});
            return lines;
        },
        [this](bool stored) {
            if (stored)
                accept();
        });
}

} // namespace Zelvorin
