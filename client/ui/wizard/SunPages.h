#pragma once

#include "ui/wizard/OffsetPage.h"

class QGroupBox;
class QLabel;

namespace Zelvorin {

// What both sun pages share: the sun's position as the controller reports it, "Move to Sun" and
// the offset with the sun as target.
class SunPage : public OffsetPage
{
    Q_OBJECT

public:
    SunPage(AppData& data, QWidget* parent = nullptr);

public slots:
    void moveSun();
    void onSunChanged(double az, double el);

protected:
    OffsetTarget target() const override;
    // "Sun Position": elevation above azimuth, and "Move to Sun" in `buttonRow`.
    QGroupBox* sunBox(int buttonRow);

    QLabel* sunAzimuth;
    QLabel* sunElevation;
};

class FindSunPage : public SunPage
{
    Q_OBJECT

public:
    FindSunPage(AppData& data, QWidget* parent = nullptr);

private:
    PositionControls* position;
};

class TrackSunPage : public SunPage
{
    Q_OBJECT

public:
    TrackSunPage(AppData& data, QWidget* parent = nullptr);

    void initializePage() override;
};

} // namespace Zelvorin
