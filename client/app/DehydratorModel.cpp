#include "app/DehydratorModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/FieldTable.h"
#include "services/DehydratorClientService.h"

#include <array>

namespace Zelvorin {

using DehydratorStatus = Norvex::Dehydrator::Status;

namespace {

// The loads of the model, one per read.
enum DehydratorLoad { DehydratorStatusLoad, DehydratorEnableLoad };

using Flag = Field<DehydratorStatus, DehydratorModel, bool>;
using Reading = Field<DehydratorStatus, DehydratorModel, double>;

// In the order views expect the changes: the flags first, then the readings.
const std::array<Flag, 13> Flags{{
    {&DehydratorStatus::connected, &DehydratorModel::connectedChanged},
    {&DehydratorStatus::system, &DehydratorModel::systemStatusChanged},
    {&DehydratorStatus::compressor, &DehydratorModel::compressorChanged},
    {&DehydratorStatus::fan, &DehydratorModel::fanChanged},
    {&DehydratorStatus::heater, &DehydratorModel::heaterChanged},
    {&DehydratorStatus::totalalarm, &DehydratorModel::totalAlarmChanged},
    {&DehydratorStatus::maintrequired, &DehydratorModel::maintenanceRequiredChanged},
    {&DehydratorStatus::highlastruntime, &DehydratorModel::highLastRuntimeChanged},
    {&DehydratorStatus::hightemperature, &DehydratorModel::highTemperatureChanged},
    {&DehydratorStatus::highhumidity, &DehydratorModel::highHumidityChanged},
    {&DehydratorStatus::lowoutletpressure, &DehydratorModel::lowOutletPressureChanged},
    {&DehydratorStatus::highoutletpressure, &DehydratorModel::highOutletPressureChanged},
    {&DehydratorStatus::highflow, &DehydratorModel::highFlowChanged},
}};

const std::array<Reading, 7> Readings{{
    {&DehydratorStatus::outletpressure, &DehydratorModel::outletPressureChanged},
    {&DehydratorStatus::tankpressure, &DehydratorModel::tankPressureChanged},
    {&DehydratorStatus::humidity, &DehydratorModel::humidityChanged},
    {&DehydratorStatus::flow, &DehydratorModel::flowChanged},
    {&DehydratorStatus::temperature, &DehydratorModel::temperatureChanged},
    {&DehydratorStatus::runtime, &DehydratorModel::runtimeChanged},
    {&DehydratorStatus::lastruntime, &DehydratorModel::lastRuntimeChanged},
}};

} // namespace

DehydratorModel::DehydratorModel(AppData& data, QObject* parent)
    : QObject(parent)
    , data(data)
{
    follower = new ChannelFollower(data, this);
    follower->follow<DehydratorClientService>(
        [this](DehydratorClientService& service) {
            follower->link(&service, &DehydratorClientService::statusReady, this, &DehydratorModel::onStatus);
            follower->link(&service, &DehydratorClientService::onEnableChanged, this,
                           &DehydratorModel::onEnableChanged);
            load();
        },
        [this](DehydratorClientService&) { onStatus(DehydratorStatus()); });
}

bool DehydratorModel::warnings() const
{
    return warningsFlag;
}

const DehydratorStatus& DehydratorModel::status() const
{
    return cached;
}

// The status and the switch, one load each so the reads go out side by side; both are reported
// once both have landed, the switch first. A failed read leaves the defaults, which the model
// then reports as read.
void DehydratorModel::load()
{
    follower->loadTogether<DehydratorClientService>(
        [](DehydratorClientService& service) {
            DehydratorStatus status;
            service.getCurrentStatus(status);
            return status;
        },
        [](DehydratorClientService& service) {
            bool enable = false;
            service.getEnable(enable);
            return enable;
        },
        [this](DehydratorStatus status, bool enable) {
            onEnableChanged(enable);
            announce(cached, status, true);
            setWarnings(judge(status));
            cached = std::move(status);
            emit statusReceived();
        },
        DehydratorStatusLoad, DehydratorEnableLoad);
}

void DehydratorModel::onStatus(DehydratorStatus status)
{
    announce(cached, status, false);
    setWarnings(judge(status));
    cached = std::move(status);
    emit statusReceived();
}

void DehydratorModel::onEnableChanged(bool enable)
{
    enabled = enable;
    // Disabling clears the flag at once; enabling waits for the next status to be judged.
    setWarnings(warningsFlag && enable);
}

void DehydratorModel::announce(const DehydratorStatus& before, const DehydratorStatus& after, bool all)
{
    announceChanges(*this, Flags, before, after, all);
    announceChanges(*this, Readings, before, after, all);
}

bool DehydratorModel::judge(const DehydratorStatus& status) const
{
    // A high flow and the running states are information, not warnings.
    return enabled
           && (!status.connected() || status.totalalarm() || status.maintrequired() || status.highlastruntime()
               || status.hightemperature() || status.highhumidity() || status.lowoutletpressure()
               || status.highoutletpressure());
}

void DehydratorModel::setWarnings(bool on)
{
    if (on == warningsFlag)
        return;
    warningsFlag = on;
    emit warningsChanged(on);
}

} // namespace Zelvorin
