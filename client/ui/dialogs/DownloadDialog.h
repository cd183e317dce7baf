#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Zelvorin {

class AppData;
class DownloadFileTask;

// The progress of one download. It starts the task, follows its progress and closes when the
// file is stored; a failed download stays on screen with the file named and the reason. Closing
// the window does not stop the download.
class DownloadDialog : public QDialog
{
    Q_OBJECT

public:
    // Takes and starts `task`, which must not be null.
    DownloadDialog(AppData& data, DownloadFileTask* task, QWidget* parent = nullptr);

    bool hasFailed() const { return failure; }

public slots:
    void onFinished();

private slots:
    void onFailed(int code, const QString& message);

private:
    QLabel* label;
    QProgressBar* progress;
    QPushButton* closeButton;
    QString destination;
    bool failure = false;
};

} // namespace Zelvorin
