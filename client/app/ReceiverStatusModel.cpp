/*
 * Collects receiver status messages into one row per receiver id. Each message either replaces the
 * whole row of its receiver or appends a new one, so rows stand in the order in which receivers
 * first reported. cell() reads the first six columns from plain fields and works out the other
 * nine from the column number, three for each channel entry of the message.
 */
#include "app/ReceiverStatusModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/ReceiverClientService.h"

namespace Zelvorin {

using ReceiverStatus = Norvex::Receiver::Status;

ReceiverStatusModel::ReceiverStatusModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &ReceiverStatus::id, ColumnCount,
                      {tr("Id"), tr("Name"), tr("Location"), tr("Model"), tr("Address"), tr("Serial"),
                       tr("Ch 1 Frequency"), tr("Ch 1 RSSI"), tr("Ch 1 DQM"), tr("Ch 2 Frequency"), tr("Ch 2 RSSI"),
                       tr("Ch 2 DQM"), tr("Combiner Frequency"), tr("Combiner RSSI"), tr("Combiner DQM")})
{
    // Only the stream fills it: nothing is read when the streams start.
    follower->follow<ReceiverClientService>([this](ReceiverClientService& service) {
        follower->link(&service, &ReceiverClientService::statusReady, this, &ReceiverStatusModel::onStatusReady);
    });
}

void ReceiverStatusModel::onStatusReady(ReceiverStatus status)
{
    // A message replaces the record as a whole, so channels missing from the new one turn empty
    // instead of keeping old values.
    const int row = firstRow(status.id());
    if (row >= 0)
        replaceRow(row, status);
    else
        appendRow(status);
}

QVariant ReceiverStatusModel::cell(const ReceiverStatus& status, int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case 0:
        return QString::fromStdString(status.id());
    case 1:
        return QString::fromStdString(status.name());
    case 2:
        return QString::fromStdString(status.location());
    case 3:
        return QString::fromStdString(status.model());
    case 4:
        return QString::fromStdString(status.address());
    case 5:
        return QString::fromStdString(status.serial());
    // Columns 6 and up are worked out below.
    default:
        break;
    }
    // Three columns per receiver channel, the combiner last; a channel the message lacks is empty.
    const int channel = (column - 6) / 3;
    // Column 10 gives (10 - 6) / 3 = 1, the second channel entry, and (10 - 6) % 3 = 1, its RSSI.
    // The size test must come before the access, as a message may carry fewer than three entries.
    if (channel >= status.channel_size())
        return {};
    const Norvex::Receiver::ChannelStatus& values = status.channel(channel);
    const double value = (column - 6) % 3 == 0   ? values.frequency()
                         : (column - 6) % 3 == 1 ? values.rssi()
                                                 : values.dqm();
    // Returned as text with one decimal, so 2.25 MHz-like fractions are not kept in full for
    // either role.
    return QString::number(value, 'f', 1);
}

} // namespace Zelvorin
