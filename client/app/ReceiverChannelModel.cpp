#include "app/ReceiverChannelModel.h"

#include "app/AppData.h"
#include "app/BackgroundCommand.h"
#include "app/ChannelFollower.h"
#include "services/ReceiverClientService.h"

#include <string>

namespace Zelvorin {

using Norvex::Receiver::GetChannelMappingReply;
using Norvex::Receiver::GetReceiversReply;

namespace {

QString receiverText(const GetReceiversReply& rcvr)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(rcvr.name()), QString::fromStdString(rcvr.ip()));
}

} // namespace

ReceiverChannelModel::ReceiverChannelModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, [](const GetChannelMappingReply& map) { return std::to_string(map.channel()); }, 3,
                      {tr("Tracking Channel"), tr("Receiver Name"), tr("Receiver Channel")})
{
    setIncompleteText(tr("The list of channel mappings could not be read completely."));
    follower->follow<ReceiverClientService>([this](ReceiverClientService& service) {
        follower->link(&service, &ReceiverClientService::channelMapChanged, this,
                       &ReceiverChannelModel::onChannelMapChanged);
        follower->link(&service, &ReceiverClientService::receiverAdded, this, &ReceiverChannelModel::onReceiverAdded);
        follower->link(&service, &ReceiverClientService::receiverUpdated, this,
                       &ReceiverChannelModel::onReceiverUpdated);
        follower->link(&service, &ReceiverClientService::receiverRemoved, this,
                       &ReceiverChannelModel::onReceiverRemoved);
        load();
    });
}

Qt::ItemFlags ReceiverChannelModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !hasRow(index.row()) || index.column() < 1 || index.column() > 2)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool ReceiverChannelModel::setData(const QModelIndex& index, const QVariant& value, int)
{
    const auto found = service<ReceiverClientService>(appData);
    if (!found || !index.isValid() || !hasRow(index.row()))
        return false;
    const GetChannelMappingReply& map = rows.at(index.row());
    struct Mapping
    {
        int channel;
        QString receiverId;
        Norvex::Receiver::Channel receiverChannel;
    };
    Mapping wanted{map.channel(), QString::fromStdString(map.receiverid()), map.receiverchannel()};
    if (index.column() == 1)
        wanted.receiverId = value.toString();
    else if (index.column() == 2)
        wanted.receiverChannel = Norvex::Receiver::Channel(value.toInt());
    else
        return false;
    // Sent off the GUI thread; the cell changes when the controller's mapping event comes back.
    BackgroundCommands::of(appData, this)
        .run(
            found,
            [wanted](ReceiverClientService& receiver) {
                return receiver.setChannelMapping(wanted.channel, wanted.receiverId, wanted.receiverChannel);
            },
            [this](const Core::Status& status) {
                if (status)
                    emit mappingFailed(status);
            });
    return true;
}

void ReceiverChannelModel::load()
{
    struct Read
    {
        QList<GetReceiversReply> receivers;
        QList<GetChannelMappingReply> mappings;
    };
    loadList<ReceiverClientService>(
        [](ReceiverClientService& service) {
            ListRead<Read> read;
            read.took(service.getReceivers(read.value.receivers));
            read.took(service.getAllChannelMappings(read.value.mappings));
            return read;
        },
        [this](Read read) {
            clear();
            receiverNames.clear();
            for (const GetReceiversReply& rcvr : std::as_const(read.receivers))
                onReceiverAdded(rcvr);
            replaceRows(std::move(read.mappings));
        });
}

void ReceiverChannelModel::onChannelMapChanged(GetChannelMappingReply map)
{
    const int row = firstRow(keyOf(map));
    if (row >= 0)
        replaceRow(row, map);
}

void ReceiverChannelModel::onReceiverAdded(GetReceiversReply rcvr)
{
    const QString id = QString::fromStdString(rcvr.id());
    if (receiverNames.contains(id))
        return;
    receiverNames.insert(id, receiverText(rcvr));
    namesChanged();
}

void ReceiverChannelModel::onReceiverUpdated(GetReceiversReply rcvr)
{
    const auto entry = receiverNames.find(QString::fromStdString(rcvr.id()));
    if (entry == receiverNames.end())
        return;
    *entry = receiverText(rcvr);
    namesChanged();
}

void ReceiverChannelModel::onReceiverRemoved(GetReceiversReply rcvr)
{
    if (receiverNames.remove(QString::fromStdString(rcvr.id())) > 0)
        namesChanged();
}

QVariant ReceiverChannelModel::cell(const GetChannelMappingReply& map, int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const auto name = receiverNames.constFind(QString::fromStdString(map.receiverid()));
    const bool known = !map.receiverid().empty() && name != receiverNames.constEnd();
    switch (column) {
    case 0:
        return map.channel() + 1;
    case 1:
        return known ? *name : tr("None");
    case 2:
        if (!known)
            return tr("None");
        switch (map.receiverchannel()) {
        case Norvex::Receiver::Channel1:
            return tr("Channel 1");
        case Norvex::Receiver::Channel2:
            return tr("Channel 2");
        case Norvex::Receiver::Combiner:
            return tr("Combiner");
        case Norvex::Receiver::None:
            return tr("None");
        default:
            return tr("Unknown");
        }
    default:
        return {};
    }
}

void ReceiverChannelModel::forget()
{
    RecordListModel::forget();
    receiverNames.clear();
}

// The receiver columns of every row may read differently now.
void ReceiverChannelModel::namesChanged()
{
    if (!rows.isEmpty())
        emit dataChanged(index(0, 1), index(int(rows.size()) - 1, 2), {});
}

} // namespace Zelvorin
