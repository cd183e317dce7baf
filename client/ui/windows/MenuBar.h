#pragma once

#include <QFrame>
#include <QList>
#include <QPair>
#include <QVariant>

class QAction;
class QComboBox;
class QMenu;

namespace Zelvorin {

class AppData;
class ChannelFollower;
class NotificationButton;
class SvgPushButton;

// The bar along the top of a control window: the icon buttons with the log and tools menus,
// the logo, and the view selector. The tools follow the logged-in user's role, and the status
// button flashes while the controller or the dehydrator reports a fault or a warning.
class MenuBar : public QFrame
{
    Q_OBJECT

public:
    MenuBar(AppData& data, QWidget* parent = nullptr);

signals:
    void changeServer();
    void logSettings();
    void logFiles();
    void statusClicked();
    void settingsClicked();
    void trueNorthClicked();
    void handwheelTestClicked();
    void joystickTestClicked();
    void saveWindowLayout();
    void clearWindowLayout();
    void changePasswordClicked();
    void manageUsersClicked();
    void restartKmrbClicked();
    void shutdownKmrbClicked();
    void newWindowClicked();
    void viewChanged(int index, QVariant data);
    void scopeRecorderClicked();
    // The operator asked to start logging or for help; the control window opens the dialog.
    void logStartClicked();
    void helpClicked();

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onLogEnableChanged(bool enable);
    void onLogEnable(bool enable);
    void onHelpClicked();
    void onViewChanged(int index);
    void addView(QString name, int index);
    void setView(int view);
    void onWarningOrFault(bool fault);
    void bringWindowsToFront();

private:
    void buildButtons();
    void buildLogMenu();
    void buildToolsMenu();
    void buildLayout();
    void connectSources();
    void applyRoleGates(int role);
    SvgPushButton* addButton(const char* name, const QString& icon, const QString& toolTip);
    QAction* addAction(QMenu* menu, const char* name, const QString& text, const QString& icon, const QString& toolTip);
    // Draws the menus' icons, which no window shows before a menu opens.
    void loadMenuIcons();

    AppData& data;
    ChannelFollower* follower = nullptr;
    // Actions and their icons' files, until a menu first opens.
    QList<QPair<QAction*, QString>> pendingIcons;
    SvgPushButton* serverButton;
    SvgPushButton* logButton;
    NotificationButton* statusButton;
    SvgPushButton* settingsButton;
    SvgPushButton* toolsButton;
    SvgPushButton* helpButton;
    SvgPushButton* newWindowButton;
    QComboBox* viewCombo;
    QAction* logEnableAction;
    QAction* logSettingsAction;
    QAction* logFilesAction;
    QAction* trueNorthAction;
    QAction* handwheelTestAction;
    QAction* joystickTestAction;
    QAction* saveLayoutAction;
    QAction* clearLayoutAction;
    QAction* changePasswordAction;
    QAction* manageUsersAction;
    QAction* restartAction;
    QAction* shutdownAction;
    QAction* scopeRecorderAction;
};

} // namespace Zelvorin
