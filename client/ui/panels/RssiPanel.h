#pragma once

#include "common.pb.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QMessageBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace Zelvorin {

class AgcMeterButton;
class AppData;
class ControllerWatch;
class ChannelFollower;
class ConscanWidget;
class EditMarks;
class FrameGate;
class GainWidget;
class RssiZeroDialog;
class SwitchButton;

// The signal strength of up to sixteen tracking channels as bars in four banks; a click on a bar
// makes its channel the active one. Also the channels' and the global auto Rx selection. A bank's
// widgets are made the first time it is shown; until then the panel keeps what they would show.
class RssiPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Channels = 16;
    static constexpr int Banks = 4;

    explicit RssiPanel(AppData& data, QWidget* parent = nullptr);
    ~RssiPanel() override;

signals:
    // A bar's gear or double-click asks for that channel's settings.
    void settingsRequested(int channel);

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onAutoAcquireEnableChanged(Zelvorin::Axis axis, bool enabled);
    void onChannelNameChanged(int channel, QString name);
    void onActiveChannelChanged(int channel);
    void onChannelFrequencyChanged(int channel, double frequency);
    void onChannelRssiChanged(int channel, double rssi);
    void onAutoRxSelectChanged(bool enable, double threshold);
    void onChannelAutoRxEnableChanged(int channel, bool enable);
    void onChannelSaturatedChanged(int channel, bool saturated);
    void onChannelAcquiredChanged(int channel, bool acquired);
    void onChannelInHysteresisChanged(int channel, bool hysteresis);
    void onChannelRxConnectedChanged(int channel, bool connected);
    void onBankChanged();
    void onRssiMeterClicked();
    void sendAutoRxUpdate();
    void sendAutoRxEnableUpdate();
    void openSettings();
    void openChannelDialog(int channel);
    void zeroRssi();
    void onZeroRssiStatus(int code, QString message);
    void onZeroOrClearRssi();

private:
    static bool valid(int channel) { return channel >= 0 && channel < Channels; }
    QWidget* buildSideColumn();
    // Makes a bank's widgets, showing what its channels hold, unless they are made already.
    void buildBank(int bank);
    void showBank(int bank);
    // The channel's bar, once its bank is built, shows what the panel keeps for it.
    void showLook(int channel);
    void showChannel(int channel);
    // Reads one channel's name, auto Rx switch and frequency, beside the other channels.
    void loadChannel(int channel);
    void dropWaitBox();
    void setRssiText(int channel, const QString& text);
    void frame();

    // What a channel's bar, number and switch show, kept whether or not its bank is built.
    struct ChannelLook
    {
        QString name;
        double level = 0.0;
        bool saturated = false;
        bool aboveThreshold = false;
        bool inHysteresis = false;
        bool receiverConnected = false;
        bool autoRx = true;
        QString rssiText = QStringLiteral("0");
        // The number when the panel last laid out the bank before its widgets were made.
        QString laidOutText;
    };

    AppData& data;
    ChannelFollower* follower = nullptr;
    EditMarks* edits = nullptr;
    FrameGate* refresh = nullptr;
    // Label texts waiting for the next frame, null where nothing waits.
    QString pendingTexts[Channels];
    ChannelLook looks[Channels];
    // The bank of the channel shown is always built, so its bar can be marked.
    int shown = 0;
    bool autoAcquire[2] = {false, false};
    QStackedWidget* pages = nullptr;
    bool bankBuilt[Banks] = {};
    QPushButton* bankButtons[Banks] = {};
    QButtonGroup* meterGroup = nullptr;
    // Null while the channel's bank is not built.
    SwitchButton* autoRxSwitches[Channels] = {};
    AgcMeterButton* meters[Channels] = {};
    QLabel* rssiLabels[Channels] = {};
    SwitchButton* autoRxSelectSwitch = nullptr;
    QDoubleSpinBox* thresholdSpin = nullptr;
    // The auto Rx selection the controller last reported, shown again after a refusal.
    bool reportedAutoRxSelect = false;
    double reportedThreshold = 1.0;
    QLineEdit* frequencyEdit = nullptr;
    GainWidget* gainWidgets[2] = {};
    ConscanWidget* conscanWidgets[2] = {};
    // Both belong to the top-level window: only guarded here, and released with deleteLater, so
    // nothing the window already deleted is deleted again.
    QPointer<RssiZeroDialog> zeroSelection;
    QPointer<QMessageBox> zeroWait;
    // The connection the zeroing runs on: once it ended, its stop is the connection log's to say.
    std::shared_ptr<ControllerWatch> zeroConnection;
};

} // namespace Zelvorin
