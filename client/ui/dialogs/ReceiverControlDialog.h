#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace Zelvorin {

class AppData;
class BackgroundLoads;
struct ReceiverControlRead;

// The external receiver that feeds one tracking channel: edited fields are sent one by one and
// committed with one applySettings; "Zero AGC" zeroes the receiver's AGC. The opener deletes it.
class ReceiverControlDialog : public QDialog
{
    Q_OBJECT

public:
    ReceiverControlDialog(AppData& data, int channel, QWidget* parent);

    // "500 Hz", "250 kHz", "1.5 MHz".
    static QString bandwidthText(double hertz);

    QDoubleSpinBox* frequencyBox() const { return frequency; }
    QComboBox* modulationBox() const { return modulation; }
    QDoubleSpinBox* bitRateBox() const { return bitRate; }
    QDoubleSpinBox* agcScaleBox() const { return agcScale; }
    QComboBox* ifFilterModeBox() const { return ifFilterMode; }
    QComboBox* ifFilterBox() const { return ifFilter; }
    bool isMarked(QObject* editor) const { return marks.value(editor); }

public slots:
    void onChanged();
    void onSave();
    void onCancel();
    void onZeroAgc();
    void onReceiverConnectedChanged(int channel, bool connected);
    void onIfFilterModeChanged(int index);

private:
    void setupUi();
    void load();
    void showRead(const ReceiverControlRead& found);
    void track(QObject* editor);
    bool ifFilterAuto() const;

    AppData& data;
    QHash<QObject*, bool> marks;
    int channel;
    // The role gate of the channel dialog, read once: below operate nothing is sent.
    bool allowed;
    BackgroundLoads* loads;
    QDoubleSpinBox* frequency = nullptr;
    QComboBox* modulation = nullptr;
    QDoubleSpinBox* bitRate = nullptr;
    QDoubleSpinBox* agcScale = nullptr;
    QComboBox* ifFilterMode = nullptr;
    QComboBox* ifFilter = nullptr;
};

} // namespace Zelvorin
