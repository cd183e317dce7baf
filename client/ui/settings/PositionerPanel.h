#pragma once

#include "ui/settings/SettingsPanel.h"

#include <array>

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace Zelvorin {

// The positioner's settings on three tabs, each with its own gate, marks and Apply: its network
// address, and per axis its motion parameters and position-loop gains.
class PositionerPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit PositionerPanel(AppData& data, QWidget* parent = nullptr);

protected:
    void load() override;

private:
    SettingsForm* comms;
    SettingsForm* params;
    SettingsForm* pid;
    QLineEdit* address;
    QSpinBox* port;
    std::array<QDoubleSpinBox*, 2> maxVelocity{};
    std::array<QSpinBox*, 2> startStop{};
    std::array<QSpinBox*, 2> accelDecel{};
    std::array<QSpinBox*, 2> ramp{};
    std::array<QDoubleSpinBox*, 2> kp{};
    std::array<QDoubleSpinBox*, 2> ki{};
    std::array<QDoubleSpinBox*, 2> il{};
    std::array<QDoubleSpinBox*, 2> kvff{};
};

} // namespace Zelvorin
