/*
 * Shows the state of both axes, the dehydrator and the location device, and offers a button that
 * clears the motion faults. Static tables pair each caption with a getter for the value the model
 * already holds and a signal for later changes, so a group is filled as it is built and then
 * follows the model. The widgets that handlers write to are kept in one array by Index, which is
 * why the groups are built before any handler runs. The follower's start and stop callbacks decide
 * which optional groups are visible, while the axis groups stay on view throughout.
 */
#include "ui/views/StatusView.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/UnreadMark.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace Zelvorin {

using Norvex::Status::AxisStatus;

namespace {

// A check box serves as a lamp: disabling it keeps the operator from toggling it, while setChecked
// still works from code. The style and type properties are there for a style sheet to select on.
QCheckBox* createIndicator(const QString& text, const char* type, bool state)
{
    auto* box = new QCheckBox(text);
    box->setProperty("style", QStringLiteral("indicator"));
    box->setProperty("type", QString::fromLatin1(type));
    box->setChecked(state);
    box->setEnabled(false);
    return box;
}

using AxisSignal = void (StatusModel::*)(Zelvorin::Axis, bool);

// The model's signal carries the axis, so the box filters it: a change for axis 0 leaves a box
// made for axis 1 as it was. The box is also the context object, so the connection ends when the
// box is destroyed.
QCheckBox* createAxisIndicator(const QString& text, const char* type, bool state, int axis, StatusModel* sender,
                               AxisSignal signal)
{
    QCheckBox* box = createIndicator(text, type, state);
    QObject::connect(sender, signal, box, [box, axis](Zelvorin::Axis changed, bool value) {
        if (int(changed) == axis)
            box->setChecked(value);
    });
    return box;
}

QLabel* indicatorLabel(const QString& text = QString())
{
    auto* label = new QLabel(text);
    label->setProperty("style", QStringLiteral("indicator"));
    return label;
}

// Takes the spare height below the last row, so the rows above stay packed at the top.
QSpacerItem* verticalStretch()
{
    return new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// "Tank Pressure:" names its value "tankPressure".
QString fieldName(const char* caption)
{
    // Callers pass the caption before translation, so the object name is the same in every
    // language. The caption needs at least one character besides colons and spaces, because the
    // first one is rewritten.
    QString name = QString::fromLatin1(caption).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    name[0] = name[0].toLower();
    return name;
}

// Red while the value behind the text is not valid.
QString validated(const QString& text, bool valid)
{
    // The value stays readable when it is not valid; only its colour changes. The result may hold
    // a tag, so the label that gets it must accept rich text.
    return valid ? text : QStringLiteral("<font color='red'>%1</font>").arg(text);
}

// One row serves both axes. The captions differ because the lower limit is Down in elevation but
// CCW in azimuth, while the getter and the signal are shared.
struct AxisRow
{
    const char* elevation;
    const char* azimuth;
    const char* type;
    // Called once on the stored status when the box is built; the signal below brings the later
    // values.
    bool (AxisStatus::*initial)() const;
    AxisSignal signal;
};

// The boxes appear in the order of this table. The captions are only marked for translation here
// and are translated by tr() when the group is built.
const AxisRow AxisRows[] = {
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Connected"), QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Connected"),
     "passfail", &AxisStatus::connected, &StatusModel::servoConnectedChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Servo Okay"), QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Servo Okay"),
     "passfail", &AxisStatus::servookay, &StatusModel::servoOkayChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Soft Down Limit"),
     QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Soft CCW Limit"), "warn", &AxisStatus::softlimitmin,
     &StatusModel::softLimitMinChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Soft Up Limit"),
     QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Soft CW Limit"), "warn", &AxisStatus::softlimitmax,
     &StatusModel::softLimitMaxChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Hard Down Limit"),
     QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Hard CCW Limit"), "fail", &AxisStatus::hardlimitmin,
     &StatusModel::hardLimitMinChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Hard Up Limit"),
     QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Hard CW Limit"), "fail", &AxisStatus::hardlimitmax,
     &StatusModel::hardLimitMaxChanged},
};

using Dehydrator = Norvex::Dehydrator::Status;

// Unlike the axis signals, these carry just a bool, so each can be connected straight to its box's
// setChecked.
struct DehydratorLight
{
    const char* text;
    const char* type;
    bool (Dehydrator::*initial)() const;
    void (DehydratorModel::*signal)(bool);
};

// clang-format off
const DehydratorLight DehydratorLights[] = {
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Connected"), "passfail", &Dehydrator::connected,
     &DehydratorModel::connectedChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "System Status"), "passfail", &Dehydrator::system,
     &DehydratorModel::systemStatusChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Alarm"), "fail", &Dehydrator::totalalarm,
     &DehydratorModel::totalAlarmChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "High Flow Alarm"), "fail", &Dehydrator::highflow,
     &DehydratorModel::highFlowChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "High Outlet Pressure Alarm"), "fail", &Dehydrator::highoutletpressure,
     &DehydratorModel::highOutletPressureChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Low Outlet Pressure Alarm"), "fail", &Dehydrator::lowoutletpressure,
     &DehydratorModel::lowOutletPressureChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "High Humidity Alarm"), "fail", &Dehydrator::highhumidity,
     &DehydratorModel::highHumidityChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "High Temperature Alarm"), "fail", &Dehydrator::hightemperature,
     &DehydratorModel::highTemperatureChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "High Last Runtime Alarm"), "fail", &Dehydrator::highlastruntime,
     &DehydratorModel::highLastRuntimeChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Maintenance Required"), "fail", &Dehydrator::maintrequired,
     &DehydratorModel::maintenanceRequiredChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Compressor"), "pass", &Dehydrator::compressor,
     &DehydratorModel::compressorChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Fan"), "pass", &Dehydrator::fan, &DehydratorModel::fanChanged},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Heater"), "pass", &Dehydrator::heater,
     &DehydratorModel::heaterChanged},
};
// clang-format on

struct DehydratorReading
{
    const char* name;
    const char* unit;
    double (Dehydrator::*initial)() const;
    void (DehydratorModel::*signal)(double);
    // Each slot writes to the label of one fixed Index, so a row's slot must match its position in
    // the table; see buildDehydratorGroup.
    void (StatusView::*slot)(double);
};

// clang-format off
const DehydratorReading DehydratorReadings[] = {
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Tank Pressure:"), "PSI", &Dehydrator::tankpressure,
     &DehydratorModel::tankPressureChanged, &StatusView::setTankPressure},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Outlet Pressure:"), "PSI", &Dehydrator::outletpressure,
     &DehydratorModel::outletPressureChanged, &StatusView::setOutletPressure},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Flow Rate:"), "SCFD", &Dehydrator::flow,
     &DehydratorModel::flowChanged, &StatusView::setFlowRate},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Temperature:"), "\xC2\xB0" "F", &Dehydrator::temperature,
     &DehydratorModel::temperatureChanged, &StatusView::setTemp},
    {QT_TRANSLATE_NOOP("Zelvorin::StatusView", "Humidity:"), "%", &Dehydrator::humidity,
     &DehydratorModel::humidityChanged, &StatusView::setHumidity},
};
// clang-format on

} // namespace

StatusView::StatusView(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    auto* groups = new QHBoxLayout;
    // Axis 1 is elevation and axis 0 azimuth, so elevation stands to the left although its number
    // is higher.
    groups->addWidget(buildAxisGroup(1));
    groups->addWidget(buildAxisGroup(0));
    StatusModel* status = &data.statusModel;
    connect(status, &StatusModel::faultCodesChanged, this,
            [this](Zelvorin::Axis axis, QList<int> codes) { onFaultCodesChanged(int(axis), codes); });
    const auto& current = status->status();
    // The codes already held are shown once, since the signal reports only later changes. The
    // status may list fewer than two axes: with one entry only azimuth is filled, and elevation
    // keeps the None it was built with.
    for (int axis = 0; axis < std::min(2, current.axis_size()); ++axis)
        onFaultCodesChanged(axis,
                            QList<int>(current.axis(axis).faultcodes().begin(), current.axis(axis).faultcodes().end()));

    groups->addWidget(buildDehydratorGroup());
    auto* device = new QVBoxLayout;
    device->addWidget(buildLocationGroup());
    device->addWidget(buildAttitudeGroup());
    groups->addLayout(device);
    connect(&data.locationModel, &LocationModel::locationChanged, this, &StatusView::onLocationChanged);
    connect(&data.locationModel, &LocationModel::attitudeChanged, this, &StatusView::onAttitudeChanged);
    // The location and attitude labels are created empty and their lamps off, so one call to each
    // handler fills them from the model.
    onLocationChanged();
    onAttitudeChanged();
    connect(&data.dehydratorModel, &DehydratorModel::unreadChanged, this, &StatusView::showUnread);
    connect(&data.locationModel, &LocationModel::unreadChanged, this, &StatusView::showUnread);
    // This marks fields of all the optional groups through the widget array, so every one of those
    // groups must be built by now.
    showUnread();

    clearFaultsButton = new QPushButton(tr("Clear Faults"));
    clearFaultsButton->setObjectName(QStringLiteral("clearFaultsButton"));
    clearFaultsButton->setProperty("style", QStringLiteral("primary"));
    auto* buttons = new QHBoxLayout;
    // Equal expanding spacers on both sides keep the button centred.
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(clearFaultsButton);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons, 0);

    connect(clearFaultsButton, &QPushButton::clicked, this, &StatusView::onClearFaultsClicked);

    // The optional groups show what the connected controller has; with none connected they would
    // show the last connection's values, so they start hidden until the streams start.
    onStreamsStopped();
    follower = new ChannelFollower(data, this);
    follower->followServices<DehydratorClientService, LocationClientService>(
        [this] {
            // A change of the enable flag goes straight to showDehydrator with no new read. The
            // links are made before the first reads start, so a change that comes during a read is
            // not missed.
            if (const auto dehydrator = service<DehydratorClientService>(this->data))
                follower->link(dehydrator.data(), &DehydratorClientService::onEnableChanged, this,
                               &StatusView::showDehydrator);
            if (const auto location = service<LocationClientService>(this->data))
                follower->link(location.data(), &LocationClientService::deviceChanged, this,
                               &StatusView::onLocationDeviceChanged);
            onStreamsStarted();
        },
        [this] { onStreamsStopped(); });
    // By now the groups are children of this view. A group shown while it had no parent would open
    // as a window of its own.
    follower->startIfConnected();
}

StatusView::~StatusView()
{
    // The rows are the axis boxes, which are also children of their groups. The base destructor
    // deletes them with the groups, and Qt drops the pending deferred delete of an object that is
    // already gone.
    for (QWidget* row : std::as_const(rows))
        row->deleteLater();
    rows.clear();
}

QGroupBox* StatusView::buildAxisGroup(int axis)
{
    auto* group = new QGroupBox(axis == 1 ? tr("Elevation") : tr("Azimuth"));
    group->setObjectName(axis == 1 ? QStringLiteral("elevationGroup") : QStringLiteral("azimuthGroup"));
    auto* layout = new QVBoxLayout(group);
    const auto& current = data.statusModel.status();
    // An axis the status does not list yet is read from a default-built AxisStatus, so the getters
    // below always have an object to work on.
    const AxisStatus entry = axis < current.axis_size() ? current.axis(axis) : AxisStatus();
    for (const AxisRow& row : AxisRows) {
        const char* text = axis == 1 ? row.elevation : row.azimuth;
        QWidget* box =
            createAxisIndicator(tr(text), row.type, (entry.*row.initial)(), axis, &data.statusModel, row.signal);
        layout->addWidget(box);
        rows << box;
    }
    layout->addWidget(new QLabel(tr("Fault Codes:")));
    auto* codes = new QLabel(tr("None"));
    codes->setObjectName(axis == 1 ? QStringLiteral("elevationFaults") : QStringLiteral("azimuthFaults"));
    codes->setWordWrap(true);
    layout->addWidget(codes);
    layout->addItem(verticalStretch());
    // onFaultCodesChanged finds the label through this entry, so it must be set before the
    // constructor passes in the first codes.
    widgets[axis == 1 ? ElevationFaults : AzimuthFaults] = codes;
    return group;
}

QGroupBox* StatusView::buildDehydratorGroup()
{
    dehydratorGroup = new QGroupBox(tr("Dehydrator"));
    dehydratorGroup->setObjectName(QStringLiteral("dehydratorGroup"));
    auto* grid = new QGridLayout(dehydratorGroup);
    DehydratorModel* model = &data.dehydratorModel;
    const Dehydrator& cached = model->status();
    // One row counter runs through the lamps, the gap and the readings, so adding a table row
    // moves everything after it down.
    int row = 0;
    for (const DehydratorLight& light : DehydratorLights) {
        QCheckBox* box = createIndicator(tr(light.text), light.type, (cached.*light.initial)());
        connect(model, light.signal, box, &QCheckBox::setChecked);
        grid->addWidget(box, row++, 0, 1, 3);
        // Only the boxes and the value labels are collected, so showUnread marks the values and
        // leaves captions and units alone.
        dehydratorFields << box;
    }
    grid->addItem(new QSpacerItem(1, 5, QSizePolicy::Fixed, QSizePolicy::Fixed), row++, 0);
    // The index advances with the table, so the rows of DehydratorReadings must follow the order
    // of the Index values from TankPressure on. With two rows swapped, a value would appear beside
    // the other's caption and unit.
    Index index = TankPressure;
    for (const DehydratorReading& reading : DehydratorReadings) {
        QLabel* value = indicatorLabel();
        value->setObjectName(fieldName(reading.name));
        widgets[index] = value;
        dehydratorFields << value;
        grid->addWidget(indicatorLabel(tr(reading.name)), row, 0);
        grid->addWidget(value, row, 1);
        // The degree sign in the temperature unit is two bytes of UTF-8; read as Latin-1 it would
        // become two characters.
        grid->addWidget(indicatorLabel(QString::fromUtf8(reading.unit)), row, 2);
        // The slot is connected and then called once with the stored value. It writes through the
        // widget array, so the label had to be entered there first.
        connect(model, reading.signal, this, reading.slot);
        (this->*reading.slot)((cached.*reading.initial)());
        index = Index(index + 1);
        ++row;
    }
    // The 13 lamps take rows 0 to 12, the gap row 13 and the five readings rows 14 to 18, so row
    // 19 is the first free one. One more lamp or reading would land on the stretch unless this
    // number is raised.
    grid->addItem(verticalStretch(), 19, 0);
    return dehydratorGroup;
}

QGroupBox* StatusView::buildLocationGroup()
{
    locationGroup = new QGroupBox(tr("Location (GPS)"));
    locationGroup->setObjectName(QStringLiteral("locationGroup"));
    auto* grid = new QGridLayout(locationGroup);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    const std::pair<Index, const char*> lights[] = {{GpsConnected, QT_TR_NOOP("Connected")},
                                                    {PositionValid, QT_TR_NOOP("Position Valid")},
                                                    {HeadingValid, QT_TR_NOOP("Heading Valid")}};
    int row = 0;
    for (const auto& [index, text] : lights) {
        // Built switched off; the constructor calls onLocationChanged once the group exists, and
        // that sets the real state.
        widgets[index] = createIndicator(tr(text), "passfail", false);
        grid->addWidget(widgets[index], row++, 0, 1, 2);
    }
    const std::pair<Index, const char*> values[] = {{Latitude, QT_TR_NOOP("Latitude:")},
                                                    {Longitude, QT_TR_NOOP("Longitude:")},
                                                    {Altitude, QT_TR_NOOP("Altitude:")},
                                                    {Heading, QT_TR_NOOP("Heading:")}};
    for (const auto& [index, text] : values) {
        auto* value = new QLabel;
        value->setObjectName(fieldName(text));
        // Only numbers the client formats and its own colour tags reach these labels.
        value->setTextFormat(Qt::RichText);
        widgets[index] = value;
        grid->addWidget(new QLabel(tr(text)), row, 0);
        grid->addWidget(value, row++, 1);
    }
    grid->addItem(verticalStretch(), 19, 0);
    return locationGroup;
}

QGroupBox* StatusView::buildAttitudeGroup()
{
    attitudeGroup = new QGroupBox(tr("Attitude (IMU)"));
    attitudeGroup->setObjectName(QStringLiteral("attitudeGroup"));
    auto* grid = new QGridLayout(attitudeGroup);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    widgets[ImuConnected] = createIndicator(tr("Connected"), "passfail", false);
    widgets[AttitudeValid] = createIndicator(tr("Attitude Valid"), "passfail", false);
    grid->addWidget(widgets[ImuConnected], 0, 0, 1, 2);
    grid->addWidget(widgets[AttitudeValid], 1, 0, 1, 2);
    // The readings start at row 3, which leaves row 2 empty below the two lamps.
    const std::pair<Index, const char*> values[] = {
        {Yaw, QT_TR_NOOP("Yaw:")}, {Pitch, QT_TR_NOOP("Pitch:")}, {Roll, QT_TR_NOOP("Roll:")}};
    int row = 3;
    for (const auto& [index, text] : values) {
        auto* value = new QLabel;
        value->setObjectName(fieldName(text));
        // onAttitudeChanged writes bare numbers with no colour tags, so these labels need no rich
        // text.
        value->setTextFormat(Qt::PlainText);
        widgets[index] = value;
        grid->addWidget(new QLabel(tr(text)), row, 0);
        grid->addWidget(value, row++, 1);
    }
    grid->addItem(verticalStretch(), 19, 0);
    return attitudeGroup;
}

// The cast is not checked at run time: the index must be one under which a label was stored, not a
// lamp.
QLabel* StatusView::label(Index index) const
{
    return static_cast<QLabel*>(widgets[index]);
}

QCheckBox* StatusView::indicator(Index index) const
{
    return static_cast<QCheckBox*>(widgets[index]);
}

void StatusView::showUnread()
{
    // Only a change is drawn again: a field never marked keeps its look as built.
    const auto mark = [](QWidget* field, bool unread) {
        if (isMarkedUnread(field) != unread)
            markUnread(field, unread);
    };
    for (QWidget* field : std::as_const(dehydratorFields))
        mark(field, data.dehydratorModel.isUnread());
    // The loop relies on the Index values from GpsConnected to Heading being consecutive and all
    // filled in. The next loop needs the same from ImuConnected to Roll. Location and attitude
    // have separate unread states, so one can be marked without the other.
    for (int index = GpsConnected; index <= Heading; ++index)
        mark(widgets[index], data.locationModel.isLocationUnread());
    for (int index = ImuConnected; index <= Roll; ++index)
        mark(widgets[index], data.locationModel.isAttitudeUnread());
}

// The groups stay as they are until their reads land; the two run side by side.
void StatusView::onStreamsStarted()
{
    // With no dehydrator service the group is hidden at once rather than left as it was.
    if (!service<DehydratorClientService>(data))
        showDehydrator(false);
    // A failed read shows no dehydrator, and is made again.
    follower->loadRetrying<DehydratorClientService>(
        [](DehydratorClientService& dehydrator) {
            ValueRead<bool> read;
            read.status = dehydrator.getEnable(read.value);
            return read;
        },
        [this](const ValueRead<bool>& read) { showDehydrator(read.wasRead() && read.value); }, DehydratorLoad);
    // The start takes the same path as a change of device; the id passed is not used.
    onLocationDeviceChanged(QString());
}

void StatusView::onStreamsStopped()
{
    dehydratorGroup->hide();
    locationGroup->hide();
    attitudeGroup->hide();
}

// The fault labels are not touched here: they change when the status model reports new codes. The
// command gets the service as its parameter and captures nothing of the view.
void StatusView::onClearFaultsClicked()
{
    sendCommand(data, this, clearFaultsButton, service<MotionClientService>(data),
                tr("Failed to clear faults. The following errors occurred: <br>"), tr("Clear Faults -"),
                [](MotionClientService& motion) { return motion.clearFaults(); });
}

void StatusView::onFaultCodesChanged(int axis, QList<int> codes)
{
    // Only two fault labels exist, so a report for any other axis is dropped.
    if (axis != 0 && axis != 1)
        return;
    QStringList texts;
    // At most FaultCodesShown numbers are turned into text, however long the list is.
    for (qsizetype index = 0; index < std::min<qsizetype>(codes.size(), FaultCodesShown); ++index)
        texts << QString::number(codes.at(index));
    QString text = texts.isEmpty() ? tr("None") : texts.join(QStringLiteral(", "));
    // The rest are counted, not listed: thousands of codes would stretch the group off the screen.
    if (codes.size() > FaultCodesShown)
        text = tr("%1 \u2026 and %2 more").arg(text).arg(codes.size() - FaultCodesShown);
    label(axis == 0 ? AzimuthFaults : ElevationFaults)->setText(text);
}

// What the device offers decides the groups; a failed read offers nothing, and is made again.
void StatusView::onLocationDeviceChanged(QString /*id*/)
{
    // Without the service there is nothing to ask, so both groups go at once. Otherwise the groups
    // of the previous device stay until the new answer lands.
    if (!service<LocationClientService>(data)) {
        locationGroup->hide();
        attitudeGroup->hide();
        return;
    }
    follower->loadRetrying<LocationClientService>(
        [](LocationClientService& location) {
            ValueRead<QList<Norvex::Location::DeviceFeatures>> read;
            read.status = location.getDeviceFeatures(read.value);
            return read;
        },
        [this](const ValueRead<QList<Norvex::Location::DeviceFeatures>>& read) {
            // The two features are judged separately: a device that offers only DF_Attitude shows
            // the attitude group and hides the location group.
            locationGroup->setVisible(read.wasRead() && read.value.contains(Norvex::Location::DF_Location));
            attitudeGroup->setVisible(read.wasRead() && read.value.contains(Norvex::Location::DF_Attitude));
        },
        LocationLoad);
}

void StatusView::onLocationChanged()
{
    const LocationModel& model = data.locationModel;
    // One connection flag of the model feeds this lamp and the IMU lamp in onAttitudeChanged.
    indicator(GpsConnected)->setChecked(model.isConnected());
    indicator(PositionValid)->setChecked(model.isPositionValid());
    indicator(HeadingValid)->setChecked(model.isHeadingValid());
    // Latitude, longitude and altitude turn red together on this flag, while the heading has its
    // own.
    const bool position = model.isPositionValid();
    // The angle is in degrees but its accuracy in metres. A latitude of 12.5 with an accuracy of
    // 1.25 reads "12.5000000 ° +/- 1.25 m"; the seventh decimal of a degree of latitude is about a
    // centimetre on the ground.
    const QString degrees = QStringLiteral("%1 \u00B0 +/- %2 m");
    label(Latitude)->setText(
        validated(degrees.arg(model.latitude(), 0, 'f', 7).arg(model.latitudeAccuracy(), 0, 'f', 2), position));
    label(Longitude)->setText(
        validated(degrees.arg(model.longitude(), 0, 'f', 7).arg(model.longitudeAccuracy(), 0, 'f', 2), position));
    label(Altitude)->setText(validated(
        QStringLiteral("%1 m +/- %2 m").arg(model.altitude(), 0, 'f', 2).arg(model.altitudeAccuracy(), 0, 'f', 1),
        position));
    label(Heading)->setText(validated(QStringLiteral("%1 \u00B0 +/- %2 \u00B0")
                                          .arg(model.heading(), 0, 'f', 1)
                                          .arg(model.headingAccuracy(), 0, 'f', 1),
                                      model.isHeadingValid()));
}

void StatusView::onAttitudeChanged()
{
    const LocationModel& model = data.locationModel;
    indicator(ImuConnected)->setChecked(model.isConnected());
    indicator(AttitudeValid)->setChecked(model.isAttitudeValid());
    const QString degrees = QStringLiteral("%1 \u00B0");
    // The numbers look the same whether or not the attitude is valid; only the Attitude Valid lamp
    // tells.
    label(Yaw)->setText(degrees.arg(model.yaw(), 0, 'f', 2));
    label(Pitch)->setText(degrees.arg(model.pitch(), 0, 'f', 2));
    label(Roll)->setText(degrees.arg(model.roll(), 0, 'f', 2));
}

// Reached from the finished read and from the service's enable signal alike. The readings go on
// updating while the group is hidden, so they are current when it appears.
void StatusView::showDehydrator(bool show)
{
    dehydratorGroup->setVisible(show);
}

void StatusView::setReading(Index index, double value)
{
    // One decimal is kept, so 72.46 reads "72.5". The minimum width of 2 never pads, because the
    // shortest result, such as "5.0", already has three characters.
    label(index)->setText(QStringLiteral("%1").arg(value, 2, 'f', 1));
}

// The model's signals carry only a number, so this slot and the four below each add the Index of
// the label it belongs to.
void StatusView::setTankPressure(double pressure)
{
    setReading(TankPressure, pressure);
}

void StatusView::setOutletPressure(double pressure)
{
    setReading(OutletPressure, pressure);
}

void StatusView::setFlowRate(double rate)
{
    setReading(FlowRate, rate);
}

void StatusView::setTemp(double temp)
{
    setReading(Temperature, temp);
}

void StatusView::setHumidity(double percent)
{
    setReading(Humidity, percent);
}

} // namespace Zelvorin
