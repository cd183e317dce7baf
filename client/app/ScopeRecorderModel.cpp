#include "app/ScopeRecorderModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/LogListModel.h"
#include "services/ScopeRecorderClientService.h"

#include <QDateTime>

namespace Zelvorin {

using Norvex::ScopeRecorder::GetSnapshotsReply;

namespace {

const char* const SnapshotHeaders[] = {
    QT_TRANSLATE_NOOP("Zelvorin::ScopeRecorderModel", "Id"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeRecorderModel", "Date & Time"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeRecorderModel", "Name"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeRecorderModel", "Description"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeRecorderModel", "Size"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeRecorderModel", "Status"),
};
constexpr int ColumnCount = int(std::size(SnapshotHeaders));

} // namespace

ScopeRecorderModel::ScopeRecorderModel(AppData& data, QObject* parent)
    : RecordRows(parent)
    , appData(data)
{
    follower = new ChannelFollower(data, this);
    follower->follow<ScopeRecorderClientService>([this](ScopeRecorderClientService& recorder) {
        follower->link(&recorder, &ScopeRecorderClientService::onSnapshotCreated, this,
                       &ScopeRecorderModel::onSnapshotCreated);
        follower->link(&recorder, &ScopeRecorderClientService::onSnapshotFinished, this,
                       &ScopeRecorderModel::onSnapshotFinished);
        follower->link(&recorder, &ScopeRecorderClientService::onSnapshotDeleted, this,
                       &ScopeRecorderModel::onSnapshotDeleted);
        load();
    });
    follower->startIfConnected();
}

int ScopeRecorderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ScopeRecorderModel::data(const QModelIndex& index, int role) const
{
    const GetSnapshotsReply* snapshot = recordAt(index);
    if (!snapshot)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::fromStdString(snapshot->id());
    case 1:
        return QDateTime::fromMSecsSinceEpoch(snapshot->datetime()).toLocalTime();
    case 2:
        return QString::fromStdString(snapshot->name());
    case 3:
        return QString::fromStdString(snapshot->description());
    case 4:
        return fileSizeText(snapshot->size());
    case 5:
        if (snapshot->status() == GetSnapshotsReply::SS_Recording)
            return tr("Recording");
        if (snapshot->status() == GetSnapshotsReply::SS_Finished)
            return tr("Finished");
        return tr("Unknown");
    default:
        return {};
    }
}

QVariant ScopeRecorderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return tr(SnapshotHeaders[section]);
}

Qt::ItemFlags ScopeRecorderModel::flags(const QModelIndex& index) const
{
    // Nothing for a row outside the list, so no view can select past it.
    const GetSnapshotsReply* snapshot = recordAt(index);
    if (!snapshot || snapshot->status() != GetSnapshotsReply::SS_Finished)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ScopeRecorderModel::clear()
{
    clearRows();
}

void ScopeRecorderModel::load()
{
    follower->load<ScopeRecorderClientService>(
        [](ScopeRecorderClientService& recorder) {
            QList<GetSnapshotsReply> snapshots;
            recorder.getSnapshots(snapshots);
            return snapshots;
        },
        [this](QList<GetSnapshotsReply> snapshots) { setRows(std::move(snapshots)); });
}

int ScopeRecorderModel::rowOf(const GetSnapshotsReply& snapshot) const
{
    return findRow([&snapshot](const GetSnapshotsReply& row) { return row.id() == snapshot.id(); });
}

void ScopeRecorderModel::onSnapshotCreated(GetSnapshotsReply snapshot)
{
    appendRow(snapshot);
}

void ScopeRecorderModel::onSnapshotFinished(GetSnapshotsReply snapshot)
{
    replaceRowAt(rowOf(snapshot), snapshot);
}

void ScopeRecorderModel::onSnapshotDeleted(GetSnapshotsReply snapshot)
{
    removeRowAt(rowOf(snapshot));
}

} // namespace Zelvorin
