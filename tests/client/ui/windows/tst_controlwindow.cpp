/*
 * Drives a ControlWindow through its menu entries, buttons and view selector, then checks which
 * calls the controller received and which windows are left. The restart and shutdown questions
 * block inside trigger(), so a test first arms a poller with answer(), readErrorDialog() or
 * onNextModal() and only then triggers the action; the poller works from the dialog's own event
 * loop and fills a struct the test reads afterwards. init() builds a fresh bench for a test
 * function or data row, and the tests add their further services before they connect. The two
 * tests that build a MainWindow drop the bench first.
 */
#include "ui/windows/ControlWindow.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/LogClientService.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/LogFileDialog.h"
#include "ui/dialogs/LogSettingsDialog.h"
#include "ui/dialogs/LogStartDialog.h"
#include "ui/dialogs/ManageUsersDialog.h"
#include "ui/dialogs/PasswordDialog.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/MenuBar.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string RestartCall = "/Zelvorin.Norvex.System.GrpcService/Restart";
const std::string ShutdownCall = "/Zelvorin.Norvex.System.GrpcService/Shutdown";

// Runs `handle` on the next modal window that opens, from the event loop of its exec.
void onNextModal(std::function<void(QWidget*)> handle)
{
    // The timer has no parent and outlives this call; it frees itself once it has found a modal
    // window. Whatever `handle` captured by reference must therefore live until then.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before `handle` runs, because closing or clicking a dialog can spin events,
            // and a second tick would handle the same or a later window again. Deletion is
            // deferred since this lambda, and the `handle` stored in it, belong to the timer's own
            // connection.
            poll->stop();
            poll->deleteLater();
            handle(modal);
        }
    });
    poll->start(10);
}

// The texts of the question box, then presses the answer.
struct Question
{
    // Stays empty if no message box was met, so the comparison with the expected question fails.
    QString text;
    QString informative;
    // True when No is the button that Enter would press, so a stray key does not confirm.
    bool defaultIsNo = false;
};

// `seen` is written later from the event loop, so it has to outlive the action that opens the box.
void answer(Question& seen, QMessageBox::StandardButton button)
{
    onNextModal([&seen, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Another kind of modal is closed rather than left open: its exec() would otherwise never
        // return and the test would hang instead of failing on the empty texts.
        if (!box) {
            modal->close();
            return;
        }
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        // Comes last, since the click ends the box's exec() and its owner may then destroy it.
        box->button(button)->click();
    });
}

// What the error dialog showed, read before it is closed.
struct ErrorSeen
{
    // Separates "no ErrorDialog came" from one that came with empty texts.
    bool shown = false;
    QString title;
    QString message;
    QString errors;
};

// Takes the next modal of whatever type, but records only an ErrorDialog. It closes the window in
// both cases so that the blocked caller can go on.
void readErrorDialog(ErrorSeen& seen)
{
    onNextModal([&seen](QWidget* modal) {
        if (auto* dialog = qobject_cast<ErrorDialog*>(modal)) {
            seen.shown = true;
            seen.title = dialog->windowTitle();
            seen.message = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
            seen.errors = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
        }
        modal->close();
    });
}

// Looks the entry up by the action's object name, not its visible text, so rewording a menu leaves
// the tests alone.
QAction* menuAction(ControlWindow& window, const char* name)
{
    return window.findChild<MenuBar*>()->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TestControlWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestControlWindow(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void confirmation_data();
    void confirmation();
    void refusedCallShowsTheErrorDialog_data();
    void refusedCallShowsTheErrorDialog();
    void missingSystemService();
    void changeServerDropsTheHost();
    void views_data();
    void views();
    void newWindowOpensAndCloses();
    void extraWindowsGoWithTheMainWindow();
    void windowGoesWhileAsking();
    void menusOpenTheToolDialogs();

private:
    // Empty when the isolation succeeded; otherwise the reason, shown as the skip message.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

// A skip here, in initTestCase(), skips the test functions of the whole class, not just this one.
void TestControlWindow::initTestCase()
{
    // AppData's server model listens for beacons, so the test keeps to a namespace of its own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestControlWindow::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
}

void TestControlWindow::cleanup()
{
    // Harmless after a test that has already reset the bench itself.
    bench.reset();
}

void TestControlWindow::confirmation_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<std::string>("call");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("yes");

    // Two replies times two entries give four rows, such as "restart, no", which expects zero
    // Restart calls.
    for (const bool yes : {true, false}) {
        const char* reply = yes ? "yes" : "no";
        // clang-format off
        QTest::addRow("restart, %s", reply) << "restartController" << RestartCall
                                            << "You are about to restart the KMRB." << yes;
        QTest::addRow("shutdown, %s", reply) << "shutdownController" << ShutdownCall
                                             << "You are about to shutdown the KMRB." << yes;
        // clang-format on
    }
}

// Only a yes reaches the controller; a success shows no error window.
void TestControlWindow::confirmation()
{
    QFETCH(QString, entry);
    QFETCH(std::string, call);
    QFETCH(QString, question);
    QFETCH(bool, yes);

    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->connectAndLogin());
    ControlWindow window(*bench->data, 0);
    bench->controller->clearCalls();

    Question seen;
    answer(seen, yes ? QMessageBox::Yes : QMessageBox::No);
    // Returns only after the question is answered, so `seen` is filled by the time it is compared.
    menuAction(window, entry.toLatin1().constData())->trigger();
    QVERIFY(bench->settle());

    QCOMPARE(seen.text, question);
    QCOMPARE(seen.informative, QStringLiteral("Do you want to continue?"));
    QVERIFY(seen.defaultIsNo);
    // Counted after settle(), so that a call sent by mistake after a No has had its chance to show
    // up.
    QCOMPARE(int(bench->controller->calls(call).size()), yes ? 1 : 0);
    QVERIFY(!window.findChild<ErrorDialog*>());
}

void TestControlWindow::refusedCallShowsTheErrorDialog_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<std::string>("call");
    QTest::addColumn<QString>("heading");

    QTest::newRow("restart") << "restartController" << RestartCall
                             << "Failed to restart KMRB. The following errors occurred: <br>";
    QTest::newRow("shutdown") << "shutdownController" << ShutdownCall
                              << "Failed to shutdown KMRB. The following errors occurred: <br>";
}

void TestControlWindow::refusedCallShowsTheErrorDialog()
{
    QFETCH(QString, entry);
    QFETCH(std::string, call);
    QFETCH(QString, heading);

    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->connectAndLogin());
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "<b>busy</b> tracking";
    bench->controller->script(call, refusal);
    ControlWindow window(*bench->data, 0);

    Question question;
    ErrorSeen error;
    // The order of these two matters: both pollers take whichever modal is active, so the one for
    // the question starts first. Its click hides the box, and the second then finds nothing until
    // the error dialog opens.
    answer(question, QMessageBox::Yes);
    readErrorDialog(error);
    menuAction(window, entry.toLatin1().constData())->trigger();
    QVERIFY(bench->settle());

    QVERIFY(error.shown);
    QCOMPARE(error.title, QStringLiteral("Error Occurred"));
    QCOMPARE(error.message, heading);
    // The controller's words arrive as text, not as markup.
    QVERIFY2(error.errors.contains(QStringLiteral("&lt;b&gt;busy&lt;/b&gt; tracking")), qPrintable(error.errors));
    QCOMPARE(int(bench->controller->calls(call).size()), 1);
}

// init() adds only the status service, so the lookup of the system service fails after the
// operator has said yes. There is no settle() here: the error dialog has to open and close before
// trigger() returns.
void TestControlWindow::missingSystemService()
{
    QVERIFY(bench->connectAndLogin());
    ControlWindow window(*bench->data, 0);

    Question question;
    ErrorSeen error;
    answer(question, QMessageBox::Yes);
    readErrorDialog(error);
    menuAction(window, "restartController")->trigger();

    QVERIFY(error.shown);
    QVERIFY2(error.errors.contains(QStringLiteral("Failed to get system service.")), qPrintable(error.errors));
    QVERIFY(bench->controller->calls(RestartCall).empty());
}

void TestControlWindow::changeServerDropsTheHost()
{
    QVERIFY(bench->connectAndLogin());
    ControlWindow window(*bench->data, 0);
    QSignalSpy dropped(&bench->data->clientChannel, &ClientChannel::hostDisconnected);

    window.findChild<QPushButton*>(QStringLiteral("server"))->click();

    // Checked straight after the click with no event loop in between, so the host has to be
    // dropped within the click itself.
    QCOMPARE(dropped.count(), 1);
    QVERIFY(!bench->data->clientChannel.isConnected());
}

void TestControlWindow::views_data()
{
    // `initial` is the view id given to the constructor and `row` an index in the combo box, where
    // -1 leaves the box untouched. The two part ways after 2, because id 3 has no entry: row 2 is
    // id 2, but row 3 is id 4 and row 4 is id 5.
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expectedId");
    QTest::addColumn<QString>("expectedView");

    QTest::newRow("standard by default") << 0 << -1 << 0 << "StandardView";
    QTest::newRow("initial tracking") << 1 << -1 << 1 << "TrackingView";
    QTest::newRow("id without entry opens the first") << 3 << -1 << 0 << "StandardView";
    QTest::newRow("scope row is id 4") << 0 << 3 << 4 << "ScopeView";
    QTest::newRow("motion test row is id 5") << 0 << 4 << 5 << "MotionTestView";
    // Starts on id 4 rather than the default, so the scope view is the one that has to give way.
    QTest::newRow("motion tuning") << 4 << 2 << 2 << "MotionTuningView";
}

// One view at a time: the one chosen replaces the one shown.
void TestControlWindow::views()
{
    QFETCH(int, initial);
    QFETCH(int, row);
    QFETCH(int, expectedId);
    QFETCH(QString, expectedView);

    ControlWindow window(*bench->data, initial);
    if (row >= 0)
        window.findChild<MenuBar*>()->findChild<QComboBox*>()->setCurrentIndex(row);
    // A view released with deleteLater() is still found as a child until the deferred deletes are
    // flushed, and would count as a second one below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(window.currentView(), expectedId);
    QStringList shown;
    // Looks for the five names, not just the expected one, so a leftover view fails the comparison
    // as surely as a missing one.
    for (const char* name : {"StandardView", "TrackingView", "MotionTuningView", "ScopeView", "MotionTestView"}) {
        if (window.findChild<QWidget*>(QString::fromLatin1(name)))
            shown << QString::fromLatin1(name);
    }
    QCOMPARE(shown, QStringList{expectedView});
}

// The main window's central control window opens a top-level one, which goes when closed.
void TestControlWindow::newWindowOpensAndCloses()
{
    // MainWindow is built without the bench and carries its own data.
    bench.reset();
    QTemporaryDir settings;
    // Must come before MainWindow is built, as the path applies only to QSettings objects created
    // afterwards. It keeps the user's real settings out of the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    MainWindow main;
    auto* central = qobject_cast<ControlWindow*>(main.centralWidget());
    QVERIFY(central);

    QSignalSpy closing(central, &ControlWindow::windowClosing);
    central->findChild<QPushButton*>(QStringLiteral("newWindow"))->click();
    QList<QPointer<ControlWindow>> extra;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The central window is a child of `main` and so not top-level; only the new one is
        // collected.
        if (auto* window = qobject_cast<ControlWindow*>(widget))
            extra << window;
    }
    QCOMPARE(extra.size(), 1);
    QVERIFY(extra.first() != central);
    QVERIFY(extra.first()->isVisible());
    QCOMPARE(extra.first()->windowTitle(), QStringLiteral("Kelmark Control Window"));
    QCOMPARE(extra.first()->currentView(), 0);

    QSignalSpy extraClosing(extra.first().data(), &ControlWindow::windowClosing);
    QVERIFY(extra.first()->close());
    QCOMPARE(extraClosing.count(), 1);
    // Closing merely schedules the deletion, so it is carried out here before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(extra.first().isNull());
    // The extra window's closing must not be reported by the central one, which stays in place.
    QCOMPARE(closing.count(), 0);
    QCOMPARE(main.centralWidget(), central);
}

// The window goes while its restart question is open (extra windows go with the main window):
// the question ends with it, and a Yes that would come after it sends nothing.
void TestControlWindow::windowGoesWhileAsking()
{
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->connectAndLogin());
    // On the heap and watched, because the test has it deleted while trigger() is still running on
    // it.
    QPointer<ControlWindow> window = new ControlWindow(*bench->data, 0);
    bench->controller->clearCalls();
    QPointer<QMessageBox> asked;
    onNextModal([&asked, window](QWidget* modal) {
        asked = qobject_cast<QMessageBox*>(modal);
        // Requested from inside the question's event loop, so that loop carries out the deletion
        // while the menu handler is still waiting for its answer.
        window->deleteLater();
        // The box is the timer's context: if it is destroyed within the 50 ms, the click never
        // happens. If it survived its window, the Yes would be pressed and the checks below would
        // catch the result.
        QTimer::singleShot(50, modal, [modal] {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Yes)->click();
        });
    });
    menuAction(*window, "restartController")->trigger();
    QTRY_VERIFY(window.isNull());
    // Outlasts the 50 ms of the late click, so a Restart caused by it would be recorded by now.
    QTest::qWait(100);
    QVERIFY(asked.isNull());
    QVERIFY(bench->controller->calls(RestartCall).empty());
    // The window is gone and can no longer be searched for children, so an error dialog is looked
    // for among the top-level windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<ErrorDialog*>(widget));
}

// An extra window uses the main window's aggregate, so it may not outlive it.
void TestControlWindow::extraWindowsGoWithTheMainWindow()
{
    bench.reset();
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QPointer<ControlWindow> extra;
    {
        MainWindow main;
        main.centralWidget()->findChild<QPushButton*>(QStringLiteral("newWindow"))->click();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<ControlWindow*>(widget))
                extra = window;
        }
        QVERIFY(extra);
    }
    // No deferred deletes are flushed first: the extra window must already be gone when
    // MainWindow's destructor returns.
    QVERIFY(extra.isNull());
}

// Each tool entry opens its dialog; the log dialogs are kept and shown again, the others are
// made anew and go when they are answered.
void TestControlWindow::menusOpenTheToolDialogs()
{
    QVERIFY(bench->addService<LogClientService>());
    bench->serveAccounts({{"admin", "secret", 3}});
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin(QStringLiteral("admin")));
    QVERIFY(bench->startStreams("/Zelvorin.Norvex.Log.GrpcService/GetEvents"));
    ControlWindow window(*bench->data, 0);
    window.show();

    menuAction(window, "logSettings")->trigger();
    // Keeps the first dialog, so that after the second trigger the count of one and its renewed
    // visibility prove it was reused, not replaced.
    QPointer<LogSettingsDialog> settings = window.findChild<LogSettingsDialog*>();
    QVERIFY(settings && settings->isVisible());
    settings->hide();
    menuAction(window, "logSettings")->trigger();
    QCOMPARE(window.findChildren<LogSettingsDialog*>().size(), 1);
    QVERIFY(settings->isVisible());

    menuAction(window, "logFiles")->trigger();
    QPointer<LogFileDialog> files = window.findChild<LogFileDialog*>();
    QVERIFY(files && files->isVisible());
    // Triggered while the dialog is still up, unlike the hidden one above; this must not add a
    // second either.
    menuAction(window, "logFiles")->trigger();
    QCOMPARE(window.findChildren<LogFileDialog*>().size(), 1);

    struct Row
    {
        // An action's object name, or "button:" followed by the object name of a button in the
        // menu bar.
        const char* action;
        // The class name as the meta-object gives it, namespace included.
        const char* dialog;
        Qt::WindowModality modality;
    };
    const QList<Row> rows = {
        {"changePassword", "Zelvorin::ChangePasswordDialog", Qt::ApplicationModal},
        {"manageUsers", "Zelvorin::ManageUsersDialog", Qt::ApplicationModal},
        {"logEnable", "Zelvorin::LogStartDialog", Qt::ApplicationModal},
        {"button:help", "Zelvorin::HelpDialog", Qt::WindowModal},
    };
    for (const Row& row : rows) {
        const QString action = QString::fromLatin1(row.action);
        // mid(7) cuts off the seven characters of "button:", so "button:help" looks for "help".
        if (action.startsWith(QLatin1String("button:")))
            window.findChild<MenuBar*>()->findChild<QAbstractButton*>(action.mid(7))->click();
        else
            menuAction(window, row.action)->trigger();
        // Searched right after the trigger with no poller armed, so these dialogs have to open
        // without blocking, unlike the restart question.
        QDialog* opened = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == QLatin1String(row.dialog))
                opened = qobject_cast<QDialog*>(widget);
        }
        QVERIFY2(opened, row.dialog);
        QCOMPARE(opened->windowModality(), row.modality);
        QPointer<QDialog> watched = opened;
        opened->reject();
        // Waits for the deletion, not just the hiding, so that a dialog kept by mistake fails here
        // and none is left in the way of the next row.
        QTRY_VERIFY2(watched.isNull(), row.dialog);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestControlWindow)

#include "tst_controlwindow.moc"
