/*
 * Shows one download from start to end. The constructor connects the task's signals and starts it;
 * progress moves the bar, a failure replaces the text and reveals the Close button, and the finish
 * closes the window. The failure flag links the last two: once set, a finish no longer closes the
 * window.
 */
#include "ui/dialogs/DownloadDialog.h"

#include "app/AppData.h"
#include "ui/tasks/DownloadFileTask.h"
#include "ui/widgets/FormBuilder.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zelvorin {

DownloadDialog::DownloadDialog(AppData& data, DownloadFileTask* task, QWidget* parent)
    : QDialog(parent)
    , label(new QLabel)
    , progress(new QProgressBar)
    , closeButton(primaryButton(tr("Close"), "closeButton"))
    , destination(task->destination())
{
    // Closing destroys the dialog, so it must be created with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("downloadDialog"));
    setWindowTitle(tr("Downloading"));
    setContextMenuPolicy(Qt::NoContextMenu);
    resize(391, 69);

    // Both names come from the controller or the file system: never rich text.
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    closeButton->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(progress);
    layout->addLayout(buttonRow({closeButton}));

    // Both names go through one arg() call, so a "%2" inside the source name is not taken for a
    // placeholder.
    showWrapped(label, tr("Downloading %1 to %2").arg(task->source(), QDir::toNativeSeparators(destination)));

    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(task, &DownloadFileTask::onProgress, progress, &QProgressBar::setValue);
    connect(task, &DownloadFileTask::failed, this, &DownloadDialog::onFailed);
    connect(task, &DownloadFileTask::finished, this, &DownloadDialog::onFinished);
    // Started only after the connections are made, so no early signal is missed.
    data.tasks.start(task);
}

void DownloadDialog::onFailed(int code, const QString& message)
{
    failure = true;
    // An empty message with code 7 reads "Unknown Error (7)".
    const QString reason = message.isEmpty() ? tr("Unknown Error (%1)").arg(code) : message;
    setWindowTitle(tr("Download Failed"));
    closeButton->show();
    // The reason may be long: it wraps at the dialog's width and the dialog grows to show it.
    showWrapped(label, tr("Failed to download %1: %2").arg(QDir::toNativeSeparators(destination), reason));
}

void DownloadDialog::onFinished()
{
    if (!failure)
        close();
}

} // namespace Zelvorin
