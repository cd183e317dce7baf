/*
 * Shows and changes the hand-input mode of one axis. A click passes the mode to the input manager,
 * which holds the real state; its change signal comes back here and checks the matching button.
 * Device and settings changes re-evaluate which buttons are enabled, and may move the axis back to
 * handwheel position mode.
 */
#include "ui/panels/InputModePanel.h"

#include "app/AppData.h"
#include "ui/widgets/CommandReport.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace Zelvorin {

InputModePanel::InputModePanel(AppData& data, Axis axis, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , axis(axis)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 5, 5, 5);
    auto button = [this, layout](const QString& text, const char* name, const char* align, AxisInputMode mode) {
        auto* pushButton = new QPushButton(text, this);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setCheckable(true);
        // Exclusivity works among buttons with the same parent, so the panel must be their parent;
        // the strips of two axes then do not uncheck each other.
        pushButton->setAutoExclusive(true);
        pushButton->setProperty("control", QStringLiteral("inputmode"));
        pushButton->setProperty("align", QString::fromLatin1(align));
        connect(pushButton, &QPushButton::clicked, this, [this, mode, text] { changeInputMode(mode, text); });
        layout->addWidget(pushButton);
        return pushButton;
    };
    hwPositionButton = button(tr("HW Position"), "hwPositionButton", "center", AIM_HandwheelPos);
    hwVelocityButton = button(tr("HW Velocity"), "hwVelocityButton", "center", AIM_HandwheelVel);
    jsVelocityButton = button(tr("JS Velocity"), "jsVelocityButton", "right", AIM_JoystickVel);
    // A mode that the switch in inputModeChanged does not list leaves the checked button alone, so
    // one is checked from the start.
    hwPositionButton->setChecked(true);

    InputManager& input = data.inputManager;
    connect(&input, &InputManager::inputModeChanged, this, &InputModePanel::inputModeChanged);
    connect(&input, &InputManager::hasHandWheelsChanged, this, &InputModePanel::updatePanel);
    connect(&input, &InputManager::hasJoystickChanged, this, &InputModePanel::updatePanel);
    connect(&data.settings, &AppSettings::onHandwheelVelocityModeEnabledChanged, this, &InputModePanel::updatePanel);
    // The panel passes its own axis to get past the axis test. Both calls come after the buttons
    // exist, because the slots use the button pointers unchecked, and updatePanel then settles the
    // velocity button, which the first call does not enable or disable.
    inputModeChanged(axis);
    updatePanel();
}

// The operator's choice: the stop that goes with it reports a refusal. A mode the panel falls
// back to when a device goes is not the operator's command and stays quiet.
void InputModePanel::changeInputMode(AxisInputMode mode, const QString& text)
{
    const QString label = axis == Az ? tr("Azimuth %1 -").arg(text) : tr("Elevation %1 -").arg(text);
    // The stop goes out with the axis's hand input, after what it had not sent yet.
    data.inputManager.setInput(
        axis, mode,
        [panel = QPointer<InputModePanel>(this), label](Core::Status stopped) {
            // The answer may arrive after the panel is gone; the guarded pointer is then null and
            // the report is dropped.
            if (panel)
                reportCommand(panel->data, panel,
                              tr("Failed to change the input mode. The following errors occurred: <br>"), label,
                              stopped);
        },
        Detail::commandName(label));
}

void InputModePanel::inputModeChanged(Axis changed)
{
    // The manager signals for either axis, so the other axis's changes are filtered out, as is a
    // mode already shown.
    InputManager& input = data.inputManager;
    const AxisInputMode mode = input.input(axis);
    if (changed != axis || mode == shownMode)
        return;
    shownMode = mode;
    // Arrow keys share the joystick button, so it stays enabled in that mode even with no joystick
    // present.
    jsVelocityButton->setEnabled(input.hasJoystick() || mode == AIM_ArrowKeyVel);
    // Following the manager: setChecked sends nothing, only clicks do.
    // clang-format off
    switch (mode) {
    case AIM_DesignatePos:
    case AIM_HandwheelPos: hwPositionButton->setChecked(true); break;
    case AIM_HandwheelVel: hwVelocityButton->setChecked(true); break;
    case AIM_JoystickVel:
    case AIM_ArrowKeyVel: jsVelocityButton->setChecked(true); break;
    default: break;
    }
    // clang-format on
}

// Takes no arguments and reads all state afresh, so one slot serves the wheel, joystick and
// settings signals.
void InputModePanel::updatePanel()
{
    InputManager& input = data.inputManager;
    const bool wheel = input.hasHandWheels(axis);
    const bool joystick = input.hasJoystick();
    const AxisInputMode mode = input.input(axis);
    hwVelocityButton->setEnabled(wheel && data.settings.handwheelVelocityModeEnabled());
    jsVelocityButton->setEnabled(joystick || mode == AIM_ArrowKeyVel);
    // The fallback is handwheel position even with no wheel, as that button is never disabled. At
    // most one of the two fallbacks runs, since both test the mode read above, and arrow-key mode
    // outlives the loss of a joystick.
    if (!wheel && mode == AIM_HandwheelVel)
        input.setInput(axis, AIM_HandwheelPos);
    if (!joystick && mode == AIM_JoystickVel)
        input.setInput(axis, AIM_HandwheelPos);
}

} // namespace Zelvorin
