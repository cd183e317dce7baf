/*
 * Presses the operator's controls in panels, dialogs and wizard pages against a scripted
 * controller double, and checks which calls reach it and which error window the operator gets. One
 * table, commandCases(), says per control how to build its host, how to act on it and what a
 * refusal reads like; commands() runs it against four outcomes and commandsLeaveTheWindowLive()
 * against a late answer. The other tests go deeper into repeated refusals, spin boxes that send
 * again on focus loss, and commands that got no answer. They share one ModelBench, set up in
 * initTestCase(), so model state and controller values outlive a single test row. The order inside
 * a test therefore matters: clear old scripts, build the host, let its loads settle, then script
 * the command, clear the call record and act.
 */
#include "ui/widgets/CommandReport.h"
#include "connection/ClientChannel.h"
#include "services/DesignateClientService.h"
#include "services/LogClientService.h"
#include "services/MotionClientService.h"
#include "services/ScopeClientService.h"
#include "services/ScopeRecorderClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/LogFileDialog.h"
#include "ui/dialogs/RssiZeroDialog.h"
#include "ui/dialogs/ScopeRecorderDialog.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/panels/DesignatesPanel.h"
#include "ui/panels/InputModePanel.h"
#include "ui/panels/RssiPanel.h"
#include "ui/panels/SearchPanel.h"
#include "ui/panels/SlavePanel.h"
#include "ui/panels/TrackChannelPanel.h"
#include "ui/views/MotionTestView.h"
#include "ui/views/ScopeView.h"
#include "ui/views/StatusView.h"
#include "ui/widgets/NotificationButton.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/windows/MenuBar.h"
#include "ui/wizard/SunPages.h"
#include "ui/wizard/TargetPages.h"

#include "DelayedLink.h"
#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "RssiPanelParts.h"
#include "TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

// Named, not anonymous: the tests of this folder are compiled as one unit.
namespace CommandCases {

// Prefixes of gRPC method paths. Prefix plus method name is the key under which the double keeps
// scripts, values, stream items and recorded calls, so Motion + "SetOpMode" has to give exactly
// "/Zelvorin.Norvex.Motion.GrpcService/SetOpMode", with both slashes.
const std::string Motion = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string Scope = "/Zelvorin.Norvex.Scope.GrpcService/";
const std::string Slave = "/Zelvorin.Norvex.Slave.GrpcService/";
const std::string Search = "/Zelvorin.Norvex.Search.GrpcService/";
const std::string Track = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string Log = "/Zelvorin.Norvex.Log.GrpcService/";
const std::string Recorder = "/Zelvorin.Norvex.ScopeRecorder.GrpcService/";
const std::string Designate = "/Zelvorin.Norvex.Designate.GrpcService/";

using Host = std::unique_ptr<QWidget>;

// A command given from one control: the host in the state where the control gives it, the
// operator's action, the call the controller refuses and what the operator is then told. A
// control that shows a state (a switch, a choice) shows the controller's again after a refusal.
struct CommandCase
{
    QByteArray tag;
    std::string method;
    // Runs again for each outcome of the row on the same bench, so it has to set the model state
    // it depends on and cannot count on a fresh one.
    std::function<Host(ModelBench&)> build;
    // Gets the built host and finds its controls by name when it runs, because no widget exists
    // yet when the table is filled.
    std::function<void(QWidget&)> act;
    QString heading;    // without " The following errors occurred: <br>"
    // The size is checked against the number of recorded calls: a move of both axes sends two
    // calls and has two labels, while a mode change for both axes is one call with one label.
    QStringList labels; // one per call the command makes
    // Left empty for controls without a state to restore, so test it before calling. It need not
    // read the widget that was clicked: the row for acquiring on both axes reads the azimuth
    // button.
    std::function<QVariant(QWidget&)> shown = {};
};

// Denied and Unavailable end the call with a gRPC error, whereas Refused is an answered call whose
// reply carries a nonzero status code and a description. The values travel through the test data
// as int.
enum class Outcome { Accepted, Denied, Refused, Unavailable };

// Searches by object name and type at any depth below the host, so renaming a control or changing
// its class breaks the rows that use it. Widget may also be another QObject type, as with the
// QAction of the menu bar.
template <class Widget>
Widget* child(QWidget& host, const char* name)
{
    auto* found = host.findChild<Widget*>(QString::fromLatin1(name));
    // The warning puts the name that was not found into the test log, which the null pointer by
    // itself would not tell.
    if (!found)
        qWarning("no %s", name);
    return found;
}

// Keeps the pointer, not a copy of the text, so pass a string literal. QAbstractButton::click()
// does nothing on a disabled button, which is why the builders first bring the host into a state
// where the control can be used.
std::function<void(QWidget&)> click(const char* name)
{
    return [name](QWidget& host) { child<QAbstractButton>(host, name)->click(); };
}

// Reads the button at the time of the call, so the same function serves for the state before the
// command and the one after its refusal.
std::function<QVariant(QWidget&)> checked(const char* name)
{
    return [name](QWidget& host) { return QVariant(child<QAbstractButton>(host, name)->isChecked()); };
}

// Every mode of both axes inactive, so each mode and acquire button takes a click.
Norvex::Status::Status modeStatus(ServoMode servo, AxisOpMode active = AOM_Standby)
{
    Norvex::Status::Status status;
    status.set_servomode(servo);
    // Both axes get an entry with the same content, so a button for one axis and a button for both
    // start from the same situation.
    for (const Axis axis : {Az, El}) {
        auto* entry = status.add_axis();
        entry->set_axis(axis);
        // The active mode is set apart from the mode states below, which stay inactive whatever is
        // passed here. The designate row uses this to report Manual as active.
        entry->set_modeactive(active);
        auto* states = entry->mutable_modestate();
        states->set_standby(AOMS_Inactive);
        states->set_manual(AOMS_Inactive);
        states->set_slave(AOMS_Inactive);
        states->set_search(AOMS_Inactive);
        states->set_track(AOMS_Inactive);
    }
    return status;
}

// The servo mode decides what a click on the servo switch means: built with SM_Off the row expects
// "Servo On -", built with SM_On it expects "Servo Off -".
std::function<Host(ModelBench&)> modePanel(ServoMode servo)
{
    return [servo](ModelBench& bench) {
        // The status goes into the model before the panel is constructed, so the panel starts from
        // it and not from what an earlier row left there.
        bench.data->statusModel.onStatus(modeStatus(servo));
        return std::make_unique<AxisModePanel>(*bench.data);
    };
}

// Builder for hosts that need nothing but the bench's data. A host that depends on a certain model
// state needs a builder of its own, such as slavePanel().
template <class Widget>
std::function<Host(ModelBench&)> plain()
{
    return [](ModelBench& bench) { return std::make_unique<Widget>(*bench.data); };
}

// Narrows the search to one group box first, because the groups of the motion test view use the
// same button name "go". A search from the host could return the button of another group.
std::function<void(QWidget&)> clickIn(const char* group, const char* button)
{
    return [group, button](QWidget& host) { child<QAbstractButton>(*child<QGroupBox>(host, group), button)->click(); };
}

Host trackChannelPanel(ModelBench& bench)
{
    // Position memory takes a click only on top of rate memory.
    Norvex::Track::SetRateMemoryRequest rate;
    rate.set_enable(true);
    rate.set_timeout(2000);
    rate.set_filterperiod(3000);
    // Set again at each build, so an accepted rate memory command of an earlier row does not
    // decide how the next panel starts.
    bench.controller->setValues(Track + "SetRateMemory", rate);
    return std::make_unique<TrackChannelPanel>(bench.data.operator*());
}

// The operator changes the value by `step` (down instead at the top of the range) and ends the
// edit: a value the box already showed would change nothing.
template <class Spin>
std::function<void(QWidget&)> edit(const char* name, double step)
{
    // Works for QSpinBox and QDoubleSpinBox alike by calculating in double; steps for an integer
    // box should be whole numbers, since setValue() would drop a fraction.
    return [name, step](QWidget& host) {
        auto* spin = child<Spin>(host, name);
        // With a maximum of 100 and a step of 20.25, a box at 10 goes to 30.25, while a box at 90
        // would reach 110.25 and goes down to 69.75 instead.
        const double value = spin->value() + step <= spin->maximum() ? spin->value() + step : spin->value() - step;
        spin->setValue(value);
        // setValue() does not emit editingFinished, which Qt sends on Return or focus loss, so the
        // end of the edit is signalled by hand.
        emit spin->editingFinished();
    };
}

// The variant holds int or double depending on Spin. Both readings of a row come from the same
// function, so they compare like with like.
template <class Spin>
std::function<QVariant(QWidget&)> valueOf(const char* name)
{
    return [name](QWidget& host) { return QVariant(child<Spin>(host, name)->value()); };
}

// Compares the position and not the text, so the list must keep its order between the two
// readings.
std::function<QVariant(QWidget&)> indexOf(const char* name)
{
    return [name](QWidget& host) { return QVariant(child<QComboBox>(host, name)->currentIndex()); };
}

// The table needs at least one row by now, otherwise there is no valid index to select; logFiles()
// and scopeRecorder() see to that before they build their dialogs.
void selectFirstRow(QWidget& host, const char* table)
{
    auto* view = child<QTableView>(host, table);
    // One cell is enough because the Rows flag extends the selection over its whole row. Select
    // adds to a selection and does not clear an existing one.
    view->selectionModel()->select(view->model()->index(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

Host logFiles(ModelBench& bench)
{
    // The model outlives the dialog, so the file is added only to an empty list. Building the
    // dialog again does not add it twice, and a list emptied in the meantime gets it back.
    if (bench.data->logListModel.rowCount() == 0) {
        Norvex::Log::GetFilesReply file;
        file.set_id("log-7");
        // The angle brackets are deliberate test input: the expected report line has "Pass
        // &lt;7&gt; -", so a label put into the window as markup would fail the comparison.
        file.set_name("Pass <7>");
        bench.data->logListModel.onLoggingStopped(file);
    }
    auto dialog = std::make_unique<LogFileDialog>(*bench.data);
    selectFirstRow(*dialog, "logTable");
    return dialog;
}

// Scripts two reads of the dialog besides filling the list. The tests that use it clear the
// scripts before building and script the command under another method afterwards, so both reads
// keep their answers; clearing after the build would take them away.
Host scopeRecorder(ModelBench& bench)
{
    auto running = std::make_shared<Norvex::ScopeRecorder::IsRunningReply>();
    running->set_running(true);
    CallScript runningRead;
    runningRead.reply = running;
    bench.controller->script(Recorder + "IsRunning", runningRead);
    auto ready = std::make_shared<Norvex::ScopeRecorder::IsTriggerReadyReply>();
    ready->set_ready(true);
    CallScript readyRead;
    readyRead.reply = ready;
    bench.controller->script(Recorder + "IsTriggerReady", readyRead);
    if (bench.data->scopeRecorderModel.rowCount() == 0) {
        Norvex::ScopeRecorder::GetSnapshotsReply snapshot;
        // The row for deleting a snapshot expects this id in its report line, "snap-3 -", and not
        // the name, unlike the log file row, which expects the file's name.
        snapshot.set_id("snap-3");
        snapshot.set_name("Snapshot 3");
        snapshot.set_status(Norvex::ScopeRecorder::GetSnapshotsReply::SS_Finished);
        bench.data->scopeRecorderModel.onSnapshotCreated(snapshot);
    }
    // The dialog comes after the scripts and the snapshot, so its first reads meet the scripted
    // answers and its table has a row to select.
    auto dialog = std::make_unique<ScopeRecorderDialog>(*bench.data);
    selectFirstRow(*dialog, "snapshots");
    return dialog;
}

// Offers two sources and makes the first one active, so that choosing the second is a real change.
// The row picks it by index 1 and expects the label "source b -", hence the order of creation
// counts.
Host slavePanel(ModelBench& bench)
{
    SlaveModel& model = bench.data->slaveModel;
    for (const char* id : {"a", "b"}) {
        Norvex::Slave::Source source;
        source.set_id(id);
        source.set_name(std::string("source ") + id);
        model.onSourceCreated(source);
    }
    // Makes "a" active again at each build, since an accepted command of an earlier outcome may
    // have moved the choice to "b".
    Norvex::Slave::Source active;
    active.set_id("a");
    model.onActiveSourceChanged(active);
    return std::make_unique<SlavePanel>(*bench.data);
}

// Built once, on first use, and not changed afterwards. The test data carries only an index into
// this vector, which stays valid because data functions and tests get the same object.
const std::vector<CommandCase>& commandCases()
{
    static const std::vector<CommandCase> cases = [] {
        std::vector<CommandCase> rows;
        const char* const axes[] = {"Azimuth", "Elevation", "Both Axes"};
        const char* const modes[] = {"Standby", "Manual", "Slave", "Search", "Track"};
        for (int axis = 0; axis < 3; ++axis) {
            // Relies on the mode values running from 1 to 5 without a gap, since modes[mode - 1]
            // picks the name. Axis 0 with mode 2 gives the name "Azimuth Manual", the button
            // "mode2Axis0" and the label "Azimuth Manual -".
            for (int mode = AOM_Standby; mode <= AOM_Track; ++mode) {
                const QString name =
                    QStringLiteral("%1 %2").arg(QLatin1String(axes[axis]), QLatin1String(modes[mode - 1]));
                const QByteArray button = QStringLiteral("mode%1Axis%2").arg(mode).arg(axis).toLatin1();
                // The lambda holds its own copy of the button name. click() would keep just a
                // pointer into a QByteArray that is gone after this pass of the loop.
                rows.push_back({name.toLatin1(),
                                Motion + "SetOpMode",
                                modePanel(SM_On),
                                [button](QWidget& host) { child<QAbstractButton>(host, button.constData())->click(); },
                                "Failed to set the mode.",
                                {name + " -"}});
            }
        }
        // clang-format off
        const std::vector<CommandCase> others = {
            {"servo on", Motion + "EnableServoPower", modePanel(SM_Off), click("servo"),
             "Failed to switch the servo power.", {"Servo On -"}},
            {"servo off", Motion + "EnableServoPower", modePanel(SM_On), click("servo"),
             "Failed to switch the servo power.", {"Servo Off -"}},
            {"azimuth acquire", Motion + "SetAutoAcquire", modePanel(SM_On), click("acquire0"),
             "Failed to set auto acquire.", {"Azimuth Acquire On -"}, checked("acquire0")},
            {"elevation acquire", Motion + "SetAutoAcquire", modePanel(SM_On), click("acquire1"),
             "Failed to set auto acquire.", {"Elevation Acquire On -"}, checked("acquire1")},
            {"both acquire", Motion + "SetAutoAcquire", modePanel(SM_On), click("acquire2"),
             "Failed to set auto acquire.", {"Both Axes Acquire On -"}, checked("acquire0")},
            {"status view, clear faults", Motion + "ClearFaults", plain<StatusView>(), click("clearFaultsButton"),
             "Failed to clear faults.", {"Clear Faults -"}},
            {"motion test, clear faults", Motion + "ClearFaults", plain<MotionTestView>(), click("clearFaults"),
             "Failed to clear faults.", {"Clear Faults -"}},
            {"motion test, go to position", Motion + "MovePosition", plain<MotionTestView>(), clickIn("position", "go"),
             "Failed to move to the position.", {"Azimuth -", "Elevation -"}},
            {"motion test, go by distance", Motion + "MovePosition", plain<MotionTestView>(),
             clickIn("positionRelative", "go"), "Failed to move by the distance.", {"Azimuth -", "Elevation -"}},
            {"motion test, go at velocity", Motion + "MoveVelocity", plain<MotionTestView>(), clickIn("velocity", "go"),
             "Failed to move at the velocity.", {"Azimuth -", "Elevation -"}},
            {"motion test, stop", Motion + "MoveVelocity", plain<MotionTestView>(), click("stopMovement"),
             "Failed to stop the movement.", {"Azimuth -", "Elevation -"}},
            {"designate go", Motion + "MovePosition",
             [](ModelBench& bench) {
                 // The panel is built on a status with the servo on and Manual active, in place of
                 // modeStatus()'s default of Standby.
                 bench.data->statusModel.onStatus(modeStatus(SM_On, AOM_Manual));
                 return std::make_unique<DesignatesPanel>(*bench.data, false);
             },
             click("go"), "Failed to go to the position.", {"Azimuth -", "Elevation -"}},
            {"wizard, move", Motion + "MovePosition", plain<PositionControls>(), click("move"),
             "Failed to move the antenna.", {"Azimuth -", "Elevation -"}},
            {"wizard, move to boresight", Motion + "MovePosition", plain<FindBoresightPage>(), click("moveBoresight"),
             "Failed to move the antenna.", {"Azimuth -", "Elevation -"}},
            {"wizard, move to sun", Motion + "MovePosition", plain<FindSunPage>(), click("moveSun"),
             "Failed to move the antenna.", {"Azimuth -", "Elevation -"}},
            {"hand input mode", Motion + "MoveVelocity",
             [](ModelBench& bench) {
                 // The input manager belongs to the bench and keeps its setting between rows;
                 // starting from no input makes the click on the position button a change each
                 // time.
                 bench.data->inputManager.setInput(Az, AIM_InputNone);
                 return std::make_unique<InputModePanel>(*bench.data, Az);
             },
             click("hwPositionButton"), "Failed to change the input mode.", {"Azimuth HW Position -"}},
            {"scope start",  Scope + "StartSampling",
             [](ModelBench& bench) {
                 // Tells the model that sampling is off before the view is built, so that starting
                 // is what the view has to offer. The stop row below does the reverse.
                 bench.data->scopeModel.onRunningChanged(false);
                 return std::make_unique<ScopeView>(*bench.data);
             },
             click("startButton"), "Failed to start the scope.", {"Start -"}},
            {"scope stop", Scope + "StopSampling",
             [](ModelBench& bench) {
                 bench.data->scopeModel.onRunningChanged(true);
                 return std::make_unique<ScopeView>(*bench.data);
             },
             click("stopButton"), "Failed to stop the scope.", {"Stop -"}},
            {"scope channel", Scope + "SetActiveChannel", plain<ScopeView>(),
             // Another channel than the one a row before left the controller on.
             [](QWidget& host) {
                 auto* combo = child<QComboBox>(host, "channel");
                 // Steps to the next channel and wraps around: with the three channels that
                 // initTestCase() serves, index 2 leads to 0. Setting the index already shown
                 // would emit no signal and send nothing.
                 combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
             },
             "Failed to set the scope channel.", {"Channel -"}, indexOf("channel")},
            {"slave source", Slave + "SetActiveSource", slavePanel,
             [](QWidget& host) {
                 auto* combo = child<QComboBox>(host, "source");
                 combo->setCurrentIndex(1);
                 // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by
                 // the user, so the choice is completed by hand.
                 emit combo->activated(1);
             },
             "Failed to set the slave source.", {"source b -"}, indexOf("source")},
            {"active search", Search + "SetActiveSearch", plain<SearchPanel>(),
             [](QWidget& host) { QMetaObject::invokeMethod(&host, "setActiveSearch"); },
             "Failed to set search settings.", {"Active Search -"}},
            {"mpc", Track + "SetMpc", trackChannelPanel, click("mpc"), "Failed to set MPC.", {"MPC -"}, checked("mpc")},
            {"mpc angle", Track + "SetMpc", trackChannelPanel, edit<QDoubleSpinBox>("mpcAngle", 20.25),
             "Failed to set MPC.", {"MPC -"}, valueOf<QDoubleSpinBox>("mpcAngle")},
            {"rate memory", Track + "SetRateMemory", trackChannelPanel, click("rateMemory"),
             "Failed to set rate memory.", {"Rate Memory -"}, checked("rateMemory")},
            {"rate memory time", Track + "SetRateMemory", trackChannelPanel, edit<QSpinBox>("rateMemoryTime", 3000),
             "Failed to set rate memory.", {"Rate Memory -"}, valueOf<QSpinBox>("rateMemoryTime")},
            {"position memory", Track + "SetPositionMemory", trackChannelPanel, click("positionMemory"),
             "Failed to set position memory.", {"Position Memory -"}, checked("positionMemory")},
            {"active tracking channel", Track + "SetActiveChannel",
             [](ModelBench& bench) {
                 // The bars take a click only while the controller does not pick the channel itself.
                 Norvex::Track::SetAutoRxSelectRequest manual;
                 // Only the threshold is given; what is not set here keeps its protobuf default.
                 manual.set_threshold(10.0);
                 bench.controller->setValues(Track + "SetAutoRxSelect", manual);
                 // In this row and the next the object names count from 0 and the labels from 1:
                 // "meter2" is reported as "Channel 3 -" and "autoRx3" as "Channel 4 -".
                 return std::make_unique<RssiPanel>(*bench.data);
             },
             click("meter2"),
             "Failed to set the active channel.", {"Channel 3 -"}, checked("meter2")},
            {"auto rx of a channel", Track + "SetAutoRxEnable", plain<RssiPanel>(), click("autoRx3"),
             "Failed to set auto Rx.", {"Channel 4 -"}, checked("autoRx3")},
            {"auto rx selection", Track + "SetAutoRxSelect", plain<RssiPanel>(), click("autoRxSelect"),
             "Failed to set auto Rx selection.", {"Auto Rx Select -"}, checked("autoRxSelect")},
            {"auto rx threshold", Track + "SetAutoRxSelect", plain<RssiPanel>(), edit<QDoubleSpinBox>("threshold", 4.5),
             "Failed to set auto Rx selection.", {"Auto Rx Select -"}, valueOf<QDoubleSpinBox>("threshold")},
            {"clear rssi zero", Track + "ClearRssiZero", plain<RssiPanel>(),
             [](QWidget& host) {
                 // The cast holds because this row builds its host with plain<RssiPanel>(); a
                 // change of the builder has to be matched here.
                 auto& panel = static_cast<RssiPanel&>(host);
                 panel.zeroRssi();
                 // The channel is picked before the clear button is pressed. One picked channel
                 // means one call, in line with the single label of the row.
                 child<QAbstractButton>(*Testing::RssiParts::zeroDialog(panel), "channel1")->click();
                 child<QAbstractButton>(*Testing::RssiParts::zeroDialog(panel), "clearButton")->click();
             },
             "Failed to clear RSSI zero.", {"RSSI Zero -"}},
            {"rssi zero mode", Track + "SetRssiZeroMode",
             [](ModelBench& bench) {
                 Norvex::Track::SetRssiZeroModeRequest manual;
                 manual.set_mode(Norvex::Track::RZM_Manual);
                 // Starting from the manual mode makes index 2 a change of the combo box. Its
                 // label contains an ampersand, so the expected line reads "Hold &amp; Save - ..."
                 // once escaped.
                 bench.controller->setValues(Track + "SetRssiZeroMode", manual);
                 return std::make_unique<RssiZeroDialog>(*bench.data, nullptr);
             },
             [](QWidget& host) { child<QComboBox>(host, "mode")->setCurrentIndex(2); },
             "Failed to set the RSSI zero mode.", {"Hold & Save -"}, indexOf("mode")},
            {"stop logging", Log + "Stop",
             [](ModelBench& bench) {
                 // Both return statements must yield the same type, hence the typed empty pointer
                 // on failure. The tests check the host for null and stop there.
                 auto menu = std::make_unique<MenuBar>(*bench.data);
                 // After its own read of the logging state, which the double answers with off.
                 if (!loadsSettle(*menu))
                     return std::unique_ptr<MenuBar>();
                 // trigger() toggles a checkable action, so it has to be on for the row to stop
                 // logging rather than start it.
                 menu->onLogEnableChanged(true);
                 return menu;
             },
             [](QWidget& host) { child<QAction>(host, "logEnable")->trigger(); },
             "Failed to stop data logging.", {"Stop -"},
             [](QWidget& host) { return QVariant(child<QAction>(host, "logEnable")->isChecked()); }},
            {"delete log file", Log + "DeleteLogFile", logFiles, click("deleteButton"),
             "Failed to delete log files.", {"Pass <7> -"}},
            {"scope recorder trigger", Recorder + "Trigger", scopeRecorder, click("triggerSwitch"),
             "Failed to control the scope recorder.", {"Trigger -"}, checked("triggerSwitch")},
            {"delete snapshot", Recorder + "DeleteSnapshot", scopeRecorder, click("deleteButton"),
             "Failed to delete snapshots.", {"snap-3 -"}},
        };
        // clang-format on
        rows.insert(rows.end(), others.begin(), others.end());
        // The fifteen mode rows come first and the single controls after them. Tags become test
        // row names, so keep them distinct.
        return rows;
    }();
    return cases;
}

} // namespace CommandCases

// Qt Test runs the private slots in the order they are declared, between initTestCase() and
// cleanupTestCase(). The tests use one connected bench, so a test that changes the connection or
// the double's behaviour has to put it back before it ends.
class TestCommandReport : public QObject
{
    Q_OBJECT

public:
    // Takes the reason why the process could not be isolated; an empty text lets the tests run.
    explicit TestCommandReport(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commands_data();
    void commands();
    void oneRefusalOnScreenPerCommand();
    void editedFieldReportsOnce();
    void commandsLeaveTheWindowLive_data();
    void commandsLeaveTheWindowLive();
    void refusedEditReportsOnce_data();
    void refusedEditReportsOnce();
    void unansweredCommandsSayWhatReachedTheController();

private:
    // A spin box edit made with real key presses and focus changes, unlike the rows of
    // CommandCase, which set the value and emit the signal directly.
    struct EditRow
    {
        const char* tag;
        std::string method;
        std::function<CommandCases::Host(ModelBench&)> build;
        const char* spin;
        double step;
        // The complete error text expected in the window, label and description together.
        QString line;
    };

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Filled by refusedEditReportsOnce_data() and read by index in the test, because the builder
    // functions cannot travel through a QTest column without being registered as a metatype.
    std::vector<EditRow> rows;
};

void TestCommandReport::initTestCase()
{
    using namespace CommandCases;
    // A skip in initTestCase() skips the whole test class, so no test touches the bench, which
    // does not exist at this point.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    // The order below matters: services and stream contents first, then serving, then the login,
    // so that what the client loads on connecting already finds its answers.
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<ScopeClientService>());
    QVERIFY(bench->addService<SlaveClientService>());
    QVERIFY(bench->addService<SearchClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->addService<ScopeRecorderClientService>());
    QVERIFY(bench->addService<DesignateClientService>());
    // Lists whose streams would otherwise stay open and hold their models' loads.
    std::vector<std::shared_ptr<const google::protobuf::Message>> channels;
    // Gives ids 0 to 2 the names "Channel 1" to "Channel 3". The scope channel row needs more than
    // one entry to have another channel to change to.
    for (int id = 0; id < 3; ++id) {
        auto channel = std::make_shared<Norvex::Scope::GetChannelsReply>();
        channel->set_id(id);
        channel->set_name("Channel " + std::to_string(id + 1));
        channels.push_back(channel);
    }
    bench->controller->setStreamItems(Scope + "GetChannels", channels);
    // These lists are served empty. Rows that need an entry put it into the model themselves, as
    // logFiles(), scopeRecorder() and slavePanel() do.
    for (const std::string& list :
         {Slave + "GetSources", Slave + "GetProviders", Search + "GetAllSearches", Log + "GetFiles",
          Recorder + "GetSnapshots", Recorder + "GetChannels", Designate + "GetDesignates"})
        bench->controller->setStreamItems(list, {});
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(Track + "GetEvents"));
    // The channels arrive over a stream after the login, so this waits for them; otherwise the
    // first scope view could be built on an empty list.
    QTRY_COMPARE(bench->data->scopeModel.channels().size(), 3);
}

void TestCommandReport::cleanupTestCase()
{
    bench.reset();
}

// Crosses the table with the four outcomes, which gives row names such as "servo on, refused".
// Index and outcome are plain ints, so no type needs registering with Qt's metatype system.
void TestCommandReport::commands_data()
{
    using namespace CommandCases;
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("outcome");
    const std::pair<Outcome, const char*> outcomes[] = {{Outcome::Accepted, "accepted"},
                                                        {Outcome::Denied, "permission denied"},
                                                        {Outcome::Refused, "refused"},
                                                        {Outcome::Unavailable, "unavailable"}};
    for (int row = 0; row < int(commandCases().size()); ++row)
        for (const auto& [outcome, name] : outcomes)
            QTest::addRow("%s, %s", commandCases()[size_t(row)].tag.constData(), name) << row << int(outcome);
}

// The command goes out once per call; carried out it says nothing, refused or failed the operator
// sees one error window that names it, with the controller's text as text.
void TestCommandReport::commands()
{
    using namespace CommandCases;
    QFETCH(int, row);
    QFETCH(int, outcome);
    const CommandCase& entry = commandCases()[size_t(row)];
    ControllerDouble& controller = *bench->controller;
    // Has to come before build(), because some builders script the reads of their host and would
    // lose those answers to a later clearing.
    controller.clearScripts();
    const Host host = entry.build(*bench);
    QVERIFY(host);
    // What the control shows before the command is what its loads read.
    QVERIFY(loadsSettle(*host));
    QVERIFY(bench->settle());
    // Taken after the loads have settled. Read earlier, it could be the widget's initial value,
    // and the comparison at the end would fail although the control went back correctly.
    const QVariant before = entry.shown ? entry.shown(*host) : QVariant();

    CallScript script;
    QString text;
    QString heading = entry.heading + QStringLiteral(" The following errors occurred: <br>");
    // A call the link cut was sent: it may have been carried out, a read changed nothing.
    const bool read = QString::fromStdString(entry.method).section(QLatin1Char('/'), -1).startsWith(QStringLiteral("Get"));
    // Each case sets what the double does and the text the operator should read for it; the
    // accepted case leaves the script out, so the double carries the call out normally.
    switch (Outcome(outcome)) {
    case Outcome::Accepted:
        break;
    case Outcome::Denied:
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "operators only");
        // The operator gets a fixed text here; the server's own message "operators only" must not
        // appear, since the whole line is compared later.
        text = QStringLiteral("Permission Denied!");
        break;
    case Outcome::Refused:
        script.statusCode = 10;
        // Markup in the description shows that the controller's text is escaped: the window must
        // contain "&lt;b&gt;not&lt;/b&gt; now" and not bold type.
        script.description = "<b>not</b> now";
        text = QStringLiteral("<b>not</b> now");
        break;
    case Outcome::Unavailable:
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller away");
        text = read ? QStringLiteral("The connection to the controller was lost (controller away). Not read: not "
                                     "answered.")
                    : QStringLiteral("The connection to the controller was lost (controller away). Sent, not "
                                     "answered: the controller may have carried it out.");
        // An unanswered call also changes the heading, because "Failed to ..." would claim more
        // than the client knows.
        heading = read ? CallOutcome::notReadHeading() : CallOutcome::notAnsweredHeading();
        break;
    }
    if (Outcome(outcome) != Outcome::Accepted)
        controller.script(entry.method, script);
    // Drops the calls made while the host was loading, so the count below covers the command
    // alone.
    controller.clearCalls();

    // Has to exist before the command is given: the report can open while act() or settle() is
    // still processing events, and a later watch would miss it.
    ErrorWatch watch;
    entry.act(*host);
    QVERIFY(bench->settle());
    // Holds for refused commands too: with two labels both calls must go out, so a refused azimuth
    // move does not hold back the one for elevation.
    QCOMPARE(int(controller.calls(entry.method).size()), int(entry.labels.size()));
    if (Outcome(outcome) == Outcome::Accepted) {
        QCOMPARE(watch.seen.shown, 0);
        return;
    }
    // One window in total, even when two calls were refused; their lines are collected in it.
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.title, QStringLiteral("Error Occurred"));
    QCOMPARE(watch.seen.message, heading);
    QStringList lines;
    // Each line is escaped by itself and the break is added afterwards, so the break stays markup.
    // A denied move of both axes reads "Azimuth - Permission Denied!<br/>Elevation - Permission
    // Denied!".
    for (const QString& label : entry.labels)
        lines << QStringLiteral("%1 %2").arg(label, text).toHtmlEscaped();
    QCOMPARE(watch.seen.errors, lines.join(QStringLiteral("<br/>")));
    // Reached only by the failing outcomes, as the accepted one returned above; there the control
    // may well show a new state.
    if (entry.shown)
        QCOMPARE(entry.shown(*host), before);
}

// While a command's refusal is on screen the same command's next one is not shown again (a spin
// box sends once more when its window loses the focus to the report); another command's is.
void TestCommandReport::oneRefusalOnScreenPerCommand()
{
    QWidget host;
    const Core::Status refused(10, QStringLiteral("busy"));
    // Optional, so that a lambda that was not run is told apart from one that got false: an unset
    // value fails the comparison.
    std::optional<bool> again;
    std::optional<bool> other;
    int shownMeanwhile = 0;
    // The timer is armed first and fires inside the event loop that the first reportCommand() runs
    // while its window is open. That is how a second and a third report can be made during the
    // first one.
    QTimer::singleShot(0, &host, [&] {
        again =
            reportCommand(*bench->data, &host, QStringLiteral("Failed to set MPC."), QStringLiteral("MPC -"), refused);
        // Counted between the two nested reports: still one dialog means the repeated refusal
        // opened none, before the other command adds its own.
        shownMeanwhile = int(host.findChildren<ErrorDialog*>().size());
        other = reportCommand(*bench->data, &host, QStringLiteral("Failed to set rate memory."),
                              QStringLiteral("Rate Memory -"), refused);
    });
    ErrorWatch watch;
    QVERIFY(
        !reportCommand(*bench->data, &host, QStringLiteral("Failed to set MPC."), QStringLiteral("MPC -"), refused));
    // A refusal that is not shown still returns false, so the caller treats the command as failed
    // either way.
    QCOMPARE(again, std::optional<bool>(false));
    QCOMPARE(shownMeanwhile, 1);
    QCOMPARE(other, std::optional<bool>(false));
    // The two are the first MPC refusal and the rate memory refusal; the repeated MPC refusal is
    // not among them.
    QCOMPARE(watch.seen.shown, 2);
    // Once closed, the same refusal shows again.
    QVERIFY(
        !reportCommand(*bench->data, &host, QStringLiteral("Failed to set MPC."), QStringLiteral("MPC -"), refused));
    QCOMPARE(watch.seen.shown, 3);
    // Status code 0 is success: the function returns true and the count of windows stays at 3.
    QVERIFY(reportCommand(*bench->data, &host, QStringLiteral("Failed to set MPC."), QStringLiteral("MPC -"),
                          Core::Status(0)));
    QCOMPARE(watch.seen.shown, 3);
}

// A field edited and confirmed with Return: its refusal is one window, though the field loses its
// focus to that window and so finishes its editing, and sends, once more.
void TestCommandReport::editedFieldReportsOnce()
{
    using namespace CommandCases;
    bench->controller->clearScripts();
    const Host host = trackChannelPanel(*bench);
    QVERIFY(loadsSettle(*host));
    host->show();
    host->activateWindow();
    // Focus events need an active window, and this test depends on the field really losing its
    // focus to the report.
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
    auto* angle = child<QDoubleSpinBox>(*host, "mpcAngle");
    angle->setFocus();
    QVERIFY(angle->hasFocus());
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "busy";
    bench->controller->script(Track + "SetMpc", refusal);
    // From here the record holds the sends of the edit alone, which the exact count of two below
    // requires.
    bench->controller->clearCalls();

    ErrorWatch watch;
    // With everything selected, the typed digits replace the old number instead of being added to
    // it.
    angle->selectAll();
    // A value it does not show yet: what it showed would change nothing.
    QTest::keyClicks(angle, QString::number(angle->value() + (angle->value() < 100 ? 12.5 : -12.5)));
    QTest::keyClick(angle, Qt::Key_Return);
    // The first call comes from Return, the second from the focus loss when the report opens.
    // Waiting for both before counting windows makes sure the second refusal had its chance to
    // show.
    QTRY_COMPARE(bench->controller->calls(Track + "SetMpc").size(), std::size_t(2));
    QVERIFY(bench->settle());
    QCOMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.errors, QStringLiteral("MPC - busy"));
}

void TestCommandReport::commandsLeaveTheWindowLive_data()
{
    QTest::addColumn<int>("row");
    // One test row per command, using the same table as commands(), so a new table entry is
    // covered by both tests.
    for (int row = 0; row < int(CommandCases::commandCases().size()); ++row)
        QTest::addRow("%s", CommandCases::commandCases()[size_t(row)].tag.constData()) << row;
}

// Every command goes out off the GUI thread: the press returns before the controller answered
// (it answers late), and the refusal is shown once when the answer lands.
void TestCommandReport::commandsLeaveTheWindowLive()
{
    using namespace CommandCases;
    QFETCH(int, row);
    const CommandCase& entry = commandCases()[size_t(row)];
    ControllerDouble& controller = *bench->controller;
    controller.clearScripts();
    const Host host = entry.build(*bench);
    QVERIFY(host);
    QVERIFY(loadsSettle(*host));
    QVERIFY(bench->settle());
    CallScript late;
    late.statusCode = 10;
    late.description = "late";
    // Long enough that a press which waited for the answer would return with its call already
    // ended, which the loop below detects.
    late.delay = std::chrono::milliseconds(600);
    controller.script(entry.method, late);
    controller.clearCalls();

    ErrorWatch watch;
    entry.act(*host);
    // The list may still be empty here if the request has not arrived yet; the wait further down
    // makes sure that the calls did go out.
    for (const RecordedCall& call : controller.calls(entry.method))
        QVERIFY2(!call.ended, "the press waited for the controller's answer");
    // Nothing may be on screen before the answer: the refusal is not known yet.
    QCOMPARE(watch.seen.shown, 0);
    QTRY_COMPARE(int(controller.calls(entry.method).size()), int(entry.labels.size()));
    QVERIFY(bench->settle());
    QCOMPARE(watch.seen.shown, 1);
    // A late answer is still an answer, so the heading is the command's own and not the one for
    // unanswered calls.
    QCOMPARE(watch.seen.message, entry.heading + QStringLiteral(" The following errors occurred: <br>"));
}

void TestCommandReport::refusedEditReportsOnce_data()
{
    using namespace CommandCases;
    QTest::addColumn<int>("row");
    // Assigns the whole vector, so running the data function again does not pile up rows. The
    // builders are those of the command table, and the lines combine its labels with the
    // description "busy".
    rows = {
        {"mpc angle", Track + "SetMpc", trackChannelPanel, "mpcAngle", 12.5, "MPC - busy"},
        {"rate memory time", Track + "SetRateMemory", trackChannelPanel, "rateMemoryTime", 2500,
         "Rate Memory - busy"},
        {"auto rx threshold", Track + "SetAutoRxSelect", plain<RssiPanel>(), "threshold", 4.5,
         "Auto Rx Select - busy"},
    };
    for (int row = 0; row < int(rows.size()); ++row)
        QTest::addRow("%s", rows[size_t(row)].tag) << row;
}

// A spin box whose edit the controller refused goes back to the controller's value; the refusal
// is one window, and the focus going in and out of the box twice more opens none, though the
// box still sends its (unchanged) value at each focus loss.
void TestCommandReport::refusedEditReportsOnce()
{
    using namespace CommandCases;
    QFETCH(int, row);
    const EditRow& entry = rows[size_t(row)];
    ControllerDouble& controller = *bench->controller;
    controller.clearScripts();
    const Host host = entry.build(*bench);
    QVERIFY(loadsSettle(*host));
    QVERIFY(bench->settle());
    // A second place for the focus to go, so that the box can lose it without another window
    // opening. The host owns it through the parent.
    auto* elsewhere = new QLineEdit(host.get());
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
    // The base class covers integer and double boxes alike. It has no value(), so value and
    // maximum are read as properties further down.
    auto* spin = child<QAbstractSpinBox>(*host, entry.spin);
    const QString before = spin->text();
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "busy";
    controller.script(entry.method, refusal);
    controller.clearCalls();

    ErrorWatch watch;
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    spin->selectAll();
    // A value the box does not show yet.
    const double shown = spin->property("value").toDouble();
    // With a maximum of 100 and a step of 12.5, a box showing 98 would reach 110.5 and gets 85.5
    // typed instead, a number it accepts.
    const double typed = shown + entry.step <= spin->property("maximum").toDouble() ? shown + entry.step
                                                                                    : shown - entry.step;
    // QString::number() writes a whole double without a decimal point, 4500.0 as "4500", so the
    // text suits the integer box too.
    QTest::keyClicks(spin, QString::number(typed));
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_VERIFY(!controller.calls(entry.method).empty());
    QVERIFY(bench->settle());
    // Checked before the focus rounds, so that the later sends carry the restored value and not
    // the refused one.
    QTRY_COMPARE(spin->text(), before);
    for (int round = 0; round < 2; ++round) {
        // The report took the activation away from the host; without getting it back the box could
        // not receive the focus.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        QVERIFY(bench->settle());
    }
    // Return sends once and each of the two rounds once more at the focus loss, which makes three.
    // It is a lower bound because losing the focus to the report can add another send.
    QVERIFY(controller.calls(entry.method).size() >= std::size_t(3));
    // Still the one window from Return, although the double refused the repeated sends as well.
    QCOMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.errors, entry.line);
    QCOMPARE(spin->text(), before);
}

// A command the controller did not answer in time was sent, and the controller may have carried
// it out: the report says so, not that it failed, and the panel then shows what the controller
// reports. One the link ended says that in words. Given over a link that can be slow or cut.
void TestCommandReport::unansweredCommandsSayWhatReachedTheController()
{
    using namespace CommandCases;
    using namespace std::chrono_literals;
    ControllerDouble& controller = *bench->controller;
    controller.clearScripts();
    // Sits between client and controller so the test can slow or cut the connection while the
    // double itself keeps running. It is local to this test, so the client must be moved off it
    // before the function returns.
    DelayedLink link(controller.target());
    QVERIFY(link.start());
    ClientChannel& channel = bench->data->clientChannel;
    channel.connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), 20000);
    // Connecting to the link's address is a new connection for the client, so it logs in again and
    // then needs its status stream reopened.
    QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")).code(), 0);
    const std::string statusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
    QVERIFY(bench->startStreams(statusStream));
    // Has the double act on mode commands and report them, which the row marked carriedOut relies
    // on.
    controller.runAntenna(20);
    // Kept so the shortened deadline of one row can be undone before the next row runs.
    const CallLimits before = channel.watch()->limits();

    const QString failed = QStringLiteral("Failed to set the mode. The following errors occurred: <br>");
    const QString notAnswered =
        QStringLiteral("Azimuth Manual - Sent, not answered in time: the controller may have carried it out.");
    struct Row
    {
        const char* situation;
        // Runs before the panel is built, so the panel's loads meet the arranged situation too.
        std::function<void()> arrange;
        // Once the command reached the controller.
        std::function<void()> whileOut;
        QString heading;
        QString line; // the start of it where gRPC's text follows
        // Makes the test wait for the reported mode. False means that this is not checked, not
        // that the command is known to have had no effect.
        bool carriedOut;
    };
    const Row rows[] = {
        {"refused",
         [&] {
             CallScript refusal;
             refusal.statusCode = 10;
             refusal.description = "busy";
             controller.script(Motion + "SetOpMode", refusal);
         },
         [] {}, failed, QStringLiteral("Azimuth Manual - busy"), false},
        // The answer comes after the deadline: the controller did it all the same.
        {"its deadline ran out",
         [&] {
             CallLimits limits = before;
             // Chosen to fit the delay below: the request arrives after 300 ms, inside the 400 ms,
             // while the answer would need another 300 ms and come back at 600 ms, too late.
             limits.unaryDeadline = 400ms;
             channel.watch()->setLimits(limits);
             link.setDelay(300ms);
         },
         [] {}, CallOutcome::notAnsweredHeading(), notAnswered, true},
        // The controller stops answering while it is out, and is marked so.
        {"the controller was found not answering", [&] { controller.setStalled(true); }, [] {},
         CallOutcome::notAnsweredHeading(), notAnswered, false},
        {"the link was cut while it was out",
         [&] {
             CallScript late;
             // Keeps the call open on the controller long enough for link.cut() to fall between
             // the request and its answer.
             late.delay = 1500ms;
             controller.script(Motion + "SetOpMode", late);
         },
         [&] { link.cut(); }, CallOutcome::notAnsweredHeading(),
         QStringLiteral("Azimuth Manual - The connection to the controller was lost"), false},
    };
    for (const Row& row : rows) {
        controller.clearScripts();
        controller.clearCalls();
        row.arrange();
        const Host host = modePanel(SM_On)(*bench);
        QVERIFY(loadsSettle(*host));
        auto* manual = child<QAbstractButton>(*host, "mode2Axis0");
        ErrorWatch watch;
        manual->click();
        // The command has to be at the controller before whileOut runs; cutting the link earlier
        // would test a command that was not sent, which is another case.
        QVERIFY2(controller.waitForRequests(Motion + "SetOpMode", 1, ModelBench::Timeout), row.situation);
        row.whileOut();
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen.shown, 1, 20000);
        QCOMPARE(watch.seen.title, QStringLiteral("Error Occurred"));
        QVERIFY2(watch.seen.message == row.heading, qPrintable(watch.seen.message));
        // Compares the beginning only, because in the row with the cut link gRPC's own message
        // follows the expected text.
        QVERIFY2(watch.seen.errors.startsWith(row.line.toHtmlEscaped()), qPrintable(watch.seen.errors));
        // Sent and unanswered, however: it may have been carried out, and the line says so.
        QCOMPARE(watch.seen.errors.endsWith(QStringLiteral("the controller may have carried it out.")),
                 row.heading == CallOutcome::notAnsweredHeading());
        if (row.carriedOut) {
            // What the controller reports next, not what the client guessed.
            QTRY_COMPARE_WITH_TIMEOUT(manual->property("opModeState").toInt(), int(AOMS_Active), 10000);
        }
        // Undoes whatever arrange did, without asking which row it was; resetting a setting that
        // was not changed does no harm.
        controller.setStalled(false);
        link.setDelay(0ms);
        channel.watch()->setLimits(before);
        controller.clearScripts();
        // Compares addresses to find the last row. That row has cut the link, so instead of
        // waiting for the client to recover over it the loop ends and the bench changes back to
        // the controller itself.
        if (&row == &rows[std::size(rows) - 1])
            break;
        // Back to a controller that answers, the command again to a known mode.
        QTRY_VERIFY_WITH_TIMEOUT(!channel.watch()->isNotAnswering() && channel.isConnected(), 20000);
        // The stream must be open again before the mode is reset, so that the client learns of the
        // reset and the next row starts from it.
        QVERIFY2(controller.waitForOpenStreams(statusStream, 1, ModelBench::Timeout), row.situation);
        // Given to the double directly and not through the client, so it adds nothing to the
        // reports under test. With the axes in standby, "Azimuth Manual" is a real change again in
        // the next row.
        Norvex::Motion::SetOpModeRequest standby;
        standby.set_axis(AllAxes);
        standby.set_mode(AOM_Standby);
        QVERIFY(controller.commandAntenna(standby));
        QVERIFY(bench->settle());
    }
    controller.stopAntenna();
    // Connects the client straight to the controller again before the link goes out of scope,
    // which restores the connection initTestCase() had made.
    QVERIFY(bench->changeTo(controller));
    QVERIFY(controller.waitForOpenStreams(Track + "GetEvents", 1, ModelBench::Timeout));
    QVERIFY(bench->settle());
}

// The test class has no default constructor, so Qt's own QTEST_MAIN would not fit. The moc file is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same unit.
NORVEX_ISOLATED_TEST_MAIN(TestCommandReport)

#include "tst_commandreport.moc"
