/*
 * Drives the network settings page against a scripted controller and compares what the operator
 * sees with the calls that go out. A test logs in, queues the answers to the page's two reads with
 * serveNetworks, shows the page, waits until the loads settle, edits fields and presses Apply. The
 * confirmation question is answered by a polling timer, because the press holds control inside the
 * question's loop. The last three tests drop the connection at different moments of an Apply and
 * check that the page goes, that the changes are not applied and that a report, where one is due,
 * waits for the next login.
 */
#include "ui/settings/NetworkPanel.h"

#include "services/SystemClientService.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SettingsView.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QMessageBox>
#include <QPointer>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Object names of the fields that open for an administrator; their number is the 6 in the gate
// texts of gates_data. The two MAC fields are left out, and gates checks them apart.
const QStringList NetworkEditable = {"wanAddress",   "wanNetmask",   "wanGateway",
                                     "servoAddress", "servoNetmask", "servoGateway"};
// Both networks are read through this one method, so a script cannot say which network it is for.
// The order of queueing decides: the first answer becomes WAN/LAN, the second Servo. That is why
// serveNetworks has to run before the page is shown.
const char* const NetworkRead = "/Zelvorin.Norvex.System.GrpcService/GetNetworkConfig";

// One show's two reads: WAN/LAN, then Servo.
void serveNetworks(ModelBench& bench)
{
    const auto reply = [](const char* mac, const char* ip, const char* mask, const char* gateway) {
        auto message = std::make_shared<Norvex::System::GetNetworkConfigReply>();
        message->set_mac(mac);
        message->set_ip(ip);
        message->set_netmask(mask);
        message->set_gateway(gateway);
        CallScript script;
        script.reply = message;
        // The limit of one call is what lets the second script answer the second read.
        script.times = 1;
        return script;
    };
    bench.controller->script(NetworkRead, reply("00:11:22:33:44:55", "192.168.1.10", "255.255.255.0", "192.168.1.1"));
    // The empty gateway matters to other tests: the page shows it as "..." (gates), and sends it
    // back as an empty text when another Servo field is edited (the row "both" of
    // applyOrders_data).
    bench.controller->script(NetworkRead, reply("00:11:22:33:44:66", "10.0.0.5", "255.255.0.0", ""));
}

// Answers the next question box with `button`; counts the questions seen.
QPointer<QTimer> answerNextQuestion(QMessageBox::StandardButton button, int& asked)
{
    // The timer has no parent, so the caller deletes it. It writes to the caller's counter by
    // reference and therefore has to be gone before that counter goes out of scope.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [button, &asked] {
        // The tick runs in the box's own event loop, while the click on Apply has not returned
        // yet. With no modal window, or with one of another kind such as the error dialog, the
        // cast gives null and the next tick looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The timer goes on after an answer, so a second question would be answered and counted
        // too. A count of 1 therefore proves that the page asked once.
        ++asked;
        QCOMPARE(box->windowTitle(), QStringLiteral("Notice"));
        QCOMPARE(box->text(),
                 QStringLiteral("This will cause a temporary loss of network connectivity. Do you want to continue?"));
        box->button(button)->click();
    });
    poll->start(10);
    return poll;
}

// The report of an Apply shown on its own, its page gone.
ErrorDialog* openReport()
{
    // The visibility test passes over a dialog that was closed but is not deleted yet.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* report = qobject_cast<ErrorDialog*>(widget); report && report->isVisible())
            return report;
    return nullptr;
}

QList<QWidget*> networkFieldsOf(const QWidget* page)
{
    QList<QWidget*> result;
    for (const QString& name : NetworkEditable)
        result << child(page, name);
    return result;
}

} // namespace

// Runs on a bench that init makes anew, so scripts, recorded calls and logins do not carry over
// from one run to the next. Tests that hold the page on the stack lose it on return, before
// cleanup takes away the bench data it was built on.
class TestNetworkPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestNetworkPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // QtTest pairs this slot with gates by its name and runs init, the test and cleanup once for
    // each row it adds.
    void gates_data();
    void gates();
    void applyOrders_data();
    void applyOrders();
    void noThenYes();
    void refusedStaysMarked_data();
    void refusedStaysMarked();
    void check_data();
    void check();
    void disconnectWhileAsking();
    void disconnectWhileReporting();
    void cutWhileSending();

private:
    // No report stands over what comes after a lost connection (the server selection, the Login);
    // then the client connects and logs in again.
    bool reportWaitsForTheNextLogin()
    {
        // Events are processed during the wait, so a report that came too early would be on the
        // screen by the next line.
        QTest::qWait(200);
        // The order counts: the report is looked for before the new login, since after it a report
        // is allowed to appear.
        if (openReport() || !bench->connectAndLogin("admin"))
            return false;
        bench->data->clientChannel.startAsyncStreams();
        return true;
    }

    // Apply with the question answered; returns the error dialog, if any.
    ErrorSeen apply(QWidget* page, QMessageBox::StandardButton answer, int& asked);

    // Empty lets the tests run; any other text becomes the skip message in initTestCase.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestNetworkPanel::initTestCase()
{
    // A skip in initTestCase makes QtTest leave out the test functions as well, so one check here
    // covers the whole class.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestNetworkPanel::init()
{
    bench = settingsBench();
    bench->addService<SystemClientService>();
}

void TestNetworkPanel::cleanup()
{
    bench.reset();
}

// Carries one press from start to end. The timer has to run before the click, because the
// question's loop holds control until a button is pressed. The counter is added to and not reset,
// so a test that applies twice sees 1 and then 2.
ErrorSeen TestNetworkPanel::apply(QWidget* page, QMessageBox::StandardButton answer, int& asked)
{
    QPointer<QTimer> questions = answerNextQuestion(answer, asked);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(page, "applyButton"));
    // Ends the answering with this Apply, so that a question opened later is not clicked away
    // unseen.
    delete questions.data();
    return seen;
}

void TestNetworkPanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    // A closed gate shows the notice, enables none of the six fields and hides Apply. The unknown
    // role of user "odd" has to fall on this side, together with the viewer and the operator.
    const QString closed = QStringLiteral("notice=shown enabled=0/6 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=6/6 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << closed;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

// MAC edits are never editable; everybody sees the addresses.
void TestNetworkPanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    serveNetworks(*bench);
    NetworkPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(gateOf(&page, networkFieldsOf(&page), child<QPushButton>(&page, "applyButton")), gate);
    // The gate text counts the six editable fields alone, so a MAC field that opened with them for
    // an administrator would go unnoticed without these two checks.
    QVERIFY(!child(&page, "wanMac")->isEnabled());
    QVERIFY(!child(&page, "servoMac")->isEnabled());
    // Compared in each row, so a closed gate has to disable the fields without holding back what
    // was read.
    QCOMPARE(valuesOf(&page, {"wanMac", "wanAddress", "servoMac", "servoGateway"}),
             QStringList({"00:11:22:33:44:55", "192.168.1.10", "00:11:22:33:44:66", "..."}));
}

void TestNetworkPanel::applyOrders_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("sent");

    // Without a mark there is no question and no call, not even ApplyNetworkChanges.
    QTest::newRow("nothing edited") << QStringList() << QStringList();
    // One edited field sends the whole triple of its network, here with the address and netmask as
    // they were read, and nothing for WAN/LAN.
    QTest::newRow("servo gateway") << QStringList({"servoGateway=10.0.0.1"})
                                   << QStringList({"SetNetworkConfig {network: SN_Servo ip: \"10.0.0.5\" netmask: "
                                                   "\"255.255.0.0\" gateway: \"10.0.0.1\"}",
                                                   "ApplyNetworkChanges"});
    // Servo is edited first, yet WAN/LAN goes out first: the page fixes the order, not the typing.
    // One ApplyNetworkChanges follows both setters.
    QTest::newRow("both") << QStringList({"servoNetmask=255.255.255.0", "wanAddress=192.168.1.11"})
                          << QStringList({"SetNetworkConfig {ip: \"192.168.1.11\" netmask: \"255.255.255.0\" "
                                          "gateway: \"192.168.1.1\"}",
                                          "SetNetworkConfig {network: SN_Servo ip: \"10.0.0.5\" netmask: "
                                          "\"255.255.255.0\" gateway: \"\"}",
                                          "ApplyNetworkChanges"});
    QTest::newRow("return in unchanged address") << QStringList({"wanAddress"})
                                                 << QStringList({"SetNetworkConfig {ip: \"192.168.1.10\" netmask: "
                                                                 "\"255.255.255.0\" gateway: \"192.168.1.1\"}",
                                                                 "ApplyNetworkChanges"});
}

void TestNetworkPanel::applyOrders()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, sent);

    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    NetworkPanel page(*bench->data);
    // No field holds the focus once the window is active, so none is marked by losing it.
    child<QPushButton>(&page, "applyButton")->setFocus();
    page.show();
    QVERIFY(loadsSettled(&page));
    // Drops the page's own reads from the record, so the comparison at the end sees the calls of
    // the Apply alone.
    bench->controller->clearCalls();
    for (const QString& change : edits) {
        const QStringList parts = change.split(QLatin1Char('='));
        if (parts.size() == 2)
            edit(child(&page, parts[0]), parts[1]);
        else
            touch(child(&page, parts[0]));
    }
    int asked = 0;
    QVERIFY(!apply(&page, QMessageBox::Yes, asked).shown);
    // The question belongs to a real change: it is due once when something is to be sent, and not
    // at all otherwise.
    QCOMPARE(asked, sent.isEmpty() ? 0 : 1);
    QCOMPARE(requests(*bench, "System", ""), sent);
}

void TestNetworkPanel::noThenYes()
{
    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    NetworkPanel page(*bench->data);
    // No field holds the focus once the window is active, so none is marked by losing it.
    child<QPushButton>(&page, "applyButton")->setFocus();
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    edit(child(&page, "servoGateway"), QStringLiteral("10.0.9.9"));
    int asked = 0;
    QVERIFY(!apply(&page, QMessageBox::No, asked).shown);
    QCOMPARE(asked, 1);
    QCOMPARE(requests(*bench, "System", ""), QStringList());
    // Nothing is edited again before this press, so the call below shows that No left both the
    // typed gateway and its mark in place.
    QVERIFY(!apply(&page, QMessageBox::Yes, asked).shown);
    QCOMPARE(asked, 2);
    QCOMPARE(requests(*bench, "System", ""),
             QStringList({"SetNetworkConfig {network: SN_Servo ip: \"10.0.0.5\" netmask: \"255.255.0.0\" gateway: "
                          "\"10.0.9.9\"}",
                          "ApplyNetworkChanges"}));
}

void TestNetworkPanel::refusedStaysMarked_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("outcome");

    const QString wan = QStringLiteral(
        "SetNetworkConfig {ip: \"192.168.1.10\" netmask: \"255.255.255.0\" gateway: \"192.168.1.254\"}");
    const QString servo = QStringLiteral(
        "SetNetworkConfig {network: SN_Servo ip: \"10.0.0.5\" netmask: \"255.255.0.0\" gateway: \"10.0.0.1\"}");
    const QString applied = QStringLiteral("ApplyNetworkChanges");
    // Read across a row: the call that is refused, the calls that went out up to and including it,
    // the start of the error text, and the outcome. The outcome sorts the steps into answered,
    // refused and not sent, and leaves out a group that is empty.
    QTest::newRow("WAN/LAN refused") << "wan" << QStringList({wan}) << "WAN/LAN  Network -"
                                     << "Refused: WAN/LAN Network.\nNot sent: Servo Network, Network Changes.";
    QTest::newRow("Servo refused") << "servo" << QStringList({wan, servo}) << "Servo  Network -"
                                   << "Answered: WAN/LAN Network.\nRefused: Servo Network.\nNot sent: Network Changes.";
    QTest::newRow("changes refused") << "apply" << QStringList({wan, servo, applied})
                                     << "Failed to apply network changes - "
                                     << "Answered: WAN/LAN Network, Servo Network.\nRefused: Network Changes.";
}

// The Apply stops at the first refusal; what the controller did not take (or did not put in use)
// keeps the operator's values marked, the report says what was stored and what not, and the next
// Apply sends every network again, in order, with the changes applied.
void TestNetworkPanel::refusedStaysMarked()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, sent);
    QFETCH(QString, firstLine);
    QFETCH(QString, outcome);

    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    CallScript refusal;
    refusal.statusCode = 4;
    // The refusal serves a single call, so the second Apply below finds the controller willing
    // again.
    refusal.times = 1;
    CallScript taken;
    taken.times = 1;
    const std::string set = "/Zelvorin.Norvex.System.GrpcService/SetNetworkConfig";
    if (refused == QLatin1String("apply"))
        bench->controller->script("/Zelvorin.Norvex.System.GrpcService/ApplyNetworkChanges", refusal);
    // Both networks share the setter, so the place in the queue picks the one that fails. For
    // "servo" the taken script answers WAN/LAN and the refusal is left for Servo; for "wan" the
    // refusal meets the first setter. For "apply" the setters have no script and succeed, and
    // ApplyNetworkChanges fails.
    if (refused == QLatin1String("servo"))
        bench->controller->script(set, taken);
    if (refused != QLatin1String("apply"))
        bench->controller->script(set, refusal);
    NetworkPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    edit(child(&page, "wanGateway"), QStringLiteral("192.168.1.254"));
    edit(child(&page, "servoGateway"), QStringLiteral("10.0.0.1"));
    int asked = 0;
    const ErrorSeen seen = apply(&page, QMessageBox::Yes, asked);
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.startsWith(firstLine), qPrintable(seen.errors));
    QCOMPARE(seen.outcome, outcome);
    QCOMPARE(requests(*bench, "System", ""), sent);
    QCOMPARE(valuesOf(&page, {"wanGateway", "servoGateway"}), QStringList({"192.168.1.254", "10.0.0.1"}));
    auto* form = page.findChild<SettingsForm*>();
    // Both marks are checked in each row, even where a setter was answered. In "Servo refused"
    // WAN/LAN was taken but not put in use, so it has to go out again.
    QVERIFY(form->isMarked(child(&page, "wanGateway")));
    QVERIFY(form->isMarked(child(&page, "servoGateway")));
    QVERIFY(child<QPushButton>(&page, "applyButton")->isEnabled());

    bench->controller->clearCalls();
    // No field is edited in between: the marks alone make this Apply send both networks, also the
    // one that was answered before.
    QVERIFY(!apply(&page, QMessageBox::Yes, asked).shown);
    QCOMPARE(asked, 2);
    QCOMPARE(requests(*bench, "System", ""),
             QStringList({"SetNetworkConfig {ip: \"192.168.1.10\" netmask: \"255.255.255.0\" gateway: "
                          "\"192.168.1.254\"}",
                          "SetNetworkConfig {network: SN_Servo ip: \"10.0.0.5\" netmask: \"255.255.0.0\" gateway: "
                          "\"10.0.0.1\"}",
                          "ApplyNetworkChanges"}));
    // The marks go once ApplyNetworkChanges has succeeded as well, not on the answer to a setter.
    QVERIFY(!form->isMarked(child(&page, "wanGateway")));
    QVERIFY(!form->isMarked(child(&page, "servoGateway")));
}

void TestNetworkPanel::check_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // An empty problem means that the row has to go through, and "sent" then holds the expected
    // setter. With a problem given, "sent" is not looked at.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("sent");

    const QString wan = QStringLiteral("SetNetworkConfig {ip: \"%1\" netmask: \"%2\" gateway: \"%3\"}");
    // clang-format off
    // The form: four numbers of 0 to 255 (the dialog shows the operator's text escaped).
    QTest::newRow("empty address") << "wanAddress" << "" << "IP Address: &quot;&quot; is not an IPv4 address" << "";
    QTest::newRow("octet 256") << "wanAddress" << "256.1.1.1" << "IP Address: &quot;256.1.1.1&quot; is not an IPv4 address"
                               << "";
    QTest::newRow("netmask octet 300") << "wanNetmask" << "255.255.300.0" << "Netmask: &quot;255.255.300.0&quot; is not"
                                       << "";
    QTest::newRow("gateway octet 999") << "wanGateway" << "192.168.1.999" << "Gateway: &quot;192.168.1.999&quot; is not"
                                       << "";
    // Whether the addresses make a network is the controller's to judge: sent as typed.
    QTest::newRow("leading zero") << "wanAddress" << "192.168.001.020" << ""
                                  << wan.arg("192.168.001.020", "255.255.255.0", "192.168.1.1");
    QTest::newRow("network address") << "wanAddress" << "192.168.1.0" << ""
                                     << wan.arg("192.168.1.0", "255.255.255.0", "192.168.1.1");
    QTest::newRow("broadcast address") << "wanAddress" << "192.168.1.255" << ""
                                       << wan.arg("192.168.1.255", "255.255.255.0", "192.168.1.1");
    QTest::newRow("mask with a hole") << "wanNetmask" << "255.0.255.0" << ""
                                      << wan.arg("192.168.1.10", "255.0.255.0", "192.168.1.1");
    QTest::newRow("mask zero") << "wanNetmask" << "0.0.0.0" << "" << wan.arg("192.168.1.10", "0.0.0.0", "192.168.1.1");
    QTest::newRow("gateway outside") << "wanGateway" << "192.168.2.1" << ""
                                     << wan.arg("192.168.1.10", "255.255.255.0", "192.168.2.1");
    // The gateway may be empty, while the empty address of the first row is refused.
    QTest::newRow("gateway empty") << "wanGateway" << "" << "" << wan.arg("192.168.1.10", "255.255.255.0", "");
    // clang-format on
}

// The form is checked before the question: a bad field is one line, nothing is asked or sent,
// marks stay. Anything of the right form goes to the controller as typed.
void TestNetworkPanel::check()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    QFETCH(QString, sent);

    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    NetworkPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    edit(child(&page, field), typed);
    int asked = 0;
    const ErrorSeen seen = apply(&page, QMessageBox::Yes, asked);
    if (problem.isEmpty()) {
        QVERIFY2(!seen.shown, qPrintable(seen.errors));
        QCOMPARE(asked, 1);
        QCOMPARE(requests(*bench, "System", ""), QStringList({sent, "ApplyNetworkChanges"}));
        return;
    }
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(problem), qPrintable(seen.errors));
    // A line break in the text would mean a second error, for instance one field reported twice.
    QVERIFY(!seen.errors.contains(QStringLiteral("<br/>")));
    QCOMPARE(asked, 0);
    QCOMPARE(requests(*bench, "System", ""), QStringList());
    // Still marked: a corrected address goes with the next Apply.
    edit(child(&page, field), field == QLatin1String("wanNetmask")   ? QStringLiteral("255.255.255.0")
                              : field == QLatin1String("wanGateway") ? QStringLiteral("192.168.1.1")
                                                                     : QStringLiteral("192.168.1.10"));
    // The value put in above is the one first read, so the field no longer differs from the
    // controller. It is sent all the same, because the refused Apply kept the mark.
    QVERIFY(!apply(&page, QMessageBox::Yes, asked).shown);
    // The corrected setter and ApplyNetworkChanges. The refused Apply sent nothing, so the record
    // needs no clearing in between.
    QCOMPARE(requests(*bench, "System", "").size(), 2);
}

// The channel drops while the question is open: the main window releases the settings dialog,
// and with it this page, from inside the question's loop. Nothing is sent, and nothing of the page
// is touched once it is gone.
void TestNetworkPanel::disconnectWhileAsking()
{
    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    // On the heap and watched by a QPointer, because the handler below deletes it while the test
    // is still running.
    QPointer<SettingsDialog> dialog = new SettingsDialog(*bench->data, 20);
    // As MainWindow::releaseServerDialogs does on a lost channel.
    connect(&bench->data->clientChannel, &ClientChannel::channelDisconnected, dialog, [dialog] {
        dialog->close();
        // Deferred and not deleted at once: the signal can come in while the page's click handler
        // is still on the stack.
        dialog->deleteLater();
    });
    dialog->show();
    QVERIFY(loadsSettled(dialog));
    QPointer<QWidget> page = dialog->settingsView()->panel(20);
    // Makes sure that the dialog really opened on the page under test.
    QVERIFY(qobject_cast<NetworkPanel*>(page.data()));
    edit(child(page, "wanGateway"), QStringLiteral("192.168.1.254"));
    bench->controller->clearCalls();

    bool asked = false;
    // Queued before the click, because click() does not return while the question is open. The
    // shot then fires inside the question's loop, notes that the box is there and stops the
    // controller.
    QTimer::singleShot(0, this, [this, &asked] {
        asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        bench->controller->stop();
    });
    child<QPushButton>(page, "applyButton")->click();
    // Keeps events running until the deferred deletion has taken place; the page is a part of the
    // dialog and goes with it.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 15000);
    QVERIFY(asked);
    QVERIFY(page.isNull());
    QCOMPARE(requests(*bench, "System", "Set"), QStringList());
    QCOMPARE(requests(*bench, "System", "Apply"), QStringList());
    // A message box is a top-level widget even when it has a parent, so one left behind would be
    // found here.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMessageBox*>(widget), "a question outlived its page");
}

// The same with the error window of a refused write open: the page goes from inside its loop,
// and the report outlives it, saying what was not stored: on its own and modal to nothing, once
// the next login is settled.
void TestNetworkPanel::disconnectWhileReporting()
{
    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    CallScript refused;
    refused.statusCode = 3;
    bench->controller->script("/Zelvorin.Norvex.System.GrpcService/SetNetworkConfig", refused);
    QPointer<SettingsDialog> dialog = new SettingsDialog(*bench->data, 20);
    connect(&bench->data->clientChannel, &ClientChannel::channelDisconnected, dialog, [dialog] {
        dialog->close();
        dialog->deleteLater();
    });
    dialog->show();
    QVERIFY(loadsSettled(dialog));
    QPointer<QWidget> page = dialog->settingsView()->panel(20);
    QVERIFY(page);
    edit(child(page, "servoGateway"), QStringLiteral("10.0.0.254"));

    bool reported = false;
    QTimer poll;
    // One timer serves both windows of this Apply in turn: it answers the question with Yes, then
    // meets the error dialog of the refused setter and stops the controller. The flag keeps later
    // ticks from stopping it again while that dialog is still open.
    connect(&poll, &QTimer::timeout, this, [this, &reported] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Yes)->click();
        } else if (qobject_cast<ErrorDialog*>(modal) && !reported) {
            reported = true;
            bench->controller->stop();
        }
    });
    poll.start(10);
    child<QPushButton>(page, "applyButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 15000);
    poll.stop();
    QVERIFY(reported);
    QVERIFY(page.isNull());
    // The refused setter ends the Apply, and losing the connection must not set the rest going.
    QCOMPARE(requests(*bench, "System", "Apply"), QStringList());
    QVERIFY(reportWaitsForTheNextLogin());
    ErrorDialog* alone = nullptr;
    // The assignment inside the condition keeps the pointer of the try that succeeded.
    QTRY_VERIFY_WITH_TIMEOUT((alone = openReport()), 15000);
    QCOMPARE(alone->windowModality(), Qt::NonModal);
    // WAN/LAN is not named, since it was not edited and so was no part of this Apply.
    QCOMPARE(alone->findChild<QLabel*>(QStringLiteral("outcomeLabel"))->text(),
             QStringLiteral("Refused: Servo Network.\nNot sent: Network Changes."));
    // The page that caused the report is gone, so the test removes it before the bench goes.
    delete alone;
}

// The controller goes while the setters are out: the page goes with the settings window, and the
// report of the Apply outlives it, saying that nothing was stored, once the next login is settled.
void TestNetworkPanel::cutWhileSending()
{
    QVERIFY(bench->connectAndLogin("admin"));
    serveNetworks(*bench);
    CallScript silent;
    // The setter stays out for as long as the controller runs, which gives the test a fixed moment
    // to cut the connection.
    silent.neverAnswer = true;
    bench->controller->script("/Zelvorin.Norvex.System.GrpcService/SetNetworkConfig", silent);
    QPointer<SettingsDialog> dialog = new SettingsDialog(*bench->data, 20);
    connect(&bench->data->clientChannel, &ClientChannel::channelDisconnected, dialog, [dialog] {
        dialog->close();
        dialog->deleteLater();
    });
    dialog->show();
    QVERIFY(loadsSettled(dialog));
    QPointer<QWidget> page = dialog->settingsView()->panel(20);
    QVERIFY(page);
    edit(child(page, "wanGateway"), QStringLiteral("192.168.1.254"));
    int asked = 0;
    QPointer<QTimer> questions = answerNextQuestion(QMessageBox::Yes, asked);
    child<QPushButton>(page, "applyButton")->click();
    // The setter has to have reached the controller before the stop. Otherwise the step could end
    // as not sent, and the outcome below would differ.
    QVERIFY(bench->controller->waitForCalls("/Zelvorin.Norvex.System.GrpcService/SetNetworkConfig", 1,
                                            ModelBench::Timeout));
    delete questions.data();
    bench->controller->stop();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 15000);
    QVERIFY(reportWaitsForTheNextLogin());
    ErrorDialog* alone = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((alone = openReport()), 30000);
    // A setter that went out without a reply is listed as not answered, apart from a refusal,
    // because the client cannot tell from it what the controller did.
    QCOMPARE(alone->findChild<QLabel*>(QStringLiteral("outcomeLabel"))->text(),
             QStringLiteral("Not answered: WAN/LAN Network.\nNot sent: Network Changes."));
    QCOMPARE(requests(*bench, "System", "Apply"), QStringList());
    delete alone;
}

// The class is declared in a source file, so its moc output has to be included below for the
// Q_OBJECT parts to link.
NORVEX_ISOLATED_TEST_MAIN(TestNetworkPanel)
#include "tst_networkpanel.moc"
