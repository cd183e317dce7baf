/*
 * Shows the operating modes of both antenna axes as a grid of buttons and turns clicks into
 * commands. Status flows one way: model signals, or refreshFromStatus for what is already there,
 * set the enabled state, checks and style properties of the buttons. Clicks flow the other way:
 * one handler per kind of button reads the axis and mode from properties of the sender and sends a
 * command, whose effect comes back as status. The column for both axes is derived from the two
 * single ones. Which buttons are visible depends on the system type together with what a page has
 * asked for through showFeature.
 */
#include "ui/panels/AxisModePanel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/MotionClientService.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/SvgPushButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace Zelvorin {

using Norvex::Status::AxisModeState;
using Norvex::Status::AxisStatus;
using Norvex::System::SystemType;

namespace {

// Indexed by mode - 1, as the modes run from 1 to 5: mode 2 is "Manual".
const char* const ModeTexts[] = {"Standby", "Manual", "Slave", "Search", "Track"};
// What the settings buttons show beside the panel, by SettingsId.
const char* const SettingsTips[] = {
    QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Show the designates beside this panel"),
    QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Show the slave settings beside this panel"),
    QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Show the search settings beside this panel"),
    QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Show the track settings beside this panel"),
    QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Show the camera beside this panel")};
// Values of the "state" style property, indexed by mode state. Disabled has no text, and
// applyState does not look it up.
const char* const StateTexts[] = {nullptr, "inactive", "transition", "active", "acquire"};
// Indexed like AxisNames: azimuth, elevation, both.
const char* const AxisAlign[] = {"right", "left", "center"};
// What a refusal names: azimuth, elevation, both.
const char* const AxisNames[] = {QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Azimuth"),
                                 QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Elevation"),
                                 QT_TRANSLATE_NOOP("Zelvorin::AxisModePanel", "Both Axes")};

// Grid rows of the modes 1 to 5 and the column of each axis.
constexpr int ModeRow[] = {7, 6, 5, 4, 2};
// Between Track in row 2 and Search in row 4.
constexpr int AcquireRow = 3;
// Elevation stands left, azimuth right and the link for both between them. Track for elevation,
// mode 5 on axis 1, thus lands in row 2, column 2.
constexpr int AxisColumn[] = {4, 2, 3};
// Grid rows of the settings buttons 0 to 4, all in column 6.
constexpr int SettingsRow[] = {6, 5, 4, 2, 0};

// The status holds one field per mode; this turns a mode number into its field, so that callers
// can loop over the modes.
int modeStateOf(const AxisModeState& state, int mode)
{
    switch (mode) {
    case AOM_Standby:
        return state.standby();
    case AOM_Manual:
        return state.manual();
    case AOM_Slave:
        return state.slave();
    case AOM_Search:
        return state.search();
    case AOM_Track:
        return state.track();
    default:
        return AOMS_Disabled;
    }
}

// An axis the status does not hold counts as one without mode: every mode Disabled.
AxisStatus axisOf(const Norvex::Status::Status& status, int axis)
{
    return axis < status.axis_size() ? status.axis(axis) : AxisStatus();
}

// Sets a property the style sheet reads; true when its value really changed. Matching the
// style sheet's selectors anew is costly, so only a change calls for it.
bool setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    // A property not set before reads as an invalid QVariant, so the first value counts as a
    // change.
    if (widget->property(name) == value)
        return false;
    widget->setProperty(name, value);
    return true;
}

// Setting a property does not restyle a widget by itself; taking the style off and putting it on
// makes Qt match the selectors again.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

// The motion service is fetched once, here, and may be missing: the click handlers test it before
// they send.
AxisModePanel::AxisModePanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , motion(service<MotionClientService>(data))
{
    setObjectName(QStringLiteral("AxisModePanel"));
    // Lets a SettingsId travel as a signal argument through queued connections.
    qRegisterMetaType<SettingsId>();
    // Comes before the connections and the first refresh, as the slots use the button arrays
    // without testing for null.
    buildForm();

    StatusModel* status = &data.statusModel;
    connect(status, &StatusModel::servoModeChanged, this, &AxisModePanel::onServoModeChanged);
    connect(status, &StatusModel::activeModeChanged, this, &AxisModePanel::onActiveModeChanged);
    connect(status, &StatusModel::modeStateChanged, this, &AxisModePanel::onModeStateChanged);
    connect(status, &StatusModel::autoAcquireEnableChanged, this, &AxisModePanel::onAcquireChanged);

    follower = new ChannelFollower(data, this);
    follower->followServices<SystemClientService>(
        [this] {
            // A type announced while the read is out follows it.
            if (const auto system = service<SystemClientService>(this->data))
                follower->link(system.data(), &SystemClientService::systemTypeChanged, this,
                               &AxisModePanel::onSystemTypeChanged);
            onStreamsStarted();
        },
        [this] { onStreamsStopped(); });
    follower->startIfConnected();

    // Shows what the model already holds, also when the follower has found no connection to start
    // on.
    refreshFromStatus();
}

// Creates the buttons and marks each with the properties its click handler reads back. Mode and
// servo buttons begin disabled and wait for a status.
void AxisModePanel::buildForm()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* group = new QGroupBox(tr("Mode Control"));
    outer->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    inner->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(grid);
    // Columns 2 and 4, the two axes, share the spare width equally; the link column between them
    // stays narrow.
    const int stretches[] = {0, 0, 1, 0, 1, 0, 0};
    for (int column = 0; column < 7; ++column)
        grid->setColumnStretch(column, stretches[column]);

    designateButton = new QPushButton(tr("Designate"));
    designateButton->setObjectName(QStringLiteral("designate"));
    designateButton->setProperty("control", "switchbutton");
    // Hidden until an axis is in manual mode and the page wants the button; see
    // onActiveModeChanged.
    designateButton->hide();
    auto* designateRow = new QHBoxLayout;
    designateRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    designateRow->addWidget(designateButton);
    designateRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(designateRow, 0, 1, 1, 5);
    connect(designateButton, &QPushButton::clicked, this, &AxisModePanel::designatesClicked);

    // Outer columns of equal width keep the axes centred. The one in column 6 sits in the Standby
    // row, which has no settings button, and holds the width when those buttons are hidden.
    grid->addItem(new QSpacerItem(24, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 0);
    grid->addItem(new QSpacerItem(4, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 1);
    grid->addItem(new QSpacerItem(4, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 5);
    grid->addItem(new QSpacerItem(24, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 7, 6);
    auto* elevation = new QLabel(tr("Elevation"));
    auto* azimuth = new QLabel(tr("Azimuth"));
    grid->addWidget(elevation, 1, 2, Qt::AlignCenter);
    grid->addWidget(azimuth, 1, 4, Qt::AlignCenter);

    const QString link = QStringLiteral(":/icons/link-horizontal.svg");
    for (int axis = 0; axis < 3; ++axis) {
        const bool both = axis == Both;
        auto* acquire = both ? new SvgPushButton(link, QString()) : new SvgPushButton(tr("Acquire"));
        acquire->setObjectName(QStringLiteral("acquire%1").arg(axis));
        acquire->setProperty("control", "acquire");
        // onAcquireClicked takes the axis from here; one handler serves all three buttons.
        acquire->setProperty("axis", axis);
        acquire->setProperty("align", AxisAlign[axis]);
        // A click flips the mark at once, before the controller has answered; onAcquireClicked
        // deals with a refusal.
        acquire->setCheckable(true);
        if (both) {
            acquire->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
            acquire->setToolTip(tr("Auto-acquire on both axes"));
        }
        grid->addWidget(acquire, AcquireRow, AxisColumn[axis]);
        connect(acquire, &QPushButton::clicked, this, &AxisModePanel::onAcquireClicked);
        acquireButtons[size_t(axis)] = acquire;

        for (int mode = AOM_Standby; mode <= AOM_Track; ++mode) {
            auto* button = both ? new SvgPushButton(link, QString()) : new SvgPushButton(tr(ModeTexts[mode - 1]));
            button->setObjectName(QStringLiteral("mode%1Axis%2").arg(mode).arg(axis));
            button->setProperty("control", mode == AOM_Standby ? "standby" : "mode");
            button->setProperty("axis", axis);
            button->setProperty("align", AxisAlign[axis]);
            // Together with "axis" this is what onModeClicked sends.
            button->setProperty("mode", mode);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
            if (both)
                button->setToolTip(tr("%1 on both axes").arg(tr(ModeTexts[mode - 1])));
            grid->addWidget(button, ModeRow[mode - 1], AxisColumn[axis]);
            connect(button, &QPushButton::clicked, this, &AxisModePanel::onModeClicked);
            modeButtons[size_t(axis)][size_t(mode - 1)] = button;
            // Also writes "opModeState", which onModeStateChanged reads from both axes even when
            // only one has reported.
            applyState(button, AOMS_Disabled);
        }
    }

    for (int sid = 0; sid < 5; ++sid) {
        auto* button = new SvgPushButton(sid == int(SettingsId::Camera) ? QStringLiteral(":/icons/camera.svg")
                                                                        : QStringLiteral(":/icons/gear.svg"),
                                         QString());
        button->setObjectName(QStringLiteral("settings%1").arg(sid));
        button->setToolTip(tr(SettingsTips[sid]));
        button->setProperty("control", "modesetting");
        button->setProperty("sid", sid);
        button->setCheckable(true);
        // Qt keeps one button of the group checked: choosing one unchecks the others, so
        // currentSettingsId finds a single choice.
        button->setAutoExclusive(true);
        // Each gear stands beside the mode it sets up: designates by Manual in row 6, slave in 5,
        // search in 4, track in 2. The camera is in row 0.
        grid->addWidget(button, SettingsRow[sid], 6);
        connect(button, &QPushButton::clicked, this, &AxisModePanel::onModeSettingsClicked);
        settingsButtons[size_t(sid)] = button;
    }
    // The same choice currentSettingsId falls back to when no button is checked.
    settingsButtons[size_t(SettingsId::Track)]->setChecked(true);

    servoButton = new QPushButton(tr("Servo"));
    servoButton->setObjectName(QStringLiteral("servo"));
    servoButton->setProperty("control", "servo");
    // Stays disabled until a servo mode other than Disabled arrives.
    servoButton->setEnabled(false);
    servoButton->setToolTip(tr("Switch the servo power on or off"));
    auto* servoRow = new QHBoxLayout;
    servoRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    servoRow->addWidget(servoButton);
    servoRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(servoRow, 8, 2, 1, 3);
    connect(servoButton, &QPushButton::clicked, this, &AxisModePanel::onServoClicked);
}

AxisModePanel::SettingsId AxisModePanel::currentSettingsId() const
{
    for (SvgPushButton* button : settingsButtons)
        if (button->isChecked())
            return SettingsId(button->property("sid").toInt());
    return SettingsId::Track;
}

// Feeds the stored status through the same slots the signals use, so a first fill and a later
// change cannot differ.
void AxisModePanel::refreshFromStatus()
{
    const Norvex::Status::Status status = data.statusModel.status();
    onServoModeChanged(status.servomode());
    onActiveModeChanged(Az, axisOf(status, Az).modeactive());
    onActiveModeChanged(El, axisOf(status, El).modeactive());
    // Elevation goes second: during the azimuth pass the button for both axes is still compared
    // with the old elevation state, and the second pass settles it.
    for (const Axis axis : {Az, El}) {
        const AxisModeState state = axisOf(status, axis).modestate();
        for (int mode = AOM_Standby; mode <= AOM_Track; ++mode)
            onModeStateChanged(axis, AxisOpMode(mode), AxisOpModeState(modeStateOf(state, mode)));
    }
    // The status model announces auto-acquire only when it changes: a panel built later reads it.
    onAcquireChanged(Az, axisOf(status, Az).autoacquireenabled());
    onAcquireChanged(El, axisOf(status, El).autoacquireenabled());
}

// Fills the panel from the last status at once, then asks for the system type, which decides
// whether the tracking buttons show.
void AxisModePanel::onStreamsStarted()
{
    refreshFromStatus();
    // The buttons keep the last type until the read lands; a failed read is taken as a tracking
    // system, and made again.
    follower->loadRetrying<SystemClientService>(
        [](SystemClientService& system) {
            // The type starts as tracking, so the result holds a usable type even if the call
            // leaves it untouched.
            ValueRead<SystemType> read{Norvex::System::ST_AutoTracking, {}};
            read.status = system.getSystemType(read.value);
            return read;
        },
        [this](const ValueRead<SystemType>& read) {
            onSystemTypeChanged(read.wasRead() ? read.value : Norvex::System::ST_AutoTracking);
        });
}

void AxisModePanel::onStreamsStopped()
{
    // The buttons keep their last states.
}

// Shows or hides the tracking buttons for the type and moves the settings choice if its button
// disappears.
void AxisModePanel::onSystemTypeChanged(SystemType systemType)
{
    SvgPushButton* checked = settingsButtons[size_t(currentSettingsId())];
    // Taken before anything is hidden. isVisibleTo asks whether the button would show if the panel
    // did, so this also works while the panel itself is hidden.
    const bool checkedWasShown = checked->isChecked() && checked->isVisibleTo(this);

    // Every type but ST_Pointer counts as tracking.
    systemTracks = systemType != Norvex::System::ST_Pointer;
    // What a page hid with showFeature stays hidden.
    showTracking();
    settingsButtons[size_t(SettingsId::Camera)]->hide();

    // The panel beside must follow the highlighted button, so only a checked button that just
    // went away moves the choice, and the view hears of it.
    if (checkedWasShown && !checked->isVisibleTo(this)) {
        // Example: Track is chosen and the type becomes ST_Pointer, so its button goes and
        // Designates is chosen. setChecked does not emit clicked, so onModeSettingsClicked will
        // not run and the signal is sent by hand.
        settingsButtons[size_t(SettingsId::Designates)]->setChecked(true);
        emit settingsChanged(SettingsId::Designates);
    }
}

// Track and Acquire show when the system tracks and no page has hidden them.
void AxisModePanel::showTracking()
{
    setModeVisible(AOM_Track, systemTracks && trackShown);
    for (SvgPushButton* button : acquireButtons)
        button->setVisible(systemTracks && acquireShown);
    // Needs three things: a tracking system, a page that shows Track, and settings buttons that
    // are wanted at all.
    settingsButtons[size_t(SettingsId::Track)]->setVisible(systemTracks && trackShown && modeSettingsShown);
}

void AxisModePanel::setModeVisible(int mode, bool show)
{
    for (int axis = 0; axis < 3; ++axis)
        modeButton(axis, mode)->setVisible(show);
}

// Lets a page choose what it shows. Wishes that depend on something else as well are kept in flags
// and combined again later; the others act on the buttons directly.
void AxisModePanel::showFeature(FeatureId id, bool show)
{
    const auto setting = [this](SettingsId sid) { return settingsButtons[size_t(sid)]; };
    switch (id) {
    case FeatureId::Manual:
        setModeVisible(AOM_Manual, show);
        break;
    case FeatureId::Slave:
        setModeVisible(AOM_Slave, show);
        // A gear needs its feature and the settings buttons as a whole, so showing Slave on a page
        // without settings does not bring its gear back.
        setting(SettingsId::Slave)->setVisible(show && modeSettingsShown);
        break;
    case FeatureId::Search:
        setModeVisible(AOM_Search, show);
        setting(SettingsId::Search)->setVisible(show && modeSettingsShown);
        break;
    case FeatureId::Acquire:
        // Stored and passed through showTracking, so asking for Acquire on a pointing system shows
        // nothing until the type changes.
        acquireShown = show;
        showTracking();
        break;
    case FeatureId::Track:
        trackShown = show;
        showTracking();
        break;
    case FeatureId::Camera:
        setting(SettingsId::Camera)->setVisible(show && modeSettingsShown);
        break;
    case FeatureId::Designate: {
        QSizePolicy policy = designateButton->sizePolicy();
        // A page that uses the button keeps its room while it is hidden, so the grid does not jump
        // when manual mode comes and goes; other pages give the room up.
        policy.setRetainSizeWhenHidden(show);
        designateButton->setSizePolicy(policy);
        designateShown = show;
        designateButton->setVisible(show);
        break;
    }
    case FeatureId::ModeSettings:
        // Kept for later calls: showing Search or Track tests it before showing the gear.
        modeSettingsShown = show;
        for (SvgPushButton* button : settingsButtons)
            button->setVisible(show);
        break;
    default:
        break;
    }
}

// Sets the visibility directly and leaves the flags alone, so later calls that use the flags
// decide anew.
void AxisModePanel::showModeSettings(bool show)
{
    for (SvgPushButton* button : settingsButtons)
        button->setVisible(show);
    designateButton->setVisible(show);
}

void AxisModePanel::onServoModeChanged(ServoMode mode)
{
    // Indexed by servo mode. The first entry is for Disabled, which has no text and is handled
    // before the lookup.
    static const char* const States[] = {nullptr, "off", "transition", "on"};
    bool changed = false;
    if (mode == SM_Disabled) {
        servoButton->setEnabled(false);
    } else {
        // Keeps the index inside States; a mode beyond the known ones leaves the last style but
        // enables the button.
        if (mode > SM_Disabled && mode < NumOfServoModes)
            changed = setStyleProperty(servoButton, "state", QString::fromLatin1(States[mode]));
        servoButton->setEnabled(true);
    }
    // Enabled or not is a pseudo-state the style sheet reads at each paint.
    if (changed)
        repolish(servoButton);
}

// Marks one axis and derives the button for both: azimuth on and elevation off leaves it
// unchecked. setChecked does not emit clicked, so showing a status sends no command.
void AxisModePanel::onAcquireChanged(Axis axis, bool enabled)
{
    if (axis != Az && axis != El)
        return;
    acquireButtons[size_t(axis)]->setChecked(enabled);
    acquireButtons[Both]->setChecked(acquireButtons[Az]->isChecked() && acquireButtons[El]->isChecked());
}

// Ignores which axis changed and reads both from the model, because the designate button depends
// on the two together.
void AxisModePanel::onActiveModeChanged(Axis, AxisOpMode)
{
    const Norvex::Status::Status& status = data.statusModel.status();
    const bool azimuthManual = axisOf(status, Az).modeactive() == AOM_Manual;
    const bool elevationManual = axisOf(status, El).modeactive() == AOM_Manual;
    // Each axis takes the arrow keys only while it is in manual mode itself; the designate button
    // needs just one of the two.
    setArrowKeys(azimuthManual, elevationManual);
    designateButton->setVisible(designateShown && (azimuthManual || elevationManual));
}

void AxisModePanel::setArrowKeys(bool azimuth, bool elevation)
{
    data.inputManager.enableArrowKeys(Az, azimuth);
    data.inputManager.enableArrowKeys(El, elevation);
}

// The mode must be 1 to 5: 0 would give -1, which becomes a huge index as size_t. Callers test or
// loop within that range.
SvgPushButton* AxisModePanel::modeButton(int axis, int mode) const
{
    return modeButtons[size_t(axis)][size_t(mode - 1)];
}

// Keeps two properties: "state" is the text for the style, "opModeState" the number other methods
// read back. A disabled button keeps its last text, while the number does become Disabled.
void AxisModePanel::applyState(SvgPushButton* button, int state)
{
    bool changed = false;
    if (state == AOMS_Disabled) {
        button->setEnabled(false);
    } else {
        if (state > AOMS_Disabled && state < NumOfAxisOpModeStates)
            changed = setStyleProperty(button, "state", QString::fromLatin1(StateTexts[state]));
        button->setEnabled(true);
    }
    // The |= runs the call even when changed is already true; a || would skip it and leave the old
    // number in place.
    changed |= setStyleProperty(button, "opModeState", state);
    if (changed)
        button->repolish();
}

// Stores the state of one axis, then works out the button for both axes from the numbers kept on
// the two single buttons.
void AxisModePanel::onModeStateChanged(Axis axis, AxisOpMode mode, AxisOpModeState state)
{
    // Both is refused as well: its button is derived here, and the tests keep the array indices in
    // range.
    if ((axis != Az && axis != El) || mode < AOM_Standby || mode > AOM_Track)
        return;
    applyState(modeButton(axis, mode), state);

    const int azimuth = modeButton(Az, mode)->property("opModeState").toInt();
    const int elevation = modeButton(El, mode)->property("opModeState").toInt();
    // Equal states are shown as they are: active and active give active. Unequal ones give
    // inactive, as for active and transition, or Disabled if one of the two is Disabled.
    int both = state;
    if (azimuth != elevation)
        both = (azimuth != AOMS_Disabled && elevation != AOMS_Disabled) ? AOMS_Inactive : AOMS_Disabled;
    applyState(modeButton(Both, mode), both);

    // Auto-acquire is available on an axis where Track is; the button for both needs it on the two
    // axes.
    if (mode == AOM_Track) {
        acquireButtons[size_t(axis)]->setEnabled(state != AOMS_Disabled);
        acquireButtons[Both]->setEnabled(acquireButtons[Az]->isEnabled() && acquireButtons[El]->isEnabled());
    }
}

void AxisModePanel::onServoClicked()
{
    if (!motion)
        return;
    const ServoMode mode = data.statusModel.status().servomode();
    // Commands go out from a settled Off or On; a click during the transition or while disabled
    // sends nothing.
    if (mode != SM_Off && mode != SM_On)
        return;
    // The wish is the opposite of the mode in the model, not of anything the button shows, and is
    // copied into the command.
    const bool on = mode == SM_Off;
    sendCommand(data, this, servoButton, motion,
                tr("Failed to switch the servo power. The following errors occurred: <br>"),
                on ? tr("Servo On -") : tr("Servo Off -"),
                [on](MotionClientService& service) { return service.enableServoPower(on); });
}

// Serves all fifteen mode buttons. It changes no button itself: the new state shows when the
// status reports it.
void AxisModePanel::onModeClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !motion)
        return;
    const int axis = button->property("axis").toInt();
    const int mode = button->property("mode").toInt();
    // A sender without the properties reads as axis 0 and mode 0, and mode 0 is refused here.
    if (axis < 0 || axis > Both || mode < AOM_Standby || mode > AOM_Track)
        return;
    // The command's name is put together from the tables: axis 1 and mode 2 give "Elevation Manual
    // -".
    sendCommand(data, this, button, motion, tr("Failed to set the mode. The following errors occurred: <br>"),
                tr("%1 %2 -").arg(tr(AxisNames[axis]), tr(ModeTexts[mode - 1])),
                [axis, mode](MotionClientService& service) { return service.setOpMode(Axis(axis), AxisOpMode(mode)); });
}

// Unlike the mode buttons, these change their mark at the click, so a refusal has to put it back.
void AxisModePanel::onAcquireClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const int axis = button->property("axis").toInt();
    // Qt flips a checkable button before it emits clicked, so this is the state the user wants,
    // not the former one.
    const bool checked = button->isChecked();
    if (axis < 0 || axis > Both)
        return;
    // The next status corrects these marks.
    if (axis == Both) {
        acquireButtons[Az]->setChecked(checked);
        acquireButtons[El]->setChecked(checked);
    }
    if (!motion)
        return;
    // A choice: a second click while the first is out goes out after it. Refused, nothing changes
    // on the controller and no status would put the marks back.
    sendChoice(
        data, this, button, QStringLiteral("acquire%1").arg(axis), motion,
        tr("Failed to set auto acquire. The following errors occurred: <br>"),
        checked ? tr("%1 Acquire On -").arg(tr(AxisNames[axis])) : tr("%1 Acquire Off -").arg(tr(AxisNames[axis])),
        [axis, checked](MotionClientService& service) { return service.setAutoAcquire(Axis(axis), checked); },
        [this](bool carriedOut) {
            // Carried out, the marks already show the choice and the status confirms it.
            if (carriedOut)
                return;
            // Refused: the marks go back to what the model holds. The second call settles the
            // button for both, which each call derives from the two axes.
            const Norvex::Status::Status& status = data.statusModel.status();
            onAcquireChanged(Az, axisOf(status, Az).autoacquireenabled());
            onAcquireChanged(El, axisOf(status, El).autoacquireenabled());
        });
}

void AxisModePanel::onModeSettingsClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    // Tells the view which settings to show only if the sender is the checked button; buttons that
    // lose their mark through the exclusive group emit no clicked.
    if (!button || !button->isChecked())
        return;
    emit settingsChanged(SettingsId(button->property("sid").toInt()));
}

} // namespace Zelvorin
