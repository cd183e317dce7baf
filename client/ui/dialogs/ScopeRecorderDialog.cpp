#include "ui/dialogs/ScopeRecorderDialog.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/ClientReaders.h"
#include "services/ScopeRecorderClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/dialogs/DownloadDialog.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/ModalLoop.h"
#include "ui/tasks/DownloadFileTask.h"
#include "ui/widgets/EditMarks.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/ListReadNotice.h"
#include "ui/widgets/UnreadMark.h"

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

#include <optional>

namespace Zelvorin {

// Whether the recorder runs and its trigger is ready; `read` only when both reads got through.
struct RecorderState
{
    bool read = false;
    bool running = false;
    bool ready = false;
};

namespace {

// The dialog's loads: its settings when the streams start, the state when the recorder says
// it changed.
enum RecorderLoad { RecorderSettingsLoad, RecorderStateLoad };

// What a stream start reads of the recorder.
struct RecorderSettings
{
    RecorderState state;
    bool runningRead = false;
    QList<QString> names;
    bool activeRead = false;
    std::int32_t active = 0;
    QString activeName;
    bool preRead = false;
    std::int32_t pre = 0;
    bool postRead = false;
    std::int32_t post = 0;
};

// A failed running read leaves the trigger unread too.
RecorderState readRecorderState(ScopeRecorderClientService& recorder, bool* runningRead = nullptr)
{
    RecorderState state;
    const bool running = !recorder.isRecorderRunning(state.running);
    if (runningRead)
        *runningRead = running;
    state.read = running && !recorder.isTriggerReady(state.ready);
    return state;
}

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
    form.grid()->addWidget(new ListReadNotice(&data.scopeRecorderModel), 5, 0, 1, 2);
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
    edits = new EditMarks(this);
    edits->watch({channel, preTrigger, postTrigger});
    // What the operator sets is the operator's, read or not.
    connect(channel, &QComboBox::currentIndexChanged, this, [this] { markUnread(channel, false); });
    connect(preTrigger, &QSpinBox::valueChanged, this, [this] { markUnread(preTrigger, false); });
    connect(postTrigger, &QSpinBox::valueChanged, this, [this] { markUnread(postTrigger, false); });
    follower = new ChannelFollower(data, this);
    follower->follow<ScopeRecorderClientService>(
        [this](ScopeRecorderClientService& recorder) {
            follower->link(&recorder, &ScopeRecorderClientService::onRunningChanged, this,
                           &ScopeRecorderDialog::reloadState);
            follower->link(&recorder, &ScopeRecorderClientService::onTriggerReadyChanged, this,
                           &ScopeRecorderDialog::reloadState);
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

// The controls keep what they show until the reads land; a channel or time the operator set
// meanwhile stays as the operator set it.
void ScopeRecorderDialog::onStreamsStarted()
{
    edits->clear();
    follower->load<ScopeRecorderClientService>(
        [](ScopeRecorderClientService& recorder) {
            RecorderSettings read;
            read.state = readRecorderState(recorder, &read.runningRead);
            recorder.getChannels(read.names);
            read.activeRead = !recorder.getActiveChannel(read.active, read.activeName);
            read.preRead = !recorder.getPreTriggerTime(read.pre);
            read.postRead = !recorder.getPostTriggerTime(read.post);
            return read;
        },
        [this](const RecorderSettings& read) {
            if (!edits->edited(channel)) {
                const QSignalBlocker block(channel);
                channel->clear();
                for (int id = 0; id < read.names.size(); ++id)
                    channel->addItem(read.names[id], id);
                // A value no call wrote is not applied: the control keeps what it showed, marked.
                if (read.activeRead)
                    channel->setCurrentIndex(read.active);
                markUnread(channel, !read.activeRead);
            }
            if (read.runningRead)
                recorderSwitch->setChecked(read.state.running);
            if (!edits->edited(preTrigger)) {
                const QSignalBlocker block(preTrigger);
                if (read.preRead)
                    preTrigger->setValue(read.pre);
                markUnread(preTrigger, !read.preRead);
            }
            if (!edits->edited(postTrigger)) {
                const QSignalBlocker block(postTrigger);
                if (read.postRead)
                    postTrigger->setValue(read.post);
                markUnread(postTrigger, !read.postRead);
            }
            showState(read.state);
            downloadButton->setEnabled(true);
            deleteButton->setEnabled(true);
        },
        RecorderSettingsLoad);
}

void ScopeRecorderDialog::reloadState()
{
    follower->load<ScopeRecorderClientService>(
        [](ScopeRecorderClientService& recorder) { return readRecorderState(recorder); },
        [this](const RecorderState& state) { showState(state); }, RecorderStateLoad);
}

void ScopeRecorderDialog::onStreamsStopped()
{
    for (QWidget* control : std::initializer_list<QWidget*>{channel, preTrigger, postTrigger, downloadButton,
                                                            deleteButton, recorderSwitch, triggerSwitch})
        control->setEnabled(false);
}

void ScopeRecorderDialog::showState(const RecorderState& state)
{
    // Unread, the recorder may be running: controls set as if stopped would send it a channel,
    // times and a start at the next click. They stay as they are.
    if (!state.read) {
        stateNotice->show();
        return;
    }
    const bool running = state.running;
    const bool ready = state.ready;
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
    // A setting that could not be read and that the operator left is not sent: the controller
    // keeps its own rather than the field's guess.
    struct Start
    {
        bool start;
        std::optional<int> channel;
        std::optional<int> preTrigger, postTrigger;
        QStringList labels;
    };
    const auto unlessUnread = [](QWidget* field, int value) {
        return isMarkedUnread(field) ? std::nullopt : std::optional<int>(value);
    };
    const Start given{
        recorderSwitch->isChecked(),
        unlessUnread(channel, channel->currentData().toInt()),
        unlessUnread(preTrigger, preTrigger->value()),
        unlessUnread(postTrigger, postTrigger->value()),
        {tr("Channel -"), tr("Pre-trigger Time -"), tr("Post-trigger Time -"), tr("Start -"), tr("Stop -")}};
    // A switch: the last click goes out once the one before landed. After a refusal the switch
    // shows what the controller says, not what the click made it.
    sendChoices(
        data, this, recorderSwitch, QStringLiteral("recorder"), service<ScopeRecorderClientService>(data),
        tr("Failed to control the scope recorder. The following errors occurred: <br>"),
        [given](ScopeRecorderClientService& recorder) {
            if (!given.start)
                return CommandLines{{given.labels[4], recorder.stopRecorder()}};
            CommandLines lines;
            if (given.channel)
                lines.append({given.labels[0], recorder.setActiveChannel(*given.channel)});
            if (given.preTrigger)
                lines.append({given.labels[1], recorder.setPreTriggerTime(*given.preTrigger)});
            if (given.postTrigger)
                lines.append({given.labels[2], recorder.setPostTriggerTime(*given.postTrigger)});
            lines.append({given.labels[3], recorder.startRecorder()});
            return lines;
        },
        [this](bool carriedOut) {
            if (!carriedOut)
                reloadState();
        });
}

void ScopeRecorderDialog::onTrigger()
{
    // A switch: a click while the trigger is out goes out after it, and what the last one landed
    // to is what the switch shows.
    sendChoice(
        data, this, triggerSwitch, QStringLiteral("trigger"), service<ScopeRecorderClientService>(data),
        tr("Failed to control the scope recorder. The following errors occurred: <br>"), tr("Trigger -"),
        [](ScopeRecorderClientService& recorder) { return recorder.trigger(); },
        [this](bool carriedOut) {
            if (carriedOut) {
                triggerSwitch->setChecked(false);
                triggerSwitch->setEnabled(false);
            } else {
                reloadState();
            }
        });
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
    // Ids first: a deletion event may change the rows while we go. A row goes when the
    // controller reports the deletion.
    const ScopeRecorderModel& model = data.scopeRecorderModel;
    QStringList ids;
    QStringList labels;
    for (int row : selectedRows()) {
        ids << model.index(row, 0).data().toString();
        labels << tr("%1 -").arg(ids.back());
    }
    sendCommands(data, this, deleteButton, service<ScopeRecorderClientService>(data),
                 tr("Failed to delete snapshots. The following errors occurred: <br>"),
                 [ids, labels](ScopeRecorderClientService& recorder) {
                     CommandLines lines;
                     for (int index = 0; index < ids.size(); ++index)
                         lines.append({labels[index], recorder.deleteSnapshot(ids[index])});
                     return lines;
                 });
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
