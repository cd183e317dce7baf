/*
 * Holds the last dehydrator status and turns each arriving one into per-field signals, a warnings
 * flag and a closing statusReceived(). A status is either pushed into onStatus() or read by
 * load(), which hands it to showRead(). Both paths compare it with the cache, judge it, store it
 * and clear the unread mark, in that order. The enable setting arrives separately and gates the
 * judging, so it has to be known before a status is judged.
 */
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

// These compare as doubles without a tolerance, so the smallest drift is announced, and a reading
// that stays NaN is announced again with each status.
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
            // The slots are linked before load() starts, so a status or a switch change that
            // arrives while the reads are out is not missed.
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

bool DehydratorModel::isUnread() const
{
    return unread;
}

// The switch and the status, one load each so the reads go out side by side; both are reported
// once both have landed, the switch first. A failed read is made again; meanwhile the status is
// marked unread and nothing is announced of it, and an unread switch raises no warnings.
void DehydratorModel::load()
{
    // Cleared before the reads start, so that a failed status read can tell whether a status was
    // pushed in the meantime.
    brought = false;
    follower->loadTogetherRetrying<DehydratorClientService>(
        [](DehydratorClientService& service) {
            ValueRead<bool> read;
            read.status = service.getEnable(read.value);
            return read;
        },
        [](DehydratorClientService& service) {
            ValueRead<DehydratorStatus> read;
            read.status = service.getCurrentStatus(read.value);
            return read;
        },
        [this](const ValueRead<bool>& read) { onEnableChanged(read.wasRead() && read.value); },
        [this](ValueRead<DehydratorStatus> read) {
            // A failed read marks the cache unread only if nothing was pushed since load() began;
            // otherwise the cache already holds a status from this start and stays valid.
            if (read.wasRead())
                showRead(std::move(read.value));
            else if (!brought)
                setUnread(true);
        },
        DehydratorEnableLoad, DehydratorStatusLoad);
}

void DehydratorModel::showRead(DehydratorStatus status)
{
    brought = true;
    // Passing true announces fields equal to the cache as well: if the cached flow is 0 and the
    // read one is 0, flowChanged(0) still goes out.
    announce(cached, status, true);
    setWarnings(judge(status));
    // Stored last because the steps above still need the old cache and the unmoved status. A slot
    // called directly from a field signal or from warningsChanged() therefore still gets the
    // previous status from status(); statusReceived() is the signal after which the new one can be
    // read.
    cached = std::move(status);
    setUnread(false);
    emit statusReceived();
}

// A pushed status announces differences only: if just the heater goes from off to on,
// heaterChanged(true) is the one field signal, and statusReceived() follows even when no field
// changed.
void DehydratorModel::onStatus(DehydratorStatus status)
{
    brought = true;
    announce(cached, status, false);
    setWarnings(judge(status));
    cached = std::move(status);
    setUnread(false);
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

// Uses the enable setting as it stands at the call, which is why load() reports the switch before
// the status. With the switch off, even a total alarm gives false; with it on, a lost connection
// alone is enough for true.
bool DehydratorModel::judge(const DehydratorStatus& status) const
{
    // A high flow and the running states are information, not warnings.
    return enabled
           && (!status.connected() || status.totalalarm() || status.maintrequired() || status.highlastruntime()
               || status.hightemperature() || status.highhumidity() || status.lowoutletpressure()
               || status.highoutletpressure());
}

void DehydratorModel::setUnread(bool on)
{
    // Repeated failures of the same read emit one unreadChanged(true), and the next status emits
    // one unreadChanged(false).
    if (on == unread)
        return;
    unread = on;
    emit unreadChanged(on);
}

void DehydratorModel::setWarnings(bool on)
{
    if (on == warningsFlag)
        return;
    // Set before the signal, so a slot that asks warnings() gets the new value.
    warningsFlag = on;
    emit warningsChanged(on);
}

} // namespace Zelvorin
