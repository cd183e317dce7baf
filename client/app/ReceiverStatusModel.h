#pragma once

#include "app/RecordListModel.h"

#include "receiver.pb.h"

namespace Zelvorin {

// The latest status of every receiver the controller reports, one row per receiver, filled only
// from the receiver status stream. Rows stay over a lost channel and go with the host.
class ReceiverStatusModel : public RecordListModel<Norvex::Receiver::Status>
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 15;

    explicit ReceiverStatusModel(AppData& data, QObject* parent = nullptr);

public slots:
    void onStatusReady(Zelvorin::Norvex::Receiver::Status status);

protected:
    QVariant cell(const Norvex::Receiver::Status& status, int column, int role) const override;
    Qt::Alignment alignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
};

} // namespace Zelvorin
