#pragma once

#include "app/AppSettings.h"
#include "app/BackgroundTask.h"
#include "app/ConnectionSession.h"
#include "app/DehydratorModel.h"
#include "app/DesignateModel.h"
#include "app/FrequencyBandModel.h"
#include "app/InputManager.h"
#include "app/LocationModel.h"
#include "app/LogListModel.h"
#include "app/ReceiverChannelModel.h"
#include "app/ReceiverModel.h"
#include "app/ReceiverStatusModel.h"
#include "app/ScopeModel.h"
#include "app/ScopeRecorderModel.h"
#include "app/SearchModel.h"
#include "app/ServerModel.h"
#include "app/SlaveModel.h"
#include "app/StatusModel.h"
#include "app/UsersModel.h"
#include "connection/ClientChannel.h"
#include "services/GetClientService.h"

#include "service/ServiceManager.h"

namespace Zelvorin {

// The long-lived parts of the client that every window, dialog, task and model reaches.
// Members are built in declaration order and destroyed in reverse, so the service manager,
// which owns the client services, outlives everything that talks to them. No member looks a
// service up while it is built: the services are registered only after the aggregate exists.
class AppData
{
public:
    // Deferred leaves the hand-input devices and the beacon port closed until startDeferred(),
    // so that the program paints its first window without waiting for them.
    enum class StartUp { Now, Deferred };

    explicit AppData(StartUp startUp = StartUp::Now);
    ~AppData();

    // Opens what a deferred start-up left closed; nothing for the parts already open.
    void startDeferred();

    AppData(const AppData&) = delete;
    AppData& operator=(const AppData&) = delete;
    AppData(AppData&&) = delete;
    AppData& operator=(AppData&&) = delete;

    Common::ServiceManager serviceManager;
    ClientChannel clientChannel;
    // Loaded here, before anything that reads the preferences in its constructor.
    AppSettings settings;
    InputManager inputManager;
    DehydratorModel dehydratorModel;
    DesignateModel designateModel;
    FrequencyBandModel frequencyBandModel;
    LocationModel locationModel;
    LogListModel logListModel;
    ReceiverChannelModel receiverChannelModel;
    ReceiverModel receiverModel;
    ReceiverStatusModel receiverStatusModel;
    ScopeModel scopeModel;
    ScopeRecorderModel scopeRecorderModel;
    SearchModel searchModel;
    ServerModel serverModel;
    SlaveModel slaveModel;
    StatusModel statusModel;
    UsersModel usersModel;
    // The session of the login that every command, load and login is given in; it ends with that
    // login (lost past the reconnection's grace, no longer taken, or gone with the host), a cut
    // the channel mends being the same session. Built after the models, so their followers drop
    // their loads first; it outlives the runner, as the jobs' results reach the GUI thread through
    // it.
    ConnectionSession session;
    // Last, so it is destroyed first: running tasks are cancelled and waited for while every
    // service and model they may use still exists.
    TaskRunner tasks;
};

// The registered client service of the class the caller names, or null.
template <class ClientServiceClass>
QSharedPointer<ClientServiceClass> service(AppData& data)
{
    return service<ClientServiceClass>(&data.serviceManager);
}

} // namespace Zelvorin
