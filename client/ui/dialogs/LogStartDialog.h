#pragma once

#include <QDialog>

class QLineEdit;
class QTextEdit;

namespace Zelvorin {

class AppData;

// Asks for a log's name and description and starts logging. The texts are kept in the
// preferences for the next log; a refused start is shown and the dialog stays open.
class LogStartDialog : public QDialog
{
    Q_OBJECT

public:
    LogStartDialog(AppData& data, QWidget* parent = nullptr);

public slots:
    void onStart();
    void onStreamsStopped();

private:
    AppData& data;
    QLineEdit* name;
    QTextEdit* description;
};

} // namespace Zelvorin
