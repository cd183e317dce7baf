#pragma once

#include "app/RecordListModel.h"

#include "Zelvorin/Core/Status.h"
#include "receiver.pb.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace Zelvorin {

class ChoiceSlots;

// The channel map: which receiver, and which of its channels, feeds each tracking channel. An
// edit of columns 1 and 2 is a choice of that channel's mapping, sent off the GUI thread (the
// last one made while one is out goes once it landed); the row shows the operator's choice
// meanwhile, and what the controller holds once the last one landed. The page reports what
// `choices()` answers.
class ReceiverChannelModel : public RecordListModel<Norvex::Receiver::GetChannelMappingReply>
{
    Q_OBJECT

public:
    explicit ReceiverChannelModel(AppData& data, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The mappings the operator chose through setData.
    ChoiceSlots& choices() const { return *choiceSlots; }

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
    void channelChanged(int channel);

    ChoiceSlots* choiceSlots;
    // The operator's choice of a tracking channel's mapping, shown over its row while it is out.
    QHash<int, Norvex::Receiver::GetChannelMappingReply> chosen;

    // Receiver identifier to "name (address)"; rebuilt at every load, so receivers removed or
    // renamed while the client was away, or another controller's, keep no entry.
    QMap<QString, QString> receiverNames;
};

} // namespace Zelvorin
