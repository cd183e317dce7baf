#pragma once

#include <memory>

namespace grpc {
class Channel;
class CompletionQueue;
} // namespace grpc

namespace Zelvorin {

class ControllerWatch;

namespace Grpc {
class QueueTimer;
}

// Judges, on the completion-queue thread, whether the controller of a connection still answers:
// every `livenessCheck` it looks at the watch's silence and, where the controller has sent
// nothing of its own for a while and its keep-alive is not answered in time, asks it with a
// probe, a cheap read with the silence limit as its deadline, at the watch's pace
// (`ControllerWatch::takeProbe`). The answer, a refusal included, is a sign of life and a round
// trip; a probe the controller leaves unanswered while something is expected marks it. The
// keep-alive cannot serve so over a far link: its deadline is shorter than the round trip.
class LivenessCheck
{
public:
    LivenessCheck(std::shared_ptr<grpc::Channel> channel, grpc::CompletionQueue* queue,
                  std::shared_ptr<ControllerWatch> watch);
    // No check runs once this returns; probes still out end with the watch.
    ~LivenessCheck();

    LivenessCheck(const LivenessCheck&) = delete;
    LivenessCheck& operator=(const LivenessCheck&) = delete;

    // The method a probe calls.
    static const char* const ProbeMethod;

private:
    void check();

    const std::shared_ptr<grpc::Channel> channel;
    grpc::CompletionQueue* const queue;
    const std::shared_ptr<ControllerWatch> watch;
    std::unique_ptr<Grpc::QueueTimer> timer;
};

} // namespace Zelvorin
