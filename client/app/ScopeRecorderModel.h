#pragma once

#include "app/RecordListModel.h"

#include "scoperecorder.pb.h"

namespace Zelvorin {

// The snapshots the controller's scope recorder holds, kept current by its events. Only finished
// snapshots can be selected, to download or delete them.
class ScopeRecorderModel : public RecordListModel<Norvex::ScopeRecorder::GetSnapshotsReply>
{
    Q_OBJECT

public:
    explicit ScopeRecorderModel(AppData& data, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void load();
    void onSnapshotCreated(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);
    void onSnapshotFinished(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);
    void onSnapshotDeleted(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);

protected:
    QVariant cell(const Norvex::ScopeRecorder::GetSnapshotsReply& snapshot, int column, int role) const override;
    Qt::Alignment alignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
};

} // namespace Zelvorin
