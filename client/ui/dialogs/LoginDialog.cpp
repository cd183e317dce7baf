#include "ui/dialogs/LoginDialog.h"

#include "ui/widgets/FormBuilder.h"

#include "app/AppData.h"
#include "app/BackgroundJobs.h"
#include "services/AuthClientService.h"
#include "services/CallOutcome.h"

#include "common.pb.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

QPalette errorPalette(QPalette palette)
{
    const QColor red(0xFF, 0x00, 0x00);
    const QColor grey(0x78, 0x78, 0x78);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, red);
        palette.setColor(group, QPalette::Text, red);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0xFF, 0x00, 0x00, 128));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    palette.setColor(QPalette::Disabled, QPalette::Text, grey);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    return palette;
}

// What a call that never reached the controller's answer returns; the controller's own
// refusal comes with its own code or description.
bool isTransportFailure(const Core::Status& status)
{
    return CallOutcome::isTransport(status)
           || (status == ErrorPermissionDenied && status.message() == QLatin1String("Permission Denied!"));
}

} // namespace

LoginDialog::LoginDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , logoLabel(new QLabel)
    , labelError(new QLabel)
    , username(formWidget(new QLineEdit, "username", "right"))
    , password(formWidget(new QLineEdit, "password", "right"))
    , loginButton(primaryButton(tr("Login"), "loginButton"))
    , cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
    , jobs(new BackgroundJobs(data, this))
{
    setWindowIcon(QIcon(QStringLiteral(":/images/logo-z.svg")));
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    buildForm();
    logo = QPixmap(QStringLiteral(":/images/logo-zelvorin-large.svg"));
    // Once ended, the dialog stops following the channel: the disconnection its own rejection
    // starts must not reject it a second time from inside that disconnection.
    connect(this, &QDialog::finished, this, [this] { disconnect(&this->data.clientChannel, nullptr, this, nullptr); });
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &LoginDialog::reject);
    connect(loginButton, &QPushButton::clicked, this, &LoginDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &LoginDialog::reject);
}

// A login still out reaches nothing now; its calls end.
LoginDialog::~LoginDialog()
{
    if (login)
        login->drop();
}

void LoginDialog::buildForm()
{
    setObjectName(QStringLiteral("loginDialog"));
    resize(338, 215);
    setWindowTitle(tr("Login"));

    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    logoLabel->setAlignment(Qt::AlignCenter);
    labelError->setObjectName(QStringLiteral("labelError"));
    labelError->setAlignment(Qt::AlignCenter);
    labelError->setWordWrap(true);
    labelError->setTextFormat(Qt::RichText);
    labelError->setPalette(errorPalette(labelError->palette()));
    auto* label = new QLabel(tr("Please enter your user credentials."));
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QString());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    grid->addWidget(formWidget(new QLabel(tr("Username:")), "labelUsername", "left"), 0, 0);
    grid->addWidget(username, 0, 1);
    grid->addWidget(formWidget(new QLabel(tr("Password:")), "labelPassword", "left"), 1, 0);
    grid->addWidget(password, 1, 1);

    QHBoxLayout* buttons = buttonRow({loginButton, cancelButton});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logoLabel, 1);
    layout->addWidget(labelError);
    layout->addWidget(label);
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(buttons);
}

bool LoginDialog::loginOut() const
{
    return login && !login->isOver();
}

namespace {

// The controller's login that nobody keeps is ended with its own token, off the GUI thread; it
// is never stored, so no other call carries it.
void endUnkept(AppData& data, const QSharedPointer<AuthClientService>& auth, const LoginGrant& grant)
{
    if (grant.granted())
        runUnbound(data, [auth, grant] { auth->logoutGranted(grant); });
}

} // namespace

void LoginDialog::accept()
{
    // Return pressed again while the login is out sends nothing more.
    if (loginOut())
        return;
    const QSharedPointer<AuthClientService> auth = service<AuthClientService>(data);
    if (!auth) {
        done(QDialog::Rejected);
        return;
    }
    setLoggingIn(true);
    // On the command line, after what the operator gave before; a login given up is cancelled
    // there, so the next one does not wait behind it.
    login = jobs->start(
        &TaskRunner::startCommand, tr("Login"),
        [auth, user = username->text(), secret = password->text()] { return auth->requestLogin(user, secret); },
        [this, auth](const LoginGrant& grant) { landLogin(auth, grant); },
        [dialog = QPointer<LoginDialog>(this)] {
            if (dialog)
                dialog->setLoggingIn(false);
        },
        [&data = data, auth](const LoginGrant& grant) { endUnkept(data, auth, grant); });
}

void LoginDialog::landLogin(const QSharedPointer<AuthClientService>& auth, const LoginGrant& grant)
{
    setLoggingIn(false);
    if (grant.status != Success || !auth->keep(grant)) {
        endUnkept(data, auth, grant);
        showFailure(grant.status == Success ? Core::Status(1) : grant.status);
        return;
    }
    username->clear();
    password->clear();
    done(QDialog::Accepted);
    emit onSuccess();
}

void LoginDialog::setLoggingIn(bool loggingIn)
{
    loginButton->setEnabled(!loggingIn);
    username->setReadOnly(loggingIn);
    password->setReadOnly(loggingIn);
    if (loggingIn) {
        shownBeforeLogin = labelError->text();
        labelError->setText(tr("Logging in..."));
        setCursor(Qt::BusyCursor);
    } else {
        labelError->setText(shownBeforeLogin);
        unsetCursor();
    }
}

void LoginDialog::reject()
{
    // A login still out is cancelled on the wire; one answered all the same is ended.
    if (loginOut()) {
        login->drop();
        setLoggingIn(false);
    }
    username->clear();
    password->clear();
    done(QDialog::Rejected);
    data.clientChannel.disconnectFromHost();
}

void LoginDialog::showNotice(const QString& text)
{
    labelError->setText(text.toHtmlEscaped());
}

// Only a refusal by the controller speaks of the credentials; a failed call says why it failed.
void LoginDialog::showFailure(const Core::Status& status)
{
    const QString reason =
        isTransportFailure(status) ? status.message().toHtmlEscaped() : tr("Username or password invalid!");
    labelError->setText(tr("<b>Error:</b> %1").arg(reason));
}

// Scaled from the full-size logo each time, to the label's size at that moment.
void LoginDialog::showEvent(QShowEvent*)
{
    logoLabel->setPixmap(logo.scaled(logoLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace Zelvorin
