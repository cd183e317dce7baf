#include "ui/windows/MainWindow.h"

#include "ClientVersion.h"

#include "services/AuthClientService.h"
#include "services/DehydratorClientService.h"
#include "services/DesignateClientService.h"
#include "services/FeedClientService.h"
#include "services/LocationClientService.h"
#include "services/LogClientService.h"
#include "services/MotionClientService.h"
#include "services/ReceiverClientService.h"
#include "services/ScopeClientService.h"
#include "services/ScopeRecorderClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ConnectingDialog.h"
#include "ui/windows/ControlWindow.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/widgets/ModalLoop.h"
#include "ui/dialogs/ServerSelectionDialog.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/dialogs/ScopeRecorderDialog.h"
#include "ui/dialogs/StatusDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

namespace Zelvorin {

namespace {

// A window that is shown but never painted (minimised) still starts its deferred parts.
constexpr int DeferredStartUpLimitMs = 1000;

template <class... Services>
void registerServices(Common::ServiceManager& manager)
{
    // The fold keeps the listed order: each service is made and handed over before the next.
    (manager.registerService(new Services(&manager, nullptr)), ...);
}

} // namespace

MainWindow::MainWindow(QWidget* parent, AppData::StartUp startUp)
    : QMainWindow(parent)
    , data(startUp)
    , startUpPending(startUp == AppData::StartUp::Deferred)
{
    createServices();
    data.serviceManager.startServices();
    connectChannel();
    const std::optional<WindowLayout> layout = WindowLayout::load();
    setCentralWidget(createControlWindow(layout ? layout->main.view : 0));
    if (layout) {
        restoreGeometry(layout->main.geometry);
        savedWindows = layout->windows;
    } else {
        setGeometry(WindowLayout::defaultGeometry(*this));
    }
    setWindowTitle(tr("Norvex Client %1").arg(QStringLiteral(NORVEX_CLIENT_VERSION)));
}

// The aggregate goes last, so nothing that still refers to it may outlive this body: the
// channel's signals stop reaching the window, and the dialogs and other child widgets go now.
MainWindow::~MainWindow()
{
    disconnectChannel();
    tearDownWidgets();
}

void MainWindow::createServices()
{
    registerServices<AuthClientService, DehydratorClientService, DesignateClientService, FeedClientService,
                     LocationClientService, LogClientService, MotionClientService, ReceiverClientService,
                     ScopeClientService, ScopeRecorderClientService, SearchClientService, SlaveClientService,
                     StatusClientService, SystemClientService, TimeClientService, TrackClientService>(
        data.serviceManager);
}

void MainWindow::connectChannel()
{
    ClientChannel* channel = &data.clientChannel;
    connect(channel, &ClientChannel::hostDisconnected, this, &MainWindow::onHostDisconnected);
    connect(channel, &ClientChannel::channelConnected, this, &MainWindow::onChannelConnected);
    connect(channel, &ClientChannel::channelDisconnected, this, &MainWindow::onChannelDisconnected);
    connect(channel, &ClientChannel::streamsStarted, this, &MainWindow::onStreamsStarted);
    connect(channel, &ClientChannel::streamsStopped, this, &MainWindow::onStreamsStopped);
    if (const auto auth = service<AuthClientService>(data))
        connect(auth.data(), &AuthClientService::loginRequired, this, &MainWindow::onLoginRequired);
}

ControlWindow* MainWindow::createControlWindow(int view)
{
    auto* window = new ControlWindow(data, view);
    connect(window, &ControlWindow::newWindowClicked, this, &MainWindow::onNewWindow);
    connect(window, &ControlWindow::settingsClicked, this, &MainWindow::showSettingsDialog);
    connect(window, &ControlWindow::statusClicked, this, &MainWindow::showStatusDialog);
    connect(window, &ControlWindow::scopeRecorderClicked, this, &MainWindow::showScopeRecorderDialog);
    connect(window, &ControlWindow::saveWindowLayout, this, &MainWindow::saveWindowLayout);
    connect(window, &ControlWindow::clearWindowLayout, this, &MainWindow::clearWindowLayout);
    return window;
}

void MainWindow::openSavedWindows()
{
    const QList<WindowLayout::Window> windows = std::exchange(savedWindows, {});
    for (const WindowLayout::Window& saved : windows) {
        ControlWindow* window = createControlWindow(saved.view);
        static_cast<QWidget*>(window)->restoreGeometry(saved.geometry);
        extraWindows.removeAll(nullptr);
        extraWindows << window;
        window->show();
    }
}

// Each open control window's place and view, for the next start.
void MainWindow::saveWindowLayout()
{
    WindowLayout layout;
    layout.main.geometry = saveGeometry();
    if (const auto* central = qobject_cast<ControlWindow*>(centralWidget()))
        layout.main.view = central->currentView();
    for (const QPointer<ControlWindow>& window : std::as_const(extraWindows))
        if (window && window->isVisible())
            layout.windows << WindowLayout::Window{window->saveGeometry(), window->currentView()};
    layout.save();
}

// The saved layout goes; the main window takes its first-start place again.
void MainWindow::clearWindowLayout()
{
    WindowLayout::clear();
    if (isMaximized() || isFullScreen())
        showNormal();
    setGeometry(WindowLayout::defaultGeometry(*this));
}

// Further windows are top-level and delete themselves when closed; none is kept here.
void MainWindow::onNewWindow()
{
    ControlWindow* window = createControlWindow();
    extraWindows.removeAll(nullptr);
    extraWindows << window;
    window->show();
}

void MainWindow::disconnectChannel()
{
    disconnect(&data.clientChannel, nullptr, this, nullptr);
    if (const auto auth = service<AuthClientService>(data))
        disconnect(auth.data(), nullptr, this, nullptr);
}

void MainWindow::tearDownWidgets()
{
    delete serverSelectionDialog.release();
    delete connectingDialog.release();
    delete settingsDialog.release();
    // At once, not deferred: the event loop has ended, and their destructors keep their geometry.
    delete statusDialog.release();
    delete scopeRecorderDialog.release();
    for (const QPointer<ControlWindow>& window : std::as_const(extraWindows))
        delete window.data();
    QList<QPointer<QWidget>> children;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children << child;
    for (const QPointer<QWidget>& child : children)
        delete child.data();
}

void MainWindow::showConnectingDialog(const QString& target)
{
    auto* dialog = new ConnectingDialog(data, tr("Connecting to %1").arg(target), this);
    connectingDialog.reset(dialog);
    dialog->show();
}

// The old host is dropped before the new dialog is made: its hostDisconnected would otherwise
// take that dialog away and bring back selection while the new channel goes on to the login.
void MainWindow::onConnectRequested(QString uri)
{
    {
        const QScopedValueRollback<bool> changing(changingHost, true);
        data.clientChannel.disconnectFromHost();
    }
    showConnectingDialog(uri);
    data.clientChannel.connectToHost(uri);
}

void MainWindow::onHostDisconnected()
{
    loginExpired = false;
    connectingDialog.reset();
    releaseServerDialogs();
    if (!changingHost)
        showServerSelectionDialog();
}

void MainWindow::onChannelConnected()
{
    connectingDialog.reset();
    showLoginDialog();
}

void MainWindow::showLoginDialog(const QString& notice)
{
    auto* dialog = new LoginDialog(data, this);
    loginDialog = dialog;
    if (!notice.isEmpty())
        dialog->showNotice(notice);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setModal(true);
    connect(dialog, &QDialog::accepted, dialog, &QWidget::close);
    connect(dialog, &QDialog::accepted, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::rejected, dialog, &QWidget::close);
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, &data.clientChannel, &ClientChannel::startAsyncStreams);
    dialog->show();
}

void MainWindow::onChannelDisconnected()
{
    loginExpired = false;
    // A new login is needed after any loss; the channel reconnects by itself.
    if (const auto auth = service<AuthClientService>(data))
        auth->onChannelDisconnected();
    releaseServerDialogs();
    showConnectingDialog(data.clientChannel.host());
}

void MainWindow::onStreamsStarted()
{
    loginExpired = false;
}

// Each refused call and keep-alive tick may tell it again; the first one counts. The channel
// stays: only the login and the streams that ran under it go.
void MainWindow::onLoginRequired()
{
    // A login dialog already open asks for the login: a second one over it would be answered twice.
    if (loginExpired || exitRequested || !data.clientChannel.isConnected() || (loginDialog && loginDialog->isVisible()))
        return;
    loginExpired = true;
    if (const auto auth = service<AuthClientService>(data))
        auth->onChannelDisconnected();
    data.clientChannel.stopAsyncStreams();
    // Before the Login is given: what the old login had out ends, and its refusals ask for nothing.
    data.clientChannel.endLogin();
    releaseServerDialogs();
    showLoginDialog(tr("Your login is no longer valid. Please log in again."));
}

void MainWindow::onStreamsStopped()
{
}

void MainWindow::showSettingsDialog()
{
    QWidget* requester = qobject_cast<QWidget*>(sender());
    if (requester)
        requester = requester->window();
    if (!settingsDialog) {
        settingsDialog.reset(new SettingsDialog(data, 0));
        settingsDialog->setWindowModality(Qt::ApplicationModal);
    }
    if (requester && !settingsDialog->isVisible())
        settingsDialog->move(requester->geometry().center() - settingsDialog->rect().center());
    settingsDialog->show();
}

void MainWindow::releaseSettingsDialog()
{
    if (settingsDialog)
        settingsDialog->close();
    settingsDialog.reset();
}

void MainWindow::setTheme(QString themePath)
{
    QFile file(themePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
}

void MainWindow::show()
{
    QMainWindow::show();
    if (startUpPending)
        QTimer::singleShot(DeferredStartUpLimitMs, this, &MainWindow::finishStartUp);
    openSavedWindows();
    if (!data.clientChannel.isConnected()) {
        // Building and showing the dialog would hold up this window's first paint.
        if (startUpPending)
            selectionPending = true;
        else
            onHostDisconnected();
    }
}

void MainWindow::finishStartUp()
{
    data.startDeferred();
    if (std::exchange(selectionPending, false) && !data.clientChannel.isConnected())
        onHostDisconnected();
}

// After the first paint: the zero timer runs once the frame has been handed to the screen.
void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!startUpPending)
        return;
    startUpPending = false;
    QTimer::singleShot(0, this, &MainWindow::finishStartUp);
}

// The dialogs that show the server's state go with the connection.
void MainWindow::releaseServerDialogs()
{
    releaseSettingsDialog();
    if (statusDialog) {
        statusDialog->close();
        statusDialog.reset();
    }
}

void MainWindow::centreOnRequester(QWidget* dialog) const
{
    auto* requester = qobject_cast<QWidget*>(sender());
    if (!requester || dialog->isVisible())
        return;
    const QRect area = requester->window()->geometry();
    dialog->move(area.center() - dialog->rect().center());
}

void MainWindow::showStatusDialog()
{
    if (!statusDialog) {
        statusDialog.reset(new StatusDialog(data, nullptr));
        const auto release = [this] { statusDialog.reset(); };
        connect(statusDialog.get(), &QDialog::accepted, this, release);
        connect(statusDialog.get(), &QDialog::rejected, this, release);
    }
    centreOnRequester(statusDialog.get());
    statusDialog->show();
    statusDialog->raise();
    statusDialog->activateWindow();
}

// Kept for the whole run, whatever the connection does.
void MainWindow::showScopeRecorderDialog()
{
    if (!scopeRecorderDialog) {
        scopeRecorderDialog.reset(new ScopeRecorderDialog(data, nullptr));
        scopeRecorderDialog->setModal(false);
        scopeRecorderDialog->setWindowModality(Qt::NonModal);
    }
    centreOnRequester(scopeRecorderDialog.get());
    scopeRecorderDialog->show();
    scopeRecorderDialog->raise();
    scopeRecorderDialog->activateWindow();
}

void MainWindow::showServerSelectionDialog()
{
    auto* dialog = new ServerSelectionDialog(data, this);
    serverSelectionDialog.reset(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setModal(true);
    dialog->setExitMode(true);
    connect(dialog, &ServerSelectionDialog::connectRequested, this, &MainWindow::onConnectRequested);
    connect(dialog, &QDialog::accepted, dialog, &QWidget::hide);
    connect(dialog, &QDialog::rejected, dialog, &QWidget::hide);
    // Queued, so the exit never runs inside the dialog's close event; and not quit(), which would
    // send every window a close event and so re-enter this window's exit question.
    connect(dialog, &ServerSelectionDialog::exitClicked, this, &MainWindow::onExitClicked, Qt::QueuedConnection);
    dialog->show();
}

void MainWindow::onExitClicked()
{
    exitRequested = true;
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (exitRequested) {
        event->accept();
        return;
    }
    if (askingExit) {
        event->ignore();
        return;
    }
    askingExit = true;
    const std::optional<QMessageBox::StandardButton> answer =
        askQuestion(this, tr("Confirm Exit"), tr("Exit Norvex Client?"));
    // Gone while asking: nothing of this window may be touched.
    if (!answer)
        return;
    askingExit = false;
    if (answer != QMessageBox::Yes) {
        event->ignore();
        if (!data.clientChannel.isConnected())
            showServerSelectionDialog();
        return;
    }
    exitRequested = true;
    // Nothing of the connection flow may run into a window that is going away; the disconnect
    // logs out itself when connected, and also ends a connection still being made.
    disconnectChannel();
    data.clientChannel.disconnectFromHost();
    data.serviceManager.stopServices();
    QCoreApplication::exit(0);
    event->accept();
}

} // namespace Zelvorin
