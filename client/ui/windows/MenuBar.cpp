/*
 * Builds the bar's buttons, menus and view selector, then keeps them in step with the status
 * models and the controller's services. Clicks mostly leave as signals for the owner to act on;
 * stopping the log and bringing windows to the front are carried out here. The follower is handed
 * onStreamsStarted, which reads the logging state and applies the user's role, and
 * onStreamsStopped, which resets the log controls and hides user management. What is learned of
 * the logging state goes through onLogEnableChanged, so button, menu tick and settings entry
 * change together.
 */
#include "ui/windows/MenuBar.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/RoleGate.h"
#include "services/AuthClientService.h"
#include "services/LogClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/NotificationButton.h"
#include "ui/widgets/UnreadMark.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace Zelvorin {

namespace {

// The row has no parent yet; adding it to the outer layout hands over its ownership.
QHBoxLayout* bareRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

} // namespace

MenuBar::MenuBar(AppData& data, QWidget* parent)
    : QFrame(parent)
    , data(data)
{
    // The order matters: the menus are attached to buttons, the layout places those buttons, and
    // connectSources uses the finished widgets and actions. It also creates the follower that the
    // last call needs.
    buildButtons();
    buildLogMenu();
    buildToolsMenu();
    buildLayout();
    connectSources();
    follower->startIfConnected();
}

// Makes an icon-only button owned by the bar; the tool tip is the only text that explains it.
SvgPushButton* MenuBar::addButton(const char* name, const QString& icon, const QString& toolTip)
{
    auto* button = new SvgPushButton(icon, QString(), this);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(32, 32);
    button->setToolTip(toolTip);
    return button;
}

void MenuBar::buildButtons()
{
    const QString toolButton = QStringLiteral("toolbutton");
    serverButton = addButton("server", QStringLiteral(":/icons/server.svg"), tr("Disconnect/Change Server"));
    serverButton->setProperty("control", toolButton);
    logButton = addButton("log", QStringLiteral(":/icons/clipboard-list.svg"), tr("Enable/Disable Logging"));
    logButton->setProperty("control", toolButton);
    logButton->setProperty("state", QStringLiteral("pass"));
    // Lets onLogEnableChanged show running logging as a checked button; setChecked has no effect
    // on a button that is not checkable.
    logButton->setCheckable(true);
    // Set up by hand because addButton makes a plain SvgPushButton, while onWarningOrFault needs
    // the flashing of a NotificationButton.
    statusButton = new NotificationButton(QStringLiteral(":/icons/triangle-exclamation.svg"), QString(), this);
    statusButton->setObjectName(QStringLiteral("status"));
    statusButton->setMinimumSize(32, 32);
    statusButton->setToolTip(tr("System Status"));
    settingsButton = addButton("settings", QStringLiteral(":/icons/gear.svg"), tr("System Settings"));
    toolsButton = addButton("tools", QStringLiteral(":/icons/screwdriver-wrench.svg"), tr("System Tools"));
    helpButton = addButton("help", QStringLiteral(":/icons/question.svg"), tr("Help"));
    helpButton->setProperty("control", toolButton);
    newWindowButton = addButton("newWindow", QStringLiteral(":/icons/window.svg"), tr("Open New Window"));
    newWindowButton->setProperty("control", toolButton);
    viewCombo = new QComboBox(this);
    viewCombo->setObjectName(QStringLiteral("view"));
}

// Menu icons are the plain SVG pictures; only the buttons take the tint. They are drawn when a
// menu first opens.
QAction* MenuBar::addAction(QMenu* menu, const char* name, const QString& text, const QString& icon,
                            const QString& toolTip)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    if (!icon.isEmpty())
        pendingIcons.append({action, icon});
    // An action without an icon file, such as the log's Enable entry, is never put in the pending
    // list.
    action->setToolTip(toolTip);
    return action;
}

// Connected to both menus. Whichever opens first draws the icons of both and empties the list, so
// later openings find nothing to do.
void MenuBar::loadMenuIcons()
{
    for (const auto& [action, icon] : std::as_const(pendingIcons))
        action->setIcon(QIcon(QPixmap(icon)));
    pendingIcons.clear();
}

void MenuBar::buildLogMenu()
{
    // The button owns the menu and the menu owns its actions, so the bar's action pointers stay
    // valid as long as the button does and need no deletion.
    auto* menu = new QMenu(logButton);
    logEnableAction = addAction(menu, "logEnable", tr("Enable"), QString(), tr("Enable/Disable logging."));
    logEnableAction->setCheckable(true);
    menu->addSeparator();
    logSettingsAction = addAction(menu, "logSettings", tr("Settings"), QStringLiteral(":/images/cogs.svg"),
                                  tr("Configure log data items and rate. Logging must be stopped."));
    logFilesAction = addAction(menu, "logFiles", tr("File Management"), QStringLiteral(":/images/folder-open.svg"),
                               tr("Manage previously recorded log files."));
    connect(menu, &QMenu::aboutToShow, this, &MenuBar::loadMenuIcons);
    logButton->setMenu(menu);
}

void MenuBar::buildToolsMenu()
{
    auto* menu = new QMenu(toolsButton);
    trueNorthAction = addAction(menu, "trueNorth", tr("True North"), QStringLiteral(":/icons/location-arrow.svg"),
                                tr("True North Wizard"));
    menu->addSeparator();
    handwheelTestAction = addAction(menu, "handwheelTest", tr("Handwheel Test"),
                                    QStringLiteral(":/icons/dharmachakra.svg"), tr("Hand Wheel Input Test"));
    joystickTestAction = addAction(menu, "joystickTest", tr("Joystick Test"), QStringLiteral(":/icons/joystick.svg"),
                                   tr("Jyostick Input Test"));
    menu->addSeparator();
    saveLayoutAction = addAction(menu, "saveWindowLayout", tr("Save Window Layout"),
                                 QStringLiteral(":/icons/window.svg"), tr("Save current window layout"));
    saveLayoutAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    clearLayoutAction = addAction(menu, "clearWindowLayout", tr("Restore Default Window Layout"),
                                  QStringLiteral(":/icons/window.svg"), tr("Remove saved window layout"));
    QAction* toFront = addAction(menu, "bringWindowsToFront", tr("Bring Windows to Front"), QString(),
                                 tr("Bring windows back to front, so they are visible"));
    toFront->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    // This entry is handled by the bar itself; the other tools entries are passed on as signals in
    // connectSources.
    connect(toFront, &QAction::triggered, this, &MenuBar::bringWindowsToFront);
    menu->addSeparator();
    scopeRecorderAction = addAction(menu, "scopeRecorder", tr("Scope Recorder"),
                                    QStringLiteral(":/icons/record-vinyl.svg"), tr("Scope Snapshot Recorder"));
    menu->addSeparator();
    changePasswordAction = addAction(menu, "changePassword", tr("Change Password"),
                                     QStringLiteral(":/icons/user-secret.svg"), tr("Change current user's password"));
    manageUsersAction = addAction(menu, "manageUsers", tr("Manage Users"), QStringLiteral(":/icons/users.svg"),
                                  tr("Add, Edit, and Remove user accounts."));
    // Stays disabled until applyRoleGates has seen a role that may administer.
    manageUsersAction->setEnabled(false);
    menu->addSeparator();
    restartAction = addAction(menu, "restartController", tr("Restart Controller"),
                              QStringLiteral(":/icons/rotate-right.svg"), tr("Restart Antenna Controller"));
    shutdownAction = addAction(menu, "shutdownController", tr("Shutdown Controller"),
                               QStringLiteral(":/icons/power-off.svg"), tr("Shutdown Antenna Controller"));
    connect(menu, &QMenu::aboutToShow, this, &MenuBar::loadMenuIcons);
    toolsButton->setMenu(menu);
}

void MenuBar::buildLayout()
{
    QHBoxLayout* left = bareRow();
    // The casts give the list a single element type, as the status button's class differs from
    // that of the others.
    for (QWidget* button :
         {static_cast<QWidget*>(serverButton), static_cast<QWidget*>(logButton), static_cast<QWidget*>(statusButton),
          static_cast<QWidget*>(settingsButton), static_cast<QWidget*>(toolsButton), static_cast<QWidget*>(helpButton)})
        left->addWidget(button);
    left->addStretch();

    auto* logo = new QLabel(this);
    // Read as the PNG it is: left to guess, the reader would load every image plugin to ask it.
    QImageReader logoReader(QStringLiteral(":/images/zelvorin_logo.png"), "png");
    logoReader.setAutoDetectImageFormat(false);
    // If the picture cannot be read the pixmap is empty, but the minimum size below still reserves
    // the logo's 220 by 32 space.
    logo->setPixmap(QPixmap::fromImage(logoReader.read()));
    logo->setBaseSize(220, 32);
    logo->setMinimumSize(220, 32);
    logo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    QHBoxLayout* middle = bareRow();
    // Equal stretches on both sides keep the logo in the middle of its own row.
    middle->addStretch();
    middle->addWidget(logo);
    middle->addStretch();

    QHBoxLayout* right = bareRow();
    right->addStretch();
    right->addWidget(new QLabel(tr("View:"), this));
    right->addWidget(viewCombo);
    right->addWidget(newWindowButton);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(left);
    outer->addLayout(middle);
    outer->addLayout(right);
    // Minimum and maximum together fix the height: 32 for a button plus the outer margins of 4
    // above and 4 below make 40.
    setMinimumHeight(40);
    setMaximumHeight(40);
}

void MenuBar::connectSources()
{
    // The three signals share one slot that ignores their value and asks the models again, so a
    // cleared warning cannot hide a fault that still stands.
    connect(&data.statusModel, &StatusModel::warningsChanged, this, &MenuBar::onWarningOrFault);
    connect(&data.statusModel, &StatusModel::faultsChanged, this, &MenuBar::onWarningOrFault);
    connect(&data.dehydratorModel, &DehydratorModel::warningsChanged, this, &MenuBar::onWarningOrFault);
    follower = new ChannelFollower(data, this);
    follower->followServices<AuthClientService, LogClientService>(
        [this] {
            // Logging switched while its state is read follows the read.
            if (const auto log = service<LogClientService>(this->data))
                follower->link(log.data(), &LogClientService::onEnableChanged, this, &MenuBar::onLogEnableChanged);
            onStreamsStarted();
        },
        [this] { onStreamsStopped(); });

    connect(serverButton, &QPushButton::clicked, this, &MenuBar::changeServer);
    connect(statusButton, &QPushButton::clicked, this, &MenuBar::statusClicked);
    connect(settingsButton, &QPushButton::clicked, this, &MenuBar::settingsClicked);
    connect(helpButton, &QPushButton::clicked, this, &MenuBar::onHelpClicked);
    connect(newWindowButton, &QPushButton::clicked, this, &MenuBar::newWindowClicked);
    // It has to be triggered, not toggled: triggered comes from the operator's choice and not from
    // setChecked, so showing the controller's state in onLogEnableChanged does not send a command
    // back.
    connect(logEnableAction, &QAction::triggered, this, &MenuBar::onLogEnable);
    connect(logSettingsAction, &QAction::triggered, this, &MenuBar::logSettings);
    connect(logFilesAction, &QAction::triggered, this, &MenuBar::logFiles);
    connect(trueNorthAction, &QAction::triggered, this, &MenuBar::trueNorthClicked);
    connect(handwheelTestAction, &QAction::triggered, this, &MenuBar::handwheelTestClicked);
    connect(joystickTestAction, &QAction::triggered, this, &MenuBar::joystickTestClicked);
    connect(saveLayoutAction, &QAction::triggered, this, &MenuBar::saveWindowLayout);
    connect(clearLayoutAction, &QAction::triggered, this, &MenuBar::clearWindowLayout);
    connect(scopeRecorderAction, &QAction::triggered, this, &MenuBar::scopeRecorderClicked);
    connect(changePasswordAction, &QAction::triggered, this, &MenuBar::changePasswordClicked);
    connect(manageUsersAction, &QAction::triggered, this, &MenuBar::manageUsersClicked);
    connect(restartAction, &QAction::triggered, this, &MenuBar::restartKmrbClicked);
    connect(shutdownAction, &QAction::triggered, this, &MenuBar::shutdownKmrbClicked);
    // Unlike the menu actions, this also fires when code changes the selection, so addView and
    // setView can lead to viewChanged too.
    connect(viewCombo, &QComboBox::currentIndexChanged, this, &MenuBar::onViewChanged);
}

void MenuBar::onStreamsStarted()
{
    // The log button keeps its state until the controller's lands; one that could not be read
    // is marked unread and read again.
    follower->loadRetrying<LogClientService>(
        [](LogClientService& log) {
            ValueRead<bool> read;
            read.status = log.getEnable(read.value);
            return read;
        },
        [this](const ValueRead<bool>& read) {
            if (read.wasRead())
                onLogEnableChanged(read.value);
            else
                markUnread(logButton, true);
        });
    // Without the login service the role is unknown and the gates stay as they were.
    const auto auth = service<AuthClientService>(data);
    if (auth)
        applyRoleGates(auth->accessToken().role());
    // The argument is ignored; the call makes the status button match what the models already
    // hold, without waiting for their next change.
    onWarningOrFault(true);
}

// Called on each start of the streams, so a login with another role both opens and closes gates.
// The operating tools are greyed when not allowed; the password and user entries are hidden as
// well.
void MenuBar::applyRoleGates(int role)
{
    const bool operate = roleAllows(role, Role::Operate);
    for (QAction* action : {trueNorthAction, joystickTestAction, handwheelTestAction, restartAction, shutdownAction,
                            scopeRecorderAction, changePasswordAction})
        action->setEnabled(operate);
    changePasswordAction->setVisible(operate);
    const bool administer = roleAllows(role, Role::Admin);
    manageUsersAction->setVisible(administer);
    manageUsersAction->setEnabled(administer);
}

// Unchecks logging, removes an unread mark and frees the log settings entry. User management is
// withdrawn at once, while the other role gates keep their state until the next applyRoleGates.
void MenuBar::onStreamsStopped()
{
    onLogEnableChanged(false);
    manageUsersAction->setVisible(false);
    manageUsersAction->setEnabled(false);
}

void MenuBar::onLogEnableChanged(bool enable)
{
    // A known state replaces the mark that a failed read left on the button.
    markUnread(logButton, false);
    logButton->setChecked(enable);
    logEnableAction->setChecked(enable);
    // Log settings can only be changed while logging is stopped, as the entry's tool tip says.
    logSettingsAction->setEnabled(!enable);
}

// Receives the tick as the click has already changed it. With logging on, a click unticks the
// entry and arrives here as false, which sends the stop command; if that is refused,
// onLogEnableChanged(true) puts the tick back and greys the settings again.
void MenuBar::onLogEnable(bool enable)
{
    const auto log = service<LogClientService>(data);
    if (!log)
        return;
    if (!enable) {
        // Refused, logging runs on: the menu shows it so.
        sendCommand(data, this, nullptr, log, tr("Failed to stop data logging. The following errors occurred: <br>"),
                    tr("Stop -"), [](LogClientService& service) { return service.stopLogging(); },
                    [this](bool carriedOut) {
                        if (!carriedOut)
                            onLogEnableChanged(true);
                    });
        // Nothing is changed here on success; the button and the settings entry follow when the
        // service reports the new state.
        return;
    }
    // Checked again by the controller's event once logging runs.
    logEnableAction->setChecked(false);
    // No start command is sent from here; the request leaves as a signal, and the tick taken away
    // above returns only if logging really starts.
    emit logStartClicked();
}

void MenuBar::onHelpClicked()
{
    emit helpClicked();
}

void MenuBar::onViewChanged(int /*index*/)
{
    // Sends both the row and the number stored with it by addView, since a view's number need not
    // equal its position in the list.
    const int row = viewCombo->currentIndex();
    emit viewChanged(row, viewCombo->itemData(row, Qt::UserRole));
}

void MenuBar::addView(QString name, int index)
{
    viewCombo->addItem(name, index);
    // Makes sure a view is selected once there is one; a selection already made is left alone.
    if (viewCombo->currentIndex() < 0)
        viewCombo->setCurrentIndex(0);
}

void MenuBar::setView(int view)
{
    // findData gives -1 for a number that was never added, and qMax turns that into row 0, so an
    // unknown view from a saved layout falls back to the first one.
    viewCombo->setCurrentIndex(qMax(0, viewCombo->findData(view, Qt::UserRole, Qt::MatchExactly)));
}

void MenuBar::onWarningOrFault(bool /*fault*/)
{
    // Faults come first: with a fault and a warning together the button flashes as an error. When
    // neither is left only the flashing stops, and the last flash state remains set.
    if (data.statusModel.faults()) {
        statusButton->setFlashState(QStringLiteral("error"));
        statusButton->setFlashing(true);
    } else if (data.statusModel.warnings() || data.dehydratorModel.warnings()) {
        statusButton->setFlashState(QStringLiteral("warning"));
        statusButton->setFlashing(true);
    } else {
        statusButton->setFlashing(false);
    }
}

// Only the windows the operator has: shown or minimised ones. Hidden dialogs and the splash
// stay hidden, and a maximised window keeps its state.
void MenuBar::bringWindowsToFront()
{
    QWidgetList windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // These are top-level widgets to Qt but not windows the operator works with, so they are
        // passed over even when visible.
        if (type == Qt::SplashScreen || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        if (window->isVisible() || window->isMinimized())
            windows << window;
    }
    // Modal dialogs last, so they stay above the windows they block.
    std::stable_partition(windows.begin(), windows.end(), [](const QWidget* window) {
        return !window->isModal() && window->windowModality() == Qt::NonModal;
    });
    for (QWidget* window : std::as_const(windows)) {
        // Clears just the minimised bit, so a window that was maximised before comes back
        // maximised.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        // Each window asks for the focus in turn, so the last in the list, a modal dialog if there
        // is one, is the last to ask.
        window->activateWindow();
    }
}

} // namespace Zelvorin
