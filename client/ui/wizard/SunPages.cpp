/*
 * Sets the azimuth offset with the sun as target, first while the operator points by hand, then
 * while the system tracks. SunPage carries the common part: a signal from the designate service
 * refills its two labels, and target() names the sun as reference. The derived pages differ in
 * their instructions and layout; both put the box from sunBox() between their steps and add their
 * own offset button.
 */
#include "ui/wizard/SunPages.h"

#include "app/AppData.h"
#include "services/DesignateClientService.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace Zelvorin {

SunPage::SunPage(AppData& data, QWidget* parent)
    : OffsetPage(data, parent)
    , sunAzimuth(new QLabel)
    , sunElevation(new QLabel)
{
    sunAzimuth->setObjectName(QStringLiteral("sunAz"));
    sunElevation->setObjectName(QStringLiteral("sunEl"));
    // The labels follow the controller's sun from the wizard's start, shown or not.
    if (const auto designate = service<DesignateClientService>(data))
        connect(designate.data(), &DesignateClientService::sunPositionChanged, this, &SunPage::onSunChanged);
}

// The labels are created without a parent and get one here, when the box's grid takes them. Call
// this once per page: a second call would pull the labels out of the first box and point
// moveButton at a new button.
QGroupBox* SunPage::sunBox(int buttonRow)
{
    auto* box = new QGroupBox(tr("Sun Position"));
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(tr("Elevation: ")), 0, 0);
    grid->addWidget(sunElevation, 0, 1);
    grid->addWidget(new QLabel(tr("Azimuth: ")), 1, 0);
    grid->addWidget(sunAzimuth, 1, 1);
    // Rows 0 and 1 hold the labels. With `buttonRow` 2 the button follows directly; with 3, row 2
    // is free for a 12 pixel gap.
    if (buttonRow > 2)
        grid->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    moveButton = primaryButton(tr("Move to Sun"), QStringLiteral("moveSun"));
    grid->addWidget(moveButton, buttonRow, 0, 1, 2, Qt::AlignHCenter);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    connect(moveButton, &QPushButton::clicked, this, &SunPage::moveSun);
    return box;
}

void SunPage::moveSun()
{
    moveToSun(data, this, moveButton);
}

// The labels stay blank until the first signal arrives, as nothing else fills them.
void SunPage::onSunChanged(double az, double el)
{
    sunAzimuth->setText(angleText(az));
    sunElevation->setText(angleText(el));
}

// No azimuth is typed on the sun pages, so the flag is true and the angle a plain 0.0; the
// landmark and boresight pages return false with their azimuth.
OffsetTarget SunPage::target() const
{
    return {true, 0.0};
}

FindSunPage::FindSunPage(AppData& data, QWidget* parent)
    : SunPage(data, parent)
    , position(new PositionControls(data))
{
    setTitle(tr("Find Sun"));
    setSubTitle(tr("Manually move to sun"));
    layOutFinding(tr("1. Move to the calculated sun position using the <b><i>Move to Sun</i></b> button."), sunBox(2),
                  tr("2. Use the position boxes below, handwheels, or arrow keys to point the antenna to the Sun. "
                     "Verify you are pointed at the Sun using the receiver RSSI or Camera."),
                  position,
                  tr("3. Set the Azimuth true north offset using the <b><i>Set Current Position as Sun "
                     "Position</i></b> button."),
                  primaryButton(tr("Set Current Position as Sun Position"), QStringLiteral("setOffset")));
}

TrackSunPage::TrackSunPage(AppData& data, QWidget* parent)
    : SunPage(data, parent)
{
    setTitle(tr("Track Sun"));
    setSubTitle(tr("Track the Sun to verify/refine true north offset"));
    layOutTracking(tr("1. Move to the sun position using the <b><i>Move to Sun</i></b> button."),
                   tr("2. Place system in track mode to track the Sun"), sunBox(3),
                   tr("3. Set the Azimuth true north offset using the <b><i>Set Current Position as Sun "
                      "Position</i></b> button as the sytem is tracking."),
                   primaryButton(tr("Set Current Position as Sun Position"), QStringLiteral("setOffset")));
}

// Deliberately empty, so entering the page runs no base class setup; the labels are kept current
// by the signal.
void TrackSunPage::initializePage()
{
}

} // namespace Zelvorin
