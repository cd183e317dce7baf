#pragma once

#include <QWidget>

namespace Zelvorin {

class AppData;
class SwitchButton;

// One conical-scan feed's row, "Conscan 1" or "Conscan 2", with its power and LNA switches. A
// front panel only: the switches change their own look and send nothing.
class ConscanWidget : public QWidget
{
    Q_OBJECT

public:
    ConscanWidget(AppData& data, int index, QWidget* parent = nullptr);

public slots:
    void onStreamsStarted();
    void setPower(bool checked);
    void setLnaPower(bool checked);

private:
    AppData& data;
    int index;
    // Nothing reads these from the controller; every start shows them again.
    bool power = false;
    bool lnaPower = false;
    SwitchButton* powerSwitch = nullptr;
    SwitchButton* lnaSwitch = nullptr;
};

} // namespace Zelvorin
