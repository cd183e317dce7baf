#pragma once

#include <QFrame>

class QLabel;

namespace Zelvorin {

class AppData;
class ChannelFollower;
class SvgPushButton;

// The strip along the bottom of a control window: the controller's name and address, the
// logged-in user, the controller's own clock in UTC and whether that clock can be trusted.
class StatusBar : public QFrame
{
    Q_OBJECT

public:
    StatusBar(AppData& data, QWidget* parent = nullptr);

signals:
    void timeStatusClicked();

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onNameChanged(QString name);
    void onTimeChanged(qint64 time);
    void onTimeSynchronizedChanged(bool synced);
    void onTimeValidChanged(bool valid);
    void onAnsweringChanged(bool answering);

private:
    void buildWidgets();
    void connectSources();
    void setClockProperty(const char* name, bool value);
    // The name could not be read: the label says so, marked as the settings mark an unread field.
    void showUnreadName();

    AppData& data;
    ChannelFollower* follower = nullptr;
    QLabel* systemLabel;
    QLabel* userLabel;
    QLabel* timeLabel;
    QLabel* answeringLabel;
    SvgPushButton* clock;
};

} // namespace Zelvorin
