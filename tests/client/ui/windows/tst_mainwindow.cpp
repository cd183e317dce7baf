#include "ui/windows/MainWindow.h"

#include "WindowSession.h"
#include "TestMain.h"
#include "services/AuthClientService.h"
#include "services/GetClientService.h"
#include "services/StatusClientService.h"
#include "ui/dialogs/ConnectingDialog.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/dialogs/ServerSelectionDialog.h"
#include "ui/windows/SplashScreen.h"
#include "ui/windows/ControlWindow.h"
#include "ui/dialogs/ConnectingDialog.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/dialogs/ServerSelectionDialog.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/windows/ControlWindow.h"
#include "ui/windows/MenuBar.h"

#include "service/Service.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QAction>
#include <QComboBox>
#include <QPixmap>
#include <QWindow>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using Zelvorin::AppData;
using Zelvorin::AuthClientService;
using Zelvorin::ClientChannel;
using Zelvorin::ConnectingDialog;
using Zelvorin::ControlWindow;
using Zelvorin::LoginDialog;
using Zelvorin::MainWindow;
using Zelvorin::ServerSelectionDialog;
using Zelvorin::ControlWindow;
using Zelvorin::MenuBar;
using Zelvorin::SettingsDialog;

// Qt's object-creation hook, the one debugging tools use: slot 3 is called from every
// QObject constructor.
extern quintptr qtHookData[];

namespace {

constexpr int AddQObjectHook = 3;
constexpr int WindowStillRunning = 77;
constexpr const char* WindowLogoutPath = "/Zelvorin.Norvex.Auth.GrpcService/Logout";
constexpr int ConnectTimeoutMs = 10000;

std::vector<QObject*> created;
std::thread::id recordingThread;

// The hook also runs on gRPC's and the channel's threads; services are made on the GUI thread.
void noteCreated(QObject* object)
{
    if (std::this_thread::get_id() == recordingThread)
        created.push_back(object);
}

// Every QObject made while the recorder lives, in order of construction.
struct CreationRecorder
{
    CreationRecorder()
    {
        created.clear();
        recordingThread = std::this_thread::get_id();
        qtHookData[AddQObjectHook] = reinterpret_cast<quintptr>(&noteCreated);
    }
    ~CreationRecorder() { qtHookData[AddQObjectHook] = 0; }
};

// The registered services, ordered by when each was made.
QStringList servicesByCreation(AppData& data)
{
    std::map<QObject*, size_t> position;
    for (size_t i = 0; i < created.size(); ++i)
        position[created[i]] = i;
    std::map<size_t, QString> ordered;
    for (const auto& weak : data.serviceManager.getServices()) {
        const auto service = weak.toStrongRef();
        const auto found = position.find(service.data());
        if (found != position.end())
            ordered[found->second] = service->id();
    }
    QStringList ids;
    for (const auto& [index, id] : ordered)
        ids << id;
    return ids;
}

// Answers the exit question with the given button once the box is up, noting what it asked.
class ExitAnswerer : public QObject
{
public:
    explicit ExitAnswerer(QMessageBox::StandardButton answer)
        : answer(answer)
    {
    }

    void arm()
    {
        QTimer::singleShot(0, this, [this] { tryAnswer(); });
    }

    QString title;
    QString text;
    int asked = 0;

private:
    void tryAnswer()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                ++asked;
                title = box->windowTitle();
                text = box->text();
                box->button(answer)->click();
                return;
            }
        }
        if (++attempts < 10)
            arm();
    }

    QMessageBox::StandardButton answer;
    int attempts = 0;
};

struct ExitOutcome
{
    int exitCode = -1;
    bool closed = false;
};

// Closes the window inside a running event loop, as the operator would. The loop ends with the
// window's own code, or with WindowStillRunning when the window asked for no end.
ExitOutcome closeInEventLoop(MainWindow& window, ExitAnswerer& answerer)
{
    ExitOutcome outcome;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        answerer.arm();
        outcome.closed = window.close();
        QMetaObject::invokeMethod(
            &guard, [] { QCoreApplication::exit(WindowStillRunning); }, Qt::QueuedConnection);
    });
    outcome.exitCode = QCoreApplication::exec();
    return outcome;
}

int visibleSelectionDialogs(const MainWindow& window)
{
    int count = 0;
    for (const ServerSelectionDialog* dialog : window.findChildren<ServerSelectionDialog*>())
        count += dialog->isVisible() ? 1 : 0;
    return count;
}

int runningServices(AppData& data)
{
    int count = 0;
    for (const auto& weak : data.serviceManager.getServices())
        count += weak.toStrongRef()->isRunning() ? 1 : 0;
    return count;
}

void deliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestMainWindow(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void servicesRegisteredInOrder_data();
    void servicesRegisteredInOrder();
    void title();
    void themeFromFile_data();
    void themeFromFile();
    void showOffersServerSelection();
    void deferredStartUpAfterFirstPaint();
    void exitConfirmation_data();
    void exitConfirmation();
    void exitWhileLoggedInLogsOutOnce_data();
    void exitWhileLoggedInLogsOutOnce();
    void channelLossWaitsForReconnection();
    void expiredLoginReturnsToLoginOnce_data();
    void expiredLoginReturnsToLoginOnce();
    void expiredLoginEndsItsMoves();
    void loginRefusedAsUnauthenticatedStaysOneDialog();
    void connectingUntilHostDropped_data();
    void connectingUntilHostDropped();
    void destroyedLeavesNoWidgets_data();
    void destroyedLeavesNoWidgets();
    void bringToFrontOnlyShownWindows();
    void selectionDialogClosesSafely_data();
    void selectionDialogClosesSafely();
    void closeDuringExitQuestionAsksOnce();
    void windowLayoutSavedRestoredAndCleared();
    void settingsFromEveryControlWindow();

private:
    QString m_isolationError;
    QTemporaryDir m_store;
};

void TestMainWindow::initTestCase()
{
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the server model listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
}

void TestMainWindow::init()
{
    QSettings().clear();
    qApp->setStyleSheet(QString());
}

void TestMainWindow::cleanup()
{
    deliverDeferredDeletes();
}

void TestMainWindow::servicesRegisteredInOrder_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("className");

    const std::pair<const char*, const char*> expected[] = {
        {"{D8182B69-A52E-4A44-A231-63C116474309}", "Zelvorin::AuthClientService"},
        {"{7A6CA2D8-925C-438F-9B12-DF9E8BDFC013}", "Zelvorin::DehydratorClientService"},
        {"{0B774E8D-2995-49C4-9A6A-DE810A29637F}", "Zelvorin::DesignateClientService"},
        {"{0F2B47BF-EE09-4101-A812-B7A546920F8D}", "Zelvorin::FeedClientService"},
        {"{8F46FD5D-14FF-4653-9A82-99E7EAEB2D6E}", "Zelvorin::LocationClientService"},
        {"{5F13466D-F6B1-43F9-9579-32FF5DF82AA0}", "Zelvorin::LogClientService"},
        {"{234DA63F-BEB1-458B-BBEF-E0F53662CE39}", "Zelvorin::MotionClientService"},
        {"{D77A09E7-369B-4387-8495-32EC90948851}", "Zelvorin::ReceiverClientService"},
        {"{DA493E59-063C-432D-8137-0B95B1E6CAA2}", "Zelvorin::ScopeClientService"},
        {"{5D95C0B3-DD8C-4279-97B4-E131B313BB97}", "Zelvorin::ScopeRecorderClientService"},
        {"{B8842FCB-4D6D-4FF3-9782-D5DE466DF849}", "Zelvorin::SearchClientService"},
        {"{D2D3A283-0308-41A3-9E8D-7F18A96F9F75}", "Zelvorin::SlaveClientService"},
        {"{54DBF6AD-E3D7-4B8E-9744-C422A865615E}", "Zelvorin::StatusClientService"},
        {"{11B55692-82A1-4915-90D9-2C46CD11798C}", "Zelvorin::SystemClientService"},
        {"{F502E788-1023-4A32-804C-994288208F76}", "Zelvorin::TimeClientService"},
        {"{01B0A01E-F734-4B56-B3DC-513726ECCE46}", "Zelvorin::TrackClientService"},
    };
    int position = 0;
    for (const auto& [id, className] : expected) {
        QTest::addRow("%d %s", position, className)
            << position << QString::fromLatin1(id) << QString::fromLatin1(className);
        ++position;
    }
}

// Each service is made, registered and started by the window, in the listed order.
void TestMainWindow::servicesRegisteredInOrder()
{
    QFETCH(int, position);
    QFETCH(QString, id);
    QFETCH(QString, className);

    std::unique_ptr<MainWindow> window;
    {
        CreationRecorder recorder;
        window = std::make_unique<MainWindow>();
    }
    AppData& data = window->appData();
    const QStringList order = servicesByCreation(data);
    QCOMPARE(order.size(), 16);
    QCOMPARE(data.serviceManager.getServices().size(), 16);
    QCOMPARE(order.at(position), id);

    const auto service = data.serviceManager.getService(id).toStrongRef();
    QVERIFY(service);
    QCOMPARE(QString::fromLatin1(service->metaObject()->className()), className);
    QVERIFY(service->isRunning());
}

void TestMainWindow::title()
{
    MainWindow window;
    const QRegularExpression form(QStringLiteral("^Norvex Client 2\\.0\\.3-[0-9a-z]+$"));
    QVERIFY2(form.match(window.windowTitle()).hasMatch(), qPrintable(window.windowTitle()));
}

void TestMainWindow::themeFromFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("applied");

    QTest::newRow("compiled-in sheet") << QStringLiteral(":/themes/standard/standard.qss") << true;
    QTest::newRow("missing file") << QStringLiteral(":/themes/none/none.qss") << false;
}

// A sheet that cannot be read leaves the look as it was, without a word.
void TestMainWindow::themeFromFile()
{
    QFETCH(QString, path);
    QFETCH(bool, applied);

    const QString before = QStringLiteral("QWidget { color: red; }");
    qApp->setStyleSheet(before);
    MainWindow window;
    window.setTheme(path);
    if (applied) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(qApp->styleSheet(), QString::fromLatin1(file.readAll()));
    } else {
        QCOMPARE(qApp->styleSheet(), before);
    }
}

// Without a connection the window opens straight into server selection, in exit mode.
void TestMainWindow::showOffersServerSelection()
{
    MainWindow window;
    window.show();
    QVERIFY(window.isVisible());
    QCOMPARE(visibleSelectionDialogs(window), 1);
    auto* dialog = window.findChild<ServerSelectionDialog*>();
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->isModal());
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                        [](const QAbstractButton* button) { return button->text() == QStringLiteral("Exit"); }));
}

namespace {

// Notes whether the window's beacon port was open, and server selection shown, when the window
// was first painted.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(MainWindow& window)
        : window(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window && event->type() == QEvent::Paint && !painted) {
            painted = true;
            listeningAtPaint = window.appData().serverModel.isListening();
            selectionAtPaint = visibleSelectionDialogs(window);
        }
        return false;
    }

    bool painted = false;
    bool listeningAtPaint = false;
    int selectionAtPaint = -1;

private:
    MainWindow& window;
};

} // namespace

// The program's window opens the beacon port and server selection from its event loop once it
// has been painted; a window built the ordinary way has the port open from the start.
void TestMainWindow::deferredStartUpAfterFirstPaint()
{
    MainWindow ordinary;
    QVERIFY(ordinary.appData().serverModel.isListening());

    MainWindow window(nullptr, AppData::StartUp::Deferred);
    FirstPaintWatch watch(window);
    QVERIFY(!window.appData().serverModel.isListening());
    window.show();
    QVERIFY(!window.appData().serverModel.isListening());
    QCOMPARE(visibleSelectionDialogs(window), 0);
    QTRY_VERIFY(window.appData().serverModel.isListening());
    QVERIFY(watch.painted);
    QVERIFY(!watch.listeningAtPaint);
    QCOMPARE(watch.selectionAtPaint, 0);
    // The same dialog as at once, in exit mode.
    QTRY_COMPARE(visibleSelectionDialogs(window), 1);
    auto* dialog = window.findChild<ServerSelectionDialog*>();
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                        [](const QAbstractButton* button) { return button->text() == QStringLiteral("Exit"); }));
}

void TestMainWindow::exitConfirmation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("hostDrops");
    QTest::addColumn<int>("selectionDialogs");

    QTest::newRow("no, not connected") << false << false << WindowStillRunning << 16 << 0 << 1;
    QTest::newRow("no, connecting") << false << true << WindowStillRunning << 16 << 0 << 1;
    QTest::newRow("yes, not connected") << true << false << 0 << 0 << 0 << 0;
    // The half-made connection is dropped too, and its farewell no longer reaches the window.
    QTest::newRow("yes, connecting") << true << true << 0 << 0 << 1 << 0;
}

void TestMainWindow::exitConfirmation()
{
    QFETCH(bool, yes);
    QFETCH(bool, connecting);
    QFETCH(int, exitCode);
    QFETCH(int, running);
    QFETCH(int, hostDrops);
    QFETCH(int, selectionDialogs);

    MainWindow window;
    AppData& data = window.appData();
    QSignalSpy hostDropped(&data.clientChannel, &ClientChannel::hostDisconnected);
    if (connecting)
        data.clientChannel.connectToHost(QStringLiteral("127.0.0.1:1"));

    ExitAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
    const ExitOutcome outcome = closeInEventLoop(window, answerer);

    QCOMPARE(answerer.asked, 1);
    QCOMPARE(answerer.title, QStringLiteral("Confirm Exit"));
    QCOMPARE(answerer.text, QStringLiteral("Exit Norvex Client?"));
    QCOMPARE(outcome.closed, yes);
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(runningServices(data), running);
    QCOMPARE(hostDropped.count(), hostDrops);
    QCOMPARE(data.clientChannel.host().isEmpty(), yes || !connecting);
    QCOMPARE(visibleSelectionDialogs(window), selectionDialogs);
}

void TestMainWindow::exitWhileLoggedInLogsOutOnce_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("logouts");
    QTest::addColumn<bool>("connectedAfter");

    QTest::newRow("yes") << true << 1 << false;
    QTest::newRow("no") << false << 0 << true;
}

void TestMainWindow::exitWhileLoggedInLogsOutOnce()
{
    QFETCH(bool, yes);
    QFETCH(int, logouts);
    QFETCH(bool, connectedAfter);

    Zelvorin::Testing::WindowSession session;
    QVERIFY(session.start());
    std::unique_ptr<MainWindow>& window = session.window;
    AppData& data = window->appData();
    QVERIFY(session.connect());
    // The connection brings up the login dialog; the operator logs in there.
    auto* login = window->findChild<LoginDialog*>();
    QVERIFY(login && login->isVisible());
    QVERIFY(login->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(login->windowModality(), Qt::ApplicationModal);
    QSignalSpy streamsStarted(&data.clientChannel, &ClientChannel::streamsStarted);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    QCOMPARE(streamsStarted.count(), 1);
    deliverDeferredDeletes();
    QVERIFY(!window->findChild<LoginDialog*>());
    QSignalSpy hostDropped(&data.clientChannel, &ClientChannel::hostDisconnected);

    ExitAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
    const ExitOutcome outcome = closeInEventLoop(*window, answerer);

    QCOMPARE(outcome.exitCode, yes ? 0 : WindowStillRunning);
    // The logout is sent and not waited for: it reaches the double a moment later.
    QVERIFY(session.controller->waitForCalls(WindowLogoutPath, logouts, std::chrono::seconds(5)));
    QCOMPARE(int(session.controller->calls(WindowLogoutPath).size()), logouts);
    QCOMPARE(data.clientChannel.isConnected(), connectedAfter);
    QCOMPARE(hostDropped.count(), yes ? 1 : 0);
    QCOMPARE(visibleSelectionDialogs(*window), 0);
    window.reset();
}

// A lost controller ends the login and leaves the operator waiting for the channel to come back.
void TestMainWindow::channelLossWaitsForReconnection()
{
    Zelvorin::Testing::WindowSession session;
    QVERIFY(session.start());
    std::unique_ptr<MainWindow>& window = session.window;
    AppData& data = window->appData();
    const QString target = QString::fromStdString(session.controller->target());
    QVERIFY(session.connect());
    auto* login = window->findChild<LoginDialog*>();
    QVERIFY(login);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    deliverDeferredDeletes();
    const auto auth = Zelvorin::getClientService<AuthClientService>(
        &data.serviceManager, QStringLiteral("{D8182B69-A52E-4A44-A231-63C116474309}"));
    QVERIFY(auth);
    QVERIFY(!auth->accessToken().token().empty());

    session.controller->stop();
    QVERIFY(QTest::qWaitFor([&data] { return !data.clientChannel.isConnected(); }, ConnectTimeoutMs));
    QVERIFY(auth->accessToken().token().empty());
    auto* connecting = window->findChild<ConnectingDialog*>();
    QVERIFY(connecting && connecting->isVisible());
    QCOMPARE(connecting->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("Connecting to %1").arg(target));
    QCOMPARE(data.clientChannel.host(), target);
    window.reset();
}

void TestMainWindow::expiredLoginReturnsToLoginOnce_data()
{
    QTest::addColumn<QString>("refusal");
    // The controller forgot its tokens: the keep-alive is answered with code 7.
    QTest::newRow("keep-alive answered with code 7") << "code 7";
    // The keep-alive still passes, but a call is refused as unauthenticated.
    QTest::newRow("a call refused as unauthenticated") << "call";
    // The keep-alive itself is refused as unauthenticated.
    QTest::newRow("keep-alive refused as unauthenticated") << "keep-alive";
}

// The controller no longer takes the login: the operator is back at the login of the same
// controller once, told why, while the channel stays; a new login brings the streams back.
void TestMainWindow::expiredLoginReturnsToLoginOnce()
{
    QFETCH(QString, refusal);
    const bool keepAliveAnswers = refusal == "call";
    Zelvorin::Testing::WindowSession session;
    QVERIFY(session.start());
    std::unique_ptr<MainWindow>& window = session.window;
    AppData& data = window->appData();
    const QString target = QString::fromStdString(session.controller->target());
    QVERIFY(session.connect());
    auto* login = window->findChild<LoginDialog*>();
    QVERIFY(login);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    deliverDeferredDeletes();
    QVERIFY(!window->findChild<LoginDialog*>());
    const auto auth = Zelvorin::getClientService<AuthClientService>(
        &data.serviceManager, QStringLiteral("{D8182B69-A52E-4A44-A231-63C116474309}"));
    QVERIFY(auth);
    constexpr const char* KeepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
    // The keep-alive ticks on this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!session.controller->calls(KeepAlive).empty(), 5000);
    QSignalSpy stopped(&data.clientChannel, &ClientChannel::streamsStopped);
    QSignalSpy lost(&data.clientChannel, &ClientChannel::channelDisconnected);
    QSignalSpy hostDropped(&data.clientChannel, &ClientChannel::hostDisconnected);

    if (keepAliveAnswers) {
        Zelvorin::Testing::CallScript fine;
        fine.statusCode = 0;
        session.controller->script(KeepAlive, fine);
        session.controller->setTokenRefusal(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired"));
    }
    if (refusal == "keep-alive") {
        Zelvorin::Testing::CallScript refused;
        refused.error = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired");
        session.controller->script(KeepAlive, refused);
    } else {
        session.controller->forgetTokens();
    }
    if (keepAliveAnswers) {
        int port = 0;
        QCOMPARE(Zelvorin::service<Zelvorin::StatusClientService>(data)->getUdpPort(port).code(), 8);
    }
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<LoginDialog*>(), 5000);
    // Several keep-alive ticks and refusals later, still one dialog, and one stop of the streams.
    QTest::qWait(2500);
    QCOMPARE(int(window->findChildren<LoginDialog*>().size()), 1);
    login = window->findChild<LoginDialog*>();
    QVERIFY(login->isVisible());
    QCOMPARE(login->findChild<QLabel*>(QStringLiteral("labelError"))->text(),
             QStringLiteral("Your login is no longer valid. Please log in again."));
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(hostDropped.count(), 0);
    QVERIFY(data.clientChannel.isConnected());
    QCOMPARE(data.clientChannel.host(), target);
    QVERIFY(auth->accessToken().token().empty());
    QCOMPARE(session.controller->openStreams({}), 0);

    session.controller->clearScripts();
    QSignalSpy started(&data.clientChannel, &ClientChannel::streamsStarted);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    QCOMPARE(started.count(), 1);
    deliverDeferredDeletes();
    QVERIFY(!window->findChild<LoginDialog*>());
    QVERIFY(!auth->accessToken().token().empty());
    QVERIFY(session.controller->waitForOpenStreams({}, 1, std::chrono::milliseconds(5000)));
    window.reset();
}

// The controller forgets the login while a move of it is out, which it refuses as unauthenticated
// only seconds later: the move ends with the login, so its refusal reports nothing and asks for no
// second Login after the next login. While the Login stands hand input sends nothing; after the
// next login it goes out again.
void TestMainWindow::expiredLoginEndsItsMoves()
{
    Zelvorin::Testing::WindowSession session;
    QVERIFY(session.start());
    std::unique_ptr<MainWindow>& window = session.window;
    AppData& data = window->appData();
    QVERIFY(session.connect());
    auto* login = window->findChild<LoginDialog*>();
    QVERIFY(login);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    deliverDeferredDeletes();
    QVERIFY(!window->findChild<LoginDialog*>());
    constexpr const char* KeepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
    constexpr const char* Velocity = "/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity";
    QTRY_VERIFY_WITH_TIMEOUT(!session.controller->calls(KeepAlive).empty(), 5000);
    Zelvorin::Testing::CallScript late;
    late.error = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired");
    late.delay = std::chrono::seconds(8);
    late.times = 1;
    session.controller->script(Velocity, late);
    Zelvorin::InputManager& input = data.inputManager;
    int reported = 0;
    const auto count = [&reported](Zelvorin::Core::Status) { ++reported; };
    input.setInput(Zelvorin::Az, Zelvorin::AIM_HandwheelVel, count, QStringLiteral("Azimuth Velocity Stop"));
    QVERIFY(session.controller->waitForCalls(Velocity, 1, std::chrono::seconds(5)));
    session.controller->forgetTokens();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<LoginDialog*>(), 5000);
    login = window->findChild<LoginDialog*>();
    QVERIFY(login->isVisible());

    // A mode change while the Login stands stops nothing, and says so at once.
    int stoppedWhileOut = 0;
    input.setInput(Zelvorin::Az, Zelvorin::AIM_HandwheelPos,
                   [&stoppedWhileOut](Zelvorin::Core::Status status) { stoppedWhileOut += status == 0 ? 1 : 100; });
    QCOMPARE(stoppedWhileOut, 1);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    deliverDeferredDeletes();
    QVERIFY(!window->findChild<LoginDialog*>());
    // The old move has ended at the controller; whatever it told has arrived by the time two more
    // keep-alives of the new login were answered (or it brought the Login back).
    QTRY_VERIFY_WITH_TIMEOUT(session.controller->calls(Velocity).front().ended.has_value(), 15000);
    const size_t keptAlive = session.controller->calls(KeepAlive).size();
    QTRY_VERIFY_WITH_TIMEOUT(
        session.controller->calls(KeepAlive).size() >= keptAlive + 2 || window->findChild<LoginDialog*>(), 10000);
    QCoreApplication::processEvents();
    deliverDeferredDeletes();
    QVERIFY(!window->findChild<LoginDialog*>());
    QCOMPARE(reported, 0);

    input.setInput(Zelvorin::Az, Zelvorin::AIM_JoystickVel);
    QVERIFY(session.controller->waitForCalls(Velocity, 2, std::chrono::seconds(5)));
    QTRY_VERIFY_WITH_TIMEOUT(data.tasks.waitForDone(0), 10000);
    QCOMPARE(int(session.controller->calls(Velocity).size()), 2);
    window.reset();
}

// A controller may refuse wrong credentials as unauthenticated: that is the answer to the login
// in hand, not a login that expired, so no second login dialog comes up over the first.
void TestMainWindow::loginRefusedAsUnauthenticatedStaysOneDialog()
{
    Zelvorin::Testing::WindowSession session;
    QVERIFY(session.start());
    std::unique_ptr<MainWindow>& window = session.window;
    AppData& data = window->appData();
    QVERIFY(session.connect());
    auto* login = window->findChild<LoginDialog*>();
    QVERIFY(login);
    constexpr const char* Login = "/Zelvorin.Norvex.Auth.GrpcService/Login";
    Zelvorin::Testing::CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "bad credentials");
    session.controller->script(Login, refused);
    QSignalSpy stopped(&data.clientChannel, &ClientChannel::streamsStopped);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("wrong")));
    QCOMPARE(int(session.controller->calls(Login).size()), 1);
    // Whatever the refusal set off is queued: let it arrive.
    QTest::qWait(500);
    QCOMPARE(int(window->findChildren<LoginDialog*>().size()), 1);
    QCOMPARE(window->findChild<LoginDialog*>(), login);
    QVERIFY(login->isVisible());
    QVERIFY(
        login->findChild<QLabel*>(QStringLiteral("labelError"))->text().contains(QStringLiteral("bad credentials")));
    QCOMPARE(stopped.count(), 0);

    session.controller->clearScripts();
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    deliverDeferredDeletes();
    QTest::qWait(200);
    deliverDeferredDeletes();
    QCOMPARE(int(window->findChildren<LoginDialog*>().size()), 0);
    QVERIFY(data.clientChannel.isConnected());
    window.reset();
}

void TestMainWindow::connectingUntilHostDropped_data()
{
    QTest::addColumn<QString>("uri");

    QTest::newRow("address and port") << QStringLiteral("127.0.0.1:1");
    QTest::newRow("other port") << QStringLiteral("127.0.0.1:2");
}

// A connect request shows what is being reached; dropping the host takes the operator back to
// server selection and the connecting dialog away.
void TestMainWindow::connectingUntilHostDropped()
{
    QFETCH(QString, uri);

    MainWindow window;
    window.show();
    window.onConnectRequested(uri);
    QCOMPARE(window.appData().clientChannel.host(), uri);
    auto* connecting = window.findChild<ConnectingDialog*>();
    QVERIFY(connecting && connecting->isVisible());
    QCOMPARE(connecting->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("Connecting to %1").arg(uri));

    window.appData().clientChannel.disconnectFromHost();
    deliverDeferredDeletes();
    QVERIFY(!window.findChild<ConnectingDialog*>());
    QCOMPARE(visibleSelectionDialogs(window), 1);
}

void TestMainWindow::destroyedLeavesNoWidgets_data()
{
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("hostDrops");

    QTest::newRow("idle") << false << false << 0;
    QTest::newRow("shown") << false << true << 0;
    QTest::newRow("connecting") << true << false << 1;
    QTest::newRow("connecting, shown") << true << true << 1;
}

// The aggregate goes last, and the channel it closes must not reach back into the window.
void TestMainWindow::destroyedLeavesNoWidgets()
{
    QFETCH(bool, connecting);
    QFETCH(bool, shown);
    QFETCH(int, hostDrops);

    deliverDeferredDeletes();
    auto window = std::make_unique<MainWindow>();
    ClientChannel& channel = window->appData().clientChannel;
    QSignalSpy hostDropped(&channel, &ClientChannel::hostDisconnected);
    if (shown)
        window->show();
    if (connecting)
        channel.connectToHost(QStringLiteral("127.0.0.1:1"));
    QVERIFY(!QApplication::allWidgets().isEmpty());

    window.reset();
    QCOMPARE(hostDropped.count(), hostDrops);
    QVERIFY(QApplication::allWidgets().isEmpty());
}

namespace {

ControlWindow* extraControlWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<ControlWindow*>(widget); window && !window->parentWidget())
            return window;
    return nullptr;
}

// A close event delivered to the widget's window, the way the window system's close button
// arrives: the widget gets it as a spontaneous close.
bool titleBarClose(QWidget& widget)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(widget.windowHandle(), &event);
    return event.isAccepted();
}

int visibleMessageBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
    return count;
}

} // namespace

// "Bring Windows to Front" raises what the operator has open or minimised: the hidden server
// selection dialog and the closed splash stay hidden, and the maximised window stays maximised.
void TestMainWindow::bringToFrontOnlyShownWindows()
{
    MainWindow window;
    window.show();
    Zelvorin::SplashScreen splash{QPixmap(32, 32)};
    splash.show();
    splash.close();
    auto* dialog = window.findChild<ServerSelectionDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    dialog->hide(); // as after a connect request
    window.showMaximized();
    window.onNewWindow();
    QPointer<ControlWindow> extra = extraControlWindow();
    QVERIFY(extra);
    extra->showMinimized();
    QVERIFY(extra->isMinimized());

    auto* toFront = window.findChild<QAction*>(QStringLiteral("bringWindowsToFront"));
    QVERIFY(toFront);
    QCOMPARE(toFront->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
    toFront->trigger();
    QCoreApplication::processEvents();

    QVERIFY(!splash.isVisible());
    QVERIFY(!dialog->isVisible());
    QVERIFY(window.isVisible());
    QVERIFY(window.isMaximized());
    QVERIFY(extra->isVisible());
    QVERIFY(!extra->isMinimized());
    delete extra.data();
}

void TestMainWindow::selectionDialogClosesSafely_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("asked"); // exit questions, each answered Yes
    QTest::newRow("title bar") << "title bar" << 0;
    QTest::newRow("escape") << "escape" << 1;
    QTest::newRow("exit button") << "exit button" << 0;
}

// Whatever else is open, closing server selection in exit mode ends the program once: Escape
// asks first, the title bar and the Exit button do not; no close is sent to the other windows,
// and nothing hangs.
void TestMainWindow::selectionDialogClosesSafely()
{
    QFETCH(QString, how);
    QFETCH(int, asked);
    MainWindow window;
    window.show();
    window.showMaximized();
    window.onNewWindow();
    QPointer<ControlWindow> extra = extraControlWindow();
    QVERIFY(extra);
    QPointer<ServerSelectionDialog> dialog = window.findChild<ServerSelectionDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->windowHandle());
    window.findChild<QAction*>(QStringLiteral("bringWindowsToFront"))->trigger();

    int questions = 0;
    QObject guard;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &guard, [&questions] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                ++questions;
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    watch.start(10);
    QTimer::singleShot(0, &guard, [&] {
        if (how == "title bar") {
            titleBarClose(*dialog);
        } else if (how == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            const auto buttons = dialog->findChildren<QAbstractButton*>();
            for (QAbstractButton* button : buttons)
                if (button->text() == QStringLiteral("Exit"))
                    button->click();
        }
        QTimer::singleShot(3000, &guard, [] { QCoreApplication::exit(WindowStillRunning); });
    });
    const int exitCode = QCoreApplication::exec();
    watch.stop();

    QCOMPARE(exitCode, 0);
    QCOMPARE(questions, asked);
    QVERIFY(window.isVisible());
    QVERIFY(extra && extra->isVisible());
    // Once the exit is chosen, the window's own close asks nothing either.
    QVERIFY(window.close());
    QCOMPARE(visibleMessageBoxes(), 0);
    delete extra.data();
}

// A close that arrives while the exit question is up is refused without a second question.
void TestMainWindow::closeDuringExitQuestionAsksOnce()
{
    MainWindow window;
    window.show();
    QVERIFY(window.windowHandle());
    int questions = 0;
    bool secondCloseAccepted = true;
    QObject guard;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &guard, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                ++questions;
                // Straight to the window's handler, past the toolkit's own guard for a window
                // that is closing, as the application's termination would send it.
                QCloseEvent again;
                QCoreApplication::sendEvent(&window, &again);
                secondCloseAccepted = again.isAccepted();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    watch.start(10);
    QTimer::singleShot(0, &guard, [&] {
        titleBarClose(window);
        QTimer::singleShot(500, &guard, [] { QCoreApplication::exit(WindowStillRunning); });
    });
    const int exitCode = QCoreApplication::exec();
    watch.stop();

    QCOMPARE(exitCode, WindowStillRunning);
    QCOMPARE(questions, 1);
    QVERIFY(!secondCloseAccepted);
    QVERIFY(window.isVisible());
    QCOMPARE(visibleSelectionDialogs(window), 1);
}

// Save keeps each open control window's place and view; the next start restores them; the
// default layout removes them again, and a first start opens at a usable size.
void TestMainWindow::windowLayoutSavedRestoredAndCleared()
{
    // Large enough for the views' own minimum sizes, so no window is held at its minimum.
    const QRect mainPlace(40, 50, 1400, 900);
    const QRect extraPlace(60, 80, 1300, 860);
    QSize firstStart;
    {
        MainWindow first;
        first.show();
        firstStart = first.size();
        QVERIFY2(firstStart.width() >= 600 && firstStart.height() >= 400,
                 qPrintable(QStringLiteral("%1 x %2").arg(firstStart.width()).arg(firstStart.height())));
        first.setGeometry(mainPlace);
        auto* central = qobject_cast<ControlWindow*>(first.centralWidget());
        QVERIFY(central);
        central->findChild<QComboBox*>()->setCurrentIndex(2); // "Motion Tuning"
        QCOMPARE(central->currentView(), 2);
        first.onNewWindow();
        QPointer<ControlWindow> extra = extraControlWindow();
        QVERIFY(extra);
        extra->setGeometry(extraPlace);
        extra->findChild<QComboBox*>()->setCurrentIndex(3); // "Scope"
        QCOMPARE(extra->currentView(), 4);
        extra->findChild<QAction*>(QStringLiteral("saveWindowLayout"))->trigger();
        delete extra.data();
    }
    QVERIFY(QSettings().contains(QStringLiteral("Client/layout/main/geometry")));
    {
        MainWindow second;
        second.show();
        QCOMPARE(second.geometry(), mainPlace);
        QCOMPARE(qobject_cast<ControlWindow*>(second.centralWidget())->currentView(), 2);
        QPointer<ControlWindow> extra = extraControlWindow();
        QVERIFY(extra);
        QVERIFY(extra->isVisible());
        QCOMPARE(extra->geometry(), extraPlace);
        QCOMPARE(extra->currentView(), 4);

        second.findChild<QAction*>(QStringLiteral("clearWindowLayout"))->trigger();
        QVERIFY(!QSettings().contains(QStringLiteral("Client/layout/main/geometry")));
        // The first-start size, held only by what the view shown now needs at least.
        QCOMPARE(second.height(), firstStart.height());
        QVERIFY(second.width() <= firstStart.width() && second.width() >= 600);
        QVERIFY(second.size() != mainPlace.size());
        delete extra.data();
    }
    {
        MainWindow third;
        third.show();
        QVERIFY(!extraControlWindow());
        QCOMPARE(third.size(), firstStart);
        QCOMPARE(qobject_cast<ControlWindow*>(third.centralWidget())->currentView(), 0);
    }
}

namespace {

QList<SettingsDialog*> settingsDialogs()
{
    QList<SettingsDialog*> result;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<SettingsDialog*>(widget))
            result << dialog;
    return result;
}

void pressSystemSettings(ControlWindow& window)
{
    QPushButton* button = window.findChild<MenuBar*>()->findChild<QPushButton*>(QStringLiteral("settings"));
    QVERIFY(button);
    button->click();
}

} // namespace

// "System Settings" of the first and of a new control window shows the one settings dialog; the
// channel's loss releases it, so the next login builds new pages and gates.
void TestMainWindow::settingsFromEveryControlWindow()
{
    Zelvorin::Testing::WindowSession session;
    QVERIFY(session.start());
    std::unique_ptr<MainWindow>& window = session.window;
    QVERIFY(session.connect());
    auto* login = window->findChild<LoginDialog*>();
    QVERIFY(login);
    QVERIFY(Zelvorin::Testing::submitLogin(*login, QStringLiteral("secret")));
    deliverDeferredDeletes();

    auto* first = qobject_cast<ControlWindow*>(window->centralWidget());
    QVERIFY(first);
    pressSystemSettings(*first);
    QCOMPARE(settingsDialogs().size(), 1);
    QPointer<SettingsDialog> dialog = settingsDialogs().constFirst();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    dialog->hide();

    window->onNewWindow();
    ControlWindow* second = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* control = qobject_cast<ControlWindow*>(widget); control && control != first)
            second = control;
    QVERIFY(second);
    pressSystemSettings(*second);
    QCOMPARE(settingsDialogs().size(), 1);
    QCOMPARE(settingsDialogs().constFirst(), dialog.data());
    QVERIFY(dialog->isVisible());

    window->appData().clientChannel.disconnectFromHost();
    deliverDeferredDeletes();
    QVERIFY(dialog.isNull());
    QCOMPARE(settingsDialogs().size(), 0);
    window.reset();
}

NORVEX_ISOLATED_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
