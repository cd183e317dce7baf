/*
 * Builds an operator window around a table of views and turns menu and status bar signals into
 * views, dialogs and controller commands. A chosen view id comes in through onViewChanged, which
 * swaps the widget in the middle. Requests that concern the whole client are passed on as this
 * window's own signals, which MainWindow connects when it creates the window. Dialogs are shown
 * without blocking, so their lifetime is settled by a kept pointer, by deletion on finish or by
 * their parent. Restart and shutdown share one path that asks first and then sends the call.
 */
#include "ui/windows/ControlWindow.h"

#include "ui/widgets/CommandReport.h"
#include "app/AppData.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/LogFileDialog.h"
#include "ui/dialogs/LogSettingsDialog.h"
#include "ui/dialogs/LogStartDialog.h"
#include "ui/dialogs/ManageUsersDialog.h"
#include "ui/widgets/ModalLoop.h"
#include "ui/dialogs/PasswordDialog.h"
#include "ui/dialogs/TimeStatusDialog.h"
#include "ui/views/ScopeView.h"
#include "ui/dialogs/HandwheelTestDialog.h"
#include "ui/dialogs/JoystickTestDialog.h"
#include "ui/views/MotionTestView.h"
#include "ui/views/MotionTuningView.h"
#include "ui/views/StandardView.h"
#include "ui/views/TrackingView.h"
#include "ui/windows/MenuBar.h"
#include "ui/wizard/TrueNorthWizard.h"
#include "ui/windows/StatusBar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QSettings>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

// The text is only marked for translation here and looked up by tr() in addViews, so its context
// must stay the full class name.
struct ViewEntry
{
    const char* text;
    int id;
    const char* objectName;
};

// There is no entry for id 3: the status view lives in the status window.
constexpr ViewEntry Views[] = {
    {QT_TRANSLATE_NOOP("Zelvorin::ControlWindow", "Standard"), 0, "StandardView"},
    {QT_TRANSLATE_NOOP("Zelvorin::ControlWindow", "Tracking"), 1, "TrackingView"},
    {QT_TRANSLATE_NOOP("Zelvorin::ControlWindow", "Motion Tuning"), 2, "MotionTuningView"},
    {QT_TRANSLATE_NOOP("Zelvorin::ControlWindow", "Scope"), 4, "ScopeView"},
    {QT_TRANSLATE_NOOP("Zelvorin::ControlWindow", "Motion Test"), 5, "MotionTestView"},
};

// Each id in Views needs a case here: createView uses the result for a listed id without testing
// it for null.
QWidget* buildView(AppData& data, int id)
{
    switch (id) {
    case 0:
        return new StandardView(data);
    case 1:
        return new TrackingView(data);
    case 2:
        return new MotionTuningView(data);
    case 4:
        return new ScopeView(data);
    case 5:
        return new MotionTestView(data);
    default:
        return nullptr;
    }
}

// Each view carries its class name as object name; an id without an entry builds nothing.
QWidget* createView(AppData& data, int id)
{
    for (const ViewEntry& entry : Views) {
        if (entry.id == id) {
            QWidget* view = buildView(data, id);
            view->setObjectName(QString::fromLatin1(entry.objectName));
            return view;
        }
    }
    return nullptr;
}

} // namespace

ControlWindow::ControlWindow(AppData& data, int view, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , menuBar(new MenuBar(data))
    , statusBar(new StatusBar(data))
    , viewArea(new QVBoxLayout)
    , initialView(view)
{
    // Applies to a window closed on its own; as a central or child widget it also goes with its
    // parent.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ControlWindow"));
    setWindowTitle(tr("Kelmark Control Window"));
    menuBar->setObjectName(QStringLiteral("MainMenuBar"));

    connect(menuBar, &MenuBar::newWindowClicked, this, &ControlWindow::newWindowClicked);
    connect(menuBar, &MenuBar::viewChanged, this, &ControlWindow::onViewChanged);
    connect(menuBar, &MenuBar::statusClicked, this, &ControlWindow::statusClicked);
    connect(menuBar, &MenuBar::settingsClicked, this, &ControlWindow::settingsClicked);
    connect(statusBar, &StatusBar::timeStatusClicked, this, &ControlWindow::onTimeStatus);
    // The bars and the view area were made without a parent; the layout built here gives them to
    // this window.
    buildLayout();
    addViews();
    connectMenuBar();
    // Views are made only in onViewChanged, so its connection and the menu's entries have to be in
    // place before the first view is chosen.
    menuBar->setView(initialView);
    restoreGeometry();
}

void ControlWindow::buildLayout()
{
    viewArea->setSpacing(0);
    auto* grid = new QGridLayout(this);
    grid->addWidget(menuBar, 0, 0);
    grid->addLayout(viewArea, 1, 0);
    grid->addWidget(statusBar, 2, 0);
    grid->setRowStretch(0, 0);
    // Only the view row stretches, so extra height goes to the view and the bars keep theirs.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 0);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
}

void ControlWindow::addViews()
{
    // The id goes along because it differs from the position: Scope stands at index 3 but has id
    // 4. onViewChanged ignores the index for that reason.
    for (const ViewEntry& entry : Views)
        menuBar->addView(tr(entry.text), entry.id);
}

void ControlWindow::connectMenuBar()
{
    connect(menuBar, &MenuBar::changeServer, this, &ControlWindow::onChangeServer);
    connect(menuBar, &MenuBar::restartKmrbClicked, this, &ControlWindow::onRestartKmrb);
    connect(menuBar, &MenuBar::shutdownKmrbClicked, this, &ControlWindow::onShutdownKmrb);
    // Joined signal to signal: the layout covers all open windows, so MainWindow does the saving
    // and clearing.
    connect(menuBar, &MenuBar::saveWindowLayout, this, &ControlWindow::saveWindowLayout);
    connect(menuBar, &MenuBar::clearWindowLayout, this, &ControlWindow::clearWindowLayout);
    connect(menuBar, &MenuBar::scopeRecorderClicked, this, &ControlWindow::scopeRecorderClicked);
    connect(menuBar, &MenuBar::changePasswordClicked, this, &ControlWindow::onChangePassword);
    connect(menuBar, &MenuBar::manageUsersClicked, this, &ControlWindow::onManageUsers);
    connect(menuBar, &MenuBar::logSettings, this, &ControlWindow::onLogSettings);
    connect(menuBar, &MenuBar::logFiles, this, &ControlWindow::onLogFiles);
    connect(menuBar, &MenuBar::logStartClicked, this, &ControlWindow::openLogStart);
    connect(menuBar, &MenuBar::helpClicked, this, &ControlWindow::openHelp);
    connect(menuBar, &MenuBar::handwheelTestClicked, this, &ControlWindow::onHandwheelTest);
    connect(menuBar, &MenuBar::joystickTestClicked, this, &ControlWindow::onJoystickTest);
    connect(menuBar, &MenuBar::trueNorthClicked, this, &ControlWindow::onTrueNorth);
}

void ControlWindow::centreOnTopLevel(QWidget* dialog) const
{
    // As the central widget this is the main window; an extra window is its own top level, and
    // then the dialog stays where Qt puts it.
    const QWidget* top = window();
    if (top == this)
        return;
    QRect frame = dialog->frameGeometry();
    // With the top window at 100, 100 and 800 by 600 in size, the centre is 499, 399, and a dialog
    // frame of 400 by 300 moves to 300, 250.
    frame.moveCenter(top->geometry().center());
    dialog->move(frame.topLeft());
}

void ControlWindow::onLogSettings()
{
    if (!logSettingsDialog)
        logSettingsDialog = new LogSettingsDialog(data, this);
    logSettingsDialog->show();
    logSettingsDialog->raise();
    // Done after show() and on every request, so a dialog already open is also brought back to the
    // centre.
    centreOnTopLevel(logSettingsDialog);
}

void ControlWindow::onLogFiles()
{
    if (!logFileDialog)
        logFileDialog = new LogFileDialog(data, this);
    // Unlike the log settings, a dialog already open stays where the user put it and is only
    // raised.
    if (!logFileDialog->isVisible())
        centreOnTopLevel(logFileDialog);
    logFileDialog->show();
    logFileDialog->raise();
}

namespace {

// Shown modal without a nested event loop and deleted once answered.
void showDeletedWhenDone(QDialog* dialog, Qt::WindowModality modality)
{
    // Must come before show(): Qt does not apply a new modality to a window already visible.
    dialog->setWindowModality(modality);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace

void ControlWindow::onChangePassword()
{
    showDeletedWhenDone(new ChangePasswordDialog(data, this), Qt::ApplicationModal);
}

void ControlWindow::onManageUsers()
{
    showDeletedWhenDone(new ManageUsersDialog(data, this), Qt::ApplicationModal);
}

void ControlWindow::openLogStart()
{
    showDeletedWhenDone(new LogStartDialog(data, window()), Qt::ApplicationModal);
}

void ControlWindow::openHelp()
{
    // Window modal, so other top-level control windows stay usable while the help is open.
    showDeletedWhenDone(new HelpDialog(data, menuBar), Qt::WindowModal);
}

// Hides the QWidget method of the same name, which is why the base is named below and why
// MainWindow casts to QWidget to restore a saved window.
void ControlWindow::restoreGeometry()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    // With nothing stored, the window's present geometry is the fallback, so the restore changes
    // nothing.
    QWidget::restoreGeometry(settings.value(QStringLiteral("window/main/geometry"), saveGeometry()).toByteArray());
    // Shifts the window from the restored place, for example from 200, 150 to 210, 160, so it does
    // not exactly cover another one opened there.
    move(pos() + QPoint(10, 10));
}

void ControlWindow::onViewChanged(int /*index*/, QVariant data)
{
    // currentView() hands this id to MainWindow when the window layout is saved.
    viewId = data.toInt();
    // The parameter hides the member of the same name, hence this->data. The new view is made
    // before the old one is touched, so an id without an entry, such as 3, leaves the old view on
    // screen.
    QWidget* view = createView(this->data, viewId);
    if (!view)
        return;
    if (viewWidget) {
        viewArea->removeWidget(viewWidget);
        // Deletion waits for the event loop, so a call still running in the old view can return
        // first.
        viewWidget->deleteLater();
    }
    viewArea->addWidget(view, 1);
    viewWidget = view;
}

// Modal without a nested loop; the dialog deletes itself when it finishes.
void ControlWindow::onHandwheelTest()
{
    auto* dialog = new HandwheelTestDialog(data, this);
    dialog->setModal(true);
    dialog->show();
}

void ControlWindow::onJoystickTest()
{
    auto* dialog = new JoystickTestDialog(data, this);
    dialog->setModal(true);
    dialog->show();
}

void ControlWindow::onRestartKmrb()
{
    confirmAndCall(tr("You are about to restart the KMRB."),
                   tr("Failed to restart KMRB. The following errors occurred: <br>"), &SystemClientService::restart);
}

void ControlWindow::onShutdownKmrb()
{
    confirmAndCall(tr("You are about to shutdown the KMRB."),
                   tr("Failed to shutdown KMRB. The following errors occurred: <br>"), &SystemClientService::shutdown);
}

// Private and called only by the two methods above, so the template can be defined in this source
// file. The call is a pointer to a SystemClientService method, which lets restart and shutdown
// share the question and the error report.
template <class Call>
void ControlWindow::confirmAndCall(const QString& question, const QString& heading, Call call)
{
    auto* box = new QMessageBox;
    box->setText(question);
    box->setInformativeText(tr("Do you want to continue?"));
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Pressing Enter without reading must not restart or shut down the controller.
    box->setDefaultButton(QMessageBox::No);
    // Empty when this window went while asking.
    if (askBox(this, box) != QMessageBox::Yes)
        return;

    // Looked up only after the answer, since the service may have changed while the question was
    // open.
    const auto system = service<SystemClientService>(data);
    if (!system) {
        ErrorReport report(data, this, heading);
        report.addError(tr("Failed to get system service."));
        report.finish();
        return;
    }
    // The method pointer is captured by copy, so the lambda does not depend on this stack frame.
    // Its result becomes a single command line with an empty label.
    sendWrites(data, this, nullptr, system, heading, [call](SystemClientService& found) {
        return CommandLines{{QString(), (found.*call)()}};
    });
}

// A new dialog each time, over the window that holds this one (none for an extra window).
void ControlWindow::onTimeStatus()
{
    // Being the top level itself, an extra window passes no parent; setModal(true) still makes the
    // dialog block the whole application.
    auto* dialog = new TimeStatusDialog(data, parentWidget() ? window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
}

// Modeless; centred on the window that holds this one while not yet shown.
void ControlWindow::onTrueNorth()
{
    if (!trueNorthWizard) {
        trueNorthWizard = new TrueNorthWizard(data, this);
        // Both ways of ending lead to the same clean-up, so a cancelled wizard is not kept either.
        connect(trueNorthWizard, &QDialog::accepted, this, &ControlWindow::onTrueNorthClosed);
        connect(trueNorthWizard, &QDialog::rejected, this, &ControlWindow::onTrueNorthClosed);
    }
    // A second request while the wizard is open only raises it, with its pages and position
    // unchanged.
    if (!trueNorthWizard->isVisible()) {
        QRect frame = trueNorthWizard->frameGeometry();
        frame.moveCenter(window()->geometry().center());
        trueNorthWizard->move(frame.topLeft());
    }
    trueNorthWizard->show();
    trueNorthWizard->raise();
}

void ControlWindow::onTrueNorthClosed()
{
    // Runs inside the wizard's own signal, so the wizard cannot be deleted on the spot. The
    // pointer is cleared at once because a QPointer empties only on the actual deletion, and a
    // request before that would show the closing wizard again.
    if (trueNorthWizard)
        trueNorthWizard->deleteLater();
    trueNorthWizard = nullptr;
}

void ControlWindow::onChangeServer()
{
    // Only drops the connection; MainWindow answers hostDisconnected by closing the settings and
    // status dialogs and offering the server selection.
    data.clientChannel.disconnectFromHost();
}

void ControlWindow::closeEvent(QCloseEvent* event)
{
    // Sent before the close is accepted, while the window and its view still exist for the
    // receivers.
    emit windowClosing();
    event->accept();
}

} // namespace Zelvorin
