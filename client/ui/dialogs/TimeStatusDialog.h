#pragma once

#include <QDialog>

class QLabel;

namespace Zelvorin {

class AppData;
class ChannelFollower;

// The controller's time synchronisation status: its sources, their statistics and the tracking
// state of its clock, as the controller words them. Closes when the streams stop.
class TimeStatusDialog : public QDialog
{
    Q_OBJECT

public:
    TimeStatusDialog(AppData& data, QWidget* parent = nullptr);

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onTimeStatusChanged(QString sources, QString stats, QString tracking);

private:
    AppData& data;
    ChannelFollower* follower = nullptr;
    bool everRead = false;
    QLabel* sources;
    QLabel* stats;
    QLabel* tracking;
};

} // namespace Zelvorin
