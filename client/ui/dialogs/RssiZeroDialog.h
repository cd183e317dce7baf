#pragma once

#include "common.pb.h"
#include "track.pb.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QTabWidget;

namespace Zelvorin {

class AppData;
class BackgroundLoads;
class EditMarks;
class SwitchButton;
struct RssiZeroValues;

// Picks the channels of an RSSI zeroing and sets the controller's RSSI zero mode at once. It
// zeroes nothing itself: "Zero Selected" and "Clear Selected" accept it, and the opener reads
// the request and the channels. Owned by its parent window.
class RssiZeroDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Channels = 16;

    RssiZeroDialog(AppData& data, QWidget* parent);

    bool zeroRequested() const { return zero; }
    bool clearRequested() const { return clear; }
    QList<int> channels() const { return selected; }

    SwitchButton* channelSwitch(int channel) const;
    QLineEdit* frequencyEdit(int channel) const;
    QComboBox* modeCombo() const { return mode; }
    QComboBox* infoChannelCombo() const { return infoChannel; }
    // Low, medium and high gain, by gain mode.
    QLineEdit* valueEdit(Zelvorin::GainMode gainMode) const;

public slots:
    void onZero();
    void onClear();
    void onStreamsStopped();
    void onChannelNameChanged(int channel, QString name);
    void onChannelFrequencyChanged(int channel, double frequency);
    void rssiZeroModeChanged(int index);
    void onRssiZeroModeStatusChanged(Zelvorin::Norvex::Track::RssiZeroMode mode);
    void onRssiZeroChanged(int channel, Zelvorin::GainMode gainMode, double zeroValue);
    void onInfoChannelChanged(int index);

private:
    static bool valid(int channel) { return channel >= 0 && channel < Channels; }
    void setupUi();
    QWidget* configTab();
    QWidget* infoTab();
    void load();
    void showZeroValues(const RssiZeroValues& shown);
    void finishWith(bool zeroing);

    AppData& data;
    BackgroundLoads* loads = nullptr;
    EditMarks* edits = nullptr;
    bool zero = false;
    bool clear = false;
    QList<int> selected;
    QTabWidget* tabs = nullptr;
    QComboBox* mode = nullptr;
    int reportedMode = 0; // the controller's last, shown again after a refusal
    SwitchButton* switches[Channels] = {};
    QLineEdit* frequencies[Channels] = {};
    QComboBox* infoChannel = nullptr;
    QLineEdit* values[3] = {};
};

} // namespace Zelvorin
