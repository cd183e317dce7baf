/*
 * Holds the fields, buttons and sending that password dialogs share, and the dialog for changing
 * one's own password. A derived constructor calls build with its own first row; its apply collects
 * the texts into a call and passes that to send. The answer comes back to finish, which closes the
 * dialog or shows the error.
 */
#include "ui/dialogs/PasswordDialog.h"

#include "app/AppData.h"
#include "services/AuthClientService.h"
#include "app/BackgroundCommand.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

PasswordDialog::PasswordDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , newPassword(passwordEdit())
    , confirmPassword(passwordEdit())
    , applyButton(primaryButton(tr("Apply"), "applyButton"))
    , cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
{
    setWindowTitle(tr("Change Password"));
    applyButton->setAutoDefault(true);
    applyButton->setDefault(true);
    // apply is virtual, so the click reaches the derived class's version.
    connect(applyButton, &QPushButton::clicked, this, &PasswordDialog::apply);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &QDialog::reject);
}

QLineEdit* PasswordDialog::passwordEdit()
{
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Called from the derived constructor, not the base one: the first field belongs to the derived
// class and does not exist until the base is built.
void PasswordDialog::build(const QString& firstCaption, QLineEdit* first, const char* firstName)
{
    FormBuilder form(this);
    form.grid()->setHorizontalSpacing(0);
    form.grid()->setColumnStretch(1, 1);
    form.addRow(firstCaption, first, firstName);
    form.addRow(tr("New Password:"), newPassword, "newPassword");
    form.addRow(tr("Confirm New Password:"), confirmPassword, "confirmPassword");
    form.addStretch();
    form.addButtons({applyButton, cancelButton})->setSpacing(6);
}

void PasswordDialog::send(const QString& heading, std::function<Core::Status()> call)
{
    // The heading is captured by value because the answer arrives after send has returned.
    BackgroundCommands::of(data, this)
        .send(std::move(call), [this, heading](const Core::Status& result) { finish(heading, result); },
              {windowTitle(), this});
}

void PasswordDialog::finish(const QString& heading, const Core::Status& result)
{
    // A Status that tests false means success.
    if (!result) {
        accept();
        return;
    }
    ErrorReport report(data, this, heading);
    report.add(QString(), result);
    report.finish();
}

ChangePasswordDialog::ChangePasswordDialog(AppData& data, QWidget* parent)
    : PasswordDialog(data, parent)
    , currentPassword(passwordEdit())
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    build(tr("Current Password:"), currentPassword, "currentPassword");
}

void ChangePasswordDialog::apply()
{
    const auto auth = service<AuthClientService>(data);
    // Without the service nothing is sent, and the dialog stays open with its texts.
    if (!auth)
        return;
    // The texts are copied out of the widgets here, on the GUI thread, because the call itself
    // runs off it and must not touch them.
    send(tr("Failed to change password with error:<br>"),
         [auth, username = QString::fromStdString(auth->accessToken().username()), current = currentPassword->text(),
          next = newPassword->text(),
          confirmed = confirmPassword->text()] { return auth->changePassword(username, current, next, confirmed); });
}

} // namespace Zelvorin
