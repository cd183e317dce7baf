#pragma once

#include "app/RecordRows.h"

#include "scoperecorder.pb.h"

namespace Zelvorin {

class ChannelFollower;

class AppData;
class ScopeRecorderClientService;

// The snapshots the controller's scope recorder holds, kept current by its events. Only finished
// snapshots can be selected, to download or delete them.
class ScopeRecorderModel : public RecordRows<Norvex::ScopeRecorder::GetSnapshotsReply>
{
    Q_OBJECT

public:
    explicit ScopeRecorderModel(AppData& data, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void clear();
    void load();
    void onSnapshotCreated(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);
    void onSnapshotFinished(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);
    void onSnapshotDeleted(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);

private:
    int rowOf(const Norvex::ScopeRecorder::GetSnapshotsReply& snapshot) const;

    AppData& appData;
    ChannelFollower* follower;
};

} // namespace Zelvorin
