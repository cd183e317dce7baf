#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace Zelvorin {

class AppData;

// The data logs stored on the controller: download the selected ones as CSV files into a
// directory the operator picks, each with its own progress window, or delete them. Rows are
// mapped back through the sorting before anything acts on them.
class LogFileDialog : public QDialog
{
    Q_OBJECT

public:
    LogFileDialog(AppData& data, QWidget* parent = nullptr);

    // Asks for the download directory: empty text when the operator cancels, nothing when the
    // dialog went while it asked. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> chooseDirectory;

public slots:
    void onStreamsStopped();
    void onSelectionChanged();
    void downloadLogs();
    void deleteLogs();

private:
    QList<int> selectedSourceRows() const;

    AppData& data;
    QSortFilterProxyModel* proxy;
    QTableView* table;
    QPushButton* downloadButton;
    QPushButton* deleteButton;
};

} // namespace Zelvorin
