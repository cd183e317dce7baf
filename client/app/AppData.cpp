/*
 * Builds the models around one shared aggregate and lets the caller choose whether input devices
 * and beacon listening start at once or wait for startDeferred().
 */
#include "app/AppData.h"

namespace Zelvorin {

// The models receive *this while members declared after them are still unbuilt, so their
// constructors may keep the reference but must not use those members.
AppData::AppData(StartUp startUp)
    : serviceManager(nullptr)
    , clientChannel(&serviceManager, nullptr)
    , settings(nullptr)
    , inputManager(*this, nullptr,
                   startUp == StartUp::Now ? InputManager::Devices::OpenNow : InputManager::Devices::OnOpen)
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
    , serverModel(nullptr, startUp == StartUp::Now ? ServerModel::Listening::Now : ServerModel::Listening::OnListen)
    , slaveModel(*this, nullptr)
    , statusModel(*this, nullptr)
    , usersModel(*this, nullptr)
    , session(clientChannel)
{
}

AppData::~AppData() = default;

void AppData::startDeferred()
{
    serverModel.listen();
    inputManager.openDevices();
}

} // namespace Zelvorin
