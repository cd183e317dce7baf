#pragma once

#include <QDialog>
#include <QMap>

#include <array>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace Zelvorin {

class AppData;
class BackgroundLoads;
class EditMarks;
class SwitchButton;
struct LogSettingsRead;

// The logging rate and the data items a log records. The control window keeps it, so it reads
// the rate, the items and the tracking channels again every time it is shown. Apply sends
// the switches of items it read and, unchanged, the items it read without a switch; nothing it
// could not read. Failures are listed and the dialog stays open.
class LogSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ItemCount = 37;
    static constexpr int MaxChannels = 16;

    LogSettingsDialog(AppData& data, QWidget* parent = nullptr);

    // The switch of a data item, or null where the dialog has none.
    SwitchButton* itemSwitch(int item) const;

public slots:
    void onApply();
    void onStreamsStarted();
    void onStreamsStopped();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SwitchButton* addSwitch(int item, const QString& text, QGridLayout* grid, int row, int column);
    void rebuildChannels(int count);
    void showRead(const LogSettingsRead& read);

    AppData& data;
    QComboBox* rate;
    // Says what could not be read when the dialog opened; hidden when everything was.
    QLabel* unreadNotice;
    QPushButton* applyButton = nullptr;
    BackgroundLoads* loads;
    EditMarks* edits;
    QGridLayout* trackingGrid = nullptr;
    std::array<SwitchButton*, ItemCount> switches{};
    // What the last read found, by item id; empty after a failed read.
    QMap<int, bool> readItems;
    bool itemsRead = false;
};

} // namespace Zelvorin
