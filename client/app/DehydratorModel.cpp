#include "app/DehydratorModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/FieldTable.h"
#include "services/DehydratorClientService.h"

#include <array>

namespace Zelvorin {

using Norvex::Dehydrator::Status;

namespace {

using Flag = Field<Status, DehydratorModel, bool>;
using Reading = Field<Status, DehydratorModel, double>;

// In the order views expect the changes: the flags first, then the readings.
const std::array<Flag, 13> Flags{{
    {&Status::connected, &DehydratorModel::connectedChanged},
    {&Status::system, &DehydratorModel::systemStatusChanged},
    {&Status::compressor, &DehydratorModel::compressorChanged},
    {&Status::fan, &DehydratorModel::fanChanged},
    {&Status::heater, &DehydratorModel::heaterChanged},
    {&Status::totalalarm, &DehydratorModel::totalAlarmChanged},
    {&Status::maintrequired, &DehydratorModel::maintenanceRequiredChanged},
    {&Status::highlastruntime, &DehydratorModel::highLastRuntimeChanged},
    {&Status::hightemperature, &DehydratorModel::highTemperatureChanged},
    {&Status::highhumidity, &DehydratorModel::highHumidityChanged},
    {&Status::lowoutletpressure, &DehydratorModel::lowOutletPressureChanged},
    {&Status::highoutletpressure, &DehydratorModel::highOutletPressureChanged},
    {&Status::highflow, &DehydratorModel::highFlowChanged},
}};

const std::array<Reading, 7> Readings{{
    {&Status::outletpressure, &DehydratorModel::outletPressureChanged},
    {&Status::tankpressure, &DehydratorModel::tankPressureChanged},
    {&Status::humidity, &DehydratorModel::humidityChanged},
    {&Status::flow, &DehydratorModel::flowChanged},
    {&Status::temperature, &DehydratorModel::temperatureChanged},
    {&Status::runtime, &DehydratorModel::runtimeChanged},
    {&Status::lastruntime, &DehydratorModel::lastRuntimeChanged},
}};

} // namespace

DehydratorModel::DehydratorModel(AppData& data, QObject* parent)
    : QObject(parent)
    , data(data)
{
    auto* follower = new ChannelFollower(data, this);
    follower->follow<DehydratorClientService>(
        [this, follower](DehydratorClientService& service) {
            follower->link(&service, &DehydratorClientService::statusReady, this, &DehydratorModel::onStatus);
            follower->link(&service, &DehydratorClientService::onEnableChanged, this,
                           &DehydratorModel::onEnableChanged);
            load(service);
        },
        [this](DehydratorClientService&) { onStatus(Status()); });
}

bool DehydratorModel::warnings() const
{
    return warningsFlag;
}

const Status& DehydratorModel::status() const
{
    return cached;
}

void DehydratorModel::load(DehydratorClientService& service)
{
    // A failed read leaves the defaults, which the model then reports as read.
    Status fetched;
    service.getCurrentStatus(fetched);
    bool enable = false;
    service.getEnable(enable);

    onEnableChanged(enable);
    announce(cached, fetched, true);
    setWarnings(judge(fetched));
    cached = fetched;
    emit statusReceived();
}

void DehydratorModel::onStatus(Status status)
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

void DehydratorModel::announce(const Status& before, const Status& after, bool all)
{
    announceChanges(*this, Flags, before, after, all);
    announceChanges(*this, Readings, before, after, all);
}

bool DehydratorModel::judge(const Status& status) const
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
