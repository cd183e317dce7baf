#include "app/AppData.h"

namespace Zelvorin {

AppData::AppData()
    : serviceManager(nullptr)
    , clientChannel(&serviceManager, nullptr)
    , settings(nullptr)
    , inputManager(*this, nullptr)
    , dehydratorModel(*this, nullptr)
    , designateModel(*this, nullptr)
    , frequencyBandModel(*this, nullptr)
    , locationModel(*this, nullptr)
    , logListModel(*this, nullptr)
    , receiverChannelModel(*this, nullptr)
    , receiverModel(*this, nullptr)
    , receiverStatusModel(*this, nullptr)
    , scopeModel(*this, nullptr)
    , scopeRecorderModel(*this, nullptr)
    , searchModel(*this, nullptr)
    , serverModel(nullptr)
    , slaveModel(*this, nullptr)
    , statusModel(*this, nullptr)
    , usersModel(*this, nullptr)
{
}

AppData::~AppData() = default;

} // namespace Zelvorin
