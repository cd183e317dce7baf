/*
 * Lays out one group box with a two-state power switch centred at its top, and ties the switch's
 * toggle and the start of the streams to slots that leave everything as it is.
 */
#include "ui/panels/CameraPanel.h"

#include "app/AppData.h"
#include "ui/widgets/SwitchButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

CameraPanel::CameraPanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("CameraPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* group = new QGroupBox(tr("Camera"));
    // The layouts hand each widget to a parent, so the group, the switch and the spacers go with
    // the panel and need no delete.
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(0);
    // All spare height goes to the empty second row, which keeps the switch at the top.
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    powerSwitch = new SwitchButton(tr("Camera Power On"), tr("Camera Power Off"));
    powerSwitch->setObjectName(QStringLiteral("cameraPower"));
    powerSwitch->setProperty("control", "switchbutton");
    powerSwitch->setFixedWidth(120);
    // Equal expanding spacers on both sides of the fixed-width switch share the spare width and so
    // centre it.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    grid->addWidget(powerSwitch, 0, 1);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding), 1, 0);

    connect(powerSwitch, &SwitchButton::toggled, this, &CameraPanel::onCameraPowerChanged);
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &CameraPanel::onStreamsStarted);
}

void CameraPanel::onStreamsStarted()
{
    // The controller has no camera to read.
}

void CameraPanel::onCameraPowerChanged(bool)
{
    // The switch only changes its own look; the controller offers no camera command to send.
}

} // namespace Zelvorin
