#pragma once

#include "common.pb.h"
#include "system.pb.h"

#include <QWidget>

class QGroupBox;
class QStackedWidget;

namespace Zelvorin {

class AppData;
class ChannelFollower;

// The operator's main view: the two axis dials, the tracking and RSSI panels, the axis modes
// in the centre with the settings of the chosen mode beside them, and the input controls.
class StandardView : public QWidget
{
    Q_OBJECT

public:
    // Pages of the settings stack, in the axis mode panel's settings order.
    enum SettingsPage {
        DesignatesPage = 0,
        SlavePage = 1,
        SearchPage = 2,
        TrackPage = 3,
        CameraPage = 4,
        SettingsPages
    };

    explicit StandardView(AppData& data, QWidget* parent = nullptr);

    QGroupBox* trackingBox() const { return tracking; }
    QStackedWidget* rssiStack() const { return rssi; }
    QStackedWidget* centreStack() const { return centre; }
    QStackedWidget* settingsStack() const { return settings; }
    // The panel of a settings page, built on the first call: only the page shown at start is
    // built with the view.
    QWidget* settingsPage(int page);

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onSystemTypeChanged(Zelvorin::Norvex::System::SystemType systemType);
    void onUpdateCenterPanel();
    void onUpdateRightPanel(int mode);

private:
    // One place per hosted panel, so each lands in its cell as it is built.
    QWidget* createAxisDialPanel(Axis axis);
    QWidget* createTrackErrorPanel();
    QWidget* createRssiPanel();
    // Also wires the panel to the centre and settings stacks.
    QWidget* createAxisModePanel();
    QWidget* createSettingsPanel(SettingsPage page);
    QWidget* createInputModePanel(Axis axis);
    // The settings page the axis mode panel starts on.
    int initialSettingsPage(QWidget* axisModePanel) const;

    void applySystemType(Norvex::System::SystemType systemType);

    AppData& data;
    ChannelFollower* follower = nullptr;
    QGroupBox* tracking = nullptr;
    QStackedWidget* rssi = nullptr;
    QStackedWidget* centre = nullptr;
    QStackedWidget* settings = nullptr;
    bool settingsBuilt[SettingsPages] = {};
};

} // namespace Zelvorin
