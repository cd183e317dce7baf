#pragma once

#include <QDialog>
#include <QList>
#include <QMetaObject>

class QPushButton;
class QWidget;

namespace Zelvorin {

class AppData;
class BackgroundLoads;
class SettingsForm;

// The settings of one tracking channel, read once when opened and sent field by field on Apply.
// While the channel's receiver is connected, its frequency, AGC scale and AGC zero belong to the
// receiver: they are read-only, follow the controller and are never sent, and "Open Rx Control"
// opens the receiver's own dialog. Deletes itself when closed.
class ChannelDialog : public QDialog
{
    Q_OBJECT

public:
    // The rows, in the order Apply sends them.
    enum Field {
        Name,
        Frequency,
        InputType,
        Source,
        SaturationThreshold,
        AcquireThreshold,
        AcquireHysteresis,
        DynamicBw,
        NoiseBandwidthAz,
        NoiseBandwidthEl,
        DampingFactorAz,
        DampingFactorEl,
        StrobeDelay,
        SampleDiscard,
        AgcScale,
        AgcZero,
        AmSourceImpedance,
        AmOffset,
        AgcSourceImpedance,
        AgcOffset,
        FieldCount
    };

    ChannelDialog(AppData& data, int channel, QWidget* parent);

    QWidget* field(Field row) const;
    QPushButton* receiverControlButton() const { return receiverControl; }
    SettingsForm* form() const { return settings; }

public slots:
    void onSave();
    void onCancel();
    void onReceiverConnectedChanged(int channel, bool connected);
    void onChannelFrequencyChanged(int channel, double frequency);
    void onChannelAgcScaleChanged(int channel, double scale);
    void onChannelAgcZeroChanged(int channel, double value);
    void onReceiverControlClicked();

private:
    void setupUi();
    void load();
    void showReceiverValue(int channel, Field row, double value);

    AppData& data;
    BackgroundLoads* loads = nullptr;
    int channel;
    SettingsForm* settings = nullptr;
    QPushButton* receiverControl = nullptr;
    QWidget* fields[FieldCount] = {};
    bool receiverConnected = false;
    QList<QMetaObject::Connection> receiverLinks;
};

} // namespace Zelvorin
