#include "connection/LivenessCheck.h"

#include "connection/ControllerWatch.h"
#include "connection/EmptyUnaryCall.h"
#include "connection/QueueTimer.h"

#include <grpcpp/channel.h>

#include <optional>

namespace Zelvorin {

// The controller's version: a read the client makes anyway (the help window's), so the probe
// asks nothing a controller is not asked otherwise, and its request is empty.
const char* const LivenessCheck::ProbeMethod = "/Zelvorin.Norvex.System.GrpcService/GetVersion";

namespace {

struct Probe : Grpc::EmptyUnaryCall
{
    void start(const std::shared_ptr<grpc::Channel>& channel, grpc::CompletionQueue* queue,
               std::shared_ptr<ControllerWatch> told)
    {
        QMutexLocker lock(&mutex);
        watch = std::move(told);
        context.set_deadline(std::chrono::system_clock::now() + watch->silenceLimit());
        // Registered, so the end of the connection cancels it; the mark leaves it to its deadline.
        flight.emplace(*watch, &context, false);
        sentAt = watch->now();
        // A GetVersionRequest has no fields.
        send(channel, LivenessCheck::ProbeMethod, queue);
    }

    void onFinished() override
    {
        QMutexLocker lock(&mutex);
        markFinished();
        const bool ended = flight->cut() == ControllerWatch::InFlight::Cut::Ended;
        flight.reset();
        watch->probeEnded();
        if (ended)
            return;
        if (ControllerWatch::isAnswer(status.error_code()))
            watch->roundTrip(watch->now() - sentAt);
        watch->callEnded(status.error_code());
        if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED) {
            // Asked and not answered within the silence limit: the watch's own check marks it as
            // well, unless something was no longer expected meanwhile.
            watch->checkSilence();
        }
    }

    std::shared_ptr<ControllerWatch> watch;
    std::optional<ControllerWatch::InFlight> flight;
    Clock::Time sentAt;
};

} // namespace

LivenessCheck::LivenessCheck(std::shared_ptr<grpc::Channel> channel, grpc::CompletionQueue* queue,
                             std::shared_ptr<ControllerWatch> watch)
    : channel(std::move(channel))
    , queue(queue)
    , watch(std::move(watch))
{
    timer = std::make_unique<Grpc::QueueTimer>(queue, this->watch->limits().livenessCheck, [this] { check(); });
    timer->start();
}

LivenessCheck::~LivenessCheck()
{
    timer.reset();
}

void LivenessCheck::check()
{
    if (channel && watch->isReconnecting() && channel->GetState(false) == GRPC_CHANNEL_READY)
        watch->linkBack();
    watch->checkSilence();
    if (channel && watch->takeProbe())
        std::make_shared<Probe>()->start(channel, queue, watch);
}

} // namespace Zelvorin
