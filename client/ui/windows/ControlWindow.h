#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QVBoxLayout;

namespace Zelvorin {

class AppData;
class LogFileDialog;
class LogSettingsDialog;
class MenuBar;
class StatusBar;
class TrueNorthWizard;

// One operator window: the menu bar on top, one view in the middle, the status bar below.
// Every control window is alike and independent; each deletes itself when closed.
class ControlWindow : public QWidget
{
    Q_OBJECT

public:
    ControlWindow(AppData& data, int view, QWidget* parent = nullptr);

    int currentView() const { return viewId; }

signals:
    void statusClicked();
    void settingsClicked();
    void scopeRecorderClicked();
    void newWindowClicked();
    void windowClosing();
    void saveWindowLayout();
    void clearWindowLayout();

public slots:
    void onViewChanged(int index, QVariant data);
    void onLogSettings();
    void onLogFiles();
    void onHandwheelTest();
    void onJoystickTest();
    void onRestartKmrb();
    void onShutdownKmrb();
    void onChangeServer();
    void onChangePassword();
    void onManageUsers();
    void onTimeStatus();
    void onTrueNorth();
    void onTrueNorthClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void addViews();
    void connectMenuBar();
    void restoreGeometry();
    // Asks before the controller is restarted or shut down, and lists what went wrong.
    template <class Call>
    void confirmAndCall(const QString& question, const QString& heading, Call call);
    void openLogStart();
    void openHelp();
    // Moves `dialog` so its centre lies on the main window's, when this window sits in one.
    void centreOnTopLevel(QWidget* dialog) const;

    AppData& data;
    MenuBar* menuBar;
    StatusBar* statusBar;
    QVBoxLayout* viewArea;
    int initialView;
    int viewId = -1;
    QWidget* viewWidget = nullptr;
    // Kept between requests; children, so they go with the window.
    QPointer<LogSettingsDialog> logSettingsDialog;
    QPointer<LogFileDialog> logFileDialog;
    // One at a time; deleted once closed, so the next request builds fresh pages.
    QPointer<TrueNorthWizard> trueNorthWizard;
};

} // namespace Zelvorin
