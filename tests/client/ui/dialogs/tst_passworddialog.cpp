/*
 * Tests the dialogs for changing and resetting a password against a controller double that records
 * the calls it gets. A fresh bench is served and logged in before each test, and log capture
 * starts after that. Tests type into the named password fields, click the apply button, then read
 * the recorded request or the error box that ErrorWatch saw. Refusals are scripted on the double
 * before the click that should meet them.
 */
#include "ui/dialogs/PasswordDialog.h"
#include "ui/dialogs/ResetPasswordDialog.h"

#include "ErrorWatch.h"
#include "LogCapture.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Auth;

namespace {

// The gRPC path prefix of the service. Appending a method name gives the key for both scripting a
// call and looking up its recorded requests.
const std::string PasswordAuthService = "/Zelvorin.Norvex.Auth.GrpcService/";
// The three texts differ and none contains another, so a request with two fields swapped shows up
// and a hit in the log points to one password.
const QString CurrentPassword = QStringLiteral("Curr3nt-secret!");
const QString FreshPassword = QStringLiteral("N3w-secret?");
const QString OtherPassword = QStringLiteral("0ther-secret#");

// Also checks that the field hides its text. A failed check returns from this helper alone: the
// test is marked as failed, but its next statements still run.
void typePassword(QDialog& dialog, const char* name, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    edit->setText(text);
}

// Makes the double refuse a single call of the method. With times at 1, a second click in the same
// test meets no refusal, which the retry steps rely on. An empty description makes the dialog fall
// back on text derived from the code.
void refusePasswordCall(ModelBench& bench, const std::string& method, int code, const char* description)
{
    CallScript script;
    script.statusCode = code;
    script.description = description;
    script.times = 1;
    bench.controller->script(PasswordAuthService + method, script);
}

} // namespace

class TestPasswordDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestPasswordDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void changeSendsWhatWasTyped();
    void refusalKeepsTheDialogOpen();
    void withoutChannelTheFailureIsShown();
    void resetSendsTheAccountsName();
    void noPasswordReachesTheLog();

private:
    QString isolationError;
    // Rebuilt in init() and dropped in cleanup(), so recorded calls and scripted refusals do not
    // reach the next test.
    std::unique_ptr<ModelBench> bench;
};

void TestPasswordDialog::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    // Installed after the login and then emptied, so the captured lines belong to the test body
    // and not to the set-up or an earlier test.
    LogCapture::install();
    LogCapture::clear();
}

void TestPasswordDialog::cleanup()
{
    // Capture stops before the bench is torn down, which keeps shutdown messages out of it.
    LogCapture::uninstall();
    bench.reset();
}

void TestPasswordDialog::changeSendsWhatWasTyped()
{
    ChangePasswordDialog dialog(*bench->data);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Password"));
    typePassword(dialog, "currentPassword", CurrentPassword);
    typePassword(dialog, "newPassword", FreshPassword);
    // Differing texts are the controller's to judge.
    typePassword(dialog, "confirmPassword", OtherPassword);
    // The spy has to exist before the click, or a quick answer could be missed.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ErrorWatch watch;
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(watch.seen.shown, 0);
    const auto calls = bench->controller->calls(PasswordAuthService + "ChangePassword");
    QCOMPARE(calls.size(), std::size_t(1));
    // Recorded requests are kept as a general message type; the cast gives null if something else
    // was sent under this path.
    const auto* request = dynamic_cast<const ChangePasswordRequest*>(calls.at(0).requests.at(0).get());
    QVERIFY(request);
    // The test types no user name, so the dialog has to take it from the logged-in session.
    QCOMPARE(request->username(), std::string("operator"));
    QCOMPARE(QString::fromStdString(request->currentpassword()), CurrentPassword);
    QCOMPARE(QString::fromStdString(request->newpassword()), FreshPassword);
    QCOMPARE(QString::fromStdString(request->confirmpassword()), OtherPassword);
}

void TestPasswordDialog::refusalKeepsTheDialogOpen()
{
    struct Row
    {
        const char* what;
        int code;
        const char* description;
        QString line;
    };
    // A description from the controller is shown with its markup escaped. Without one, code 9 has
    // a text of its own, and code 5 falls through to "Unknown Error (5)".
    const QList<Row> rows = {
        {"described", 3, "Passwords <b>differ</b>", QStringLiteral(" Passwords &lt;b&gt;differ&lt;/b&gt;")},
        {"denied", 9, "", QStringLiteral(" Permission Denied!")},
        {"bare code", 5, "", QStringLiteral(" Unknown Error (5)")},
    };
    for (const Row& row : rows) {
        refusePasswordCall(*bench, "ChangePassword", row.code, row.description);
        ChangePasswordDialog dialog(*bench->data);
        typePassword(dialog, "newPassword", FreshPassword);
        QSignalSpy finished(&dialog, &QDialog::finished);
        ErrorWatch watch;
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        // The reply arrives through the event loop, so this polls until the box has been seen
        // rather than checking once.
        QTRY_COMPARE(watch.seen.shown, 1);
        // finished is emitted for accept and reject alike, so a count of 0 rules out both ways of
        // closing.
        QCOMPARE(finished.size(), 0);
        QVERIFY2(watch.seen.message.startsWith(QStringLiteral("Failed to change password with error:")), row.what);
        QVERIFY2(watch.seen.errors == row.line, qPrintable(watch.seen.errors));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("newPassword"))->text(), FreshPassword);
    }
}

void TestPasswordDialog::withoutChannelTheFailureIsShown()
{
    bench->stopStreams(); // the host is dropped: no channel
    ChangePasswordDialog dialog(*bench->data);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Taken before the click and compared at the end: an equal count shows that the failure came
    // from the client side and no request reached the controller.
    const std::size_t before = bench->controller->calls(PasswordAuthService + "ChangePassword").size();
    ErrorWatch watch;
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.errors, QStringLiteral(" Unknown Error (1)"));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(bench->controller->calls(PasswordAuthService + "ChangePassword").size(), before);
}

void TestPasswordDialog::resetSendsTheAccountsName()
{
    UserAccount account;
    account.set_username("bob");
    ResetPasswordDialog dialog(*bench->data, account);
    auto* username = dialog.findChild<QLineEdit*>(QStringLiteral("username"));
    QVERIFY(username && !username->isEnabled());
    QCOMPARE(username->text(), QStringLiteral("bob"));
    username->setText(QStringLiteral("mallory")); // what is shown does not steer the call
    typePassword(dialog, "newPassword", FreshPassword);
    typePassword(dialog, "confirmPassword", FreshPassword);
    // Refuses the first click. The second click on the same dialog then succeeds, which is why two
    // calls are expected and the one at index 1 is examined.
    refusePasswordCall(*bench, "ResetPassword", 3, "too short");
    ErrorWatch watch;
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QTRY_COMPARE(watch.seen.shown, 1);
    QVERIFY(watch.seen.message.startsWith(QStringLiteral("Failed to reset password with error:")));
    // Created after the refusal, so the single accepted signal it counts belongs to the retry.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    QCOMPARE(accepted.size(), 1);
    const auto calls = bench->controller->calls(PasswordAuthService + "ResetPassword");
    QCOMPARE(calls.size(), std::size_t(2));
    const auto* request = dynamic_cast<const ResetPasswordRequest*>(calls.at(1).requests.at(0).get());
    QVERIFY(request);
    QCOMPARE(request->username(), std::string("bob"));
    QCOMPARE(QString::fromStdString(request->newpassword()), FreshPassword);
    QCOMPARE(QString::fromStdString(request->confirmpassword()), FreshPassword);
}

void TestPasswordDialog::noPasswordReachesTheLog()
{
    // One refusal gives the test both paths in turn: a failing click whose error box is searched,
    // then a click that meets no refusal.
    refusePasswordCall(*bench, "ChangePassword", 3, "bad");
    {
        ChangePasswordDialog dialog(*bench->data);
        typePassword(dialog, "currentPassword", CurrentPassword);
        typePassword(dialog, "newPassword", FreshPassword);
        typePassword(dialog, "confirmPassword", OtherPassword);
        ErrorWatch watch;
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        QTRY_COMPARE(watch.seen.shown, 1);
        for (const QString& secret : {CurrentPassword, FreshPassword, OtherPassword}) {
            QVERIFY(!watch.seen.errors.contains(secret));
            QVERIFY(!watch.seen.message.contains(secret));
            QVERIFY(!watch.seen.title.contains(secret));
        }
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    }
    // The dialog has been destroyed by now, so lines logged while it closed are searched too.
    for (const QString& line : LogCapture::all()) {
        for (const QString& secret : {CurrentPassword, FreshPassword, OtherPassword})
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestPasswordDialog)
#include "tst_passworddialog.moc"
