/*
 * Exercises a Qt panel of mode, acquire, servo and settings buttons against a controller whose
 * replies are scripted and whose received commands are recorded. Every test function and data row
 * starts with a fresh bench from init(). A test builds a panel on bench->data, typically drives it
 * through statusModel.onStatus(), a click or a direct slot call, and then looks buttons up by
 * object name to read their properties, or compares the recorded commands as text. Larger case
 * tables are passed to the data tests by index. Panels are locals of the test, so they are gone
 * before cleanup() destroys the bench data they were built on.
 */
#include "ui/panels/AxisModePanel.h"
#include "services/MotionClientService.h"
#include "services/SystemClientService.h"
#include "ui/widgets/SvgPushButton.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QGroupBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Status::AxisModeState;
using Zelvorin::Norvex::Status::AxisStatus;
using SettingsId = Zelvorin::AxisModePanel::SettingsId;
using FeatureId = Zelvorin::AxisModePanel::FeatureId;

// Lets the enum travel inside a QVariant, which is how QSignalSpy stores the argument of
// settingsChanged until a test reads it back with value<SettingsId>(). The macro specialises a Qt
// template, so it has to stay outside any namespace and ahead of those reads.
Q_DECLARE_METATYPE(Zelvorin::AxisModePanel::SettingsId)

namespace {

// Used as a prefix in two ways: recordedCommands() takes it to select the motion commands, and a
// method name is appended to script a single call, as in AxisModeMotion + "SetAutoAcquire". The
// trailing slash is part of that path and must stay.
const std::string AxisModeMotion = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string SystemType = "/Zelvorin.Norvex.System.GrpcService/GetSystemType";
const std::string AxisModeSystemEvents = "/Zelvorin.Norvex.System.GrpcService/GetEvents";

// Each mode has its own field in the message, so a mode number has to be mapped to a setter. A
// mode outside the five cases changes nothing. The state is cast without a range check, which lets
// a table pass a value such as 7 through to the panel.
void setModeState(AxisModeState& states, int mode, int state)
{
    const auto value = AxisOpModeState(state);
    switch (mode) {
    case AOM_Standby:
        states.set_standby(value);
        break;
    case AOM_Manual:
        states.set_manual(value);
        break;
    case AOM_Slave:
        states.set_slave(value);
        break;
    case AOM_Search:
        states.set_search(value);
        break;
    case AOM_Track:
        states.set_track(value);
        break;
    }
}

// A live status of `axes` entries; every mode of every axis in `state`, then `mode` given the
// two axes' own states.
Norvex::Status::Status axisModeStatus(ServoMode servo, int everyState, int mode = 0, int azimuth = 0, int elevation = 0,
                                      int axes = 2)
{
    Norvex::Status::Status result;
    result.set_servomode(servo);
    // With axes = 1 only the azimuth entry exists, so the elevation arguments are never read; with
    // axes = 0 the status would carry a servo mode alone.
    for (int axis = 0; axis < axes; ++axis) {
        AxisStatus* entry = result.add_axis();
        entry->set_axis(Axis(axis));
        for (int each = AOM_Standby; each <= AOM_Track; ++each)
            setModeState(*entry->mutable_modestate(), each, everyState);
        // Runs after the loop so that it overrides the common state. Mode 0 means no override,
        // which works because the modes count from 1. For example, everyState disabled with mode
        // Search, azimuth active and elevation inactive leaves four modes disabled on both axes
        // and only Search differing.
        if (mode)
            setModeState(*entry->mutable_modestate(), mode, axis == 0 ? azimuth : elevation);
    }
    return result;
}

// Axis 0 is azimuth, 1 is elevation and 2 is the button for both axes, so Search on elevation is
// looked up as "mode4Axis1". The result is null if no child has that name and type; form() checks
// this for all fifteen combinations, and the other tests dereference the result directly.
SvgPushButton* modeButton(AxisModePanel& panel, int mode, int axis)
{
    return panel.findChild<SvgPushButton*>(QStringLiteral("mode%1Axis%2").arg(mode).arg(axis));
}

// Searches by the common base class, so one helper reaches acquire, servo, designate, settings and
// mode buttons alike. A misspelt name gives null, which callers dereference.
QAbstractButton* button(AxisModePanel& panel, const QString& name)
{
    return panel.findChild<QAbstractButton*>(name);
}

// A mode's state on each axis, and what the both-axes button of that mode then shows.
struct StateCase
{
    const char* tag;
    int mode;
    int azimuth;
    int elevation;
    const char* bothState; // "" while it was never set
    // Raw state number kept in the both-axes button's property. It is set even where the text
    // above stays empty, as when one axis is disabled.
    int bothOpModeState;
    bool bothEnabled;
};

const std::vector<StateCase>& stateCases()
{
    // The rows pin how two axis states combine. Equal states pass through unchanged; active with
    // inactive gives inactive; a disabled axis on either side gives disabled and switches the
    // button off, whatever the other axis reports. The last row shows that an unlisted number is
    // carried through and leaves the button enabled, but gets no state text.
    static const std::vector<StateCase> cases = {
        {"both active", AOM_Search, AOMS_Active, AOMS_Active, "active", AOMS_Active, true},
        {"active and inactive", AOM_Search, AOMS_Active, AOMS_Inactive, "inactive", AOMS_Inactive, true},
        {"active and disabled", AOM_Search, AOMS_Active, AOMS_Disabled, "", AOMS_Disabled, false},
        {"disabled and transition", AOM_Slave, AOMS_Disabled, AOMS_Transition, "", AOMS_Disabled, false},
        {"both transition", AOM_Manual, AOMS_Transition, AOMS_Transition, "transition", AOMS_Transition, true},
        {"both acquire", AOM_Track, AOMS_Acquire, AOMS_Acquire, "acquire", AOMS_Acquire, true},
        {"track, elevation disabled", AOM_Track, AOMS_Active, AOMS_Disabled, "", AOMS_Disabled, false},
        {"track, azimuth disabled", AOM_Track, AOMS_Disabled, AOMS_Inactive, "", AOMS_Disabled, false},
        {"standby both inactive", AOM_Standby, AOMS_Inactive, AOMS_Inactive, "inactive", AOMS_Inactive, true},
        {"state past the list", AOM_Search, 7, 7, "", 7, true},
    };
    return cases;
}

// An operator's click, over a status of every mode in one state and a servo mode, and the
// commands the controller then received.
struct ClickCase
{
    const char* tag;
    const char* button;
    ServoMode servo;
    int everyState;
    // Commands in the order received, as text. Fields holding their default value are left out, so
    // an azimuth command names no axis and a switch-off has no "enable: true". An empty list means
    // that the click must send nothing.
    QStringList commands;
};

// Two presses of two mode buttons within a second at a controller that stopped answering.
struct StallCase
{
    const char* tag;
    const char* first;
    const char* second;
    // The label carries the trailing " -" so that it matches the head of a report, where the
    // button's name comes before the details.
    QString firstLabel;
    QString secondLabel;
};

// clang-format off
const std::vector<StallCase> stallCases = {
    {"azimuth standby, then manual", "mode1Axis0", "mode2Axis0", "Azimuth Standby -", "Azimuth Manual -"},
    {"elevation search, then both standby", "mode4Axis1", "mode1Axis2", "Elevation Search -", "Both Axes Standby -"},
};
// clang-format on

// An Acquire button toggled `clicks` times while the first is out, from the controller's `held`.
struct ToggleCase
{
    const char* tag;
    const char* button;
    // Parity decides what the operator wants in the end: starting unchecked, an even number of
    // clicks ends at off and an odd number at on.
    int clicks;
    bool refused;
    // Two commands are expected in each row, however many clicks there are: the first toggle, then
    // the last choice. With three clicks the middle "off" is never sent, so the list holds
    // "enable: true" twice.
    QStringList sent;
    // After a refusal the button falls back to the status, which has auto-acquire off in this
    // test. That is why three refused clicks end unchecked although the last choice was on.
    bool endsChecked;
};

// clang-format off
const std::vector<ToggleCase> toggleCases = {
    {"azimuth twice",            "acquire0", 2, false,
     {"SetAutoAcquire enable: true", "SetAutoAcquire"}, false},
    {"elevation three times",    "acquire1", 3, false,
     {"SetAutoAcquire axis: El enable: true", "SetAutoAcquire axis: El enable: true"}, true},
    {"both twice, refused",      "acquire2", 2, true,
     {"SetAutoAcquire axis: AllAxes enable: true", "SetAutoAcquire axis: AllAxes"}, false},
    {"azimuth three times, refused", "acquire0", 3, true,
     {"SetAutoAcquire enable: true", "SetAutoAcquire enable: true"}, false},
};
// clang-format on

const std::vector<ClickCase>& clickCases()
{
    // The empty lists have different causes. A disabled mode, an Acquire button whose Track mode
    // is disabled and a disabled servo are disabled buttons, and click() on those does nothing. A
    // servo in transition keeps its button enabled, as servoFollowsTheStatus() shows, so there the
    // panel itself must ignore the click. A mode in transition, by contrast, still sends its
    // command.
    static const std::vector<ClickCase> cases = {
        {"azimuth search", "mode4Axis0", SM_On, AOMS_Inactive, {"SetOpMode mode: AOM_Search"}},
        {"elevation standby", "mode1Axis1", SM_On, AOMS_Active, {"SetOpMode axis: El mode: AOM_Standby"}},
        {"both track", "mode5Axis2", SM_On, AOMS_Inactive, {"SetOpMode axis: AllAxes mode: AOM_Track"}},
        {"mode in transition", "mode2Axis0", SM_On, AOMS_Transition, {"SetOpMode mode: AOM_Manual"}},
        {"mode disabled", "mode3Axis1", SM_On, AOMS_Disabled, {}},
        {"acquire elevation", "acquire1", SM_On, AOMS_Inactive, {"SetAutoAcquire axis: El enable: true"}},
        {"acquire both", "acquire2", SM_On, AOMS_Inactive, {"SetAutoAcquire axis: AllAxes enable: true"}},
        {"acquire, track disabled", "acquire0", SM_On, AOMS_Disabled, {}},
        {"servo off", "servo", SM_Off, AOMS_Inactive, {"EnableServoPower enable: true"}},
        {"servo on", "servo", SM_On, AOMS_Inactive, {"EnableServoPower"}},
        {"servo in transition", "servo", SM_Transition, AOMS_Inactive, {}},
        {"servo disabled", "servo", SM_Disabled, AOMS_Inactive, {}},
        {"settings button", "settings2", SM_On, AOMS_Inactive, {}},
    };
    return cases;
}

} // namespace

// Counts the polishes of the widgets it styles: matching the style sheet anew is what costs.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    void polish(QWidget* widget) override
    {
        // Counts before forwarding to the base, which still has to do the real polishing. A test
        // compares differences of this total, so polishes caused by installing the style do not
        // disturb it.
        ++polishes;
        QProxyStyle::polish(widget);
    }
    int polishes = 0;
};

class TestAxisModePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestAxisModePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void states_data();
    void states();
    void clicks_data();
    void clicks();
    void servoFollowsTheStatus();
    void acquireFollowsTheStatus();
    void designateFollowsManual();
    void features();
    void wizardPages();
    void hiddenFeaturesStayHidden();
    void settingsButtons();
    void pointerSystem_data();
    void pointerSystem();
    void oneAxisStatus();
    void arrowKeysFollowManual();
    void repolishesOnlyOnChange();
    void pressesAtAStall_data();
    void pressesAtAStall();
    void acquireToggledWhileOut_data();
    void acquireToggledWhileOut();

private:
    QString isolationError;
    // Recreated for each test function and each data row, so no recorded call, status or scripted
    // reply leaks from one into the next.
    std::unique_ptr<ModelBench> bench;
};

void TestAxisModePanel::initTestCase()
{
    // A skip raised here makes Qt Test skip the whole class. No bench is built, therefore, when
    // the isolation set up ahead of the tests has reported an error.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestAxisModePanel::init()
{
    // Both services are added before any test connects. If one of these checks fails, Qt Test does
    // not run the test function, so the tests can use the bench without checking it again.
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->addService<SystemClientService>());
}

void TestAxisModePanel::cleanup()
{
    bench.reset();
}

void TestAxisModePanel::form()
{
    // No status has been fed in, so this is the state of a newly built panel: mode buttons
    // disabled with state number 0, and Track as the selected settings page.
    AxisModePanel panel(*bench->data);
    QCOMPARE(panel.findChild<QGroupBox*>()->title(), QStringLiteral("Mode Control"));
    const char* texts[] = {"Standby", "Manual", "Slave", "Search", "Track"};
    for (int mode = AOM_Standby; mode <= AOM_Track; ++mode) {
        for (int axis = 0; axis < 3; ++axis) {
            SvgPushButton* found = modeButton(panel, mode, axis);
            QVERIFY(found);
            // The both-axes button carries no text, since it sits between two labelled ones. Modes
            // count from 1, hence the shift by one into the text array.
            QCOMPARE(found->text(), axis == 2 ? QString() : QString::fromLatin1(texts[mode - 1]));
            QCOMPARE(found->property("control").toString(), mode == AOM_Standby ? "standby" : "mode");
            QCOMPARE(found->property("axis").toInt(), axis);
            QCOMPARE(found->property("mode").toInt(), mode);
            QCOMPARE(found->property("align").toString(), QStringList({"right", "left", "center"}).at(axis));
            QVERIFY(!found->isEnabled());
            QCOMPARE(found->property("opModeState").toInt(), 0);
        }
    }
    QCOMPARE(button(panel, "acquire0")->text(), QStringLiteral("Acquire"));
    QCOMPARE(button(panel, "acquire2")->text(), QString());
    QVERIFY(button(panel, "acquire2")->isCheckable());
    QCOMPARE(button(panel, "servo")->property("control").toString(), QStringLiteral("servo"));
    QCOMPARE(button(panel, "designate")->text(), QStringLiteral("Designate"));
    // The panel is never shown, so isVisible() would be false for every child. isVisibleTo() tells
    // whether the button would appear if the panel were shown, which is what all visibility checks
    // here rely on.
    QVERIFY(!button(panel, "designate")->isVisibleTo(&panel));
    for (int sid = 0; sid < 5; ++sid) {
        QAbstractButton* setting = button(panel, QStringLiteral("settings%1").arg(sid));
        QCOMPARE(setting->property("sid").toInt(), sid);
        QCOMPARE(setting->property("control").toString(), QStringLiteral("modesetting"));
        QVERIFY(setting->autoExclusive());
        // Settings button 3 is the preselected one and must agree with currentSettingsId() below.
        QCOMPARE(setting->isChecked(), sid == 3);
    }
    QCOMPARE(panel.currentSettingsId(), SettingsId::Track);
}

void TestAxisModePanel::states_data()
{
    // Only the index goes through the data table, so the case struct need not be known to Qt's
    // type system. The tag names the row in the test output.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(stateCases().size()); ++i)
        QTest::addRow("%s", stateCases()[size_t(i)].tag) << i;
}

// What the controller reports of one mode on each axis, and what the three buttons show.
void TestAxisModePanel::states()
{
    QFETCH(int, index);
    const StateCase& found = stateCases()[size_t(index)];
    AxisModePanel panel(*bench->data);
    // The panel already exists, so the values arrive as changes announced by the model. All other
    // modes are disabled, which makes the mode under test the only one that can enable a button.
    bench->data->statusModel.onStatus(axisModeStatus(SM_On, AOMS_Disabled, found.mode, found.azimuth, found.elevation));

    SvgPushButton* azimuth = modeButton(panel, found.mode, Az);
    SvgPushButton* elevation = modeButton(panel, found.mode, El);
    SvgPushButton* both = modeButton(panel, found.mode, 2);
    QCOMPARE(azimuth->isEnabled(), found.azimuth != AOMS_Disabled);
    QCOMPARE(elevation->isEnabled(), found.elevation != AOMS_Disabled);
    QCOMPARE(azimuth->property("opModeState").toInt(), found.azimuth);
    QCOMPARE(elevation->property("opModeState").toInt(), found.elevation);
    QCOMPARE(both->property("state").toString(), QString::fromLatin1(found.bothState));
    QCOMPARE(both->property("opModeState").toInt(), found.bothOpModeState);
    QCOMPARE(both->isEnabled(), found.bothEnabled);
    // Acquire depends on the Track mode: each button is enabled exactly when Track is available on
    // its axis, and the both-axes one needs Track on both.
    if (found.mode == AOM_Track) {
        QCOMPARE(button(panel, "acquire0")->isEnabled(), found.azimuth != AOMS_Disabled);
        QCOMPARE(button(panel, "acquire1")->isEnabled(), found.elevation != AOMS_Disabled);
        QCOMPARE(button(panel, "acquire2")->isEnabled(),
                 found.azimuth != AOMS_Disabled && found.elevation != AOMS_Disabled);
    }
    // Following the status sends nothing.
    QVERIFY(recordedCommands(*bench->controller, AxisModeMotion).isEmpty());
}

void TestAxisModePanel::clicks_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(clickCases().size()); ++i)
        QTest::addRow("%s", clickCases()[size_t(i)].tag) << i;
}

void TestAxisModePanel::clicks()
{
    QFETCH(int, index);
    const ClickCase& found = clickCases()[size_t(index)];
    QVERIFY(bench->connectAndLogin());
    AxisModePanel panel(*bench->data);
    bench->data->statusModel.onStatus(axisModeStatus(found.servo, found.everyState));
    // Confirms that login, building the panel and following the status sent no motion command, so
    // whatever is recorded afterwards comes from the click.
    QVERIFY(recordedCommands(*bench->controller, AxisModeMotion).isEmpty());

    button(panel, QString::fromLatin1(found.button))->click();
    // The command travels to the controller outside the click itself, so the recording is compared
    // only after the bench has settled.
    QVERIFY(bench->settle());
    QCOMPARE(recordedCommands(*bench->controller, AxisModeMotion), found.commands);
    if (QString::fromLatin1(found.button) == "acquire2") {
        // The axes' marks follow the both-axes button until the next status corrects them.
        QVERIFY(button(panel, "acquire0")->isChecked());
        QVERIFY(button(panel, "acquire1")->isChecked());
    }
}

void TestAxisModePanel::servoFollowsTheStatus()
{
    AxisModePanel panel(*bench->data);
    QAbstractButton* servo = button(panel, "servo");
    QVERIFY(!servo->isEnabled());
    // clang-format off
    const struct
    {
        ServoMode mode;
        const char* state;
        // The order of the steps matters. Disabling the servo greys out the button but leaves
        // "on", reached one step earlier, in place; the unlisted value 9 enables it again, still
        // showing "on". The final "off" shows that the button recovers from both.
        bool enabled;
    } steps[] = {
        {SM_Off, "off", true},         {SM_Transition, "transition", true}, {SM_On, "on", true},
        {SM_Disabled, "on", false},    {ServoMode(9), "on", true},          {SM_Off, "off", true},
    };
    // clang-format on
    for (const auto& step : steps) {
        bench->data->statusModel.onStatus(axisModeStatus(step.mode, AOMS_Inactive));
        QCOMPARE(servo->property("state").toString(), QString::fromLatin1(step.state));
        QCOMPARE(servo->isEnabled(), step.enabled);
    }
}

void TestAxisModePanel::acquireFollowsTheStatus()
{
    AxisModePanel panel(*bench->data);
    // Starts from a two-axis status, which mutable_axis(1) needs: the index must refer to an
    // existing entry.
    auto withAcquire = [](bool azimuth, bool elevation) {
        Norvex::Status::Status result = axisModeStatus(SM_On, AOMS_Inactive);
        result.mutable_axis(0)->set_autoacquireenabled(azimuth);
        result.mutable_axis(1)->set_autoacquireenabled(elevation);
        return result;
    };
    bench->data->statusModel.onStatus(withAcquire(true, false));
    QVERIFY(button(panel, "acquire0")->isChecked());
    QVERIFY(!button(panel, "acquire1")->isChecked());
    // The both-axes button is checked only while both axes have auto-acquire on; one of two is not
    // enough.
    QVERIFY(!button(panel, "acquire2")->isChecked());
    bench->data->statusModel.onStatus(withAcquire(true, true));
    QVERIFY(button(panel, "acquire2")->isChecked());
    // A change reported for AllAxes must not alter the mark, because the both-axes button is
    // derived from the two per-axis flags, and those are still on.
    panel.onAcquireChanged(AllAxes, false);
    QVERIFY(button(panel, "acquire2")->isChecked());

    // A panel built later shows the flags the model announced before it existed.
    bench->data->statusModel.onStatus(withAcquire(false, true));
    // This panel gets no change signal for the current flags, so its constructor has to read them
    // from the model's status.
    AxisModePanel later(*bench->data);
    QVERIFY(!button(later, "acquire0")->isChecked());
    QVERIFY(button(later, "acquire1")->isChecked());
    QVERIFY(!button(later, "acquire2")->isChecked());
}

void TestAxisModePanel::designateFollowsManual()
{
    AxisModePanel panel(*bench->data);
    QSignalSpy clicked(&panel, &AxisModePanel::designatesClicked);
    QAbstractButton* designate = button(panel, "designate");
    Norvex::Status::Status manual = axisModeStatus(SM_On, AOMS_Inactive);
    // Only elevation enters Manual, which shows that one axis in Manual is enough to bring up the
    // Designate button.
    manual.mutable_axis(1)->set_modeactive(AOM_Manual);
    Norvex::Status::Status standby = axisModeStatus(SM_On, AOMS_Inactive);
    standby.mutable_axis(0)->set_modeactive(AOM_Standby);
    standby.mutable_axis(1)->set_modeactive(AOM_Standby);

    bench->data->statusModel.onStatus(manual);
    QVERIFY(designate->isVisibleTo(&panel));
    designate->click();
    QCOMPARE(clicked.count(), 1);
    bench->data->statusModel.onStatus(standby);
    QVERIFY(!designate->isVisibleTo(&panel));

    // Hidden by the host: entering Manual does not bring it back, showing it does at once.
    panel.showFeature(FeatureId::Designate, false);
    bench->data->statusModel.onStatus(manual);
    QVERIFY(!designate->isVisibleTo(&panel));
    // A button the host has hidden must give up its place in the layout. Once the feature is shown
    // again, the place is reserved even while no axis is in Manual, so the neighbours do not move
    // when the mode changes.
    QVERIFY(!designate->sizePolicy().retainSizeWhenHidden());
    panel.showFeature(FeatureId::Designate, true);
    QVERIFY(designate->isVisibleTo(&panel));
    QVERIFY(designate->sizePolicy().retainSizeWhenHidden());
    bench->data->statusModel.onStatus(standby);
    QVERIFY(!designate->isVisibleTo(&panel));
    QVERIFY(recordedCommands(*bench->controller, AxisModeMotion).isEmpty());
}

// Which buttons each feature shows and hides; ids outside the list change nothing.
void TestAxisModePanel::features()
{
    AxisModePanel panel(*bench->data);
    const auto visible = [&panel](const QString& name) { return button(panel, name)->isVisibleTo(&panel); };
    const auto snapshot = [&panel] {
        QList<bool> shown;
        // Covers every button in a fixed child order, so a change to any of them, not just to the
        // expected ones, makes the comparison fail.
        for (QAbstractButton* each : panel.findChildren<QAbstractButton*>())
            shown << each->isVisibleTo(&panel);
        return shown;
    };

    const QList<bool> before = snapshot();
    panel.showFeature(FeatureId(8), false);
    panel.showFeature(FeatureId(-1), false);
    QCOMPARE(snapshot(), before);

    panel.showFeature(FeatureId::ModeSettings, false);
    for (int sid = 0; sid < 5; ++sid)
        QVERIFY(!visible(QStringLiteral("settings%1").arg(sid)));
    // Switching Slave off and on again brings back its mode buttons but not its settings button,
    // because ModeSettings is still off. A settings button therefore depends on two features, and
    // showing one of them must not override the other.
    panel.showFeature(FeatureId::Slave, false);
    panel.showFeature(FeatureId::Slave, true);
    for (int axis = 0; axis < 3; ++axis)
        QVERIFY(visible(QStringLiteral("mode3Axis%1").arg(axis)));
    QVERIFY(!visible("settings1"));

    panel.showFeature(FeatureId::ModeSettings, true);
    panel.showFeature(FeatureId::Acquire, false);
    for (int axis = 0; axis < 3; ++axis)
        QVERIFY(!visible(QStringLiteral("acquire%1").arg(axis)));
    panel.showFeature(FeatureId::Manual, false);
    for (int axis = 0; axis < 3; ++axis)
        QVERIFY(!visible(QStringLiteral("mode2Axis%1").arg(axis)));
    // With Manual hidden, settings button 0 still shows: it does not belong to that feature.
    QVERIFY(visible("settings0"));
    // The Camera settings button has to be asked for; a panel nobody has configured keeps it
    // hidden, as pointerSystem() checks.
    panel.showFeature(FeatureId::Camera, true);
    QVERIFY(visible("settings4"));
}

// The wizard's pages keep Standby and Manual (with the designates button), or Standby, Manual
// and Track without any settings button.
void TestAxisModePanel::wizardPages()
{
    AxisModePanel manual(*bench->data);
    for (FeatureId id : {FeatureId::Search, FeatureId::Slave, FeatureId::Acquire, FeatureId::Track,
                         FeatureId::Designate, FeatureId::Camera})
        manual.showFeature(id, false);
    AxisModePanel tracking(*bench->data);
    for (FeatureId id : {FeatureId::Search, FeatureId::Slave, FeatureId::Acquire, FeatureId::Designate,
                         FeatureId::Camera, FeatureId::ModeSettings})
        tracking.showFeature(id, false);

    const auto shown = [](AxisModePanel& panel) {
        QStringList names;
        for (QAbstractButton* each : panel.findChildren<QAbstractButton*>())
            if (each->isVisibleTo(&panel) && each->property("axis").toInt() != 1 && each->property("axis").toInt() != 2)
                names << each->objectName();
        // Children come in the order they were created, so sorting lets the expected lists be
        // plain alphabetical ones, independent of the layout.
        names.sort();
        return names;
    };
    QCOMPARE(shown(manual), QStringList({"mode1Axis0", "mode2Axis0", "servo", "settings0"}));
    QCOMPARE(shown(tracking), QStringList({"mode1Axis0", "mode2Axis0", "mode5Axis0", "servo"}));
}

// What a wizard page hid stays hidden through a reconnection and a system-type event, so Track
// cannot be reached during manual positioning; what the system lacks stays hidden when a page
// shows it again.
void TestAxisModePanel::hiddenFeaturesStayHidden()
{
    AxisModePanel manual(*bench->data);
    for (FeatureId id : {FeatureId::Search, FeatureId::Slave, FeatureId::Acquire, FeatureId::Track,
                         FeatureId::Designate, FeatureId::Camera})
        manual.showFeature(id, false);
    AxisModePanel tracking(*bench->data);
    for (FeatureId id : {FeatureId::Search, FeatureId::Slave, FeatureId::Acquire, FeatureId::Designate,
                         FeatureId::Camera, FeatureId::ModeSettings})
        tracking.showFeature(id, false);
    const auto visible = [](AxisModePanel& panel, const QString& name) {
        return button(panel, name)->isVisibleTo(&panel);
    };
    // The same expectations are checked after each event, with the text telling which event broke
    // them. The manual page must offer no Track at all, while the tracking page keeps Track but
    // has no settings buttons.
    const auto check = [&](const char* when) {
        for (int axis = 0; axis < 3; ++axis) {
            const QString track = QStringLiteral("mode5Axis%1").arg(axis);
            const QString acquire = QStringLiteral("acquire%1").arg(axis);
            QVERIFY2(!visible(manual, track), when);
            QVERIFY2(!visible(manual, acquire), when);
            QVERIFY2(visible(tracking, track), when);
            QVERIFY2(!visible(tracking, acquire), when);
        }
        QVERIFY2(!visible(manual, "settings3"), when);
        QVERIFY2(!visible(tracking, "settings3"), when);
        QVERIFY2(visible(manual, "settings0"), when);
    };

    QVERIFY(bench->connectAndLogin());
    // Login and the start of the streams make a panel read the system type and status anew, the
    // moment at which a naive refresh could show hidden buttons again.
    QVERIFY(bench->startStreams(AxisModeSystemEvents));
    check("after the streams started");
    for (AxisModePanel* panel : {&manual, &tracking})
        panel->onSystemTypeChanged(Norvex::System::ST_AutoTracking);
    check("after a system-type event");

    manual.onSystemTypeChanged(Norvex::System::ST_Pointer);
    // A button appears only if the host wants it and the system supports it. Here the host asks
    // for Track while the pointer system lacks it, so the wish is remembered and takes effect once
    // the type changes back. Acquire stays hidden at the end, because the host never asked for it
    // again.
    manual.showFeature(FeatureId::Track, true);
    QVERIFY(!visible(manual, "mode5Axis0"));
    manual.onSystemTypeChanged(Norvex::System::ST_AutoTracking);
    QVERIFY(visible(manual, "mode5Axis0"));
    QVERIFY(visible(manual, "settings3"));
    QVERIFY(!visible(manual, "acquire0"));
}

void TestAxisModePanel::settingsButtons()
{
    AxisModePanel panel(*bench->data);
    QSignalSpy changed(&panel, &AxisModePanel::settingsChanged);
    button(panel, "settings2")->click();
    // Clicking the button that is already selected must announce the choice again, so the three
    // clicks give three signals: Search, Search, Slave.
    button(panel, "settings2")->click();
    button(panel, "settings1")->click();
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).at(0).value<SettingsId>(), SettingsId::Search);
    QCOMPARE(changed.at(1).at(0).value<SettingsId>(), SettingsId::Search);
    QCOMPARE(changed.at(2).at(0).value<SettingsId>(), SettingsId::Slave);
    QCOMPARE(panel.currentSettingsId(), SettingsId::Slave);

    QAbstractButton* slave = button(panel, "settings1");
    // Qt refuses to uncheck the selected button of an exclusive group, so exclusivity is lifted
    // first. With no settings button checked, the panel must fall back to Track.
    slave->setAutoExclusive(false);
    slave->setChecked(false);
    QCOMPARE(panel.currentSettingsId(), SettingsId::Track);
}

void TestAxisModePanel::pointerSystem_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("builtAfterLogin");
    QTest::addColumn<int>("checked");
    // The page numbers expected from settingsChanged, in order. Auto-tracking keeps the
    // preselected page 3 and announces nothing; a pointer system moves to page 0 and announces it
    // once.
    QTest::addColumn<QList<int>>("announced");

    QTest::newRow("pointer") << int(Norvex::System::ST_Pointer) << false << 0 << QList<int>{0};
    QTest::newRow("pointer, built after login") << int(Norvex::System::ST_Pointer) << true << 0 << QList<int>{0};
    QTest::newRow("auto-tracking") << int(Norvex::System::ST_AutoTracking) << false << 3 << QList<int>{};
}

// On a pointer system the Track settings button goes; the choice moves to Designates and the
// view hears of it, so the highlighted button and the panel beside it agree.
void TestAxisModePanel::pointerSystem()
{
    QFETCH(int, type);
    QFETCH(bool, builtAfterLogin);
    QFETCH(int, checked);
    QFETCH(QList<int>, announced);

    Norvex::System::GetSystemTypeReply reply;
    reply.set_type(Norvex::System::SystemType(type));
    CallScript script;
    script.reply = std::make_shared<Norvex::System::GetSystemTypeReply>(reply);
    // Scripted before the login and before any panel is built, so the very first request for the
    // system type already gets this reply.
    bench->controller->script(SystemType, script);

    std::unique_ptr<AxisModePanel> panel;
    std::unique_ptr<QSignalSpy> changed;
    const auto build = [&] {
        // The spy can only be attached to a finished panel, so it does not hear signals emitted
        // during construction. Both live in smart pointers because the rows build them at
        // different moments.
        panel = std::make_unique<AxisModePanel>(*bench->data);
        changed = std::make_unique<QSignalSpy>(panel.get(), &AxisModePanel::settingsChanged);
    };
    if (!builtAfterLogin)
        build();
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(AxisModeSystemEvents));
    if (builtAfterLogin) {
        // The panel built after login reads the type at once.
        build();
        // The system type may still be loading when the constructor returns, so the choice is read
        // only once the panel's loads have settled. The list of signals is left out here, since
        // the spy was attached after construction.
        QVERIFY(loadsSettle(*panel));
        QCOMPARE(panel->currentSettingsId(), SettingsId(checked));
        return;
    }
    QVERIFY(loadsSettle(*panel));

    QList<int> seen;
    for (const QList<QVariant>& arguments : std::as_const(*changed))
        seen << int(arguments.at(0).value<SettingsId>());
    QCOMPARE(seen, announced);
    QCOMPARE(panel->currentSettingsId(), SettingsId(checked));
    // Camera stays hidden for both system types, whereas the Track settings and mode buttons
    // depend on the type.
    QVERIFY(!button(*panel, "settings4")->isVisibleTo(panel.get()));
    QCOMPARE(button(*panel, "settings3")->isVisibleTo(panel.get()), type != Norvex::System::ST_Pointer);
    QCOMPARE(button(*panel, "mode5Axis2")->isVisibleTo(panel.get()), type != Norvex::System::ST_Pointer);

    // Back to auto-tracking: Track shows again, the choice stays where the operator sees it.
    changed->clear();
    panel->onSystemTypeChanged(Norvex::System::ST_AutoTracking);
    QVERIFY(changed->isEmpty());
    QCOMPARE(panel->currentSettingsId(), SettingsId(checked));
    QVERIFY(recordedCommands(*bench->controller, AxisModeMotion).isEmpty());
}

// A status that lacks an axis counts as that axis having no mode, before and after the panel
// is built.
void TestAxisModePanel::oneAxisStatus()
{
    Norvex::Status::Status manual = axisModeStatus(SM_On, AOMS_Inactive);
    manual.mutable_axis(0)->set_modeactive(AOM_Manual);
    manual.mutable_axis(1)->set_modeactive(AOM_Manual);
    Norvex::Status::Status oneAxis = axisModeStatus(SM_On, AOMS_Active, 0, 0, 0, 1);
    oneAxis.mutable_axis(0)->set_modeactive(AOM_Manual);

    // A full status with both axes in Manual comes first, so that elevation data is there to be
    // left behind. The one-axis status must replace it entirely; the size check below confirms
    // this before the panel reads it.
    bench->data->statusModel.onStatus(manual);
    bench->data->statusModel.onStatus(oneAxis);
    QCOMPARE(bench->data->statusModel.status().axis_size(), 1);
    AxisModePanel panel(*bench->data);
    QVERIFY(modeButton(panel, AOM_Search, Az)->isEnabled());
    QVERIFY(!modeButton(panel, AOM_Search, El)->isEnabled());
    QVERIFY(!modeButton(panel, AOM_Search, 2)->isEnabled());
    // Azimuth alone is in Manual, and the missing elevation entry does not prevent the Designate
    // button from showing.
    QVERIFY(button(panel, "designate")->isVisibleTo(&panel));

    Norvex::Status::Status none;
    none.set_servomode(SM_On);
    bench->data->statusModel.onStatus(none);
    // The slot is told that azimuth is in Manual while the current status has no axes. After the
    // refresh by onStreamsStarted() the status must win, so Designate is hidden and all fifteen
    // mode buttons are disabled.
    panel.onActiveModeChanged(Az, AOM_Manual);
    panel.onStreamsStarted();
    QVERIFY(!button(panel, "designate")->isVisibleTo(&panel));
    for (int mode = AOM_Standby; mode <= AOM_Track; ++mode)
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY(!modeButton(panel, mode, axis)->isEnabled());
}

// The arrow keys move an axis only while it is in Manual; a status short of the axis disarms it.
void TestAxisModePanel::arrowKeysFollowManual()
{
    bench->data->settings.setArrowKeysEnabled(true);
    // The two speeds differ so that a mixed-up axis would show in the recorded text. The sign
    // comes from the key: Up gives elevation +2 and Left gives azimuth -3.
    bench->data->settings.setArrowKeysVelocity(Az, 3.0);
    bench->data->settings.setArrowKeysVelocity(El, 2.0);
    QVERIFY(bench->connectAndLogin());
    Norvex::Status::Status status = ::axisModeStatus(SM_On, AOMS_Inactive);
    status.mutable_axis(1)->set_modeactive(AOM_Manual);
    bench->data->statusModel.onStatus(status);
    AxisModePanel panel(*bench->data);
    // The press's velocity goes out before the release's stop would replace it.
    const auto tap = [&panel, this](Qt::Key key) {
        QTest::keyPress(&panel, key);
        bench->data->tasks.waitForDone(10000);
        QTest::keyRelease(&panel, key);
        bench->data->tasks.waitForDone(10000);
    };

    tap(Qt::Key_Up);
    tap(Qt::Key_Left);
    QVERIFY(bench->settle());
    // Only elevation is in Manual, so Left sends nothing. The second entry is the stop on release:
    // its zero velocity is a default value and is left out of the text.
    QCOMPARE(recordedCommands(*bench->controller, AxisModeMotion),
             QStringList({"MoveVelocity axis: El velocity: 2", "MoveVelocity axis: El"}));

    // Clearing the recording before each stage keeps the comparison to that stage's own key
    // presses.
    bench->controller->clearCalls();
    status.mutable_axis(0)->set_modeactive(AOM_Manual);
    bench->data->statusModel.onStatus(status);
    tap(Qt::Key_Left);
    QCOMPARE(recordedCommands(*bench->controller, AxisModeMotion),
             QStringList({"MoveVelocity velocity: -3", "MoveVelocity"}));

    bench->controller->clearCalls();
    Norvex::Status::Status none;
    bench->data->statusModel.onStatus(none);
    // Both axes were in Manual before, so either key would move an axis if the panel kept its old
    // modes. Reading the empty status must disarm both.
    panel.onStreamsStarted();
    tap(Qt::Key_Left);
    tap(Qt::Key_Down);
    QVERIFY(recordedCommands(*bench->controller, AxisModeMotion).isEmpty());
}

void TestAxisModePanel::repolishesOnlyOnChange()
{
    // Declared before the panel so that it outlives the widgets using it, even when a failed row
    // leaves the function early; setStyle() takes no ownership.
    CountingStyle style;
    AxisModePanel panel(*bench->data);
    QAbstractButton* servo = button(panel, "servo");
    QAbstractButton* azimuthTrack = button(panel, "mode5Axis0");
    QAbstractButton* bothTrack = button(panel, "mode5Axis2");
    QAbstractButton* azimuthSearch = button(panel, "mode4Axis0");
    // Only these four buttons are counted. The elevation Track button is left out, which is why
    // the row that activates it expects 0.
    for (QAbstractButton* widget : {servo, azimuthTrack, bothTrack, azimuthSearch})
        widget->setStyle(&style);
    struct Row
    {
        const char* name;
        std::function<void()> change;
        int polishes;
    };
    // clang-format off
    const Row rows[] = {
        {"servo on", [&] { panel.onServoModeChanged(SM_On); }, 1},
        {"servo on again", [&] { panel.onServoModeChanged(SM_On); }, 0},
        {"servo disabled: a pseudo-state only", [&] { panel.onServoModeChanged(SM_Disabled); }, 0},
        {"elevation track active: the both-axes button stays disabled", [&] { panel.onModeStateChanged(El, AOM_Track, AOMS_Active); }, 0},
        {"azimuth track active: the axis and the both-axes button", [&] { panel.onModeStateChanged(Az, AOM_Track, AOMS_Active); }, 2},
        {"azimuth track active again", [&] { panel.onModeStateChanged(Az, AOM_Track, AOMS_Active); }, 0},
        {"azimuth search active", [&] { panel.onModeStateChanged(Az, AOM_Search, AOMS_Active); }, 1},
        {"azimuth track inactive", [&] { panel.onModeStateChanged(Az, AOM_Track, AOMS_Inactive); }, 2},
        {"azimuth track inactive again", [&] { panel.onModeStateChanged(Az, AOM_Track, AOMS_Inactive); }, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Taken anew for each row, so a row is charged only for its own polishes.
        const int before = style.polishes;
        row.change();
        QVERIFY2(style.polishes - before == row.polishes, row.name);
    }
    for (QAbstractButton* widget : {servo, azimuthTrack, bothTrack, azimuthSearch})
        widget->setStyle(nullptr);
}

void TestAxisModePanel::pressesAtAStall_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(stallCases.size()); ++i)
        QTest::addRow("%s", stallCases[size_t(i)].tag) << i;
}

// No press vanishes: the second press, given while the first waits at a silent controller, is
// sent or reported by its name, though the first one's report (under the same heading) is on
// screen when it lands.
void TestAxisModePanel::pressesAtAStall()
{
    QFETCH(int, index);
    const StallCase& entry = stallCases[size_t(index)];
    QVERIFY(bench->connectAndLogin());
    AxisModePanel panel(*bench->data);
    bench->data->statusModel.onStatus(axisModeStatus(SM_On, AOMS_Inactive));
    // A short time limit lets an unanswered call fail after 1.5 seconds. The stall begins only
    // after login and panel are done, so that nothing but the two presses meets the silent
    // controller.
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(1500)});
    bench->controller->setStalled(true);
    bench->controller->clearCalls();

    // Each report stays a while, so the second lands while the first is open.
    ErrorWatch watch(std::chrono::milliseconds(500));
    button(panel, QString::fromLatin1(entry.first))->click();
    button(panel, QString::fromLatin1(entry.second))->click();
    // Both go out and run out their time, or the second fails at once at a controller marked not
    // answering: either way each is told by its name.
    const auto told = [&watch] { return watch.every.join(QLatin1Char('\n')); };
    // The order and the cause of the two reports are left open; only both names must turn up. The
    // wait is generous because the calls may time out one after the other and each report also
    // stays open for half a second.
    QTRY_VERIFY_WITH_TIMEOUT(told().contains(entry.firstLabel) && told().contains(entry.secondLabel), 30000);
    // The controller must answer again before settle(), or the bench would wait for calls that
    // nobody completes. The count below then requires exactly one report per press, neither merged
    // nor repeated.
    bench->controller->setStalled(false);
    QVERIFY(bench->settle());
    QCOMPARE(watch.seen.shown, 2);
}

void TestAxisModePanel::acquireToggledWhileOut_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(toggleCases.size()); ++i)
        QTest::addRow("%s", toggleCases[size_t(i)].tag) << i;
}

// An Acquire button toggled again while its first toggle is out: the operator's last choice goes
// out once the first landed, the button shows it meanwhile, and after the last answer it shows
// what the controller holds (the choice taken, or the status after a refusal).
void TestAxisModePanel::acquireToggledWhileOut()
{
    QFETCH(int, index);
    const ToggleCase& entry = toggleCases[size_t(index)];
    QVERIFY(bench->connectAndLogin());
    AxisModePanel panel(*bench->data);
    bench->data->statusModel.onStatus(axisModeStatus(SM_On, AOMS_Inactive));
    CallScript late;
    // The delay keeps the first call unanswered while the loop below makes all its clicks, so the
    // later ones really fall into the waiting period.
    late.delay = std::chrono::milliseconds(400);
    if (entry.refused) {
        late.statusCode = 10;
        late.description = "not now";
    }
    bench->controller->script(AxisModeMotion + "SetAutoAcquire", late);
    bench->controller->clearCalls();

    ErrorWatch watch;
    QAbstractButton* acquire = button(panel, QString::fromLatin1(entry.button));
    for (int click = 0; click < entry.clicks; ++click) {
        acquire->click();
        // The button shows each choice at once, without waiting for an answer: checked after the
        // first click, unchecked after the second, checked after the third.
        QCOMPARE(acquire->isChecked(), click % 2 == 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(*bench->controller, AxisModeMotion), entry.sent, 20000);
    QVERIFY(bench->settle());
    // When refused, both the first toggle and the follow-up fail, and each is reported: two
    // reports, otherwise none.
    QTRY_COMPARE(watch.seen.shown, entry.refused ? 2 : 0);
    // Compared a second time after settling, to show that no further command followed the expected
    // two.
    QCOMPARE(recordedCommands(*bench->controller, AxisModeMotion), entry.sent);
    QCOMPARE(acquire->isChecked(), entry.endsChecked);
}

// The class takes a constructor argument, so Qt's own QTEST_MAIN, which default-constructs the
// test object, would not fit. The include after it is needed because a Q_OBJECT class declared in
// a source file has its generated code compiled in the same unit.
NORVEX_ISOLATED_TEST_MAIN(TestAxisModePanel)

#include "tst_axismodepanel.moc"
