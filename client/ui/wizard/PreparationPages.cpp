/*
 * Builds three wizard pages: one to check the clock, location and sun angles, one for the receiver
 * channel and one that waits for manual mode. The first is fed in two ways, by signals as values
 * change and by background reads started each time it is shown, and both end in the same slots.
 * The second only frames a panel. The third keeps a flag for each axis from every status received
 * and emits completeChanged when one flips, so that the wizard asks isComplete again.
 */
#include "ui/wizard/PreparationPages.h"

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "services/DesignateClientService.h"
#include "services/TimeClientService.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/panels/RssiPanel.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/widgets/UnreadMark.h"
#include "ui/wizard/OffsetPage.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimeZone>

#include <utility>

namespace Zelvorin {

namespace {

// Empty until a first value arrives.
QLabel* preparationValueLabel(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    return label;
}

// The page's two reads run side by side.
enum PreparationLoad { PreparationTimeLoad, PreparationSunLoad };

// Carries the result of the background read to the page. While read is false the angles are only
// their initial zeros and must not be shown.
struct SunRead
{
    bool read = false;
    double azimuth = 0.0;
    double elevation = 0.0;
};

} // namespace

SettingsPage::SettingsPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
    , date(preparationValueLabel(QStringLiteral("date")))
    , time(preparationValueLabel(QStringLiteral("time")))
    , latitude(preparationValueLabel(QStringLiteral("latitude")))
    , longitude(preparationValueLabel(QStringLiteral("longitude")))
    , altitude(preparationValueLabel(QStringLiteral("altitude")))
    , sunAzimuth(preparationValueLabel(QStringLiteral("sunAz")))
    , sunElevation(preparationValueLabel(QStringLiteral("sunEl")))
{
    setTitle(tr("System Settings"));
    setSubTitle(tr("Verify/Set system date, time, and location"));

    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    auto* timeBox = new QGroupBox(tr("System Date && Time"));
    auto* timeGrid = new QGridLayout(timeBox);
    timeGrid->addWidget(new QLabel(tr("Date:")), 0, 0);
    timeGrid->addWidget(date, 0, 1);
    timeGrid->addWidget(new QLabel(tr("Time:")), 1, 0);
    timeGrid->addWidget(time, 1, 1);
    // The spacer pushes the button to the bottom, so it lines up with the one in the taller
    // location box beside it.
    timeGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    auto* timeButton = primaryButton(tr("Open Date && Time Settings"), QStringLiteral("openDateTime"));
    // onSettings hands this number to the dialog's setCurrentIndex. Keeping it on the button lets
    // both buttons share one slot, and it has to stay in step with the order of the dialog's
    // pages.
    timeButton->setProperty("index", 13);
    timeGrid->addWidget(timeButton, 3, 0, 1, 2);

    auto* locationBox = new QGroupBox(tr("System Location"));
    auto* locationGrid = new QGridLayout(locationBox);
    locationGrid->addWidget(new QLabel(tr("Latitude:")), 0, 0);
    locationGrid->addWidget(latitude, 0, 1);
    locationGrid->addWidget(new QLabel(tr("Longitude:")), 1, 0);
    locationGrid->addWidget(longitude, 1, 1);
    locationGrid->addWidget(new QLabel(tr("Altitude:")), 2, 0);
    locationGrid->addWidget(altitude, 2, 1);
    locationGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    auto* locationButton = primaryButton(tr("Open Location Settings"), QStringLiteral("openLocation"));
    locationButton->setProperty("index", 7);
    locationGrid->addWidget(locationButton, 4, 0, 1, 2);

    auto* sunBox = new QGroupBox(tr("Sun Position"));
    auto* sunGrid = new QGridLayout(sunBox);
    sunGrid->addWidget(new QLabel(tr("Elevation: ")), 0, 0);
    sunGrid->addWidget(sunElevation, 0, 1);
    sunGrid->addWidget(new QLabel(tr("Azimuth: ")), 1, 0);
    sunGrid->addWidget(sunAzimuth, 1, 1);
    sunGrid->setColumnStretch(0, 0);
    sunGrid->setColumnStretch(1, 1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(tr("Please ensure that the system date, time, and location are set correctly. If not "
                                   "set correctly, please open settings and make the necessary configuration "
                                   "changes. This will ensure calculated sun angles are correct for your location.")
                                + QStringLiteral("\r\n")),
                    0, 0, 1, 2);
    grid->addWidget(timeBox, 1, 0);
    grid->addWidget(locationBox, 1, 1);
    grid->addWidget(sunBox, 2, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    // Equal stretch gives the time and location boxes the same share of the spare width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(timeButton, &QPushButton::clicked, this, &SettingsPage::onSettings);
    connect(locationButton, &QPushButton::clicked, this, &SettingsPage::onSettings);
    // The signal carries milliseconds, as the slot expects; the read in showEvent gives seconds
    // and converts them.
    connect(&data.statusModel, &StatusModel::timeChanged, this, &SettingsPage::onDateTimeChanged);
    connect(&data.locationModel, &LocationModel::locationChanged, this, &SettingsPage::onLocationChanged);
    // An unread state can change without new values, and the marks on the fields depend on it.
    connect(&data.locationModel, &LocationModel::unreadChanged, this, &SettingsPage::onLocationChanged);
    // Connected only if the service exists at this moment; one that appears later is not picked up
    // here.
    if (const auto designate = service<DesignateClientService>(data))
        connect(designate.data(), &DesignateClientService::sunPositionChanged, this, &SettingsPage::onSunChanged);
    loads = new BackgroundLoads(data, this);
}

SettingsPage::~SettingsPage()
{
    // The dialog is created without a parent, so nothing else deletes it along with the page. If
    // it was never opened the pointer is null, and deleting null does nothing.
    delete settingsDialog.data();
}

// The values shown stay until the reads land. Reads that fail leave them as they were: the epoch
// or a sun at 0, 0 would read as real values.
void SettingsPage::showEvent(QShowEvent* event)
{
    QWizardPage::showEvent(event);
    // The location comes straight from the model, so it is shown at once and needs no read.
    onLocationChanged();
    // The first function runs in the background, so it touches only the service and returns its
    // result by value; the second puts that result on the page.
    loads->run<TimeClientService>(
        [](TimeClientService& timeService) {
            qint64 seconds = 0;
            // Code 0 means the read worked. make_pair takes seconds by reference and copies it
            // only after the call has filled it in, so the pair holds the time read and not the
            // initial 0.
            return std::make_pair(timeService.getDateAndTime(seconds).code() == 0, seconds);
        },
        [this](const std::pair<bool, qint64>& read) {
            // Seconds to milliseconds: 5 becomes 5000.
            if (read.first)
                onDateTimeChanged(read.second * 1000);
        },
        PreparationTimeLoad);
    loads->run<DesignateClientService>(
        [](DesignateClientService& designate) {
            SunRead sun;
            // A status is true when the call failed, hence the negation.
            sun.read = !designate.getSunPosition(sun.azimuth, sun.elevation);
            return sun;
        },
        [this](const SunRead& sun) {
            if (sun.read)
                onSunChanged(sun.azimuth, sun.elevation);
        },
        PreparationSunLoad);
}

void SettingsPage::onDateTimeChanged(qint64 timestamp)
{
    // The timestamp counts in UTC and is shown in the time zone of the operator's machine: 1:00:00
    // AM UTC reads 2:00:00 AM in a zone one hour ahead. The zone's abbreviation is added so that
    // the reader can tell which is meant.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timestamp, QTimeZone::utc()).toLocalTime();
    date->setText(local.date().toString(Qt::TextDate));
    time->setText(QStringLiteral("%1 [%2]").arg(local.time().toString(QStringLiteral("h:mm:ss AP")),
                                                local.timeZoneAbbreviation()));
}

void SettingsPage::onLocationChanged()
{
    const LocationModel& location = data.locationModel;
    latitude->setText(QStringLiteral("%1 \u00B0").arg(location.latitude(), 0, 'f', 7));
    longitude->setText(QStringLiteral("%1 \u00B0").arg(location.longitude(), 0, 'f', 7));
    altitude->setText(QStringLiteral("%1 m").arg(location.altitude(), 0, 'f', 2));
    // Values not yet read are still written out, but carry the mark.
    for (QLabel* field : {latitude, longitude, altitude})
        markUnread(field, location.isLocationUnread());
}

// Takes the azimuth first, although the page lists the elevation first.
void SettingsPage::onSunChanged(double az, double el)
{
    sunAzimuth->setText(angleText(az));
    sunElevation->setText(angleText(el));
}

// One dialog for the page's life, turned to the page the pressed button names.
void SettingsPage::onSettings()
{
    bool ok = false;
    // ok stays false when the slot is called directly, without a sender, or when the sender has no
    // such number. The dialog then opens on the page it already has.
    const int index = sender() ? sender()->property("index").toInt(&ok) : 0;
    // Made at the first press and reused, so it keeps its state between openings.
    if (!settingsDialog) {
        settingsDialog = new SettingsDialog(data, 0, nullptr);
        // Has to be set before show(), as a change has no effect on a window already visible.
        settingsDialog->setWindowModality(Qt::ApplicationModal);
    }
    if (ok)
        settingsDialog->setCurrentIndex(index);
    settingsDialog->show();
}

ReceiverPage::ReceiverPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
{
    setTitle(tr("Channel Configuration"));
    setSubTitle(tr("Select and configure the receiver channel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(tr("Please select the channel and set the gain level for the target (sun or "
                                   "boresight) being used to true north the system.")),
                    0, 0);
    // Created without a parent; the grid hands it to the page.
    grid->addWidget(new RssiPanel(data, nullptr), 1, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
}

ManualPage::ManualPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
{
    setTitle(tr("Enable Manual Mode"));
    setSubTitle(tr("Place the antenna into manual mode"));

    using Feature = AxisModePanel::FeatureId;
    auto* panel = new AxisModePanel(data, nullptr);
    // Track is hidden here while the mode settings stay, the reverse of
    // OffsetPage::layOutTracking.
    for (Feature feature :
         {Feature::Search, Feature::Slave, Feature::Acquire, Feature::Track, Feature::Designate, Feature::Camera})
        panel->showFeature(feature, false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(tr("Ensure the system is clear and ready for operation, then enable the Servos and "
                                   "place the system in Manual mode.")
                                + QStringLiteral("\r\n")),
                    0, 0);
    grid->addWidget(panel, 1, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);

    // Every status, not only mode changes: the first status of a connection reports none.
    connect(&data.statusModel, &StatusModel::statusReceived, this, &ManualPage::onStatusReceived);
    // Sets the flags from the status the model already holds, so a system in manual mode counts as
    // such without waiting for the next status.
    onStatusReceived();
}

// The wizard calls this as it moves forward to the page, so the flags are fresh when it is shown.
void ManualPage::initializePage()
{
    onStatusReceived();
}

// A missing axis entry is not manual.
void ManualPage::onStatusReceived()
{
    const Norvex::Status::Status& status = data.statusModel.status();
    bool changed = false;
    for (int axis = 0; axis < 2; ++axis) {
        // The size is tested first, because an entry beyond it must not be accessed.
        const bool now = axis < status.axis_size() && status.axis(axis).modeactive() == AOM_Manual;
        // The old flag is compared before the next line overwrites it.
        changed = changed || now != manual[size_t(axis)];
        manual[size_t(axis)] = now;
    }
    // Emitted only after both flags are stored, since the wizard asks isComplete during the
    // signal. Statuses that change nothing stay quiet.
    if (changed)
        emit completeChanged();
}

bool ManualPage::isComplete() const
{
    // Both axes are required: with only one in manual mode the wizard does not let the operator go
    // on.
    return manual[Az] && manual[El];
}

} // namespace Zelvorin
