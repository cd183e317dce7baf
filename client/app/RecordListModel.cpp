#include "app/RecordListModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"

namespace Zelvorin {

ServiceListModel::ServiceListModel(AppData& data, QObject* parent)
    : QAbstractListModel(parent)
    , appData(data)
    , follower(new ChannelFollower(data, this))
{
    // Kept over a lost channel to the same controller, but not into another one's session.
    connect(&data.clientChannel, &ClientChannel::hostDisconnected, this, [this] { forget(); });
}

} // namespace Zelvorin
