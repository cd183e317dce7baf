#pragma once

#include "ui/settings/SettingsPanel.h"

#include "common.pb.h"

#include <QList>

#include <functional>

class QComboBox;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

namespace Zelvorin {

class SwitchButton;
struct FrequencyBand;

// One antenna feed: whether it is enabled, its type and mode, the scan frequency, the line swap
// and inversion, and its frequency band table. Factory users edit everything; administrators the
// scan frequency and the bands, and only while the feed reads as enabled.
class FeedHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    FeedHardwarePanel(AppData& data, Feed feed, QWidget* parent = nullptr);

public slots:
    void onSelectionChanged();
    void onChannelChanged(int channel);
    void onTypeChanged();
    void onAddFrequencyBand();
    void onUpdateFrequencyBand();
    void onDeleteFrequencyBand();

protected:
    void load() override;

private:
    // The band model's row of the one selected table row, or -1.
    int selectedBandRow() const;
    void openBandDialog(const FrequencyBand& band);
    // The scan frequency and the band table follow the feed's enable for an administrator.
    void setBandsAllowed(bool allowed);
    // The band buttons' gate as their answers ask it: the rights the last load found, for the
    // user logged in then.
    std::function<bool()> bandsGate();

    SettingsForm* settings;
    Feed feed;
    // Rows 3 to 7, labels and fields: shown for the scan types only.
    QList<QWidget*> scanWidgets;
    SwitchButton* enable;
    QComboBox* type;
    QSpinBox* scanFrequency;
    QComboBox* channel;
    QTableView* bands;
    QPushButton* addButton;
    QPushButton* editButton;
    QPushButton* deleteButton;
    QSortFilterProxyModel* feedFilter;
    QSortFilterProxyModel* channelFilter;
    // The tracking channel the table shows (0-based).
    int shownChannel = 0;
    bool bandsAllowed = false;
};

} // namespace Zelvorin
