#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

namespace Zelvorin {

class AppData;
class ChannelFollower;
class EditMarks;
class SwitchButton;
struct RecorderState;

// Starts and stops the controller's scope recorder with a channel and pre- and post-trigger
// times, fires the trigger, and lists the recorded snapshots to download or delete them.
class ScopeRecorderDialog : public QDialog
{
    Q_OBJECT

public:
    ScopeRecorderDialog(AppData& data, QWidget* parent = nullptr);
    ~ScopeRecorderDialog() override;

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onEnable();
    void onTrigger();
    void downloadSnapshots();
    void deleteSnapshots();
    // Reads the recorder's state off the GUI thread and shows it: as the recorder's events ask,
    // and after a refused command.
    void reloadState();

private:
    // The selected snapshots' rows in the model, in selection order.
    QList<int> selectedRows() const;
    void showState(const RecorderState& state);

    AppData& data;
    ChannelFollower* follower = nullptr;
    EditMarks* edits = nullptr;
    QSortFilterProxyModel* proxy;
    QTableView* table;
    QComboBox* channel;
    QSpinBox* preTrigger;
    QSpinBox* postTrigger;
    QPushButton* downloadButton;
    QPushButton* deleteButton;
    SwitchButton* recorderSwitch;
    SwitchButton* triggerSwitch;
    // Shown while the recorder's state could not be read.
    QLabel* stateNotice;
};

} // namespace Zelvorin
