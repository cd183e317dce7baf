#pragma once

#include <QWidget>

namespace Zelvorin {

class AppData;
class DialReadout;
class FrameGate;
class TrackError;

// The tracking error of the controller's active channel on the error meter, with an azimuth and
// an elevation readout. Reads the live status and the preferences only; sends nothing.
class TrackErrorPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TrackErrorPanel(AppData& data, QWidget* parent = nullptr);
    ~TrackErrorPanel() override;

    int channel() const { return shown; }
    bool isActive() const { return active; }
    TrackError* meter() const { return errorMeter; }
    FrameGate* frameGate() const { return refresh; }
    DialReadout* azimuthReadout() const { return azimuth; }
    DialReadout* elevationReadout() const { return elevation; }

public slots:
    void onStreamsStarted();
    void onShow45AxisChanged();

private:
    void setChannel(int channel);
    void onChannelCountChanged(int count);
    void onChannelBeamwidthChanged(int channel, double beamwidth);
    void onChannelStrobesActiveChanged(int channel, bool active);
    void onChannelErrorChanged(int channel, double az, double el);

    AppData& data;
    int shown = 0;
    bool active = false;
    TrackError* errorMeter = nullptr;
    FrameGate* refresh = nullptr;
    DialReadout* azimuth = nullptr;
    DialReadout* elevation = nullptr;
};

} // namespace Zelvorin
