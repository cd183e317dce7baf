#pragma once

#include "app/RecordListModel.h"

#include "Zelvorin/Core/Status.h"
#include "receiver.pb.h"

#include <QMap>
#include <QString>

namespace Zelvorin {

// The channel map: which receiver, and which of its channels, feeds each tracking channel. An
// edit of columns 1 and 2 is sent to the controller at once, off the GUI thread; the cell changes
// only when the controller's mapping event comes back, and a refused mapping is reported by
// mappingFailed.
class ReceiverChannelModel : public RecordListModel<Norvex::Receiver::GetChannelMappingReply>
{
    Q_OBJECT

public:
    explicit ReceiverChannelModel(AppData& data, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The controller refused a mapping sent by setData; the model did not change. Emitted when the
    // answer lands.
    void mappingFailed(const Zelvorin::Core::Status& status);

public slots:
    void load();
    void onChannelMapChanged(Zelvorin::Norvex::Receiver::GetChannelMappingReply map);
    void onReceiverAdded(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);
    void onReceiverUpdated(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);
    void onReceiverRemoved(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);

protected:
    QVariant cell(const Norvex::Receiver::GetChannelMappingReply& map, int column, int role) const override;
    Qt::Alignment alignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
    void forget() override;

private:
    void namesChanged();

    // Receiver identifier to "name (address)"; rebuilt at every load, so receivers removed or
    // renamed while the client was away, or another controller's, keep no entry.
    QMap<QString, QString> receiverNames;
};

} // namespace Zelvorin
