/*
 * Checks a MenuBar from the outside: what its entries allow for a role, how its buttons follow the
 * controller, and which signals they raise. A fresh ModelBench supplies accounts, data models and
 * a scripted controller, and the bar under test is built on the bench's data. Some tests log in
 * and start the streams so that changes arrive through the services; others feed the models
 * directly or just click. Widgets and actions are found by object name, so renaming one in the bar
 * breaks the lookups here. Services and scripted replies are set up before the login, and a login
 * comes before the streams start.
 */
#include "ui/windows/MenuBar.h"
#include "services/LogClientService.h"
#include "services/StatusClientService.h"
#include "ui/widgets/NotificationButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string MenuBarStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// Ends in a slash so that a method name can be appended, as in LogService + "GetEnable".
const std::string LogService = "/Zelvorin.Norvex.Log.GrpcService/";

// The entries the role decides about, with what each role may use.
const QStringList OperatorTools = {"trueNorth",         "handwheelTest",      "joystickTest",  "scopeRecorder",
                                   "restartController", "shutdownController", "changePassword"};
// These stay enabled in every expected list, whatever the role, so expectedGates takes no argument
// for them.
const QStringList FreeTools = {"saveWindowLayout", "clearWindowLayout", "bringWindowsToFront"};

// The result is null when the bar has no action of that object name; gate turns that into
// "missing". The action still belongs to the bar.
QAction* action(const MenuBar& bar, const QString& name)
{
    return bar.findChild<QAction*>(name);
}

// "enabled", "disabled", "hidden" (hidden and disabled) or "hidden, enabled".
QString gate(const MenuBar& bar, const QString& name)
{
    const QAction* entry = action(bar, name);
    if (!entry)
        return QStringLiteral("missing");
    // Visibility is read first, so that a hidden entry which is still enabled gets a text of its
    // own and does not pass for "hidden".
    if (!entry->isVisible())
        return entry->isEnabled() ? QStringLiteral("hidden, enabled") : QStringLiteral("hidden");
    return entry->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

// Yields "name=state" texts, so a failed comparison names the entry. The order is operator tools,
// free tools, then manageUsers, and expectedGates must build the same order because the lists are
// compared element by element.
QStringList gates(const MenuBar& bar)
{
    QStringList result;
    for (const QString& name : OperatorTools + FreeTools + QStringList{"manageUsers"})
        result << name + QLatin1Char('=') + gate(bar, name);
    return result;
}

// changePassword has its own argument because a viewer finds it hidden while the other operator
// tools are only disabled. For ("disabled", "hidden", "hidden") the list starts with
// "trueNorth=disabled", has "changePassword=hidden" and "saveWindowLayout=enabled" further on, and
// ends with "manageUsers=hidden".
QStringList expectedGates(const QString& operatorTools, const QString& changePassword, const QString& manageUsers)
{
    QStringList result;
    for (const QString& name : OperatorTools)
        result << name + QLatin1Char('=') + (name == QLatin1String("changePassword") ? changePassword : operatorTools);
    for (const QString& name : FreeTools)
        result << name + QStringLiteral("=enabled");
    result << QStringLiteral("manageUsers=") + manageUsers;
    return result;
}

// Gives both axes the same flag: true is the baseline without a fault, false raises the fault that
// flashing expects as "error".
Norvex::Status::Status servoStatus(bool okay)
{
    Norvex::Status::Status status;
    for (int axis = 0; axis < 2; ++axis)
        status.add_axis()->set_servookay(okay);
    return status;
}

} // namespace

// Qt Test runs the private slots as tests, once for each row of the matching _data slot, with init
// and cleanup around each row.
class TestMenuBar : public QObject
{
    Q_OBJECT

public:
    // The error is stored, not acted on here, because a skip has to be raised from a running test
    // function; initTestCase does that, which skips the whole class.
    explicit TestMenuBar(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roleGates_data();
    void roleGates();
    void flashing_data();
    void flashing();
    void logging_data();
    void logging();
    void loggingFollowsTheController();
    void views_data();
    void views();
    void entriesEmitTheirSignals_data();
    void entriesEmitTheirSignals();
    void menuIconsDrawnWhenFirstOpened_data();
    void menuIconsDrawnWhenFirstOpened();

private:
    QString isolationError;
    // Lives from init to cleanup. The bars are locals of the test functions, so they are gone
    // before the bench they were built on.
    std::unique_ptr<ModelBench> bench;
};

void TestMenuBar::initTestCase()
{
    // AppData's server model listens for beacons, so the test keeps to a namespace of its own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestMenuBar::init()
{
    // A new bench for each row keeps logins, scripts and model state from leaking into the next
    // one.
    bench = std::make_unique<ModelBench>();
    // The number after the password sets the accounts apart. roleGates expects different gates for
    // 1, 2 and 3, and the same for 3 and 4.
    bench->serveAccounts(
        {{"viewer", "secret", 1}, {"operator", "secret", 2}, {"admin", "secret", 3}, {"factory", "secret", 4}});
    // Its stream is the one the bench waits for when the streams start.
    QVERIFY(bench->addService<StatusClientService>());
}

void TestMenuBar::cleanup()
{
    // Qt Test calls this after a failed row as well.
    bench.reset();
}

void TestMenuBar::roleGates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("builtLoggedIn");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QStringList>("stopped");

    const QStringList viewer = expectedGates("disabled", "hidden", "hidden");
    const QStringList operate = expectedGates("enabled", "enabled", "hidden");
    const QStringList administer = expectedGates("enabled", "enabled", "enabled");
    // A bar built before the login has to react to the start, while one built afterwards must pick
    // up the role during its construction.
    for (bool builtLoggedIn : {false, true}) {
        const char* when = builtLoggedIn ? "built after login" : "built before";
        QTest::addRow("%s: view", when) << "viewer" << builtLoggedIn << viewer << viewer;
        QTest::addRow("%s: operate", when) << "operator" << builtLoggedIn << operate << operate;
        // After a stop the administrator's list differs from the started one in manageUsers alone,
        // "enabled" turning into "hidden". That is exactly the operator's list, so it is reused.
        QTest::addRow("%s: admin", when) << "admin" << builtLoggedIn << administer << operate;
        QTest::addRow("%s: factory", when) << "factory" << builtLoggedIn << administer << operate;
    }
}

// Before the first start every tool is open but user management; each start applies the role of
// the logged-in user, and a stop hides user management only.
void TestMenuBar::roleGates()
{
    QFETCH(QString, user);
    QFETCH(bool, builtLoggedIn);
    QFETCH(QStringList, started);
    QFETCH(QStringList, stopped);

    std::unique_ptr<MenuBar> bar;
    if (!builtLoggedIn) {
        bar = std::make_unique<MenuBar>(*bench->data);
        // Before any login manageUsers is visible but disabled; it becomes hidden only through a
        // start without the right or through a stop.
        QCOMPARE(gates(*bar), expectedGates("enabled", "enabled", "disabled"));
    }
    QVERIFY(bench->connectAndLogin(user));
    QVERIFY(bench->startStreams(MenuBarStatusStream));
    if (builtLoggedIn)
        bar = std::make_unique<MenuBar>(*bench->data);
    QCOMPARE(gates(*bar), started);

    bench->stopStreams();
    QCOMPARE(gates(*bar), stopped);

    // The next login is a viewer's or an operator's, and its role holds from then on.
    const QString next = user == QLatin1String("viewer") ? QStringLiteral("operator") : QStringLiteral("viewer");
    // The viewer row goes on as operator, so closed tools must open again; the other rows go on as
    // viewer, so open tools must close.
    QVERIFY(bench->connectAndLogin(next));
    QVERIFY(bench->startStreams(MenuBarStatusStream));
    QCOMPARE(gates(*bar), next == QLatin1String("viewer") ? expectedGates("disabled", "hidden", "hidden")
                                                          : expectedGates("enabled", "enabled", "hidden"));
}

void TestMenuBar::flashing_data()
{
    QTest::addColumn<bool>("servoOkay");
    QTest::addColumn<bool>("dehydratorWarns");
    QTest::addColumn<bool>("flashing");
    QTest::addColumn<QString>("state");

    // Without flashing the state column is not compared, so it is left empty.
    QTest::newRow("all well") << true << false << false << "";
    QTest::newRow("dehydrator warning") << true << true << true << "warning";
    QTest::newRow("fault") << false << false << true << "error";
    QTest::newRow("fault over warning") << false << true << true << "error";
}

// The status button shows the worst of the controller's faults and the dehydrator's warnings,
// and falls quiet, its flash cleared, once both are gone.
void TestMenuBar::flashing()
{
    QFETCH(bool, servoOkay);
    QFETCH(bool, dehydratorWarns);
    QFETCH(bool, flashing);
    QFETCH(QString, state);

    MenuBar bar(*bench->data);
    auto* button = bar.findChild<NotificationButton*>(QStringLiteral("status"));
    QVERIFY(button);
    // The models are fed directly, without login or streams. Starting from a healthy status makes
    // sure that a later flash comes from the row's own values.
    bench->data->statusModel.onStatus(servoStatus(true));
    QVERIFY(!button->isFlashing());

    // An enabled dehydrator that reports nothing is a warning.
    bench->data->dehydratorModel.onEnableChanged(dehydratorWarns);
    // The same empty status is sent in all rows, so the enable flag alone decides whether there is
    // a warning.
    bench->data->dehydratorModel.onStatus(Norvex::Dehydrator::Status());
    bench->data->statusModel.onStatus(servoStatus(servoOkay));
    QCOMPARE(button->isFlashing(), flashing);
    if (flashing) {
        QCOMPARE(button->flashState(), state);
        // Called directly instead of waiting for a flash to come round; afterwards the "flash"
        // property must hold the state.
        button->onFlash();
        QCOMPARE(button->property("flash").toString(), state);
    }

    bench->data->statusModel.onStatus(servoStatus(true));
    bench->data->dehydratorModel.onEnableChanged(false);
    QVERIFY(!button->isFlashing());
    // Rows that never flashed pass even if the property was never set, since an invalid QVariant
    // also converts to an empty string.
    QCOMPARE(button->property("flash").toString(), QString());
}

void TestMenuBar::logging_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("shown");

    QTest::newRow("logging on") << true << true << false << true;
    QTest::newRow("logging off") << true << false << false << false;
    // The scripted reply still says true here and in the next row, so a button that is checked
    // would show that the bar ignored the refusal or the absent service.
    QTest::newRow("read refused") << true << true << true << false;
    QTest::newRow("no log service") << false << true << false << false;
}

// The start reads the controller's logging state into the button and the menu; a stop clears it.
void TestMenuBar::logging()
{
    QFETCH(bool, registered);
    QFETCH(bool, served);
    QFETCH(bool, refused);
    QFETCH(bool, shown);

    if (registered)
        QVERIFY(bench->addService<LogClientService>());
    Norvex::Log::GetEnableReply reply;
    reply.set_enable(served);
    CallScript script;
    script.reply = std::make_shared<Norvex::Log::GetEnableReply>(reply);
    if (refused)
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    bench->controller->script(LogService + "GetEnable", script);

    MenuBar bar(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(MenuBarStatusStream));
    // The logging state is read by a call of its own, so the checks wait until that load has
    // finished.
    QVERIFY(loadsSettle(bar));
    auto* button = bar.findChild<QPushButton*>(QStringLiteral("log"));
    QCOMPARE(button->isChecked(), shown);
    QCOMPARE(action(bar, "logEnable")->isChecked(), shown);
    // The log settings are open only while logging is off.
    QCOMPARE(action(bar, "logSettings")->isEnabled(), !shown);

    bench->stopStreams();
    QVERIFY(!button->isChecked());
    QVERIFY(!action(bar, "logEnable")->isChecked());
    QVERIFY(action(bar, "logSettings")->isEnabled());
}

// Checking "Enable" asks for the start dialog and stays unchecked until the controller reports
// logging; unchecking it stops logging at the controller.
void TestMenuBar::loggingFollowsTheController()
{
    auto* log = bench->addService<LogClientService>();
    QVERIFY(log);
    MenuBar bar(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(MenuBarStatusStream));
    QVERIFY(loadsSettle(bar));
    QAction* enable = action(bar, "logEnable");
    QSignalSpy startAsked(&bar, &MenuBar::logStartClicked);

    // Triggering a checkable action toggles it first, so the bar itself has to take the check mark
    // back.
    enable->trigger();
    QCOMPARE(startAsked.count(), 1);
    QVERIFY(!enable->isChecked());
    QVERIFY(action(bar, "logSettings")->isEnabled());

    // Stands in for the controller's report by raising the service's signal. The next line
    // delivers whatever is queued for the bar without running the whole event loop.
    emit log->onEnableChanged(true);
    QCoreApplication::sendPostedEvents(&bar);
    QVERIFY(enable->isChecked());
    QVERIFY(bar.findChild<QPushButton*>(QStringLiteral("log"))->isChecked());
    QVERIFY(!action(bar, "logSettings")->isEnabled());

    // The count is taken relative to this point, so Stop calls from earlier steps would not
    // matter.
    const std::size_t before = bench->controller->calls(LogService + "Stop").size();
    enable->trigger();
    QVERIFY(bench->settle());
    // Still one: unchecking must not ask for the start dialog again.
    QCOMPARE(startAsked.count(), 1);
    QCOMPARE(bench->controller->calls(LogService + "Stop").size(), before + 1);
}

void TestMenuBar::views_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("announced");

    // A chosen id of -1 means that setView is not called, so this row sees just the announcements
    // made while adding: 4 becomes current, 7 and 9 change nothing.
    QTest::newRow("first added becomes current") << QList<int>{4, 7, 9} << -1 << 0 << QList<int>{4};
    QTest::newRow("set by id") << QList<int>{4, 7, 9} << 9 << 2 << QList<int>{4, 9};
    QTest::newRow("unknown id picks the first") << QList<int>{4, 7, 9} << 5 << 0 << QList<int>{4};
    QTest::newRow("empty selector") << QList<int>{} << 3 << -1 << QList<int>{};
}

// The view selector announces the row and the view id of each new current entry.
void TestMenuBar::views()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, chosen);
    QFETCH(int, row);
    QFETCH(QList<int>, announced);

    MenuBar bar(*bench->data);
    QSignalSpy changes(&bar, &MenuBar::viewChanged);
    for (int id : ids)
        bar.addView(QStringLiteral("View %1").arg(id), id);
    if (chosen >= 0) {
        // Moves off the first entry and forgets the announcements so far, so that going back to
        // the first is a real change. With 4, 7, 9 and chosen 9 the spy then sees 4 and 9; with
        // the unknown 5 it sees only 4, because the first entry is already current.
        bar.setView(7);
        changes.clear();
        // first() must not be called on an empty list.
        if (!ids.isEmpty())
            bar.setView(ids.first());
        bar.setView(chosen);
    }
    QCOMPARE(bar.findChild<QComboBox*>(QStringLiteral("view"))->currentIndex(), row);
    QList<int> seen;
    for (const QList<QVariant>& change : changes) {
        // The signal carries the row, then the id. value() returns 0 for a row outside the list
        // instead of asserting.
        QCOMPARE(change.at(1).toInt(), ids.value(change.at(0).toInt()));
        seen << change.at(1).toInt();
    }
    QCOMPARE(seen, announced);
}

void TestMenuBar::entriesEmitTheirSignals_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("signal");

    // The prefix "button:" selects a push button, and a bare name selects an action. SIGNAL puts a
    // "2" before the signature, which the test also adds when it looks for the match.
    QTest::newRow("server") << "button:server" << QByteArray(SIGNAL(changeServer()));
    QTest::newRow("status") << "button:status" << QByteArray(SIGNAL(statusClicked()));
    QTest::newRow("settings") << "button:settings" << QByteArray(SIGNAL(settingsClicked()));
    QTest::newRow("help") << "button:help" << QByteArray(SIGNAL(helpClicked()));
    QTest::newRow("new window") << "button:newWindow" << QByteArray(SIGNAL(newWindowClicked()));
    QTest::newRow("log settings") << "logSettings" << QByteArray(SIGNAL(logSettings()));
    QTest::newRow("log files") << "logFiles" << QByteArray(SIGNAL(logFiles()));
    QTest::newRow("true north") << "trueNorth" << QByteArray(SIGNAL(trueNorthClicked()));
    QTest::newRow("hand wheel") << "handwheelTest" << QByteArray(SIGNAL(handwheelTestClicked()));
    QTest::newRow("joystick") << "joystickTest" << QByteArray(SIGNAL(joystickTestClicked()));
    QTest::newRow("save layout") << "saveWindowLayout" << QByteArray(SIGNAL(saveWindowLayout()));
    QTest::newRow("clear layout") << "clearWindowLayout" << QByteArray(SIGNAL(clearWindowLayout()));
    QTest::newRow("scope recorder") << "scopeRecorder" << QByteArray(SIGNAL(scopeRecorderClicked()));
    QTest::newRow("change password") << "changePassword" << QByteArray(SIGNAL(changePasswordClicked()));
    QTest::newRow("restart") << "restartController" << QByteArray(SIGNAL(restartKmrbClicked()));
    QTest::newRow("shutdown") << "shutdownController" << QByteArray(SIGNAL(shutdownKmrbClicked()));
}

// Each button and tool entry raises its own signal and no other.
void TestMenuBar::entriesEmitTheirSignals()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, signal);

    MenuBar bar(*bench->data);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QStringList expected;
    QStringList seen;
    const QMetaObject& meta = MenuBar::staticMetaObject;
    // Starting at methodOffset leaves out signals inherited from the base classes.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        const QByteArray name = QByteArray("2") + method.methodSignature();
        spies.push_back(std::make_unique<QSignalSpy>(&bar, name.constData()));
        if (name == signal)
            expected << QString::fromLatin1(method.methodSignature());
    }
    // Catches a signature in the table that the bar does not declare, which would otherwise leave
    // nothing to expect.
    QCOMPARE(expected.size(), 1);
    if (entry.startsWith(QLatin1String("button:"))) {
        // Drops the seven characters of "button:", so "button:server" becomes "server".
        auto* button = bar.findChild<QPushButton*>(entry.mid(7));
        QVERIFY(button);
        button->click();
    } else {
        QAction* item = action(bar, entry);
        QVERIFY(item);
        // Works without a login because the operator tools are enabled until the first start; a
        // disabled action would not trigger.
        item->trigger();
    }
    // Adds one text per emission, so a signal raised twice fails just like a wrong one.
    for (const auto& spy : spies) {
        for (int emission = 0; emission < spy->count(); ++emission)
            seen << QString::fromLatin1(spy->signal());
    }
    QCOMPARE(seen, expected);
}

namespace {

// One menu to check: the row's name, the object name of the button that owns the menu, and the
// entries expected in it.
struct MenuIcons
{
    const char* name;
    const char* button;
    // Entries and their pictures, "" for an entry without one.
    std::vector<std::pair<const char*, const char*>> entries;
};

const MenuIcons MenuIconCases[] = {
    {"log menu",
     "log",
     {{"logEnable", ""}, {"logSettings", ":/images/cogs.svg"}, {"logFiles", ":/images/folder-open.svg"}}},
    {"tools menu",
     "tools",
     {{"trueNorth", ":/icons/location-arrow.svg"},
      {"handwheelTest", ":/icons/dharmachakra.svg"},
      {"joystickTest", ":/icons/joystick.svg"},
      {"saveWindowLayout", ":/icons/window.svg"},
      {"clearWindowLayout", ":/icons/window.svg"},
      {"bringWindowsToFront", ""},
      {"scopeRecorder", ":/icons/record-vinyl.svg"},
      {"changePassword", ":/icons/user-secret.svg"},
      {"manageUsers", ":/icons/users.svg"},
      {"restartController", ":/icons/rotate-right.svg"},
      {"shutdownController", ":/icons/power-off.svg"}}},
};

} // namespace

void TestMenuBar::menuIconsDrawnWhenFirstOpened_data()
{
    QTest::addColumn<int>("index");
    // The row carries an index because a test data column needs a type known to Qt's meta-type
    // system, which this struct is not.
    for (int index = 0; index < int(std::size(MenuIconCases)); ++index)
        QTest::newRow(MenuIconCases[index].name) << index;
}

// No icon is drawn before a menu opens; as it opens, each entry shows its picture at its size.
void TestMenuBar::menuIconsDrawnWhenFirstOpened()
{
    QFETCH(int, index);
    const MenuIcons& row = MenuIconCases[index];

    MenuBar bar(*bench->data);
    bar.show();
    // Waiting for the window first means the check below also proves that showing the bar draws no
    // icons.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    for (const auto& [entry, picture] : row.entries) {
        QAction* item = action(bar, QLatin1String(entry));
        QVERIFY2(item, entry);
        QVERIFY2(item->icon().isNull(), entry);
    }
    auto* button = bar.findChild<QPushButton*>(QLatin1String(row.button));
    QVERIFY(button && button->menu());
    QMenu* menu = button->menu();
    // popup returns at once, unlike exec, so the test can go on to look at the open menu.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QTRY_VERIFY(menu->isVisible());
    for (const auto& [entry, picture] : row.entries) {
        const QIcon icon = action(bar, QLatin1String(entry))->icon();
        if (!*picture) {
            QVERIFY2(icon.isNull(), entry);
            continue;
        }
        const QPixmap expected{QString::fromLatin1(picture)};
        // A picture that fails to load must stop the row here, or the icon would be compared with
        // an empty image.
        QVERIFY2(!expected.isNull(), picture);
        // Exactly one size is allowed, the picture's own, before the pixels are compared.
        QCOMPARE(icon.availableSizes(), QList<QSize>{expected.size()});
        QCOMPARE(icon.pixmap(expected.size()).toImage(), expected.toImage());
    }
    menu->close();
}

NORVEX_ISOLATED_TEST_MAIN(TestMenuBar)

#include "tst_menubar.moc"
