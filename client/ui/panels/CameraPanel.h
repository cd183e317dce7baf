#pragma once

#include <QWidget>

namespace Zelvorin {

class AppData;
class SwitchButton;

// "Camera": the camera power switch. A front panel only: nothing is sent to the controller.
class CameraPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CameraPanel(AppData& data, QWidget* parent = nullptr);

public slots:
    void onStreamsStarted();
    void onCameraPowerChanged(bool enable);

private:
    AppData& data;
    SwitchButton* powerSwitch = nullptr;
};

} // namespace Zelvorin
