/*
 * Lists the receivers known to the controller as read-only rows of id, name and address. The
 * follower's callback links the service's events and then loads the full list, which replaces the
 * rows in one go. Later events are matched to rows by receiver id: an add appends, an update
 * rewrites in place and a removal deletes. The handlers for detected receivers are linked but
 * leave the table as it is.
 */
#include "app/ReceiverModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/ReceiverClientService.h"

namespace Zelvorin {

using Norvex::Receiver::GetReceiversReply;

ReceiverModel::ReceiverModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &GetReceiversReply::id, 3, {tr("Id"), tr("Name"), tr("Address")})
{
    setIncompleteText(tr("The list of receivers could not be read completely."));
    follower->follow<ReceiverClientService>([this](ReceiverClientService& service) {
        follower->link(&service, &ReceiverClientService::detectedReceiverAdded, this,
                       &ReceiverModel::onDetectedReceiverAdded);
        follower->link(&service, &ReceiverClientService::detectedReceiverRemoved, this,
                       &ReceiverModel::onDetectedReceiverRemoved);
        follower->link(&service, &ReceiverClientService::receiverAdded, this, &ReceiverModel::onReceiverAdded);
        follower->link(&service, &ReceiverClientService::receiverUpdated, this, &ReceiverModel::onReceiverUpdated);
        follower->link(&service, &ReceiverClientService::receiverRemoved, this, &ReceiverModel::onReceiverRemoved);
        load();
    });
}

bool ReceiverModel::setData(const QModelIndex&, const QVariant&, int)
{
    // Receivers are edited through their dialog, never in the table.
    return false;
}

void ReceiverModel::load()
{
    loadList<ReceiverClientService>(
        [](ReceiverClientService& service) {
            ListRead<QList<GetReceiversReply>> receivers;
            // If the transport cuts this read short, loadList keeps the present rows and tries
            // again later rather than showing a partial list.
            receivers.took(service.getReceivers(receivers.value));
            return receivers;
        },
        [this](QList<GetReceiversReply> receivers) { replaceRows(std::move(receivers)); });
}

// Receivers the controller detects on its network are not listed here.
void ReceiverModel::onDetectedReceiverAdded(QString, QString, QString)
{
}

void ReceiverModel::onDetectedReceiverRemoved(QString)
{
}

void ReceiverModel::onReceiverAdded(GetReceiversReply rcvr)
{
    // A receiver may already have come with the load when its add event arrives; without this test
    // it would be listed twice.
    if (firstRow(rcvr.id()) < 0)
        appendRow(rcvr);
}

void ReceiverModel::onReceiverUpdated(GetReceiversReply rcvr)
{
    // Matching by id lets a changed name or address keep its place in the list. An update for an
    // unlisted receiver adds nothing.
    const int row = firstRow(rcvr.id());
    if (row >= 0)
        replaceRow(row, rcvr);
}

void ReceiverModel::onReceiverRemoved(GetReceiversReply rcvr)
{
    // Looked up at the time of the event, since earlier removals shift the row numbers.
    const int row = firstRow(rcvr.id());
    if (row >= 0)
        removeRowAt(row);
}

QVariant ReceiverModel::cell(const GetReceiversReply& rcvr, int column, int role) const
{
    // Both roles get the same plain text; other roles fall back to the view's defaults.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case 0:
        return QString::fromStdString(rcvr.id());
    case 1:
        return QString::fromStdString(rcvr.name());
    case 2:
        return QString::fromStdString(rcvr.ip());
    default:
        return {};
    }
}

} // namespace Zelvorin
