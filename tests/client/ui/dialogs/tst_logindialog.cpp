/*
 * Exercises the login dialog against a controller run by one ModelBench that all tests share.
 * Before each test the controller is resumed, its scripts and recorded calls are cleared and the
 * channel is connected again; afterwards the host is dropped. A test fills in the fields and
 * clicks Login, and the answer reaches the dialog later through the event loop. The outcome is
 * read from the dialog, the channel, the kept access token and the calls and tokens the controller
 * recorded. Later tests stall the controller to look at the time between the click and the answer.
 */
#include "ModelBench.h"
#include "TestMain.h"

#include "connection/ControllerWatch.h"
#include "ui/dialogs/LoginDialog.h"

#include "auth.pb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Used both to script the controller's answer and to look up the calls it recorded.
const std::string LoginPath = "/Zelvorin.Norvex.Auth.GrpcService/Login";
const std::string LogoutPath = "/Zelvorin.Norvex.Auth.GrpcService/Logout";
// The text for rejected credentials. It is also compared against to make sure that a timeout is
// not reported as a wrong password.
const QString InvalidLogin = QStringLiteral("<b>Error:</b> Username or password invalid!");

} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestLoginDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void form();
    void login_data();
    void login();
    void retryAfterAFailure();
    void endsAndDropsTheHost_data();
    void endsAndDropsTheHost();
    void withoutAuthServiceKeepsTheHost();
    void aSilentControllerLeavesTheWindowLive();
    void cancelWhileLoggingInAbandonsIt();
    void aLoginAnsweredAfterItWasGivenUp_data();
    void aLoginAnsweredAfterItWasGivenUp();
    void aLoginAfterACancelAtASilentControllerGoesOutAtOnce();

private:
    // Finds a widget by object name. The result is null if the name or the type does not match,
    // and callers use it unchecked, so renaming a widget in the dialog means changing the names
    // here too.
    template <class Widget>
    Widget* child(LoginDialog& dialog, const char* name)
    {
        return dialog.findChild<Widget*>(QString::fromLatin1(name));
    }
    void type(LoginDialog& dialog, const QString& user, const QString& password);
    // Presses Login and waits for the answer to land.
    void press(LoginDialog& dialog);

    QString isolationError;
    // Created once in initTestCase() and kept for all tests, so whatever the controller
    // accumulates carries over unless init() clears it.
    std::unique_ptr<ModelBench> bench;
};

void TestLoginDialog::initTestCase()
{
    // A skip in initTestCase() skips all tests of the class, so none of them runs without a bench.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->startServing());
}

void TestLoginDialog::cleanupTestCase()
{
    bench.reset();
}

void TestLoginDialog::init()
{
    // Comes first because a test may have lost the controller on purpose; the connect at the end
    // needs it answering again.
    QVERIFY(bench->resume());
    bench->controller->setRefuseLogins(false);
    bench->controller->clearScripts();
    // Tests count login calls from zero, so those of the test before must go.
    bench->controller->clearCalls();
    QVERIFY(bench->connect());
}

void TestLoginDialog::cleanup()
{
    // Leaves the channel without a host, so that the connect in the next init() starts from the
    // same state whatever the test did.
    bench->data->clientChannel.disconnectFromHost();
}

void TestLoginDialog::type(LoginDialog& dialog, const QString& user, const QString& password)
{
    child<QLineEdit>(dialog, "username")->setText(user);
    child<QLineEdit>(dialog, "password")->setText(password);
}

// Relies on the Login button being disabled while a login is out and enabled again once it ended,
// whether it succeeded or failed. A successful login hides the dialog, but the button's own state
// can still be read.
void TestLoginDialog::press(LoginDialog& dialog)
{
    auto* button = child<QPushButton>(dialog, "loginButton");
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 20000);
}

void TestLoginDialog::form()
{
    LoginDialog dialog(*bench->data);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    QCOMPARE(dialog.objectName(), QStringLiteral("loginDialog"));
    QVERIFY(!dialog.windowIcon().isNull());
    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("Please enter your user credentials."));
    QCOMPARE(child<QLineEdit>(dialog, "password")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLabel>(dialog, "labelError")->text(), QString());
    // The style is a dynamic property on the buttons, read back by name.
    for (const char* name : {"loginButton", "cancelButton"})
        QCOMPARE(child<QPushButton>(dialog, name)->property("style").toString(), QStringLiteral("primary"));

    // The logo is scaled to the label each time the dialog is shown.
    dialog.show();
    // The picture is scaled on showing, so its size is only meaningful after the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* logo = child<QLabel>(dialog, "logoLabel");
    const QPixmap shown = logo->pixmap();
    QVERIFY(!shown.isNull());
    // Together with the next check this describes a picture scaled with its proportions kept: it
    // exceeds the label on neither side and fills at least one. A square logo in a 200 by 100
    // label would become 100 by 100.
    QVERIFY(shown.width() <= logo->width() && shown.height() <= logo->height());
    QVERIFY(shown.width() == logo->width() || shown.height() == logo->height());
}

// The fault column picks how the controller misbehaves, and empty means it answers normally. The
// error column is the exact text expected in the dialog, markup included.
void TestLoginDialog::login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");

    // clang-format off
    QTest::newRow("good credentials") << "secret" << "" << true << "";
    QTest::newRow("wrong password") << "wrong" << "" << false << InvalidLogin;
    QTest::newRow("logins refused") << "secret" << "refuse" << false << InvalidLogin;
    // The status message contains markup, which must appear escaped in the error label because the
    // label shows rich text. Otherwise text from the controller could format the message.
    QTest::newRow("controller unreachable") << "secret" << "unavailable" << false
                                            << "<b>Error:</b> The connection to the controller was lost (gone &lt;i&gt;away&lt;/i&gt;)";
    // The call itself fails here, with a status other than a refused login, so the text differs
    // from the one for bad credentials. The status message "no" is not shown.
    QTest::newRow("transport permission denied") << "secret" << "denied" << false
                                                 << "<b>Error:</b> Permission Denied!";
    // clang-format on
}

void TestLoginDialog::login()
{
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(bool, accepted);
    QFETCH(QString, error);
    if (fault == "refuse")
        bench->controller->setRefuseLogins(true);
    // Starts out with an OK status. It is installed just when a fault has set an error, so the
    // other rows get the controller's normal answer.
    CallScript script;
    if (fault == "unavailable")
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone <i>away</i>");
    if (fault == "denied")
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no");
    if (!script.error.ok())
        bench->controller->script(LoginPath, script);

    LoginDialog dialog(*bench->data);
    // The spies exist before the dialog is shown, so no signal can be missed.
    QSignalSpy success(&dialog, &LoginDialog::onSuccess);
    QSignalSpy hostDisconnected(&bench->data->clientChannel, &ClientChannel::hostDisconnected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    type(dialog, QStringLiteral("operator"), password);
    press(dialog);

    const auto calls = bench->controller->calls(LoginPath);
    QCOMPARE(calls.size(), size_t(1));
    // The cast yields null if the recorded request is of another type, which the next check
    // catches.
    const auto* request = dynamic_cast<const Norvex::Auth::LoginRequest*>(calls.back().requests.back().get());
    QVERIFY(request);
    QCOMPARE(request->username(), "operator");
    QCOMPARE(QString::fromStdString(request->password()), password);

    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(success.count(), accepted ? 1 : 0);
    // Rejected is also the result of a dialog that has not ended yet, so the visibility check
    // above is what tells an open dialog from a closed one.
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(child<QLabel>(dialog, "labelError")->text(), error);
    // Success empties both fields, so the password does not stay in the hidden dialog. Failure
    // keeps them for another try.
    QCOMPARE(child<QLineEdit>(dialog, "username")->text(), accepted ? QString() : QStringLiteral("operator"));
    QCOMPARE(child<QLineEdit>(dialog, "password")->text(), accepted ? QString() : password);
    QCOMPARE(bench->auth->accessToken().username(), accepted ? "operator" : "");
    // A failed login does not cost the connection: the host stays in all rows, including the one
    // where the call reported the controller as unavailable.
    QCOMPARE(hostDisconnected.count(), 0);
    QVERIFY(bench->data->clientChannel.isConnected());
}

// The operator may try again at once after a failure.
void TestLoginDialog::retryAfterAFailure()
{
    LoginDialog dialog(*bench->data);
    QSignalSpy success(&dialog, &LoginDialog::onSuccess);
    dialog.show();
    type(dialog, QStringLiteral("operator"), QStringLiteral("wrong"));
    press(dialog);
    QCOMPARE(child<QLabel>(dialog, "labelError")->text(), InvalidLogin);
    QVERIFY(dialog.isVisible());
    // Just the password is replaced; the second login relies on the user name having stayed in the
    // field.
    child<QLineEdit>(dialog, "password")->setText(QStringLiteral("secret"));
    press(dialog);
    QCOMPARE(success.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Three ways for the dialog to end before Login is pressed: its button, the Escape key and the
// loss of the controller.
void TestLoginDialog::endsAndDropsTheHost_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("the controller is lost") << "lose";
}

void TestLoginDialog::endsAndDropsTheHost()
{
    QFETCH(QString, event);
    LoginDialog dialog(*bench->data);
    QSignalSpy finished(&dialog, &QDialog::finished);
    QSignalSpy hostDisconnected(&bench->data->clientChannel, &ClientChannel::hostDisconnected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    type(dialog, QStringLiteral("operator"), QStringLiteral("secret"));
    if (event == "cancel")
        child<QPushButton>(dialog, "cancelButton")->click();
    else if (event == "escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QVERIFY(bench->loseController());

    // Exactly one finish: dropping the host as the dialog ends must not end it a second time.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(child<QLineEdit>(dialog, "username")->text(), QString());
    QCOMPARE(child<QLineEdit>(dialog, "password")->text(), QString());
    QCOMPARE(hostDisconnected.count(), 1);
    QVERIFY(bench->data->clientChannel.host().isEmpty());
    // The fields were filled in, but no login may go out without the button being pressed.
    QVERIFY(bench->controller->calls(LoginPath).empty());
}

// Without an authentication service the dialog ends as rejected and the channel stays.
void TestLoginDialog::withoutAuthServiceKeepsTheHost()
{
    // Fresh application data to which no service was added, connected to the same controller, so
    // the channel has a host but nothing can perform the login.
    AppData bare;
    bare.clientChannel.connectToHost(QString::fromStdString(bench->controller->target()));
    LoginDialog dialog(bare);
    QSignalSpy hostDisconnected(&bare.clientChannel, &ClientChannel::hostDisconnected);
    dialog.show();
    type(dialog, QStringLiteral("operator"), QStringLiteral("secret"));
    child<QPushButton>(dialog, "loginButton")->click();
    // Checked without waiting: the dialog ends within the click, since there is no answer to wait
    // for.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(hostDisconnected.count(), 0);
    QVERIFY(!bare.clientChannel.host().isEmpty());
    QVERIFY(bench->controller->calls(LoginPath).empty());
}

// A controller that keeps the connection but answers nothing: the window keeps running while the
// login is out, the dialog says it is logging in and keeps the fields, a second press sends
// nothing more, and the login's deadline ends in a failure shown in the dialog.
void TestLoginDialog::aSilentControllerLeavesTheWindowLive()
{
    // The first limit of two seconds makes the unanswered login fail well within the ten seconds
    // waited for below.
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(2000), std::chrono::seconds(30)});
    bench->controller->setStalled(true);
    LoginDialog dialog(*bench->data);
    QSignalSpy success(&dialog, &LoginDialog::onSuccess);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    type(dialog, QStringLiteral("operator"), QStringLiteral("secret"));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    auto* button = child<QPushButton>(dialog, "loginButton");
    button->click();
    // The press returned before any answer: the timer ticks while the login is out.
    QCOMPARE(child<QLabel>(dialog, "labelError")->text(), QStringLiteral("Logging in..."));
    QVERIFY(!button->isEnabled());
    // Wait until the controller has the call, so that the ticks counted from here on fall into the
    // time the login is out.
    QTRY_VERIFY(!bench->controller->calls(LoginPath).empty());
    const int before = ticks;
    // At 10 ms a tick, more than ten further ticks mean the event loop kept running for roughly
    // 100 ms with the login unanswered.
    QTRY_VERIFY(ticks > before + 10);
    QVERIFY(!button->isEnabled());
    QCOMPARE(child<QLineEdit>(dialog, "username")->text(), QStringLiteral("operator"));
    QCOMPARE(child<QLineEdit>(dialog, "password")->text(), QStringLiteral("secret"));
    // Return would trigger a login again if the dialog accepted it; the call count of 1 below
    // shows that it does not.
    QTest::keyClick(&dialog, Qt::Key_Return);

    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 10000);
    QCOMPARE(bench->controller->calls(LoginPath).size(), size_t(1));
    const QString shown = child<QLabel>(dialog, "labelError")->text();
    // Any error text will do except the one for invalid credentials, since the controller never
    // judged them.
    QVERIFY2(shown.startsWith(QStringLiteral("<b>Error:</b> ")) && shown != InvalidLogin, qPrintable(shown));
    QVERIFY(dialog.isVisible());
    QCOMPARE(success.count(), 0);
    bench->controller->setStalled(false);
}

// Cancel while the login is out ends the dialog and drops the host at once, and cancels the
// login on the wire: the controller never grants it, no token is kept, and the late release of
// the controller changes nothing.
void TestLoginDialog::cancelWhileLoggingInAbandonsIt()
{
    // Both limits are far above the five seconds waited for below, so a login that ends within
    // that time was ended by the cancel and not by a deadline.
    bench->data->clientChannel.watch()->setLimits({std::chrono::seconds(30), std::chrono::seconds(30)});
    // Granted tokens add up over the tests, so the check compares with the count before this one.
    const size_t grantedBefore = bench->controller->grantedTokens().size();
    bench->controller->setStalled(true);
    LoginDialog dialog(*bench->data);
    QSignalSpy success(&dialog, &LoginDialog::onSuccess);
    QSignalSpy hostDisconnected(&bench->data->clientChannel, &ClientChannel::hostDisconnected);
    dialog.show();
    type(dialog, QStringLiteral("operator"), QStringLiteral("secret"));
    child<QPushButton>(dialog, "loginButton")->click();
    // The call must have reached the controller before Cancel is clicked, or there would be
    // nothing to cancel on the wire.
    QTRY_VERIFY(!bench->controller->calls(LoginPath).empty());
    child<QPushButton>(dialog, "cancelButton")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(hostDisconnected.count(), 1);
    // Ended while the controller still holds it, long before its deadline.
    QTRY_VERIFY_WITH_TIMEOUT(bench->controller->calls(LoginPath).front().ended.has_value(), 5000);
    // Release the controller and let everything settle before checking, so a late answer would
    // have had its chance to change the dialog or the token.
    bench->controller->setStalled(false);
    QVERIFY(bench->settle());
    QCOMPARE(success.count(), 0);
    QCOMPARE(child<QLabel>(dialog, "labelError")->text(), QString());
    QVERIFY(child<QPushButton>(dialog, "loginButton")->isEnabled());
    QCOMPARE(bench->controller->grantedTokens().size(), grantedBefore);
    QVERIFY(bench->auth->accessToken().token().empty());
    // The disconnect had no token to end: no logout without one went out.
    for (const std::string& token : bench->controller->loggedOutTokens())
        QVERIFY(!token.empty());
    QCOMPARE(bench->controller->loggedOutTokens().size(), bench->controller->calls(LogoutPath).size());
}

void TestLoginDialog::aLoginAnsweredAfterItWasGivenUp_data()
{
    QTest::addColumn<QString>("givenUp");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("the dialog went") << "gone";
    QTest::newRow("the session ended") << "disconnect";
}

// The controller granted the login and its answer is on its way to the dialog when the operator
// gives it up: the token is never kept, and the controller sees it logged out with that token.
void TestLoginDialog::aLoginAnsweredAfterItWasGivenUp()
{
    QFETCH(QString, givenUp);
    const size_t grantedBefore = bench->controller->grantedTokens().size();
    // On the heap, because one of the rows destroys the dialog while the answer is still queued
    // for it.
    auto dialog = std::make_unique<LoginDialog>(*bench->data);
    QSignalSpy success(dialog.get(), &LoginDialog::onSuccess);
    dialog->show();
    type(*dialog, QStringLiteral("operator"), QStringLiteral("secret"));
    child<QPushButton>(*dialog, "loginButton")->click();
    // Blocks the GUI thread until the login's job returned: its answer waits in the event queue.
    QVERIFY(bench->controller->waitForCalls(LoginPath, 1, ModelBench::Timeout));
    QVERIFY(bench->data->tasks.waitForDone(int(ModelBench::Timeout.count())));
    // One more token than before proves that the controller granted the login before it is given
    // up, which separates this case from a cancelled call.
    QCOMPARE(bench->controller->grantedTokens().size(), grantedBefore + 1);
    const std::string granted = bench->controller->grantedTokens().back();
    // No events have been processed since the grant, so in each branch the login is given up
    // before the dialog has seen its answer.
    if (givenUp == "cancel")
        child<QPushButton>(*dialog, "cancelButton")->click();
    else if (givenUp == "gone")
        dialog.reset();
    else
        bench->data->clientChannel.disconnectFromHost();
    // Counts the logouts that carried exactly this token, fetching the controller's list anew on
    // each call so that it can be polled.
    const auto endedWithIt = [this, &granted] {
        const std::vector<std::string> tokens = bench->controller->loggedOutTokens();
        return int(std::count(tokens.begin(), tokens.end(), granted));
    };
    QTRY_COMPARE_WITH_TIMEOUT(endedWithIt(), 1, 10000);
    QVERIFY(bench->settle());
    QCOMPARE(success.count(), 0);
    QVERIFY(bench->auth->accessToken().token().empty());
    // Counted again after settling, so a second logout with the same token would be noticed.
    QCOMPARE(endedWithIt(), 1);
    // Nothing else carried it.
    for (const RecordedCall& call : bench->controller->calls()) {
        // The logout is the one call that has to carry the token.
        if (call.method == LogoutPath)
            continue;
        // Metadata can hold several values under one key, so the whole range is searched.
        const auto [first, last] = call.metadata.equal_range("accesstoken");
        for (auto entry = first; entry != last; ++entry)
            QVERIFY2(entry->second != granted, call.method.c_str());
    }
}

// A login given up at a controller that answers nothing does not hold up the next: that one goes
// out at once, not after the first one's deadline.
void TestLoginDialog::aLoginAfterACancelAtASilentControllerGoesOutAtOnce()
{
    // Limits of a minute keep the first login's deadline from clearing the way for the second one
    // during the test.
    bench->data->clientChannel.watch()->setLimits({std::chrono::seconds(60), std::chrono::seconds(60)});
    bench->controller->setStalled(true);
    {
        // The scope destroys the first dialog after its login was cancelled, so nothing but the
        // second one is left when the channel connects again.
        LoginDialog dialog(*bench->data);
        dialog.show();
        type(dialog, QStringLiteral("operator"), QStringLiteral("secret"));
        child<QPushButton>(dialog, "loginButton")->click();
        QVERIFY(bench->controller->waitForCalls(LoginPath, 1, ModelBench::Timeout));
        child<QPushButton>(dialog, "cancelButton")->click();
    }
    // The cancel dropped the host, so a new connection is needed before the next login.
    QVERIFY(bench->connect());
    LoginDialog again(*bench->data);
    again.show();
    type(again, QStringLiteral("operator"), QStringLiteral("secret"));
    child<QPushButton>(again, "loginButton")->click();
    // The count of 2 includes the login that was given up. The controller is still stalled, so the
    // second went out without the first having been answered.
    QVERIFY(bench->controller->waitForCalls(LoginPath, 2, ModelBench::Timeout));
    QCOMPARE(child<QLabel>(again, "labelError")->text(), QStringLiteral("Logging in..."));
    bench->controller->setStalled(false);
    // Once released, the controller answers the second login, and the dialog hides as accepted.
    QTRY_VERIFY_WITH_TIMEOUT(!again.isVisible(), 10000);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(bench->auth->accessToken().username(), "operator");
}

NORVEX_ISOLATED_TEST_MAIN(TestLoginDialog)

#include "tst_logindialog.moc"
