#pragma once

#include "app/RecordListModel.h"

#include "receiver.pb.h"

namespace Zelvorin {

// The receivers configured on the controller. Unlike the other lists, a second creation event
// for a listed receiver adds no row.
class ReceiverModel : public RecordListModel<Norvex::Receiver::GetReceiversReply>
{
    Q_OBJECT

public:
    explicit ReceiverModel(AppData& data, QObject* parent = nullptr);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public slots:
    void load();
    void onDetectedReceiverAdded(QString ip, QString model, QString alias);
    void onDetectedReceiverRemoved(QString ip);
    void onReceiverAdded(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);
    void onReceiverUpdated(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);
    void onReceiverRemoved(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);

protected:
    QVariant cell(const Norvex::Receiver::GetReceiversReply& rcvr, int column, int role) const override;
    Qt::Alignment alignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
};

} // namespace Zelvorin
