#include "connection/ControllerWatch.h"

#include "connection/ConnectionLog.h"

#include <QDebug>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status_code_enum.h>

#include <algorithm>

namespace Zelvorin {

namespace {

std::chrono::milliseconds upToMs(std::chrono::nanoseconds span)
{
    return std::chrono::ceil<std::chrono::milliseconds>(span);
}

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
    const Ticks now = ticks();
    lastSign.store(now);
    // The silence ended: its room with it. A transport that goes from now on has a new one.
    if (reconnecting.load() || excusing.load()) {
        const std::lock_guard lock(mutex);
        if (reconnecting.exchange(false))
            linkChangedAt = now;
        excusing.store(false);
        room = 0;
        excused = 0;
    }
    // Every status passes here: only a mark costs more than a load. A check that set the mark
    // without this sign has told it by the time the lock is ours, so the lift is told after it.
    if (notAnswering.load()) {
        const std::lock_guard tell(telling);
        if (notAnswering.exchange(false)) {
            qCDebug(lcConnection, "The controller answers again");
            emit answeringChanged(true);
        }
    }
}

void ControllerWatch::roundTrip(std::chrono::nanoseconds took)
{
    const std::lock_guard lock(mutex);
    if (spansLinkChange(took))
        return;
    // Longer than the retransmission timer, a chunk was resent on the way, which the answer's
    // allowance for a resent chunk covers already: it counts as the timer, so the spread follows
    // the link's own and not each resend's wait.
    const std::chrono::nanoseconds timer = trips.measured ? retransmissionTimer() : took;
    take(std::clamp(took, std::chrono::nanoseconds(0), std::min(timer, span().limit)), true);
    paced = trips;
}

// A call out while the link went or came back measured the reconnection, not the link: as TCP
// takes no round trip from a resent segment (Karn), it is left out.
bool ControllerWatch::spansLinkChange(std::chrono::nanoseconds took) const
{
    return reconnecting.load() || ticks() - took.count() <= linkChangedAt;
}

// RFC 6298: the first round trip R gives SRTT = R and RTTVAR = R/2; each later one
// RTTVAR = 3/4 RTTVAR + 1/4 |SRTT - R|, then SRTT = 7/8 SRTT + 1/8 R. A link that slows shows in
// the deviation from its first slower round trip on.
void ControllerWatch::take(std::chrono::nanoseconds sample, bool spreadMayFall)
{
    if (!trips.measured) {
        trips = {true, sample, sample / 2};
        return;
    }
    const std::chrono::nanoseconds off = trips.smoothed > sample ? trips.smoothed - sample : sample - trips.smoothed;
    const std::chrono::nanoseconds deviation = (3 * trips.deviation + off) / 4;
    trips.deviation = spreadMayFall ? deviation : std::max(trips.deviation, deviation);
    trips.smoothed = (7 * trips.smoothed + sample) / 8;
}

void ControllerWatch::keepAliveEnded(int grpcCode, std::chrono::nanoseconds took)
{
    if (ended.load())
        return;
    if (isAnswer(grpcCode)) {
        keepAlive.store(KeepAlive::InTime);
        roundTrip(took);
        return;
    }
    keepAlive.store(KeepAlive::Missed);
    // One that ran out while the controller is marked says it is silent, not that the link is slow.
    if (grpcCode != grpc::StatusCode::DEADLINE_EXCEEDED || notAnswering.load())
        return;
    const std::lock_guard lock(mutex);
    const std::chrono::nanoseconds deadline = callLimits.keepAliveDeadline;
    if ((!trips.measured || deadline > trips.smoothed) && !spansLinkChange(took))
        take(deadline, false);
}

// The silence the controller kept before the link went is its own, and so is the one it keeps
// across reconnections: the room is set once per silence, at its first lost transport, to what the
// limit had left then, and every reconnection until the next sign of life takes from it. So a
// stall is shown within the limit and a handshake however often its transport goes.
void ControllerWatch::linkWent()
{
    const std::lock_guard lock(mutex);
    if (ended.load() || reconnecting.load())
        return;
    const Ticks now = ticks();
    if (!excusing.load()) {
        const Ticks handshake = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    HandshakeRoundTrips * retransmissionTimer())
                                    .count();
        room = std::clamp<Ticks>(span().limit.count() - countedSilence(now), 0, handshake);
        excused = 0;
        excusing.store(true);
    }
    wentAt = now;
    linkChangedAt = now;
    reconnecting.store(true);
}

void ControllerWatch::linkBack()
{
    const std::lock_guard lock(mutex);
    if (ended.load() || !reconnecting.exchange(false))
        return;
    const Ticks now = ticks();
    excused = std::min(room, excused + (now - wentAt));
    linkChangedAt = now;
}

ControllerWatch::Ticks ControllerWatch::countedSilence(Ticks now) const
{
    const Ticks since = std::max(lastSign.load(), expectedSince.load());
    Ticks excuse = 0;
    if (excusing.load())
        excuse = std::min(room, excused + (reconnecting.load() ? now - wentAt : 0));
    return now - since - excuse;
}

// Before the first keep-alive of the streams has ended, one is expected in time where the round
// trip is within its deadline: so a near link is not asked while its first keep-alive is due, and a
// far one is asked from the start.
bool ControllerWatch::keepAliveAnswersInTime() const
{
    switch (keepAlive.load()) {
    case KeepAlive::InTime:
        return true;
    case KeepAlive::Missed:
        return false;
    case KeepAlive::Unknown:
        break;
    }
    const std::lock_guard lock(mutex);
    return trips.smoothed < callLimits.keepAliveDeadline;
}

std::chrono::milliseconds ControllerWatch::smoothedRoundTrip() const
{
    const std::lock_guard lock(mutex);
    return upToMs(trips.smoothed);
}

std::chrono::milliseconds ControllerWatch::roundTripDeviation() const
{
    const std::lock_guard lock(mutex);
    return upToMs(trips.deviation);
}

std::chrono::nanoseconds ControllerWatch::retransmissionTimer() const
{
    return trips.smoothed + 4 * trips.deviation;
}

std::chrono::milliseconds ControllerWatch::roundTripEstimate() const
{
    const std::lock_guard lock(mutex);
    return upToMs(retransmissionTimer());
}

// A probe's answer may take the smoothed round trip and, on top, a chunk resent (a round trip and
// `resendWait`) or the link's spread (four mean deviations, as the retransmission timer allows),
// whichever is more, and the check's tick before it goes out. Spread past a resent chunk and
// another round trip tells of a controller at work, not of the link, and is not waited for. The
// probe goes out half a smoothed round trip into the silence, so a stall shows within the limit
// a far link needs.
ControllerWatch::Span ControllerWatch::span() const
{
    return span(trips);
}

ControllerWatch::Span ControllerWatch::span(const RoundTrips& from) const
{
    const std::chrono::nanoseconds resent = from.smoothed + callLimits.resendWait;
    const std::chrono::nanoseconds late = std::clamp<std::chrono::nanoseconds>(4 * from.deviation, resent,
                                                                                 from.smoothed + resent);
    const std::chrono::nanoseconds answerWithin = from.smoothed + late + callLimits.livenessCheck;
    const std::chrono::nanoseconds limit =
        std::max<std::chrono::nanoseconds>(callLimits.livenessFloor, from.smoothed / 2 + answerWithin);
    return {answerWithin, limit};
}

std::chrono::milliseconds ControllerWatch::silenceLimit() const
{
    const std::lock_guard lock(mutex);
    return upToMs(span().limit);
}

void ControllerWatch::expectLife(bool expected)
{
    // The keep-alive of the streams now running has yet to be answered; the silence starts afresh.
    if (expected && !streamsExpected.load()) {
        const std::lock_guard lock(mutex);
        expectedSince.store(ticks());
        keepAlive.store(KeepAlive::Unknown);
        excusing.store(false);
        room = 0;
        excused = 0;
    }
    streamsExpected.store(expected);
    // Nothing expected, nothing missed: a mark left from before would stand over a login or a
    // reconnection to a controller that answers.
    if (!expected && !ended.load()) {
        const std::lock_guard tell(telling);
        if (notAnswering.exchange(false)) {
            qCDebug(lcConnection, "Nothing is expected of the controller any longer; its mark is lifted");
            emit answeringChanged(true);
        }
    }
}

// Only while something comes regularly (the streams, the keep-alive) does silence tell a stall
// from a slow answer: a call out alone has its own deadline.
void ControllerWatch::checkSilence()
{
    if (ended.load() || notAnswering.load() || !streamsExpected.load())
        return;
    // The check's instant: a sign of life from here on is not silence it saw.
    const Ticks now = ticks();
    const std::lock_guard tell(telling);
    {
        // The last sign, the excuse and the time down are read as one. Time without a connection
        // is not the controller's silence, as far as `linkWent` allows; a controller gone for good
        // is left to the channel's grace.
        const std::lock_guard lock(mutex);
        const std::chrono::steady_clock::duration counted(countedSilence(now));
        if (ended.load() || counted < upToMs(span().limit)
            || !setMark(std::max(lastSign.load(), expectedSince.load())))
            return;
    }
    qCWarning(lcConnection, "The controller is not answering; calls wait for it a short while only until it answers "
                            "again");
    emit answeringChanged(false);
}

// A sign of life stored before the mark was is seen here (both are sequentially consistent), or it
// saw the mark and lifts it: the mark never stands over a sign it did not count.
bool ControllerWatch::setMark(Ticks since)
{
    if (notAnswering.exchange(true))
        return false;
    if (std::max(lastSign.load(), expectedSince.load()) != since) {
        notAnswering.store(false);
        return false;
    }
    // Only what was out when the stall was found: a call made while marked has its own short
    // deadline.
    for (InFlight* flight : flights) {
        if (flight->gated && !flight->whileMarked && flight->wasCut == InFlight::Cut::None) {
            flight->wasCut = InFlight::Cut::NotAnswering;
            flight->call->TryCancel();
        }
    }
    return true;
}

void ControllerWatch::markNotAnswering()
{
    const std::lock_guard tell(telling);
    {
        // The mark is set with the lock held: a call registered after it knows it went out marked.
        const std::lock_guard lock(mutex);
        if (ended.load() || !setMark(std::max(lastSign.load(), expectedSince.load())))
            return;
    }
    qCWarning(lcConnection, "The controller is not answering; calls wait for it a short while only until it answers "
                            "again");
    emit answeringChanged(false);
}

std::chrono::milliseconds ControllerWatch::callDeadline(bool marked) const
{
    const std::chrono::milliseconds deadline = limits().unaryDeadline;
    return marked ? std::min(deadline, silenceLimit()) : deadline;
}

std::chrono::milliseconds ControllerWatch::probeAfter() const
{
    const std::lock_guard lock(mutex);
    const Span figures = span();
    return std::chrono::floor<std::chrono::milliseconds>(figures.limit - figures.answerWithin);
}

// Spaced from the one before whatever became of it: one refused or failed at once (the channel
// reconnecting, an overloaded controller) would otherwise free its slot for the next check.
bool ControllerWatch::takeProbe()
{
    // Nothing answers over a link that is being made again; a probe queued for it would measure
    // the handshake.
    if (ended.load() || !streamsExpected.load() || reconnecting.load() || keepAliveAnswersInTime())
        return false;
    const std::chrono::milliseconds after = probeAfter();
    const Clock::Time now = clock->now();
    const Clock::Time since(Clock::Time::duration(std::max(lastSign.load(), expectedSince.load())));
    if (now - since < after)
        return false;
    const std::lock_guard lock(mutex);
    // As far apart as an answered probe's round: one that failed at once is not made again sooner,
    // nor one on a connection made again meanwhile. Of the round trips as the answers left them: a
    // keep-alive that runs out in a stall raises the estimate and would bring the probes closer.
    const Span answered = span(paced);
    const Clock::Time::duration pace = std::chrono::floor<std::chrono::milliseconds>(answered.limit - answered.answerWithin)
        + std::chrono::ceil<std::chrono::milliseconds>(paced.smoothed);
    if (probes >= ProbesOut || (probed && now - lastProbe < pace))
        return false;
    ++probes;
    probed = true;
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
