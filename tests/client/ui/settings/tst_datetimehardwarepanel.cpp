/*
 * Drives the date and time settings page and its Add NTP dialog against a scripted controller and
 * compares the requests that reach it with what the page shows. A test logs in on a fresh bench
 * and prepares the controller's values or failures before the page is shown, because showing the
 * page starts its reads. Most tests then wait for those loads to settle, press a button and look
 * at the recorded calls. Values set up through the service itself are recorded too, so the calls
 * are cleared before the page's own requests are counted.
 */
#include "ui/settings/DateTimeHardwarePanel.h"

#include "services/TimeClientService.h"
#include "ui/dialogs/NtpAddServerDialog.h"

#include "PressGate.h"
#include "SettingsBench.h"
#include "TestMain.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QListView>
#include <QTimeEdit>
#include <QTimeZone>

#include <time.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The controller's scripts are keyed by the full gRPC path, while helpers such as scriptRead take
// the service and method names separately.
const char* const NtpRead = "/Zelvorin.Norvex.Time.GrpcService/GetNtpServers";

// The controller's list, once per read, in the order given.
void serveNtpLists(ModelBench& bench, const QList<QStringList>& lists)
{
    // Each list gets its own reply object: the script holds a shared pointer, so one message used
    // for all would gather the names of every list.
    for (const QStringList& list : lists) {
        auto reply = std::make_shared<Norvex::Time::GetNtpServersReply>();
        for (const QString& name : list)
            reply->add_server(name.toStdString());
        CallScript script;
        script.reply = reply;
        // A script answers one read and then gives way to the next. With {{"a.pool", "b.pool"},
        // {"a.pool"}} the page's first read shows two servers and the read after a deletion shows
        // one.
        script.times = 1;
        bench.controller->script(NtpRead, script);
    }
}

// Reads the view's model rather than the recorded calls, so it gives what the operator sees. Names
// come back raw, with any markup in them unescaped.
QStringList ntpListOf(const QWidget* page)
{
    QStringList names;
    const QAbstractItemModel* model = child<QListView>(page, "ntpServers")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

void selectNtpRow(QWidget* page, int row)
{
    auto* view = child<QListView>(page, "ntpServers");
    const QModelIndex index = view->model()->index(row, 0);
    // Replaces an earlier selection, so exactly one row is chosen.
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // Changing the selection from code does not emit clicked as a mouse press would, so the signal
    // is sent by hand to leave the page in the same state as after a real click.
    emit view->clicked(index);
}

// Relies on the click returning while the dialog is still up and on the dialog being a child of
// the page. The result is null if no dialog was opened, which callers check.
NtpAddServerDialog* openNtpDialog(QWidget* page)
{
    child<QPushButton>(page, "addNtpButton")->click();
    return page->findChild<NtpAddServerDialog*>();
}

// A press of the page or its Add dialog, what changes while its answer is out (a login as
// `meanwhile`, or the server's name blanked where that is null) and how the button is then.
struct DateTimePressRow
{
    const char* tag;
    bool addServer;
    // Null is meaningful only together with addServer: the change it selects types into the
    // dialog, which exists only in those rows.
    const char* meanwhile;
    // Makes the controller answer the held request with a non-zero status instead of success.
    bool refused;
    bool enabledAfter;
};

// clang-format off
const std::vector<DateTimePressRow> dateTimePressRows = {
    {"set clock, admin again",      false, "admin",    false, true},
    {"set clock, operator now",     false, "operator", false, false},
    {"add refused, admin again",    true,  "admin",    true,  true},
    {"add refused, operator now",   true,  "operator", true,  false},
    {"add refused, name blanked",   true,  nullptr,    true,  false},
};
// clang-format on

} // namespace

class TestDateTimeHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestDateTimeHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void clockInLocalTime();
    void uneditedClockRunsOn();
    void unreadClockIsNotSent();
    void ptpDomain();
    void unreadDomainIsNotSent();
    void deleteServer();
    void refusedDelete();
    void addDialog_data();
    void addDialog();
    void pressGatesAtTheAnswer_data();
    void pressGatesAtTheAnswer();

private:
    // Filled when the test could not be isolated; any text here skips the whole class.
    QString isolationError;
    // Made anew by init and dropped by cleanup. Pages keep using its data, so a page must not
    // outlive the test function that built it.
    std::unique_ptr<ModelBench> bench;
};

void TestDateTimeHardwarePanel::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so nothing runs against an environment
    // that is not isolated.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    // Two hours east of UTC, without daylight saving.
    qputenv("TZ", "EET-2");
    // POSIX writes the offset as hours west, so "EET-2" is UTC+2: 10:00 UTC is shown as 12:00.
    // tzset makes the C library take up the changed variable before any time is converted.
    tzset();
}

void TestDateTimeHardwarePanel::init()
{
    // A fresh controller for each test keeps scripts, stored values and recorded calls from
    // leaking into the next one.
    bench = settingsBench();
    bench->addService<TimeClientService>();
}

void TestDateTimeHardwarePanel::cleanup()
{
    // Runs after the test's local page is destroyed, also when a failed check returned early, so
    // the data goes after the page that uses it.
    bench.reset();
}

void TestDateTimeHardwarePanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    // The whole gate is one string, so a mismatch prints the state of every control at once and
    // not just the first that differs.
    const QString closed =
        QStringLiteral("notice date=off set=hidden ptp=hidden apply=hidden add=hidden delete=hidden");
    const QString open = QStringLiteral("- date=on set=shown ptp=shown apply=shown add=shown delete=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << closed;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

void TestDateTimeHardwarePanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    DateTimeHardwarePanel page(*bench->data);
    // Asks isHidden and not isVisible: the page itself is never shown here, so isVisible would be
    // false for every child whatever its gate.
    const auto shown = [&](const char* name) {
        return child(&page, name)->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown");
    };
    const QString notice = child<QLabel>(&page, "notice") ? QStringLiteral("notice") : QStringLiteral("-");
    const QString dates = child(&page, "date")->isEnabled() && child(&page, "time")->isEnabled()
                              ? QStringLiteral("on")
                              : QStringLiteral("off");
    const QString seen = QStringLiteral("%1 date=%2 set=%3 ptp=%4 apply=%5 add=%6 delete=%7")
                             .arg(notice, dates, shown("setDateTimeButton"), shown("ptpDomain"), shown("applyButton"),
                                  shown("addNtpButton"), shown("deleteNtpButton"));
    QCOMPARE(seen, gate);
    // Nothing chosen yet: nothing to delete.
    QVERIFY(!child(&page, "deleteNtpButton")->isEnabled());
}

// The controller's UTC seconds shown in local time and sent back from it.
void TestDateTimeHardwarePanel::clockInLocalTime()
{
    QVERIFY(bench->connectAndLogin("admin"));
    // 10:00 UTC on 1 January 2024 is 1704103200 seconds; the page must show it as 12:00.
    const qint64 tenUtc = QDateTime(QDate(2024, 1, 1), QTime(10, 0), QTimeZone::utc()).toSecsSinceEpoch();
    // Stores the start value in the controller through the service, so the page's read later
    // returns it.
    QCOMPARE(service<TimeClientService>(*bench->data)->setDateAndTime(tenUtc), 0);
    bench->controller->clearCalls();
    DateTimeHardwarePanel page(*bench->data);
    // Started before the page is shown, so it covers at least the time since the page read the
    // clock and can serve as the upper bound.
    QElapsedTimer open;
    open.start();
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(child<QDateEdit>(&page, "date")->date(), QDate(2024, 1, 1));
    QCOMPARE(child<QTimeEdit>(&page, "time")->time(), QTime(12, 0));
    QVERIFY(child<QLabel>(&page, "notice") == nullptr);

    // Unedited, the clock goes back as read, plus whatever whole seconds the page was open.
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "setDateTimeButton")).shown);
    const QStringList sent = requests(*bench, "Time", "Set");
    QCOMPARE(sent.size(), 1);
    // Takes the number out of the recorded text: the last word of "SetDateAndTime {timestamp:
    // 1704103200}" is "1704103200}", and chopping one character leaves the digits. Text that is no
    // number gives 0 and fails the lower bound.
    const qint64 seconds = sent.front().section(QLatin1Char(' '), -1).chopped(1).toLongLong();
    // The division drops fractions: after 1700 ms the value may be at most one second past the one
    // read.
    QVERIFY2(seconds >= tenUtc && seconds <= tenUtc + open.elapsed() / 1000, qPrintable(sent.front()));
}

// The edits stand still while the page is open; unedited, "Set Date & Time" sends the
// controller's clock as it runs now, not as it was read. An edit is sent as typed.
void TestDateTimeHardwarePanel::uneditedClockRunsOn()
{
    QVERIFY(bench->connectAndLogin("admin"));
    const qint64 tenUtc = QDateTime(QDate(2024, 1, 1), QTime(10, 0), QTimeZone::utc()).toSecsSinceEpoch();
    QCOMPARE(service<TimeClientService>(*bench->data)->setDateAndTime(tenUtc), 0);
    bench->controller->clearCalls();
    DateTimeHardwarePanel page(*bench->data);
    QElapsedTimer open;
    open.start();
    page.show();
    QVERIFY(loadsSettled(&page));
    // Slightly more than two seconds, so that at least two whole ones have passed and a clock sent
    // back as read would fail the lower bound.
    QTest::qWait(2100);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "setDateTimeButton")).shown);
    const QStringList sent = requests(*bench, "Time", "Set");
    QCOMPARE(sent.size(), 1);
    const qint64 seconds = sent.front().section(QLatin1Char(' '), -1).chopped(1).toLongLong();
    QVERIFY2(seconds >= tenUtc + 2 && seconds <= tenUtc + open.elapsed() / 1000, qPrintable(sent.front()));

    bench->controller->clearCalls();
    // Changing the time alone is enough to end the running on: 12:15 local must go out as exactly
    // 10:15 UTC, with no seconds added for the time the page was open.
    child<QTimeEdit>(&page, "time")->setTime(QTime(12, 15));
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "setDateTimeButton")).shown);
    const qint64 typed = QDateTime(QDate(2024, 1, 1), QTime(10, 15), QTimeZone::utc()).toSecsSinceEpoch();
    QCOMPARE(requests(*bench, "Time", "Set"),
             QStringList({QStringLiteral("SetDateAndTime {timestamp: %1}").arg(typed)}));
}

// A clock that could not be read is not sent back as 1970; an edit makes it the operator's.
void TestDateTimeHardwarePanel::unreadClockIsNotSent()
{
    QVERIFY(bench->connectAndLogin("admin"));
    // The status 0 is not what fails here: the call itself ends with UNAVAILABLE, so no value
    // arrives.
    scriptRead(*bench, "Time", "GetDateAndTime", 0, grpc::StatusCode::UNAVAILABLE);
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(child(&page, "date")->property("valid").toString(), QStringLiteral("false"));
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "setDateTimeButton"));
    // The press must report the unread clock, not just do nothing.
    QVERIFY(seen.shown);
    QCOMPARE(seen.message, QStringLiteral("Failed to set date and time. The following error occurred: <br>"));
    QVERIFY2(seen.errors.contains(QStringLiteral("not sent")), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Time", "Set"), QStringList());

    // Once both parts are typed the same button sends them: 08:30 local on 4 March 2025 is 06:30
    // UTC.
    child<QDateEdit>(&page, "date")->setDate(QDate(2025, 3, 4));
    child<QTimeEdit>(&page, "time")->setTime(QTime(8, 30));
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "setDateTimeButton")).shown);
    const qint64 sent = QDateTime(QDate(2025, 3, 4), QTime(6, 30), QTimeZone::utc()).toSecsSinceEpoch();
    QCOMPARE(requests(*bench, "Time", "Set"),
             QStringList({QStringLiteral("SetDateAndTime {timestamp: %1}").arg(sent)}));
}

// Unedited: nothing; once edited, every press sends it until the page is shown again.
void TestDateTimeHardwarePanel::ptpDomain()
{
    QVERIFY(bench->connectAndLogin("factory"));
    // Starts from 4 so that a value read from the controller differs from the 0 shown when the
    // read fails.
    QCOMPARE(service<TimeClientService>(*bench->data)->setPtpDomain(4), 0);
    bench->controller->clearCalls();
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(valuesOf(&page, {"ptpDomain"}), QStringList({"4"}));
    auto* apply = child<QPushButton>(&page, "applyButton");
    QVERIFY(!applyAndRead(apply).shown);
    QCOMPARE(requests(*bench, "Time", "Set"), QStringList());
    edit(child(&page, "ptpDomain"), 9);
    // Two presses after one edit give two identical requests: a successful send does not make the
    // field unedited.
    QVERIFY(!applyAndRead(apply).shown);
    QVERIFY(!applyAndRead(apply).shown);
    QCOMPARE(requests(*bench, "Time", "Set"), QStringList({"SetPtpDomain {domain: 9}", "SetPtpDomain {domain: 9}"}));
    // Showing the page again reads the domain anew and forgets the edit, so the next press sends
    // nothing.
    page.hide();
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(apply).shown);
    QCOMPARE(requests(*bench, "Time", "Set"), QStringList());

    scriptRead(*bench, "Time", "SetPtpDomain", 4);
    // The edit is needed for the refusal to be met at all, since an unedited domain is not sent.
    edit(child(&page, "ptpDomain"), 10);
    const ErrorSeen seen = applyAndRead(apply);
    QVERIFY(seen.shown);
    QCOMPARE(seen.message, QStringLiteral("Failed to set PTP domain. The following error occurred: <br>"));
    // This error line opens with a space, where a refused deletion opens with the server's name.
    QVERIFY2(seen.errors.startsWith(QLatin1Char(' ')), qPrintable(seen.errors));
}

void TestDateTimeHardwarePanel::unreadDomainIsNotSent()
{
    QVERIFY(bench->connectAndLogin("admin"));
    // The controller holds 4, so the 0 seen below shows that the refused read left the field at
    // its start value.
    QCOMPARE(service<TimeClientService>(*bench->data)->setPtpDomain(4), 0);
    scriptRead(*bench, "Time", "GetPtpDomain", 0, grpc::StatusCode::PERMISSION_DENIED);
    bench->controller->clearCalls();
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(valuesOf(&page, {"ptpDomain"}), QStringList({"0"}));
    // An untouched domain would be skipped without a word; touched but still unread, it must raise
    // an error and stay unsent.
    touch(child(&page, "ptpDomain"));
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QCOMPARE(requests(*bench, "Time", "Set"), QStringList());
}

void TestDateTimeHardwarePanel::deleteServer()
{
    QVERIFY(bench->connectAndLogin("admin"));
    // The first list is for showing the page, the second for the read that follows the deletion.
    serveNtpLists(*bench, {{"a.pool", "b.pool"}, {"a.pool"}});
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(ntpListOf(&page), QStringList({"a.pool", "b.pool"}));
    selectNtpRow(&page, 1);
    // The button starts disabled, as the gates test checks; choosing a row is what enables it.
    QVERIFY(child(&page, "deleteNtpButton")->isEnabled());
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "deleteNtpButton")).shown);
    QCOMPARE(requests(*bench, "Time", "DeleteNtpServer"), QStringList({"DeleteNtpServer {server: \"b.pool\"}"}));
    QCOMPARE(ntpListOf(&page), QStringList({"a.pool"}));
}

// A refused deletion is one line, not silence.
void TestDateTimeHardwarePanel::refusedDelete()
{
    QVERIFY(bench->connectAndLogin("admin"));
    // The same list twice, so the outcome is the same whether or not the page reads again after
    // the refusal. The markup in the name tests escaping.
    serveNtpLists(*bench, {{"a.pool", "<b>x</b>"}, {"a.pool", "<b>x</b>"}});
    scriptRead(*bench, "Time", "DeleteNtpServer", 4);
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    selectNtpRow(&page, 1);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "deleteNtpButton"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.message, QStringLiteral("Failed to delete NTP server. The following errors occurred: <br>"));
    // The name must be escaped in the error, which is shown as rich text, or it would turn bold
    // instead of being readable. In the list below it stays as the controller gave it.
    QVERIFY2(seen.errors.startsWith(QStringLiteral("&lt;b&gt;x&lt;/b&gt; -")), qPrintable(seen.errors));
    QVERIFY(!seen.errors.contains(QStringLiteral("<br/>")));
    QCOMPARE(ntpListOf(&page), QStringList({"a.pool", "<b>x</b>"}));
}

void TestDateTimeHardwarePanel::addDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("list");
    // Counts the page's own first read, so 1 means the list was not read again and 2 means it was,
    // after an accepted server.
    QTest::addColumn<int>("reads");

    // clang-format off
    QTest::newRow("added") << " c.pool " << false << false << QStringList({"AddNtpServer {server: \"c.pool\"}"})
                           << false << QStringList({"a.pool", "c.pool"}) << 2;
    QTest::newRow("refused") << "c.pool" << true << false << QStringList({"AddNtpServer {server: \"c.pool\"}"})
                             << true << QStringList({"a.pool"}) << 1;
    // Spaces alone leave the Add button disabled, so nothing is pressed and the dialog stays open.
    QTest::newRow("blank") << "   " << false << false << QStringList() << true << QStringList({"a.pool"}) << 1;
    QTest::newRow("cancel") << "c.pool" << false << true << QStringList() << false << QStringList({"a.pool"}) << 1;
    // clang-format on
}

// "Add" accepts only when the controller took the server; the list is read again only then.
void TestDateTimeHardwarePanel::addDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(bool, cancel);
    QFETCH(QStringList, added);
    QFETCH(bool, open);
    QFETCH(QStringList, list);
    QFETCH(int, reads);

    QVERIFY(bench->connectAndLogin("admin"));
    // The second list is handed out only on another read, so "c.pool" appearing in the view proves
    // that the page asked the controller and did not add the name itself.
    serveNtpLists(*bench, {{"a.pool"}, {"a.pool", "c.pool"}});
    if (refused)
        scriptRead(*bench, "Time", "AddNtpServer", 4);
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Becomes null by itself when the dialog is deleted, which lets the checks below tell a
    // destroyed dialog from a hidden one.
    QPointer<NtpAddServerDialog> dialog = openNtpDialog(&page);
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    child<QLineEdit>(dialog, "server")->setText(typed);
    auto* add = child<QPushButton>(dialog, "addButton");
    // The gate goes by the trimmed text: " c.pool " enables Add and is sent as "c.pool".
    QCOMPARE(add->isEnabled(), !typed.trimmed().isEmpty());
    // Stays at its default where nothing is applied, so cancelled and blank rows count as showing
    // no error.
    ErrorSeen seen;
    if (cancel)
        child<QPushButton>(dialog, "cancelButton")->click();
    else if (add->isEnabled())
        seen = applyAndRead(add);
    QCOMPARE(seen.shown, refused);
    if (refused)
        QVERIFY2(!seen.errors.isEmpty() && !seen.errors.contains(QStringLiteral("<br/>")), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Time", "AddNtpServer"), added);
    // A dialog closed with deleteLater lives on until the event loop handles the deletion; this
    // handles it now, so the null check below does not depend on timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(!dialog.isNull() && dialog->isVisible(), open);
    if (!open)
        QVERIFY(dialog.isNull());
    // The list is read again off the GUI thread, which a busy machine may take a while to run.
    QTRY_COMPARE_WITH_TIMEOUT(requests(*bench, "Time", "GetNtpServers").size(), reads, 30000);
    // Waited for separately, because the controller records the request before its answer has
    // reached the view.
    QTRY_COMPARE_WITH_TIMEOUT(ntpListOf(&page), list, 30000);
    // Removes a dialog that the row leaves open; where it is already gone the pointer is null and
    // this does nothing.
    delete dialog.data();
}

void TestDateTimeHardwarePanel::pressGatesAtTheAnswer_data()
{
    QTest::addColumn<int>("row");
    // The rows travel as indexes, which needs no metatype for the struct.
    for (int row = 0; row < int(dateTimePressRows.size()); ++row)
        QTest::addRow("%s", dateTimePressRows[size_t(row)].tag) << row;
}

// Set Date & Time and the dialog's Add come back as their gates say when the answer lands: a
// user below administrator logged in meanwhile, or a name blanked meanwhile, leaves them disabled.
void TestDateTimeHardwarePanel::pressGatesAtTheAnswer()
{
    QFETCH(int, row);
    const DateTimePressRow& entry = dateTimePressRows[size_t(row)];

    QVERIFY(bench->connectAndLogin("admin"));
    // One list is enough: the rows that add a server are all refused, and a refusal does not read
    // the list again.
    serveNtpLists(*bench, {{"a.pool"}});
    DateTimeHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QPointer<NtpAddServerDialog> dialog;
    QPushButton* button = child<QPushButton>(&page, "setDateTimeButton");
    if (entry.addServer) {
        dialog = openNtpDialog(&page);
        QVERIFY(dialog);
        child<QLineEdit>(dialog, "server")->setText(QStringLiteral("c.pool"));
        button = child<QPushButton>(dialog, "addButton");
    }
    // A disabled button would ignore the press, and no request would go out to be held.
    QVERIFY(button->isEnabled());
    // A name typed while the Add is out leaves the button busy; blanked, it gates the answer.
    bool busyMeanwhile = true;
    const std::function<bool()> change =
        entry.meanwhile ? loginAs(*bench, QString::fromLatin1(entry.meanwhile))
                        : std::function<bool()>([&dialog, &busyMeanwhile, button] {
                              // A valid name would normally enable Add, so typing one shows
                              // whether the outstanding request still keeps the button disabled.
                              // Clearing it afterwards sets the gate that must hold once the
                              // answer arrives.
                              child<QLineEdit>(dialog, "server")->setText(QStringLiteral("d.pool"));
                              busyMeanwhile = !button->isEnabled();
                              child<QLineEdit>(dialog, "server")->clear();
                              return true;
                          });
    CallScript answer;
    if (entry.refused)
        answer.statusCode = 4;
    const std::string method =
        std::string("/Zelvorin.Norvex.Time.GrpcService/") + (entry.addServer ? "AddNtpServer" : "SetDateAndTime");
    // Holds the answer to the pressed button's request, runs the change and then lets the answer
    // land. The change refers to locals of this function, so it must not be kept beyond it.
    const PressGateSeen seen = pressWhileTheGateChanges(*bench, button, method, change, answer);
    // Checked first, so that trouble in the sequence itself is reported as such and not as a wrong
    // button state.
    QVERIFY2(seen.problem.isEmpty(), qPrintable(seen.problem));
    QCOMPARE(seen.report.shown, entry.refused ? 1 : 0);
    QCOMPARE(seen.enabledAfter, entry.enabledAfter);
    QVERIFY(busyMeanwhile);
    // Neither the change of user or name nor the answer may send the request a second time.
    QCOMPARE(int(bench->controller->calls(method).size()), 1);
    delete dialog.data();
}

NORVEX_ISOLATED_TEST_MAIN(TestDateTimeHardwarePanel)
#include "tst_datetimehardwarepanel.moc"
