#pragma once

#include "Zelvorin/Core/Status.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Zelvorin {

class AppData;
class BackgroundCommands;

// Asks for the user's credentials once the channel is connected and logs in, off the GUI thread:
// while the login is out the dialog says so and keeps its fields. Cancel, Escape and a lost
// channel all drop the host and abandon a login that is out.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(AppData& data, QWidget* parent = nullptr);

    // A line of our own above the credentials, such as why the login is asked again.
    void showNotice(const QString& text);

signals:
    void onSuccess();
    void onFailure();
    void onPasswordChangeRequired();

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void showFailure(const Core::Status& status);
    void landLogin(const Core::Status& status);
    void setLoggingIn(bool loggingIn);

    AppData& data;
    QPixmap logo;
    QLabel* logoLabel;
    QLabel* labelError;
    QLineEdit* username;
    QLineEdit* password;
    QPushButton* loginButton;
    QPushButton* cancelButton;
    // The road of the login that is out; replaced when the dialog ends, so an abandoned login
    // never lands.
    BackgroundCommands* logins = nullptr;
    QString shownBeforeLogin;
};

} // namespace Zelvorin
