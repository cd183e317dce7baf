#pragma once

#include "ui/settings/SettingsPanel.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTime>

class QDateEdit;
class QListView;
class QPushButton;
class QTimeEdit;

namespace Zelvorin {

class TimeClientService;

// The controller's clock, its PTP domain and the NTP servers it takes its time from. The clock
// and the server list act through their own buttons; "Set PTP Domain" is the page's Apply.
class DateTimeHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit DateTimeHardwarePanel(AppData& data, QWidget* parent = nullptr);

public slots:
    void onSetDateAndTime();
    void onSelectionChanged();
    // Reads the server list again, after the operator added or deleted one.
    void onUpdateNtpServers();
    void onAddNtpServer();
    void onDeleteNtpServer();

protected:
    void load() override;

private:
    // The controller's clock as a load read it, and the time since.
    struct ClockRead
    {
        qint64 seconds = 0;
        Core::Status status;
        QElapsedTimer since;
    };
    void showClock(const ClockRead& read);
    void showNtpServers(const QList<QString>& names);
    // The controller's servers; none when the read failed. Off the GUI thread.
    static QList<QString> readNtpServers(TimeClientService& timeService);

    SettingsForm* clock;
    QPushButton* setDateTimeButton;
    QPushButton* addButton;
    QPushButton* deleteButton;
    QListView* servers;
    QDateEdit* date;
    QTimeEdit* time;
    // What the last load showed and whether the clock was read: an unread clock is sent only
    // once the operator changed the date or the time.
    bool clockRead = false;
    QDate loadedDate;
    QTime loadedTime;
    // The controller's clock as read, and the time since: unedited, the clock is sent as it runs.
    qint64 loadedSeconds = 0;
    QElapsedTimer sinceLoad;
    // The list was read again since the load began: newer than the load's.
    bool serversNewer = false;
};

} // namespace Zelvorin
