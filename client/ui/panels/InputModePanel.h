#pragma once

#include "common.pb.h"

#include <QWidget>

class QPushButton;

namespace Zelvorin {

class AppData;

// The strip of three buttons that picks how hand input drives one axis; only the choices a
// present device can serve are enabled.
class InputModePanel : public QWidget
{
    Q_OBJECT

public:
    InputModePanel(AppData& data, Axis axis, QWidget* parent = nullptr);

private slots:
    // `text` names the mode in a refusal.
    void changeInputMode(Zelvorin::AxisInputMode mode, const QString& text);
    void inputModeChanged(Zelvorin::Axis axis);
    void updatePanel();

private:
    AppData& data;
    Axis axis;
    // No mode at first, so the first update always applies.
    AxisInputMode shownMode = NumOfAxisInputModes;
    QPushButton* hwPositionButton;
    QPushButton* hwVelocityButton;
    QPushButton* jsVelocityButton;
};

} // namespace Zelvorin
