/*
 * Lays out the operator's panels in a three-by-three grid and keeps two of its cells switchable as
 * stacks. The axis mode panel drives both stacks by signal: one signal picks the centre page, the
 * other the settings page, whose panel is built when it is first asked for. The channel follower
 * runs the start callback, which reads the system type, and later type changes come in by signal.
 * Both routes end in one method that shows or hides the tracking box and the RSSI stack.
 */
#include "ui/views/StandardView.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/SystemClientService.h"
#include "ui/panels/AxisDialPanel.h"
#include "ui/panels/InputModePanel.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/panels/CameraPanel.h"
#include "ui/panels/DesignatesPanel.h"
#include "ui/panels/RssiPanel.h"
#include "ui/panels/SearchPanel.h"
#include "ui/panels/SlavePanel.h"
#include "ui/panels/TrackChannelPanel.h"
#include "ui/panels/TrackErrorPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

// A group box whose panel fills it without margins.
QGroupBox* groupBox(const QString& title, QWidget* panel, int stretch)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel, stretch);
    return box;
}

// The layout has no parent yet; addLayout on the grid takes it over and makes the stack a child of
// the view.
QVBoxLayout* stackCell(QStackedWidget* stack)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->addWidget(stack, 1);
    return layout;
}

} // namespace

StandardView::StandardView(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("StandardView"));

    QWidget* elevation = createAxisDialPanel(El);
    QWidget* azimuth = createAxisDialPanel(Az);
    QWidget* trackError = createTrackErrorPanel();

    rssi = new QStackedWidget;
    rssi->setObjectName(QStringLiteral("rssiStack"));
    rssi->addWidget(createRssiPanel());
    rssi->setCurrentIndex(0);

    centre = new QStackedWidget;
    centre->setObjectName(QStringLiteral("centreStack"));
    settings = new QStackedWidget;
    settings->setObjectName(QStringLiteral("settingsStack"));
    QWidget* axisMode = createAxisModePanel();
    centre->addWidget(axisMode);
    // Each page holds a place until it is first shown; building and styling the panels nobody
    // opens would hold up the window's first paint.
    for (int page = 0; page < SettingsPages; ++page)
        settings->addWidget(new QWidget);
    // The five places must be in the stack by now, because this call swaps one of them for the
    // real panel and then selects it.
    onUpdateRightPanel(initialSettingsPage(axisMode));

    QWidget* elevationInput = createInputModePanel(El);
    QWidget* azimuthInput = createInputModePanel(Az);

    tracking = groupBox(tr("Tracking"), trackError, 1);
    tracking->setObjectName(QStringLiteral("trackingBox"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(groupBox(tr("Elevation"), elevation, 0), 0, 0);
    grid->addWidget(tracking, 0, 1);
    grid->addWidget(groupBox(tr("Azimuth"), azimuth, 1), 0, 2);
    grid->addLayout(stackCell(rssi), 1, 0);
    // The centre spans rows 1 and 2, so it stands beside both the side stacks and the input
    // controls.
    grid->addLayout(stackCell(centre), 1, 1, 2, 1);
    grid->addLayout(stackCell(settings), 1, 2);
    grid->addWidget(groupBox(tr("Elevation Input Control"), elevationInput, 1), 2, 0);
    grid->addWidget(groupBox(tr("Azimuth Input Control"), azimuthInput, 1), 2, 2);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    // Row 0 has twice the stretch of row 1, while row 2 has none and stays near the height its
    // input panels ask for.
    grid->setRowStretch(0, 2);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 0);

    follower = new ChannelFollower(data, this);
    // The callbacks write this->data because plain data here names the constructor's parameter,
    // which they do not capture.
    follower->followServices<SystemClientService>(
        [this] {
            // The system type event arrives on the completion-queue thread; one that comes while
            // the type is read follows the read.
            if (const auto system = service<SystemClientService>(this->data))
                follower->link(system.data(), &SystemClientService::systemTypeChanged, this,
                               &StandardView::onSystemTypeChanged);
            onStreamsStarted();
        },
        [this] { onStreamsStopped(); });
    // This comes last because the start callback uses the follower, the tracking box and the RSSI
    // stack.
    follower->startIfConnected();
}

QWidget* StandardView::createAxisDialPanel(Axis axis)
{
    return new AxisDialPanel(data, axis);
}

QWidget* StandardView::createTrackErrorPanel()
{
    return new TrackErrorPanel(data);
}

QWidget* StandardView::createRssiPanel()
{
    return new RssiPanel(data);
}

QWidget* StandardView::createAxisModePanel()
{
    auto* panel = new AxisModePanel(data);
    panel->showFeature(AxisModePanel::FeatureId::Designate, false);
    panel->showFeature(AxisModePanel::FeatureId::Camera, false);
    // onUpdateCenterPanel reads this property from the sender to learn which centre page is
    // wanted.
    panel->setProperty("panel", 1);
    connect(panel, &AxisModePanel::designatesClicked, this, &StandardView::onUpdateCenterPanel);
    // The id is used directly as a page number, so the panel's SettingsId values must keep the
    // order of SettingsPage.
    connect(panel, &AxisModePanel::settingsChanged, this,
            [this](AxisModePanel::SettingsId id) { onUpdateRightPanel(int(id)); });
    return panel;
}

QWidget* StandardView::createSettingsPanel(SettingsPage page)
{
    switch (page) {
    case DesignatesPage:
        return new DesignatesPanel(data, false);
    case SlavePage:
        return new SlavePanel(data);
    case SearchPage:
        return new SearchPanel(data);
    case TrackPage:
        return new TrackChannelPanel(data);
    case CameraPage:
    // SettingsPages is a count, not a page; settingsPage refuses it before it can get here.
    case SettingsPages:
        break;
    }
    return new CameraPanel(data);
}

QWidget* StandardView::settingsPage(int page)
{
    if (page < 0 || page >= SettingsPages)
        return nullptr;
    if (!settingsBuilt[page]) {
        settingsBuilt[page] = true;
        QWidget* place = settings->widget(page);
        // Inserting first moves the place up by one, and removing it moves the later pages back.
        // For page 2 the place goes to 3 and page 3 to 4, then both gaps close, so page numbers
        // hold. removeWidget does not delete, hence the explicit delete.
        settings->insertWidget(page, createSettingsPanel(SettingsPage(page)));
        settings->removeWidget(place);
        delete place;
    }
    return settings->widget(page);
}

QWidget* StandardView::createInputModePanel(Axis axis)
{
    auto* panel = new InputModePanel(data, axis);
    panel->setObjectName(axis == Az ? QStringLiteral("azimuthInputModePanel")
                                    : QStringLiteral("elevationInputModePanel"));
    return panel;
}

int StandardView::initialSettingsPage(QWidget* axisModePanel) const
{
    const auto* panel = qobject_cast<AxisModePanel*>(axisModePanel);
    return panel ? int(panel->currentSettingsId()) : DesignatesPage;
}

void StandardView::onStreamsStarted()
{
    // What shows stays until the type is read; a failed read is taken as a tracking system, and
    // made again.
    follower->loadRetrying<SystemClientService>(
        [](SystemClientService& system) {
            // The value starts as a tracking system and the call fills in the status; the lambda
            // captures nothing, so it touches no widget.
            ValueRead<Norvex::System::SystemType> read{Norvex::System::ST_AutoTracking, {}};
            read.status = system.getSystemType(read.value);
            return read;
        },
        [this](const ValueRead<Norvex::System::SystemType>& read) {
            applySystemType(read.wasRead() ? read.value : Norvex::System::ST_AutoTracking);
        });
}

// A stop changes nothing here: the panels keep the visibility of the last known type until the
// next start reads it again.
void StandardView::onStreamsStopped()
{
}

void StandardView::onSystemTypeChanged(Norvex::System::SystemType systemType)
{
    applySystemType(systemType);
}

void StandardView::applySystemType(Norvex::System::SystemType systemType)
{
    // A pointing-only system has no tracking receiver.
    const bool tracks = systemType != Norvex::System::ST_Pointer;
    tracking->setVisible(tracks);
    rssi->setVisible(tracks);
}

void StandardView::onUpdateCenterPanel()
{
    // A direct call has no sender and a sender without the property converts to 0, so both pick
    // page 0. A number beyond the stack does too: with one page in it, the axis mode panel's 1
    // becomes 0.
    int page = sender() ? sender()->property("panel").toInt() : 0;
    if (page < 0 || page >= centre->count())
        page = 0;
    centre->setCurrentIndex(page);
}

void StandardView::onUpdateRightPanel(int mode)
{
    // A mode outside the pages gets a null panel, and the page now shown stays.
    if (settingsPage(mode))
        settings->setCurrentIndex(mode);
}

} // namespace Zelvorin
