#include "connection/ControllerWatch.h"

#include "connection/ConnectionLog.h"

#include <QDebug>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status_code_enum.h>

#include <algorithm>

namespace Zelvorin {

namespace {

// The round trip follows the last few exchanges, and forgets those this much older than the newest,
// so a link that became slower is judged by what it is now; without newer ones the last stand.
constexpr std::size_t RoundTripSamples = 16;
constexpr std::chrono::seconds RoundTripMemory{30};

} // namespace

ControllerWatch::ControllerWatch(CallLimits limits, std::shared_ptr<Clock> clock)
    : clock(clock ? std::move(clock) : std::make_shared<SteadyClock>())
    , callLimits(limits)
{
    lastSign.store(ticks());
    expectedSince.store(ticks());
}

CallLimits ControllerWatch::limits() const
{
    const std::lock_guard lock(mutex);
    return callLimits;
}

void ControllerWatch::setLimits(CallLimits next)
{
    const std::lock_guard lock(mutex);
    callLimits = next;
}

void ControllerWatch::lifeSign()
{
    if (ended.load())
        return;
    lastSign.store(ticks());
    // Every status passes here: only a mark costs more than a load.
    if (notAnswering.load() && notAnswering.exchange(false)) {
        qCDebug(lcConnection, "The controller answers again");
        emit answeringChanged(true);
    }
}

void ControllerWatch::roundTrip(std::chrono::nanoseconds took)
{
    const std::lock_guard lock(mutex);
    samples.push_back({clock->now(), took});
    while (samples.size() > RoundTripSamples)
        samples.pop_front();
}

std::chrono::milliseconds ControllerWatch::roundTripEstimate() const
{
    const std::lock_guard lock(mutex);
    if (samples.empty())
        return std::chrono::milliseconds(0);
    const Clock::Time since = samples.back().at - RoundTripMemory;
    std::chrono::nanoseconds lowest = std::chrono::nanoseconds::max();
    for (const Sample& sample : samples) {
        if (sample.at >= since)
            lowest = std::min(lowest, sample.took);
    }
    return std::chrono::ceil<std::chrono::milliseconds>(lowest);
}

std::chrono::milliseconds ControllerWatch::silenceLimit() const
{
    const CallLimits figures = limits();
    return std::max(figures.livenessFloor, figures.livenessFactor * roundTripEstimate());
}

void ControllerWatch::expectLife(bool expected)
{
    if (expected && !streamsExpected.load())
        expectedSince.store(ticks());
    streamsExpected.store(expected);
    // Nothing expected, nothing missed: a mark left from before would stand over a login or a
    // reconnection to a controller that answers.
    if (!expected && !ended.load() && notAnswering.exchange(false)) {
        qCDebug(lcConnection, "Nothing is expected of the controller any longer; its mark is lifted");
        emit answeringChanged(true);
    }
}

// Only while something comes regularly (the streams, the keep-alive) does silence tell a stall
// from a slow answer: a call out alone has its own deadline.
void ControllerWatch::checkSilence()
{
    if (ended.load() || notAnswering.load() || !streamsExpected.load())
        return;
    const Ticks since = std::max(lastSign.load(), expectedSince.load());
    const std::chrono::steady_clock::duration silent(ticks() - since);
    if (silent >= silenceLimit())
        markNotAnswering();
}

void ControllerWatch::markNotAnswering()
{
    bool marked = false;
    {
        // The mark is set with the lock held: a call registered after it knows it went out marked.
        const std::lock_guard lock(mutex);
        if (ended.load())
            return;
        marked = !notAnswering.exchange(true);
        // Only what was out when the stall was found: a call made while marked has its own
        // short deadline.
        for (InFlight* flight : flights) {
            if (marked && flight->gated && !flight->whileMarked && flight->wasCut == InFlight::Cut::None) {
                flight->wasCut = InFlight::Cut::NotAnswering;
                flight->call->TryCancel();
            }
        }
    }
    if (marked) {
        qCWarning(lcConnection, "The controller is not answering; calls wait for it a short while only until it "
                                "answers again");
        emit answeringChanged(false);
    }
}

std::chrono::milliseconds ControllerWatch::callDeadline(bool marked) const
{
    const std::chrono::milliseconds deadline = limits().unaryDeadline;
    return marked ? std::min(deadline, silenceLimit()) : deadline;
}

std::chrono::milliseconds ControllerWatch::probeAfter() const
{
    const std::chrono::milliseconds limit = silenceLimit();
    const std::chrono::milliseconds trip = roundTripEstimate();
    const std::chrono::milliseconds room = std::max(trip / 2, std::chrono::milliseconds(250));
    return std::max(limit / 3, limit - trip - room);
}

bool ControllerWatch::takeProbe()
{
    if (ended.load() || !streamsExpected.load())
        return false;
    const std::chrono::milliseconds after = probeAfter();
    const Clock::Time now = clock->now();
    const Clock::Time since(Clock::Time::duration(std::max(lastSign.load(), expectedSince.load())));
    if (now - since < after)
        return false;
    const std::lock_guard lock(mutex);
    if (probes >= ProbesOut || (probes > 0 && now - lastProbe < after))
        return false;
    ++probes;
    lastProbe = now;
    return true;
}

void ControllerWatch::probeEnded()
{
    const std::lock_guard lock(mutex);
    probes = std::max(0, probes - 1);
}

bool ControllerWatch::isAnswer(int grpcCode)
{
    switch (grpcCode) {
    case grpc::StatusCode::CANCELLED:
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::UNAVAILABLE:
    case grpc::StatusCode::UNKNOWN:
    case grpc::StatusCode::INTERNAL:
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
        return false;
    default:
        return true;
    }
}

void ControllerWatch::callEnded(int grpcCode)
{
    if (isAnswer(grpcCode))
        lifeSign();
    if (grpcCode == grpc::StatusCode::UNAUTHENTICATED)
        reportUnauthenticated();
}

void ControllerWatch::end()
{
    const std::lock_guard lock(mutex);
    if (ended.exchange(true))
        return;
    notAnswering.store(false);
    for (InFlight* flight : flights) {
        if (flight->wasCut == InFlight::Cut::None)
            flight->call->TryCancel();
        flight->wasCut = InFlight::Cut::Ended;
    }
}

void ControllerWatch::reportUnauthenticated()
{
    if (!ended.load())
        emit loginExpired();
}

ControllerWatch::InFlight::InFlight(ControllerWatch& watch, grpc::ClientContext* call, bool gated)
    : watch(watch)
    , call(call)
    , gated(gated)
{
    const std::lock_guard lock(watch.mutex);
    watch.flights.push_back(this);
    // Ended between the caller's check and here. A mark set from here on ends a gated call; one
    // set before leaves it to the short deadline its caller gives it.
    whileMarked = watch.notAnswering.load();
    if (watch.ended.load()) {
        wasCut = Cut::Ended;
        call->TryCancel();
    }
}

ControllerWatch::InFlight::~InFlight()
{
    const std::lock_guard lock(watch.mutex);
    watch.flights.erase(std::find(watch.flights.begin(), watch.flights.end(), this));
}

bool ControllerWatch::InFlight::ranOutUnderMark(int grpcCode) const
{
    return cut() == Cut::NotAnswering || (whileMarked && grpcCode == int(grpc::StatusCode::DEADLINE_EXCEEDED));
}

ControllerWatch::InFlight::Cut ControllerWatch::InFlight::cut() const
{
    const std::lock_guard lock(watch.mutex);
    return wasCut;
}

} // namespace Zelvorin
