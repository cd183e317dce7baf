#include "app/RecordListModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"

namespace Zelvorin {

ServiceListModel::ServiceListModel(AppData& data, QObject* parent)
    : QAbstractListModel(parent)
    , appData(data)
    , follower(new ChannelFollower(data, this))
{
    // Kept over a lost channel and a return to server selection until the next load replaces
    // them; another controller never shows these rows.
    follower->onControllerChange([this] { forget(); });
}

} // namespace Zelvorin
