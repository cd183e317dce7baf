#include "LogCapture.h"
#include "WindowSession.h"
#include "TestMain.h"
#include "connection/ControllerWatch.h"
#include "services/AuthClientService.h"
#include "services/MotionClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/dialogs/ConnectingDialog.h"
#include "ui/dialogs/ServerSelectionDialog.h"

#include "status.pb.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

constexpr int WaitMs = 10000;
constexpr int FlowStillRunning = 77;
const std::string StatusPath = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string LoginPath = "/Zelvorin.Norvex.Auth.GrpcService/Login";
const std::string FlowLogoutPath = "/Zelvorin.Norvex.Auth.GrpcService/Logout";
const std::string FlowModePath = "/Zelvorin.Norvex.Motion.GrpcService/SetOpMode";

template <class Dialog>
int visible(const MainWindow& window)
{
    int count = 0;
    for (const Dialog* dialog : window.findChildren<Dialog*>())
        count += dialog->isVisible() ? 1 : 0;
    return count;
}

template <class Dialog>
Dialog* visibleDialog(const MainWindow& window)
{
    for (Dialog* dialog : window.findChildren<Dialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// Windows up besides the connection flow's own: reports, questions.
int visibleOthers()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !qobject_cast<QDialog*>(widget))
            continue;
        if (!qobject_cast<LoginDialog*>(widget) && !qobject_cast<ConnectingDialog*>(widget)
            && !qobject_cast<ServerSelectionDialog*>(widget))
            ++count;
    }
    return count;
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString connectingText(const MainWindow& window)
{
    const auto* dialog = visibleDialog<ConnectingDialog>(window);
    return dialog ? dialog->findChild<QLabel*>(QStringLiteral("label"))->text() : QString();
}

Norvex::Status::Status statusAt(qint64 time)
{
    Norvex::Status::Status status;
    status.set_time(time);
    status.set_timevalid(true);
    // Both axes and a tracking channel, so the plot series have something to show.
    for (int axis = 0; axis < 2; ++axis)
        status.add_axis()->set_positioncommand(double(time) / 100.0);
    status.mutable_track()->add_channels()->set_rssi(-60.0);
    return status;
}

// Answers the exit question with Yes once the box is up, noting what it asked.
class YesAnswerer : public QObject
{
public:
    void arm()
    {
        QTimer::singleShot(0, this, [this] { tryAnswer(); });
    }

    QString title;
    QString text;

private:
    void tryAnswer()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                title = box->windowTitle();
                text = box->text();
                box->button(QMessageBox::Yes)->click();
                return;
            }
        }
        if (++attempts < 100)
            arm();
    }

    int attempts = 0;
};

} // namespace

class TestConnectionFlow : public QObject
{
    Q_OBJECT

public:
    explicit TestConnectionFlow(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectionToExit();
    void aChangeOfServerWithCommandsOut();

private:
    // Waits for the login dialog, checks the others are gone, and logs in with the good password.
    bool reachLogin(MainWindow& window);
    // Pushes a status and waits until the model holds it.
    bool statusFlows(qint64 time);

    QString isolationError;
    QTemporaryDir store;
    WindowSession session;
};

void TestConnectionFlow::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the server model listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    QVERIFY(store.isValid() && session.directory.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
}

void TestConnectionFlow::init()
{
    QVERIFY(session.start());
}

void TestConnectionFlow::cleanup()
{
    session.stop();
    flushDeferredDeletes();
}

bool TestConnectionFlow::reachLogin(MainWindow& window)
{
    if (!QTest::qWaitFor([&] { return visible<LoginDialog>(window) == 1; }, WaitMs))
        return false;
    if (visible<ConnectingDialog>(window) != 0 || visible<ServerSelectionDialog>(window) != 0)
        return false;
    QSignalSpy started(&window.appData().clientChannel, &ClientChannel::streamsStarted);
    if (!submitLogin(*visibleDialog<LoginDialog>(window), QStringLiteral("secret")))
        return false;
    return started.count() == 1 && visible<LoginDialog>(window) == 0
           && QTest::qWaitFor([this] { return session.controller->openStreams(StatusPath) == 1; }, WaitMs);
}

bool TestConnectionFlow::statusFlows(qint64 time)
{
    StatusModel& model = session.window->appData().statusModel;
    return session.controller->push(StatusPath, statusAt(time)) == 1
           && QTest::qWaitFor([&] { return model.status().time() == time; }, WaitMs);
}

void TestConnectionFlow::selectionToExit()
{
    ClientChannel& channel = session.window->appData().clientChannel;
    StatusModel& model = session.window->appData().statusModel;
    const QString target = QString::fromStdString(session.controller->target());
    QSignalSpy streamsStopped(&channel, &ClientChannel::streamsStopped);

    // Selecting: the window opens on server selection, application-modal.
    session.window->show();
    auto* selection = visibleDialog<ServerSelectionDialog>(*session.window);
    QVERIFY(selection);
    QCOMPARE(selection->windowModality(), Qt::ApplicationModal);
    QCOMPARE(visible<ConnectingDialog>(*session.window), 0);
    QCOMPARE(visible<LoginDialog>(*session.window), 0);

    // Connecting: the choice hides selection and names the target.
    selection->onConnectRequested(target);
    QCOMPARE(visible<ServerSelectionDialog>(*session.window), 0);
    QCOMPARE(visible<ConnectingDialog>(*session.window), 1);
    QCOMPARE(connectingText(*session.window), QStringLiteral("Connecting to %1").arg(target));

    // Login: a refused password keeps the dialog up and says so; nothing streams yet.
    QTRY_COMPARE_WITH_TIMEOUT(visible<LoginDialog>(*session.window), 1, WaitMs);
    QCOMPARE(visible<ConnectingDialog>(*session.window), 0);
    auto* login = visibleDialog<LoginDialog>(*session.window);
    QCOMPARE(login->windowModality(), Qt::ApplicationModal);
    QSignalSpy started(&channel, &ClientChannel::streamsStarted);
    QVERIFY(submitLogin(*login, QStringLiteral("wrong")));
    QCOMPARE(int(session.controller->calls(LoginPath).size()), 1);
    QCOMPARE(visible<LoginDialog>(*session.window), 1);
    QVERIFY(login->findChild<QLabel*>(QStringLiteral("labelError"))
                ->text()
                .contains(QStringLiteral("Username or password invalid!")));
    QCOMPARE(started.count(), 0);

    // Operating: the good password starts the streams and the status reaches the model.
    QVERIFY(reachLogin(*session.window));
    QVERIFY(statusFlows(1000));
    QVERIFY(statusFlows(2000));
    QVERIFY(!model.plotData(0)->isEmpty());
    QCOMPARE(visible<ConnectingDialog>(*session.window) + visible<LoginDialog>(*session.window)
                 + visible<ServerSelectionDialog>(*session.window),
             0);

    // Reconnecting: the double goes; the streams stop, the model resets, the host is kept.
    session.controller->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!channel.isConnected(), WaitMs);
    QCOMPARE(streamsStopped.count(), 1);
    QVERIFY(model.status().time() != 2000);
    QVERIFY(model.plotData(0)->isEmpty());
    QCOMPARE(visible<ConnectingDialog>(*session.window), 1);
    QCOMPARE(connectingText(*session.window), QStringLiteral("Connecting to %1").arg(target));
    QCOMPARE(visible<LoginDialog>(*session.window), 0);
    QCOMPARE(visible<ServerSelectionDialog>(*session.window), 0);

    // The double comes back: log in again and the status flows again.
    QVERIFY(session.controller->start());
    QVERIFY(reachLogin(*session.window));
    QVERIFY(statusFlows(3000));

    // Change of server: dropping the host logs out and goes back to selection.
    const int logouts = int(session.controller->calls(FlowLogoutPath).size());
    channel.disconnectFromHost();
    // Sent and not waited for: it reaches the double a moment later.
    QVERIFY(session.controller->waitForCalls(FlowLogoutPath, logouts + 1, std::chrono::seconds(5)));
    QCOMPARE(int(session.controller->calls(FlowLogoutPath).size()), logouts + 1);
    QCOMPARE(streamsStopped.count(), 2);
    QVERIFY(!channel.isConnected());
    // The connecting dialog made for the closed channel is released at once.
    flushDeferredDeletes();
    QCOMPARE(visible<ConnectingDialog>(*session.window), 0);
    QCOMPARE(visible<LoginDialog>(*session.window), 0);
    selection = visibleDialog<ServerSelectionDialog>(*session.window);
    QVERIFY(selection);

    // A server that does not answer; the operator picks the double while it is still tried.
    selection->onConnectRequested(QStringLiteral("127.0.0.1:1"));
    QCOMPARE(connectingText(*session.window), QStringLiteral("Connecting to 127.0.0.1:1"));
    selection->onConnectRequested(target);
    QCOMPARE(channel.host(), target);
    flushDeferredDeletes();
    QCOMPARE(visible<ConnectingDialog>(*session.window), 1);
    QCOMPARE(connectingText(*session.window), QStringLiteral("Connecting to %1").arg(target));
    QCOMPARE(visible<ServerSelectionDialog>(*session.window), 0);
    QVERIFY(reachLogin(*session.window));
    QVERIFY(statusFlows(4000));

    // Ending: the exit is confirmed, logs out and ends the loop with 0.
    YesAnswerer answerer;
    int exitCode = -1;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        answerer.arm();
        session.window->close();
        QMetaObject::invokeMethod(
            &guard, [] { QCoreApplication::exit(FlowStillRunning); }, Qt::QueuedConnection);
    });
    const int logoutsBeforeExit = int(session.controller->calls(FlowLogoutPath).size());
    exitCode = QCoreApplication::exec();
    QCOMPARE(exitCode, 0);
    QCOMPARE(answerer.title, QStringLiteral("Confirm Exit"));
    QCOMPARE(answerer.text, QStringLiteral("Exit Norvex Client?"));
    QVERIFY(session.controller->waitForCalls(FlowLogoutPath, logoutsBeforeExit + 1, std::chrono::seconds(5)));
    QVERIFY(!channel.isConnected());
    QCOMPARE(visible<ConnectingDialog>(*session.window) + visible<LoginDialog>(*session.window)
                 + visible<ServerSelectionDialog>(*session.window),
             0);
}

// The operator changes server while the old one holds a command out (it answers the keep-alive,
// so the client does not give up on it first) and another is queued: neither reaches the new server, the queued one is named once in the log before the
// change completes, nothing of the old session shows over the new Login, and that Login is the
// only one.
void TestConnectionFlow::aChangeOfServerWithCommandsOut()
{
    session.window->show();
    AppData& data = session.window->appData();
    visibleDialog<ServerSelectionDialog>(*session.window)
        ->onConnectRequested(QString::fromStdString(session.controller->target()));
    QVERIFY(reachLogin(*session.window));
    data.clientChannel.watch()->setLimits({std::chrono::seconds(30), std::chrono::seconds(30)});
    ControllerDouble& old = *session.controller;
    CallScript held;
    held.neverAnswer = true;
    old.script(FlowModePath, held);
    QWidget* host = session.window->centralWidget();
    const QString heading = QStringLiteral("Failed to set the mode. The following errors occurred: <br>");
    const auto motion = service<MotionClientService>(data);
    sendCommand(data, host, nullptr, motion, heading, QStringLiteral("Azimuth Standby -"),
                [](MotionClientService& found) { return found.setOpMode(Az, AOM_Standby); });
    sendCommand(data, host, nullptr, motion, heading, QStringLiteral("Azimuth Manual -"),
                [](MotionClientService& found) { return found.setOpMode(Az, AOM_Manual); });
    QVERIFY(old.waitForCalls(FlowModePath, 1, std::chrono::seconds(10)));

    QTemporaryDir elsewhere;
    ControllerDouble::Options options;
    options.directory = elsewhere.path().toStdString();
    options.accounts = {{"operator", "secret", 2}};
    ControllerDouble next(options);
    QVERIFY(next.start());
    LogCapture::install();
    LogCapture::clear();
    session.window->onConnectRequested(QString::fromStdString(next.target()));
    const QStringList said = LogCapture::all().filter(QStringLiteral("Azimuth Manual"));
    LogCapture::uninstall();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.front().startsWith(QStringLiteral("Not sent")), qPrintable(said.front()));

    QTRY_COMPARE_WITH_TIMEOUT(visible<LoginDialog>(*session.window), 1, WaitMs);
    // The call out was cancelled, the queued one never went, even now that the old controller
    // would answer it.
    QTRY_VERIFY_WITH_TIMEOUT(old.calls(FlowModePath).front().ended.has_value(), WaitMs);
    old.clearScripts();
    QVERIFY(QTest::qWaitFor([&data] { return data.tasks.waitForDone(0); }, WaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(int(old.calls(FlowModePath).size()), 1);
    QCOMPARE(visible<LoginDialog>(*session.window), 1);
    QCOMPARE(visibleOthers(), 0);
    // A refusal that reached the window all the same asks for no second Login over this one.
    emit service<AuthClientService>(data)->loginRequired();
    QCoreApplication::processEvents();
    QCOMPARE(visible<LoginDialog>(*session.window), 1);

    QSignalSpy started(&data.clientChannel, &ClientChannel::streamsStarted);
    QVERIFY(submitLogin(*visibleDialog<LoginDialog>(*session.window), QStringLiteral("secret")));
    QCOMPARE(started.count(), 1);
    QVERIFY(QTest::qWaitFor([&data] { return data.tasks.waitForDone(0); }, WaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(visible<LoginDialog>(*session.window), 0);
    QCOMPARE(visibleOthers(), 0);
    QVERIFY(next.calls(FlowModePath).empty());
    QCOMPARE(int(old.calls(FlowModePath).size()), 1);
    data.clientChannel.disconnectFromHost();
}

NORVEX_ISOLATED_TEST_MAIN(TestConnectionFlow)

#include "tst_connectionflow.moc"
