#pragma once

#include "Zelvorin/Core/Status.h"

#include <QDialog>
#include <QPixmap>
#include <QSharedPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Zelvorin {

class AppData;
class AuthClientService;
class BackgroundJobs;
class JobTicket;
struct LoginGrant;

// Asks for the user's credentials once the channel is connected and logs in, off the GUI thread:
// while the login is out the dialog says so and keeps its fields. Cancel, Escape and a lost
// channel all drop the host and cancel a login that is out on the wire. The token is kept only
// when the login lands in this dialog, while it is open, in the session it was given in; a login
// answered all the same after it was given up is logged out with the token it got.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(AppData& data, QWidget* parent = nullptr);
    ~LoginDialog() override;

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
    void landLogin(const QSharedPointer<AuthClientService>& auth, const LoginGrant& grant);
    void setLoggingIn(bool loggingIn);
    bool loginOut() const;

    AppData& data;
    QPixmap logo;
    QLabel* logoLabel;
    QLabel* labelError;
    QLineEdit* username;
    QLineEdit* password;
    QPushButton* loginButton;
    QPushButton* cancelButton;
    BackgroundJobs* jobs;
    // The last login given; dropped when the dialog ends or goes.
    std::shared_ptr<JobTicket> login;
    QString shownBeforeLogin;
};

} // namespace Zelvorin
