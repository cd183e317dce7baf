#pragma once

#include "common.pb.h"
#include "system.pb.h"

#include <QSharedPointer>
#include <QWidget>

#include <array>

class QPushButton;

namespace Zelvorin {

class AppData;
class ChannelFollower;
class MotionClientService;
class SvgPushButton;

// "Mode Control": each axis's operating mode, auto-acquire and servo power, mirrored from the
// live status through the properties the style sheet colours, and the small buttons that pick
// the settings panel shown beside it. Elevation is the left column, azimuth the right one.
class AxisModePanel : public QWidget
{
    Q_OBJECT

public:
    enum class SettingsId {
        Designates = 0,
        Slave = 1,
        Search = 2,
        Track = 3,
        Camera = 4,
    };
    Q_ENUM(SettingsId)

    enum class FeatureId {
        Manual = 0,
        Slave = 1,
        Search = 2,
        Acquire = 3,
        Track = 4,
        Camera = 5,
        Designate = 6,
        ModeSettings = 7,
    };
    Q_ENUM(FeatureId)

    explicit AxisModePanel(AppData& data, QWidget* parent = nullptr);

    SettingsId currentSettingsId() const;

signals:
    void settingsChanged(Zelvorin::AxisModePanel::SettingsId id);
    void designatesClicked();

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onSystemTypeChanged(Zelvorin::Norvex::System::SystemType systemType);
    void showFeature(Zelvorin::AxisModePanel::FeatureId id, bool show);
    void showModeSettings(bool show);
    void onServoModeChanged(Zelvorin::ServoMode mode);
    void onAcquireChanged(Zelvorin::Axis axis, bool enabled);
    void onActiveModeChanged(Zelvorin::Axis axis, Zelvorin::AxisOpMode mode);
    void onModeStateChanged(Zelvorin::Axis axis, Zelvorin::AxisOpMode mode, Zelvorin::AxisOpModeState state);
    void onServoClicked();
    void onModeClicked();
    void onAcquireClicked();
    void onModeSettingsClicked();

private:
    static constexpr int Modes = 5; // Standby to Track
    static constexpr int Both = 2;  // the both-axes column

    void buildForm();
    void refreshFromStatus();
    void applyState(SvgPushButton* button, int state);
    SvgPushButton* modeButton(int axis, int mode) const;
    void setModeVisible(int mode, bool show);
    void showTracking();
    void setArrowKeys(bool azimuth, bool elevation);

    AppData& data;
    QSharedPointer<MotionClientService> motion;
    ChannelFollower* follower = nullptr;
    QPushButton* servoButton = nullptr;
    std::array<SvgPushButton*, 3> acquireButtons{};
    // [axis][mode - 1]
    std::array<std::array<SvgPushButton*, Modes>, 3> modeButtons{};
    std::array<SvgPushButton*, 5> settingsButtons{};
    QPushButton* designateButton = nullptr;
    bool designateShown = true;
    bool modeSettingsShown = true;
    bool trackShown = true;
    bool acquireShown = true;
    bool systemTracks = true;
};

} // namespace Zelvorin
