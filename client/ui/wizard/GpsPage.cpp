/*
 * Shows the GPS receiver's position and heading as they change, and on a press sends them to the
 * controller as a location and an azimuth offset. Both signals of the location model lead to
 * onLocationChanged, which redraws the fields and asks missing() for the first unmet condition.
 * That one answer gates the button and fills the line under it. onApply tests the same conditions
 * again, copies the numbers out of the model and hands two steps to sendPressSteps, whose results
 * end in one error report.
 */
#include "ui/wizard/GpsPage.h"

#include "app/AppData.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/PressCommand.h"
#include "ui/widgets/UnreadMark.h"
#include "ui/wizard/OffsetPage.h"

#include "angles/Angles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace Zelvorin {

namespace {

// Disabled from the start, so the operator cannot tick it; onLocationChanged alone sets its state.
QCheckBox* indicator(const QString& text, const QString& objectName)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setProperty("style", "indicator");
    box->setProperty("type", "passfail");
    box->setChecked(false);
    box->setEnabled(false);
    return box;
}

// Empty until onLocationChanged fills it in.
QLabel* valueLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    return label;
}

} // namespace

// The widgets are made without a parent here; adding them to the group's layout below gives them
// one. The name data means the parameter inside this body, the same object the member refers to.
GpsPage::GpsPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
    , deviceConnected(indicator(tr("Device Connected"), QStringLiteral("deviceConnected")))
    , positionValid(indicator(tr("Position Valid:"), QStringLiteral("positionValid")))
    , headingValid(indicator(tr("Heading Valid"), QStringLiteral("headingValid")))
    , latitude(valueLabel(QStringLiteral("latitude")))
    , longitude(valueLabel(QStringLiteral("longitude")))
    , altitude(valueLabel(QStringLiteral("altitude")))
    , heading(valueLabel(QStringLiteral("heading")))
    , applyButton(primaryButton(tr("Apply GPS to True North"), QStringLiteral("apply")))
    , applyReason(valueLabel(QStringLiteral("applyReason")))
{
    applyReason->setWordWrap(true);
    setTitle(tr("Differential GPS"));
    setSubTitle(tr("Set location and heading using Differential GPS"));

    // Both signals are needed: the unread state can change while the values stay the same, and it
    // alters the marks and the button's gate.
    connect(&data.locationModel, &LocationModel::locationChanged, this, &GpsPage::onLocationChanged);
    connect(&data.locationModel, &LocationModel::unreadChanged, this, &GpsPage::onLocationChanged);
    // A first fill, so the page does not stay blank until the model next changes.
    onLocationChanged();
    connect(applyButton, &QPushButton::clicked, this, &GpsPage::onApply);

    auto* group = new QGroupBox(tr("Location"));
    auto* inner = new QGridLayout(group);
    inner->addWidget(deviceConnected, 0, 0, 1, 2);
    inner->addWidget(positionValid, 1, 0, 1, 2);
    inner->addWidget(headingValid, 2, 0, 1, 2);
    // The four values take rows 3 to 6, and the button has the fixed row 7. A fifth value would
    // need the rows below to move down.
    int row = 3;
    for (auto [name, value] : {std::pair{tr("Latitude:"), latitude}, std::pair{tr("Longitude:"), longitude},
                               std::pair{tr("Altitude:"), altitude}, std::pair{tr("Heading:"), heading}}) {
        inner->addWidget(new QLabel(name), row, 0);
        inner->addWidget(value, row, 1);
        ++row;
    }
    inner->addWidget(applyButton, 7, 0, 1, 2);
    inner->addWidget(applyReason, 8, 0, 1, 2);
    // Takes the spare height, so the rows above stay together at the top of the group.
    inner->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 9, 0);

    auto* grid = new QGridLayout(this);
    grid->addWidget(group, 1, 1);
    // Equal stretch on both outer columns keeps the group centred.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);
}

// Returns at the first condition that fails, so the order matters: the unread test comes first
// because the flags tested after it mean nothing until the model has been read.
QString GpsPage::missing() const
{
    const LocationModel& location = data.locationModel;
    // What the model holds then is not the controller's, and must not be sent back to it.
    if (location.isLocationUnread())
        return tr("Needs the GPS location read from the controller.");
    if (!location.isConnected())
        return tr("Needs a connected GPS device.");
    // The valid flag alone is not enough, as a NaN or an infinity could still stand beside it and
    // would be sent on as the site location.
    if (!location.isPositionValid() || !std::isfinite(location.latitude()) || !std::isfinite(location.longitude())
        || !std::isfinite(location.altitude()))
        return tr("Needs a valid GPS position.");
    if (!location.isHeadingValid() || !std::isfinite(location.heading()))
        return tr("Needs a valid GPS heading.");
    return {};
}

bool GpsPage::usable() const
{
    return missing().isEmpty();
}

void GpsPage::onLocationChanged()
{
    const LocationModel& location = data.locationModel;
    deviceConnected->setChecked(location.isConnected());
    positionValid->setChecked(location.isPositionValid());
    headingValid->setChecked(location.isHeadingValid());
    // Seven decimals of a degree of latitude resolve about 1 cm on the ground, finer than the two
    // decimals shown for the accuracy.
    latitude->setText(
        tr("%1 \u00B0 +/- %2 m").arg(location.latitude(), 0, 'f', 7).arg(location.latitudeAccuracy(), 0, 'f', 2));
    longitude->setText(
        tr("%1 \u00B0 +/- %2 m").arg(location.longitude(), 0, 'f', 7).arg(location.longitudeAccuracy(), 0, 'f', 2));
    altitude->setText(
        tr("%1 m +/- %2 m").arg(location.altitude(), 0, 'f', 2).arg(location.altitudeAccuracy(), 0, 'f', 1));
    // The schema gives the heading's accuracy in degrees.
    heading->setText(
        tr("%1 \u00B0 +/- %2 \u00B0").arg(location.heading(), 0, 'f', 1).arg(location.headingAccuracy(), 0, 'f', 1));
    for (QWidget* field : std::initializer_list<QWidget*>{deviceConnected, positionValid, headingValid, latitude,
                                                          longitude, altitude, heading})
        markUnread(field, location.isLocationUnread());
    // One string serves both uses below, so the button and the explanation under it cannot
    // disagree.
    const QString reason = missing();
    gatePress(data, this, applyButton, reason.isEmpty());
    // Empty while the button can be used.
    applyReason->setText(reason);
}

// The location goes first; the offset turns the heading into true north.
void GpsPage::onApply()
{
    // Both services are fetched before anything is sent, so a missing one cannot leave the
    // location set without its offset. The conditions are tested again here because this is a
    // public slot that can be called without the button.
    const auto locationService = service<LocationClientService>(data);
    const auto motion = service<MotionClientService>(data);
    if (!locationService || !motion || !usable())
        return;
    // The offset is the negated heading, brought into half a turn either way: a heading of 10
    // gives -10, and one of 270 gives -270, which wraps to 90. It replaces the offset in force and
    // is not added to it.
    const LocationModel& location = data.locationModel;
    // Adding 0 turns the -0 of a heading of 0 into 0.
    const double offset = wrapTo(-location.heading(), -180.0, 180.0) + 0.0;

    // Plain copies for the steps, which run later while the model may already hold newer values.
    // Within this method these names hide the labels of the same name.
    const double latitude = location.latitude();
    const double longitude = location.longitude();
    const double altitude = location.altitude();
    // A job each, so a command pressed meanwhile waits for the call out only.
    using Results = std::pair<Core::Status, Core::Status>;
    // Each step returns true even when its call failed, so the offset is still sent after a
    // refused location and the operator sees both results.
    QList<PressStep<Results>> steps{
        {tr("the location"),
         [locationService, latitude, longitude, altitude](Results& results) {
             results.first = locationService->setLocation(latitude, longitude, altitude);
             return true;
         }},
        {tr("the azimuth offset"),
         [motion, offset](Results& results) {
             results.second = motion->setOffset(Az, offset);
             return true;
         }}};
    sendPressSteps<Results>(
        data, this, applyButton, tr("Apply GPS to True North"), std::move(steps),
        [this](const Results& results) {
            ErrorReport report(data, this,
                               tr("Failed to apply GPS to true north. The following errors occurred: <br>"));
            report.add(tr("Set Location -"), results.first);
            report.add(tr("Set Azimuth Offset -"), results.second);
            report.finish();
        },
        // Usable or not as the location is then.
        [this] { return usable(); });
}

} // namespace Zelvorin
