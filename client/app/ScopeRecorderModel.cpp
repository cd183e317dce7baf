/*
 * Keeps a table of recorder snapshots, one row each and matched by id, from a full read and three
 * service events. When the service is followed, the events are linked first and load() then
 * replaces the rows. After that a created snapshot is appended, a finished one replaces its row
 * and a deleted one takes its row out.
 */
#include "app/ScopeRecorderModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/LogListModel.h"
#include "services/ScopeRecorderClientService.h"

#include <QDateTime>

namespace Zelvorin {

using Norvex::ScopeRecorder::GetSnapshotsReply;

// The id getter is the key that firstRow matches by. The column count of 6 has to agree with the
// titles and with the cases of cell().
ScopeRecorderModel::ScopeRecorderModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &GetSnapshotsReply::id, 6,
                      {tr("Id"), tr("Date & Time"), tr("Name"), tr("Description"), tr("Size"), tr("Status")})
{
    setIncompleteText(tr("The list of snapshots could not be read completely."));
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

QVariant ScopeRecorderModel::cell(const GetSnapshotsReply& snapshot, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return QString::fromStdString(snapshot.id());
    case 1:
        // Milliseconds since the epoch become a local QDateTime rather than text, which leaves the
        // formatting to the view.
        return QDateTime::fromMSecsSinceEpoch(snapshot.datetime()).toLocalTime();
    case 2:
        return QString::fromStdString(snapshot.name());
    case 3:
        return QString::fromStdString(snapshot.description());
    case 4:
        return fileSizeText(snapshot.size());
    case 5:
        if (snapshot.status() == GetSnapshotsReply::SS_Recording)
            return tr("Recording");
        if (snapshot.status() == GetSnapshotsReply::SS_Finished)
            return tr("Finished");
        // Covers any status value besides these two, such as one a newer controller might send.
        return tr("Unknown");
    default:
        return {};
    }
}

Qt::ItemFlags ScopeRecorderModel::flags(const QModelIndex& index) const
{
    // Nothing for a row outside the list, so no view can select past it.
    const GetSnapshotsReply* snapshot = recordAt(index);
    // The null test has to come first. A snapshot still recording gets no flags, and becomes
    // selectable once onSnapshotFinished has put the finished record in its row.
    if (!snapshot || snapshot->status() != GetSnapshotsReply::SS_Finished)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ScopeRecorderModel::load()
{
    loadList<ScopeRecorderClientService>(
        [](ScopeRecorderClientService& recorder) {
            ListRead<QList<GetSnapshotsReply>> snapshots;
            snapshots.took(recorder.getSnapshots(snapshots.value));
            return snapshots;
        },
        [this](QList<GetSnapshotsReply> snapshots) { replaceRows(std::move(snapshots)); });
}

void ScopeRecorderModel::onSnapshotCreated(GetSnapshotsReply snapshot)
{
    appendRow(snapshot);
}

void ScopeRecorderModel::onSnapshotFinished(GetSnapshotsReply snapshot)
{
    // The whole record is exchanged, not just its status, so size and description follow the
    // finished snapshot too.
    replaceRow(firstRow(snapshot.id()), snapshot);
}

void ScopeRecorderModel::onSnapshotDeleted(GetSnapshotsReply snapshot)
{
    // Only the id of the event's record is used; its other fields need not match the row.
    removeRowAt(firstRow(snapshot.id()));
}

} // namespace Zelvorin
