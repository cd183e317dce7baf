#pragma once

#include "ui/settings/SettingsPanel.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTime>

class QDateEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace Zelvorin {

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
    void onUpdateNtpServers();
    void onAddNtpServer();
    void onDeleteNtpServer();

protected:
    void load() override;

private:
    SettingsForm* clock;
    QPushButton* setDateTimeButton;
    QPushButton* addButton;
    QPushButton* deleteButton;
    QListView* servers;
    QDateEdit* date;
    QTimeEdit* time;
    QSpinBox* ptpDomain;
    // What the last load showed and whether the clock was read: an unread clock is sent only
    // once the operator changed the date or the time.
    bool clockRead = false;
    QDate loadedDate;
    QTime loadedTime;
    // The controller's clock as read, and the time since: unedited, the clock is sent as it runs.
    qint64 loadedSeconds = 0;
    QElapsedTimer sinceLoad;
};

} // namespace Zelvorin
