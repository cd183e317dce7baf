#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Zelvorin {

class AppData;

// Asks for one NTP server name or address and adds it to the controller's list. "Add" sends the
// call off the GUI thread and accepts only when it succeeded; a failure is shown and the dialog
// stays open. The
// dialog deletes itself when it finishes and closes when the streams stop.
class NtpAddServerDialog : public QDialog
{
    Q_OBJECT

public:
    NtpAddServerDialog(AppData& data, QWidget* parent = nullptr);

public slots:
    void onAdd();

private:
    AppData& data;
    QLineEdit* server;
    QPushButton* addButton;
};

} // namespace Zelvorin
