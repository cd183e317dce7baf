#include "ui/dialogs/ScopeRecorderDialog.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/ClientReaders.h"
#include "services/ScopeRecorderClientService.h"
#include "ui/dialogs/CommandReport.h"
#include "ui/dialogs/DownloadDialog.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/ModalLoop.h"
#include "ui/tasks/DownloadFileTask.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStringList>
#include <QTableView>

namespace Zelvorin {

namespace {

const QString ScopeRecorderGeometryKey = QStringLiteral("window/scoperecorder/geometry");

QSpinBox* secondsSpin(int minimum)
{
    auto* spin = new QSpinBox;
    spin->setRange(minimum, 15);
    spin->setValue(15);
    spin->setSuffix(QCoreApplication::translate("Zelvorin::ScopeRecorderDialog", " seconds"));
    return spin;
}

} // namespace

ScopeRecorderDialog::ScopeRecorderDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , proxy(new QSortFilterProxyModel(this))
    , table(new QTableView)
    , channel(new QComboBox)
    , preTrigger(secondsSpin(0))
    , postTrigger(secondsSpin(1))
    , downloadButton(primaryButton(tr("Download"), "downloadButton"))
    , deleteButton(primaryButton(tr("Delete"), "deleteButton"))
    , recorderSwitch(new SwitchButton(tr("Recorder Enabled"), tr("Recorder Disabled")))
    , triggerSwitch(new SwitchButton(tr("Trigger"), tr("Trigger")))
    , stateNotice(new QLabel(tr("The recorder's state could not be read; the controls show what was read last.")))
{
    setWindowTitle(tr("Scope Recorder"));
    recorderSwitch->setObjectName(QStringLiteral("recorderSwitch"));
    triggerSwitch->setObjectName(QStringLiteral("triggerSwitch"));
    table->setObjectName(QStringLiteral("snapshots"));

    FormBuilder form(this);
    form.addRow(tr("Channel"), channel, "channel");
    form.addRow(tr("Pre-trigger Time:"), preTrigger, "preTrigger");
    form.addRow(tr("Post-trigger Time:"), postTrigger, "postTrigger");
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(downloadButton);
    actions->addWidget(deleteButton);
    actions->addStretch();
    form.grid()->addLayout(actions, 3, 0, 1, 2);
    form.grid()->addWidget(table, 4, 0, 1, 2);
    form.grid()->setRowStretch(4, 1);
    auto* switches = new QHBoxLayout;
    switches->setSpacing(6);
    switches->addWidget(recorderSwitch);
    switches->addStretch();
    switches->addWidget(triggerSwitch);
    form.grid()->addLayout(switches, 11, 0, 1, 2);
    stateNotice->setObjectName(QStringLiteral("stateNotice"));
    stateNotice->setWordWrap(true);
    stateNotice->hide();
    form.grid()->addWidget(stateNotice, 10, 0, 1, 2);
    for (QWidget* control : std::initializer_list<QWidget*>{channel, preTrigger, postTrigger, downloadButton,
                                                            deleteButton, recorderSwitch, triggerSwitch})
        control->setEnabled(false);

    proxy->setSourceModel(&data.scopeRecorderModel);
    table->setModel(proxy);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->resizeColumnsToContents();
    for (int section : {1, 2, 4, 5})
        table->horizontalHeader()->setSectionResizeMode(section, QHeaderView::Stretch);
    table->setSortingEnabled(true);
    table->sortByColumn(1, Qt::AscendingOrder);
    table->hideColumn(0);
    table->hideColumn(3);

    connect(downloadButton, &QPushButton::clicked, this, &ScopeRecorderDialog::downloadSnapshots);
    connect(deleteButton, &QPushButton::clicked, this, &ScopeRecorderDialog::deleteSnapshots);
    connect(recorderSwitch, &QAbstractButton::clicked, this, &ScopeRecorderDialog::onEnable);
    connect(triggerSwitch, &QAbstractButton::clicked, this, &ScopeRecorderDialog::onTrigger);
    auto* follower = new ChannelFollower(data, this);
    follower->follow<ScopeRecorderClientService>(
        [this, follower](ScopeRecorderClientService& recorder) {
            follower->link(&recorder, &ScopeRecorderClientService::onRunningChanged, this,
                           &ScopeRecorderDialog::updateControls);
            follower->link(&recorder, &ScopeRecorderClientService::onTriggerReadyChanged, this,
                           &ScopeRecorderDialog::updateControls);
            onStreamsStarted();
        },
        [this](ScopeRecorderClientService&) { onStreamsStopped(); });
    follower->startIfConnected();

    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    restoreGeometry(settings.value(ScopeRecorderGeometryKey, saveGeometry()).toByteArray());
}

ScopeRecorderDialog::~ScopeRecorderDialog()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    settings.setValue(ScopeRecorderGeometryKey, saveGeometry());
}

void ScopeRecorderDialog::onStreamsStarted()
{
    const auto recorder = service<ScopeRecorderClientService>(data);
    if (!recorder)
        return;
    bool running = false;
    const bool runningRead = !recorder->isRecorderRunning(running);
    QList<QString> names;
    recorder->getChannels(names);
    std::int32_t active = channel->currentData().toInt();
    QString activeName;
    const bool activeRead = !recorder->getActiveChannel(active, activeName);
    std::int32_t pre = preTrigger->value();
    std::int32_t post = postTrigger->value();
    const bool preRead = !recorder->getPreTriggerTime(pre);
    const bool postRead = !recorder->getPostTriggerTime(post);

    channel->clear();
    for (int id = 0; id < names.size(); ++id)
        channel->addItem(names[id], id);
    if (runningRead)
        recorderSwitch->setChecked(running);
    // A value no call wrote is not applied: the control keeps what it showed.
    if (activeRead)
        channel->setCurrentIndex(active);
    if (preRead)
        preTrigger->setValue(pre);
    if (postRead)
        postTrigger->setValue(post);
    updateControls();
    downloadButton->setEnabled(true);
    deleteButton->setEnabled(true);
}

void ScopeRecorderDialog::onStreamsStopped()
{
    for (QWidget* control : std::initializer_list<QWidget*>{channel, preTrigger, postTrigger, downloadButton,
                                                            deleteButton, recorderSwitch, triggerSwitch})
        control->setEnabled(false);
}

void ScopeRecorderDialog::updateControls()
{
    bool running = false;
    bool ready = false;
    if (const auto recorder = service<ScopeRecorderClientService>(data)) {
        // Unread, the recorder may be running: controls set as if stopped would send it a
        // channel, times and a start at the next click. They stay as they are.
        if (recorder->isRecorderRunning(running) || recorder->isTriggerReady(ready)) {
            stateNotice->show();
            return;
        }
    }
    stateNotice->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{channel, preTrigger, postTrigger})
        control->setEnabled(!running);
    triggerSwitch->setEnabled(running && ready);
    triggerSwitch->setChecked(running && ready);
    // The recorder may stop by itself: the switch shows what the controller says (no click, so
    // nothing is sent).
    recorderSwitch->setChecked(running);
    recorderSwitch->setEnabled(true);
}

void ScopeRecorderDialog::onEnable()
{
    const auto recorder = service<ScopeRecorderClientService>(data);
    if (!recorder)
        return;
    ErrorReport report(data, this, tr("Failed to control the scope recorder. The following errors occurred: <br>"));
    if (recorderSwitch->isChecked()) {
        report.add(tr("Channel -"), recorder->setActiveChannel(channel->currentData().toInt()));
        report.add(tr("Pre-trigger Time -"), recorder->setPreTriggerTime(preTrigger->value()));
        report.add(tr("Post-trigger Time -"), recorder->setPostTriggerTime(postTrigger->value()));
        report.add(tr("Start -"), recorder->startRecorder());
    } else {
        report.add(tr("Stop -"), recorder->stopRecorder());
    }
    // After a refusal the switch shows what the controller says, not what the click made it.
    if (report.hasErrors())
        updateControls();
    report.finish();
}

void ScopeRecorderDialog::onTrigger()
{
    const auto recorder = service<ScopeRecorderClientService>(data);
    if (!recorder)
        return;
    CommandReport report(data, this, tr("Failed to control the scope recorder. The following errors occurred: <br>"));
    if (report.add(tr("Trigger -"), recorder->trigger()) == 0) {
        triggerSwitch->setChecked(false);
        triggerSwitch->setEnabled(false);
    } else {
        updateControls();
    }
    report.finish();
}

QList<int> ScopeRecorderDialog::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << proxy->mapToSource(index).row();
    return rows;
}

void ScopeRecorderDialog::deleteSnapshots()
{
    const auto recorder = service<ScopeRecorderClientService>(data);
    if (!recorder)
        return;
    // Ids first: a deletion event may change the rows while we go. A row goes when the
    // controller reports the deletion.
    const ScopeRecorderModel& model = data.scopeRecorderModel;
    QStringList ids;
    for (int row : selectedRows())
        ids << model.index(row, 0).data().toString();
    CommandReport report(data, this, tr("Failed to delete snapshots. The following errors occurred: <br>"));
    for (const QString& id : std::as_const(ids))
        report.add(tr("%1 -").arg(id), recorder->deleteSnapshot(id));
    report.finish();
}

void ScopeRecorderDialog::downloadSnapshots()
{
    if (!service<ScopeRecorderClientService>(data))
        return;
    const std::optional<QString> chosen =
        chooseExistingDirectory(this, tr("Download Directory"), data.settings.snapshotsDir(),
                                QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Gone while choosing: nothing of this dialog may be touched.
    if (!chosen)
        return;
    const QString directory = *chosen;
    // A cancelled chooser downloads nothing and keeps the stored directory.
    if (directory.isEmpty())
        return;
    data.settings.setSnapshotsDir(directory);
    const ScopeRecorderModel& model = data.scopeRecorderModel;
    QSet<QString> taken;
    for (int row : selectedRows()) {
        const QString id = model.index(row, 0).data().toString();
        QString name = cleanDownloadName(model.index(row, 2).data().toString());
        if (name.isEmpty())
            name = cleanDownloadName(id);
        // Two snapshots of one name get files of their own, numbered from the second.
        QString path = downloadPath(directory, name + QStringLiteral(".cdf"));
        for (int number = 2; taken.contains(path); ++number)
            path = downloadPath(directory, QStringLiteral("%1-%2.cdf").arg(name).arg(number));
        taken.insert(path);
        auto* dialog = new DownloadDialog(data, new SnapshotDownloadTask(data, id, path), this);
        dialog->show();
    }
}

} // namespace Zelvorin
