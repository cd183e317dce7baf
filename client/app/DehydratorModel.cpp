#include "app/DehydratorModel.h"

#include "app/AppData.h"
#include "services/ClientServiceIdentity.h"
#include "services/DehydratorClientService.h"
#include "services/GetClientService.h"

#include <array>

namespace Zelvorin {

using Norvex::Dehydrator::Status;

namespace {

template <class Value>
struct Field
{
    Value (Status::*read)() const;
    void (DehydratorModel::*announce)(Value);
};

// In the order views expect the changes: the flags first, then the readings.
const std::array<Field<bool>, 13> Flags{{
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

const std::array<Field<double>, 7> Readings{{
    {&Status::outletpressure, &DehydratorModel::outletPressureChanged},
    {&Status::tankpressure, &DehydratorModel::tankPressureChanged},
    {&Status::humidity, &DehydratorModel::humidityChanged},
    {&Status::flow, &DehydratorModel::flowChanged},
    {&Status::temperature, &DehydratorModel::temperatureChanged},
    {&Status::runtime, &DehydratorModel::runtimeChanged},
    {&Status::lastruntime, &DehydratorModel::lastRuntimeChanged},
}};

// Not-equal, so a NaN on either side is a change.
template <class Value, std::size_t Count>
void announceFields(DehydratorModel& model, const std::array<Field<Value>, Count>& fields, const Status& before,
                    const Status& after, bool all)
{
    for (const Field<Value>& field : fields) {
        const Value value = (after.*field.read)();
        if (all || (before.*field.read)() != value)
            (model.*field.announce)(value);
    }
}

QSharedPointer<DehydratorClientService> dehydratorService(AppData& data)
{
    return getClientService<DehydratorClientService>(&data.serviceManager,
                                                     QString::fromLatin1(ClientServiceIds::Dehydrator.id));
}

} // namespace

DehydratorModel::DehydratorModel(AppData& data, QObject* parent)
    : QObject(parent)
    , data(data)
{
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &DehydratorModel::onStreamsStarted);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &DehydratorModel::onStreamsStopped);
}

bool DehydratorModel::warnings() const
{
    return warningsFlag;
}

const Status& DehydratorModel::status() const
{
    return cached;
}

void DehydratorModel::onStreamsStarted()
{
    const QSharedPointer<DehydratorClientService> service = dehydratorService(data);
    if (!service)
        return;
    // Unique, so a second start without a stop in between still delivers each message once.
    const auto type = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(service.data(), &DehydratorClientService::statusReady, this, &DehydratorModel::onStatus, type);
    connect(service.data(), &DehydratorClientService::onEnableChanged, this, &DehydratorModel::onEnableChanged,
            type);

    // A failed read leaves the defaults, which the model then reports as read.
    Status fetched;
    service->getCurrentStatus(fetched);
    bool enable = false;
    service->getEnable(enable);

    onEnableChanged(enable);
    announce(cached, fetched, true);
    setWarnings(judge(fetched));
    cached = fetched;
    emit statusReceived();
}

void DehydratorModel::onStreamsStopped()
{
    const QSharedPointer<DehydratorClientService> service = dehydratorService(data);
    if (!service)
        return;
    disconnect(service.data(), &DehydratorClientService::statusReady, this, &DehydratorModel::onStatus);
    disconnect(service.data(), &DehydratorClientService::onEnableChanged, this, &DehydratorModel::onEnableChanged);
    onStatus(Status());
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
    announceFields(*this, Flags, before, after, all);
    announceFields(*this, Readings, before, after, all);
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
