#pragma once

#include "app/AppData.h"
#include "ui/windows/WindowLayout.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

namespace Zelvorin {

class ConnectingDialog;
class LoginDialog;
class ControlWindow;
class ServerSelectionDialog;
class SettingsDialog;
class ScopeRecorderDialog;
class StatusDialog;

// The one window that lives for the whole run: it owns the application data, creates and
// starts the client services, and leads the operator from server selection to the exit.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // With a deferred start-up, the application data's deferred parts start once this window
    // has been painted the first time (or a second after it was shown, if it never is), and
    // server selection, when there is no connection, opens with them.
    explicit MainWindow(QWidget* parent = nullptr, AppData::StartUp startUp = AppData::StartUp::Now);
    ~MainWindow() override;

    AppData& appData() { return data; }

public slots:
    void onConnectRequested(QString uri);
    void onHostDisconnected();
    void onChannelConnected();
    void onChannelDisconnected();
    void onStreamsStarted();
    void onStreamsStopped();
    void onNewWindow();
    void setTheme(QString themePath);
    void show();
    void showServerSelectionDialog();
    // `notice`, when given, is shown above the credentials as plain text.
    void showLoginDialog(const QString& notice = QString());
    // The controller no longer takes the login: back to the login of the same controller, once.
    void onLoginRequired();
    void showSettingsDialog();
    void showStatusDialog();
    void showScopeRecorderDialog();

protected slots:
    void closeEvent(QCloseEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onExitClicked();
    void saveWindowLayout();
    void clearWindowLayout();

private:
    // Releasing a held dialog deletes it from the event loop, as it may be the sender of the
    // signal being handled.
    struct DeleteLater
    {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    template <class Dialog>
    using DialogHolder = std::unique_ptr<Dialog, DeleteLater>;

    void createServices();
    void connectChannel();
    void disconnectChannel();
    void tearDownWidgets();
    void showConnectingDialog(const QString& target);
    void releaseSettingsDialog();
    void releaseServerDialogs();
    // Moves a hidden kept dialog onto the centre of the window that asked for it.
    void centreOnRequester(QWidget* dialog) const;
    ControlWindow* createControlWindow(int view = 0);
    void openSavedWindows();
    void finishStartUp();

    AppData data;
    DialogHolder<ConnectingDialog> connectingDialog;
    DialogHolder<ServerSelectionDialog> serverSelectionDialog;
    // Made on first request; released when the channel or the host goes, so the next one
    // builds its pages and gates for the new login.
    DialogHolder<SettingsDialog> settingsDialog;
    DialogHolder<StatusDialog> statusDialog;
    DialogHolder<ScopeRecorderDialog> scopeRecorderDialog;
    // Extra control windows have no parent but use the aggregate, so they must go before it.
    QList<QPointer<ControlWindow>> extraWindows;
    // Set while a connect request drops the previous host.
    bool changingHost = false;
    // The login dialog that is open, if any: one at a time.
    QPointer<LoginDialog> loginDialog;
    // The expired login was seen and the login dialog shown for it; cleared by the next login.
    bool loginExpired = false;
    // The exit question is up; a close arriving meanwhile must not ask again inside it.
    bool askingExit = false;
    // Exit chosen in server selection: the window closes without a question.
    bool exitRequested = false;
    // The deferred parts of the application data are still to be started.
    bool startUpPending = false;
    // Server selection waits for the deferred start-up.
    bool selectionPending = false;
    // Further windows of the saved layout, opened when the main window is first shown.
    QList<WindowLayout::Window> savedWindows;
};

} // namespace Zelvorin
