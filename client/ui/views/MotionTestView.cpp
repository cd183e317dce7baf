/*
 * Lets an operator move the two axes by hand from three groups of elevation and azimuth boxes,
 * plus stop and clear faults buttons. One builder makes the three groups and stores their widgets
 * in a struct, from which the click handlers later read the values. Each handler looks up the
 * motion service at the click and passes it, with the button and an error heading, to the shared
 * command helpers. The calls themselves sit in lambdas that use copied values and the service,
 * never the widgets.
 */
#include "ui/views/MotionTestView.h"

#include "app/AppData.h"
#include "services/MotionClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/FormBuilder.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

MotionTestView::MotionTestView(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("MotionTestView"));
    auto* grid = new QGridLayout(this);
    // The limits are passed as azimuth minimum and maximum, then elevation minimum and maximum.
    // Position therefore allows -360 to 360 in azimuth and -90 to 270 in elevation, while the
    // other two groups use one symmetric range for both axes.
    grid->addWidget(buildGroup(tr("Position"), "position", position, -360, 360, -90, 270), 0, 0);
    grid->addWidget(buildGroup(tr("Position Relative"), "positionRelative", relative, -10, 10, -10, 10), 0, 1);
    grid->addWidget(buildGroup(tr("Velocity"), "velocity", velocity, -35, 35, -35, 35), 0, 2);

    auto* misc = new QGroupBox(tr("Misc."));
    misc->setObjectName(QStringLiteral("misc"));
    auto* column = new QVBoxLayout(misc);
    clearFaultsButton = primaryButton(tr("Clear Faults"), "clearFaults");
    stopButton = primaryButton(tr("Stop Movement"), "stopMovement");
    column->addWidget(clearFaultsButton);
    column->addWidget(stopButton);
    // Takes the spare height, so the two buttons stay together at the top of the box.
    column->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(misc, 0, 3);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);

    // The go buttons exist only once buildGroup has filled in the three structs, so these
    // connections have to follow the calls above.
    connect(position.go, &QPushButton::clicked, this, &MotionTestView::onGoPositionClicked);
    connect(relative.go, &QPushButton::clicked, this, &MotionTestView::onGoPositionDeltaClicked);
    connect(velocity.go, &QPushButton::clicked, this, &MotionTestView::onGoVelocityClicked);
    connect(stopButton, &QPushButton::clicked, this, &MotionTestView::onStopClicked);
    connect(clearFaultsButton, &QPushButton::clicked, this, &MotionTestView::onClearFaultsClicked);
}

// Creates the widgets of one group and writes them into the given struct, which must be a member
// because the click handlers use it long after this returns. The box comes back without a parent;
// the caller's grid layout takes it over. Object names such as "go" and "azimuth" repeat in each
// group, so only the name of the surrounding box tells them apart.
QWidget* MotionTestView::buildGroup(const QString& title, const char* name, MoveGroup& group, double azimuthMin,
                                    double azimuthMax, double elevationMin, double elevationMax)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(0);
    group.elevation = formWidget(new QDoubleSpinBox, "elevation", "right");
    // A new spin box starts at 0, which lies inside the range of all three groups, so setting the
    // limits does not shift the starting value. It keeps Qt's default of two decimals, making 0.01
    // the finest step that can be entered.
    group.elevation->setRange(elevationMin, elevationMax);
    group.azimuth = formWidget(new QDoubleSpinBox, "azimuth", "right");
    group.azimuth->setRange(azimuthMin, azimuthMax);
    group.go = primaryButton(tr("Go"), "go");
    grid->addWidget(formWidget(new QLabel(tr("EL")), "elevationLabel", "left"), 0, 0);
    grid->addWidget(group.elevation, 0, 1);
    grid->addWidget(formWidget(new QLabel(tr("Az")), "azimuthLabel", "left"), 1, 0);
    grid->addWidget(group.azimuth, 1, 1);
    grid->addWidget(group.go, 2, 1);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    return box;
}

// Azimuth first, then elevation, as two calls; the elevation call is made whatever the azimuth
// one gave, and a refusal of either is reported once.
void MotionTestView::onGoPositionClicked()
{
    // The values are read from the boxes here, when the lambda is made, so an edit after the click
    // does not change the command already on its way.
    sendCommands(data, this, position.go, service<MotionClientService>(data),
                 tr("Failed to move to the position. The following errors occurred: <br>"),
                 [azimuth = position.azimuth->value(), elevation = position.elevation->value(), az = tr("Azimuth -"),
                  el = tr("Elevation -")](MotionClientService& motion) {
                     // The elements of a braced list are evaluated from left to right, which is
                     // what fixes the order of the two calls.
                     return CommandLines{{az, motion.movePositionAbsolute(Az, azimuth, 0.0, 0.0, 0.0)},
                                         {el, motion.movePositionAbsolute(El, elevation, 0.0, 0.0, 0.0)}};
                 });
}

// The entered values are distances from where the axis is, not targets: 2.5 in the azimuth box
// asks for a move by 2.5. A second press with the same values sends the same distance again.
void MotionTestView::onGoPositionDeltaClicked()
{
    sendCommands(data, this, relative.go, service<MotionClientService>(data),
                 tr("Failed to move by the distance. The following errors occurred: <br>"),
                 [azimuth = relative.azimuth->value(), elevation = relative.elevation->value(), az = tr("Azimuth -"),
                  el = tr("Elevation -")](MotionClientService& motion) {
                     return CommandLines{{az, motion.movePositionRelative(Az, azimuth, 0.0, 0.0, 0.0)},
                                         {el, motion.movePositionRelative(El, elevation, 0.0, 0.0, 0.0)}};
                 });
}

void MotionTestView::onGoVelocityClicked()
{
    sendCommands(data, this, velocity.go, service<MotionClientService>(data),
                 tr("Failed to move at the velocity. The following errors occurred: <br>"),
                 [azimuth = velocity.azimuth->value(), elevation = velocity.elevation->value(), az = tr("Azimuth -"),
                  el = tr("Elevation -")](MotionClientService& motion) {
                     // A velocity move carries no end position. Entering 0 for one axis still
                     // sends that axis a command, with velocity 0.
                     return CommandLines{{az, motion.moveVelocity(Az, azimuth, 0.0, 0.0)},
                                         {el, motion.moveVelocity(El, elevation, 0.0, 0.0)}};
                 });
}

// Stopping is a velocity move of 0 on both axes, built like the velocity command but with fixed
// zeros in place of the boxes. Both calls are made even when the first one fails, so a refusal on
// azimuth does not keep elevation from being told to stop.
void MotionTestView::onStopClicked()
{
    sendCommands(data, this, stopButton, service<MotionClientService>(data),
                 tr("Failed to stop the movement. The following errors occurred: <br>"),
                 [az = tr("Azimuth -"), el = tr("Elevation -")](MotionClientService& motion) {
                     return CommandLines{{az, motion.moveVelocity(Az, 0.0, 0.0, 0.0)},
                                         {el, motion.moveVelocity(El, 0.0, 0.0, 0.0)}};
                 },
                 {}, tr("Stop Movement"));
}

void MotionTestView::onClearFaultsClicked()
{
    // One call without an axis argument, hence the single-command helper and one line label
    // instead of a list of results.
    sendCommand(data, this, clearFaultsButton, service<MotionClientService>(data),
                tr("Failed to clear faults. The following errors occurred: <br>"), tr("Clear Faults -"),
                [](MotionClientService& motion) { return motion.clearFaults(); });
}

} // namespace Zelvorin
