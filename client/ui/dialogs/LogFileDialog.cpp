/*
 * Shows the log list shared through AppData in a sortable table and deletes or downloads the
 * selected files. The table's indexes belong to the sorting proxy, so both actions go through
 * selectedSourceRows before they read the list model. Deleting collects ids and sends them in one
 * command, while downloading asks for a directory and opens a task with its own dialog for each
 * file. This dialog removes no rows itself.
 */
#include "ui/dialogs/LogFileDialog.h"

#include "app/AppData.h"
#include "services/LogClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/dialogs/DownloadDialog.h"
#include "ui/widgets/ModalLoop.h"
#include "ui/tasks/DownloadFileTask.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/ListReadNotice.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace Zelvorin {

LogFileDialog::LogFileDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , chooseDirectory([](QWidget* owner, const QString& start) {
        return chooseExistingDirectory(owner, tr("Download Directory"), start,
                                       QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    })
    , data(data)
    , proxy(new QSortFilterProxyModel(this))
    , table(new QTableView)
    , downloadButton(primaryButton(tr("Download"), "downloadButton"))
    , deleteButton(primaryButton(tr("Delete"), "deleteButton"))
{
    setObjectName(QStringLiteral("logFileDialog"));
    setWindowTitle(tr("Log File Management"));
    // Nothing is selected at first; onSelectionChanged switches both buttons from then on.
    downloadButton->setEnabled(false);
    deleteButton->setEnabled(false);
    auto* closeButton = primaryButton(tr("Close"), "closeButton");

    auto* actions = new QHBoxLayout;
    actions->addWidget(downloadButton);
    actions->addWidget(deleteButton);
    actions->addStretch(1);

    // Sorting takes place in the proxy, so the shared model keeps its own row order.
    proxy->setSourceModel(&data.logListModel);
    table->setObjectName(QStringLiteral("logTable"));
    table->setModel(proxy);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSortingEnabled(true);
    // Newest first, the arrow on the date's caption (the hidden identifier would hold it otherwise).
    table->sortByColumn(LogListModel::DateTimeColumn, Qt::DescendingOrder);
    table->resizeColumnsToContents();
    QHeaderView* header = table->horizontalHeader();
    for (int column : {LogListModel::DateTimeColumn, LogListModel::NameColumn, LogListModel::SizeColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The description takes whatever width the other visible columns leave.
    header->setSectionResizeMode(LogListModel::DescriptionColumn, QHeaderView::Stretch);
    table->setColumnHidden(LogListModel::IdColumn, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(actions);
    layout->addWidget(table, 1);
    layout->addWidget(new ListReadNotice(&data.logListModel));
    layout->addLayout(buttonRow({closeButton}));

    connect(downloadButton, &QPushButton::clicked, this, &LogFileDialog::downloadLogs);
    connect(deleteButton, &QPushButton::clicked, this, &LogFileDialog::deleteLogs);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // setModel() creates the selection model, so this has to come after it; setting another model
    // later would replace it and lose the connection.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &LogFileDialog::onSelectionChanged);
    // Queued, so the dialog ends only after the code that emitted the signal has returned.
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &LogFileDialog::onStreamsStopped,
            Qt::QueuedConnection);
    resize(640, 480);
}

void LogFileDialog::onStreamsStopped()
{
    done(0);
}

void LogFileDialog::onSelectionChanged()
{
    const bool any = !table->selectionModel()->selectedRows(0).isEmpty();
    downloadButton->setEnabled(any);
    deleteButton->setEnabled(any);
}

// Translates the table's rows into those of the list model, which differ as soon as the table is
// sorted: the newest file stands at table row 0 but may be row 7 in the model. The numbers hold
// only until the model changes.
QList<int> LogFileDialog::selectedSourceRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows(0))
        rows << proxy->mapToSource(index).row();
    return rows;
}

void LogFileDialog::deleteLogs()
{
    // Ids first: a deletion event may change the rows while we go. A row goes when the
    // controller reports the deletion.
    QList<std::pair<QString, QString>> files;
    for (int row : selectedSourceRows()) {
        const auto file = data.logListModel.get(row);
        files.append({QString::fromStdString(file.id()), QString::fromStdString(file.name())});
    }
    QStringList labels;
    // Built in the order of the files, because the command below pairs the two lists by index. A
    // file without a name is labelled with its id.
    for (const auto& [id, name] : std::as_const(files))
        labels << tr("%1 -").arg(name.isEmpty() ? id : name);
    // The function carries copies of the ids and labels and uses no member, so later changes to
    // the selection or the list do not affect it.
    sendCommands(data, this, deleteButton, service<LogClientService>(data),
                 tr("Failed to delete log files. The following errors occurred: <br>"),
                 [files, labels](LogClientService& log) {
                     CommandLines lines;
                     // Each file gets its own line with its own result, so one refused deletion
                     // does not keep the rest from being tried.
                     for (int index = 0; index < files.size(); ++index)
                         lines.append({labels[index], log.deleteLogFile(files[index].first)});
                     return lines;
                 });
}

void LogFileDialog::downloadLogs()
{
    // Checked before the chooser opens, so that nobody picks a directory for a download that
    // cannot start.
    if (!service<LogClientService>(data))
        return;
    const std::optional<QString> chosen = chooseDirectory(this, data.settings.logDir());
    // Gone while choosing: nothing of this dialog may be touched.
    if (!chosen)
        return;
    const QString directory = *chosen;
    // A cancelled chooser ends the download; nothing is stored anywhere.
    if (directory.isEmpty())
        return;
    // Stored so that the next download's chooser starts from this directory.
    data.settings.setLogDir(directory);
    for (int row : selectedSourceRows()) {
        const auto file = data.logListModel.get(row);
        // The file's time is in milliseconds since 1970 in UTC; the path is built from local time,
        // so 0 becomes 01:00 on 1 January 1970 where the clock is one hour ahead.
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(file.datetime()).toLocalTime();
        const QString path = logDownloadPath(directory, stamp, QString::fromStdString(file.name()));
        // show() does not wait, so the loop goes straight on and several selected files have their
        // download windows open together.
        auto* task = new LogFileDownloadTask(data, QString::fromStdString(file.id()), path);
        (new DownloadDialog(data, task, this))->show();
    }
}

} // namespace Zelvorin
