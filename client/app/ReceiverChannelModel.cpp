/*
 * Shows and edits which receiver and receiver channel belong to each tracking channel. Three
 * sources meet in cell(): the rows last known from the controller, the receiver names keyed by id,
 * and the choices still out, which cover their rows. setData records a choice and hands the
 * command to the choice slots; the answer writes an accepted mapping into the row and, for the
 * latest choice, uncovers it. Service events change rows and names but never the choices, so a
 * pending edit stays visible through them.
 */
#include "app/ReceiverChannelModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/ChoiceSlots.h"
#include "services/ReceiverClientService.h"

#include <string>

namespace Zelvorin {

using Norvex::Receiver::GetChannelMappingReply;
using Norvex::Receiver::GetReceiversReply;

namespace {

QString receiverText(const GetReceiversReply& rcvr)
{
    // The two-argument arg() fills both places in one pass, so a name that itself contains "%2" is
    // left as it is.
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(rcvr.name()), QString::fromStdString(rcvr.ip()));
}

} // namespace

// The row key is the tracking channel number as text, counted from 0 as in the message, not the
// number shown in column 0.
ReceiverChannelModel::ReceiverChannelModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, [](const GetChannelMappingReply& map) { return std::to_string(map.channel()); }, 3,
                      {tr("Tracking Channel"), tr("Receiver Name"), tr("Receiver Channel")})
{
    setIncompleteText(tr("The list of channel mappings could not be read completely."));
    choiceSlots = new ChoiceSlots(data, this);
    // The setting of a choice is its tracking channel.
    connect(choiceSlots, &ChoiceSlots::dropped, this, [this](const QString& setting) {
        // Without its choice the row shows the controller's mapping again. Nothing is announced
        // when no choice was held for that channel.
        const int channel = setting.toInt();
        if (chosen.remove(channel) > 0)
            channelChanged(channel);
    });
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
    // Column 0 identifies the row, so it gets no flags at all; only the two receiver columns can
    // be selected and edited.
    if (!index.isValid() || !hasRow(index.row()) || index.column() < 1 || index.column() > 2)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool ReceiverChannelModel::setData(const QModelIndex& index, const QVariant& value, int)
{
    // Without a service the edit is refused before anything is recorded, so no choice is left
    // waiting for an answer.
    const auto found = service<ReceiverClientService>(appData);
    if (!found || !index.isValid() || !hasRow(index.row()) || index.column() < 1 || index.column() > 2)
        return false;
    const GetChannelMappingReply& row = rows.at(index.row());
    // An edit of one part keeps the other as the row shows it, a choice still out included.
    GetChannelMappingReply wanted = chosen.value(row.channel(), row);
    // For a row holding receiver A with Channel1, choosing B and then Combiner before the first
    // answer sends B/Channel1 and then B/Combiner, because the second edit starts from the held
    // choice.
    if (index.column() == 1)
        wanted.set_receiverid(value.toString().toStdString());
    else
        wanted.set_receiverchannel(Norvex::Receiver::Channel(value.toInt()));
    const int channel = wanted.channel();
    // Held by tracking channel and not by row number, because a load may replace the rows while
    // the command is out.
    chosen.insert(channel, wanted);
    channelChanged(channel);
    const QString label = tr("Channel Mapping -");
    // The command works on captured copies and touches no member of the model, as it runs off the
    // GUI thread after this function has returned.
    choiceSlots->choose(
        QString::number(channel), nullptr,
        [found, wanted, label] {
            return CommandLines{
                {label, found->setChannelMapping(wanted.channel(), QString::fromStdString(wanted.receiverid()),
                                                 wanted.receiverchannel())}};
        },
        [this, wanted](const CommandLines& answers, bool latest) {
            // A mapping taken is what the controller holds, also under a newer choice still out.
            const int channel = wanted.channel();
            // No error means the mapping was accepted. The row is looked up afresh, since it may
            // have moved or gone in the meantime.
            if (!answers.value(0).second) {
                const int at = firstRow(keyOf(wanted));
                if (at >= 0)
                    replaceRow(at, wanted);
            }
            // Comes after the row was updated, so an accepted choice gives way to the same values.
            // If the latest command failed, this uncovers the previous mapping; an older answer
            // leaves the newer choice in place.
            if (latest && chosen.remove(channel) > 0)
                channelChanged(channel);
        },
        tr("Channel Mapping"));
    return true;
}

void ReceiverChannelModel::load()
{
    // Names and mappings travel as one value, so a load applies both or neither.
    struct Read
    {
        QList<GetReceiversReply> receivers;
        QList<GetChannelMappingReply> mappings;
    };
    loadList<ReceiverClientService>(
        [](ReceiverClientService& service) {
            ListRead<Read> read;
            // One short read is enough to reject the whole load: took() keeps the first such
            // status, even if the mappings then arrive completely.
            read.took(service.getReceivers(read.value.receivers));
            read.took(service.getAllChannelMappings(read.value.mappings));
            return read;
        },
        [this](Read read) {
            // The rows go first, so the namesChanged() calls made while the names are filled find
            // no rows to announce. The new rows are inserted only once their names can be
            // resolved.
            clear();
            receiverNames.clear();
            for (const GetReceiversReply& rcvr : std::as_const(read.receivers))
                onReceiverAdded(rcvr);
            replaceRows(std::move(read.mappings));
        });
}

void ReceiverChannelModel::onChannelMapChanged(GetChannelMappingReply map)
{
    // A channel that is not listed is ignored; this event adds no row.
    const int row = firstRow(keyOf(map));
    if (row >= 0)
        replaceRow(row, map);
}

void ReceiverChannelModel::onReceiverAdded(GetReceiversReply rcvr)
{
    const QString id = QString::fromStdString(rcvr.id());
    // A repeated add keeps the text already held; only onReceiverUpdated changes it.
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
    // Mappings that still carry the removed id stay in the rows, but both of their receiver
    // columns now read "None".
    if (receiverNames.remove(QString::fromStdString(rcvr.id())) > 0)
        namesChanged();
}

QVariant ReceiverChannelModel::cell(const GetChannelMappingReply& row, int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // A choice still out takes the place of the whole row, not just of the edited column.
    const auto choice = chosen.constFind(row.channel());
    const GetChannelMappingReply& map = choice != chosen.cend() ? *choice : row;
    const auto name = receiverNames.constFind(QString::fromStdString(map.receiverid()));
    const bool known = !map.receiverid().empty() && name != receiverNames.constEnd();
    switch (column) {
    case 0:
        // Channels count from 0 in the message and from 1 on screen: channel 0 shows as 1. The
        // edit role gets the same number.
        return map.channel() + 1;
    case 1:
        return known ? *name : tr("None");
    case 2:
        // Without a known receiver its channel means nothing, so a stored Channel2 also reads
        // "None".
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
    // Rows go before names, so no remaining row is left without the name it refers to.
    RecordListModel::forget();
    receiverNames.clear();
}

void ReceiverChannelModel::channelChanged(int channel)
{
    // Column 0 is left out of the signal because a choice cannot change it. A channel without a
    // row announces nothing.
    const int row = firstRow(std::to_string(channel));
    if (row >= 0)
        emit dataChanged(index(row, 1), index(row, 2), {});
}

// The receiver columns of every row may read differently now.
void ReceiverChannelModel::namesChanged()
{
    // With no rows the last index would be row -1, which is not valid.
    if (!rows.isEmpty())
        emit dataChanged(index(0, 1), index(int(rows.size()) - 1, 2), {});
}

} // namespace Zelvorin
