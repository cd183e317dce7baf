/*
 * Supplies the parts of the stub's call rules that need no template: the statuses for calls the
 * watch ended, the reports to the watch and the idle limit of blocking reads. ClientStub passes a
 * finished call's status through cutStatus first and reports the result after, so the watch hears
 * of the translated outcome.
 */
#include "services/ClientStub.h"

#include "common.pb.h"

namespace Zelvorin {

// Their words are the outcome's (CallOutcome), not gRPC's.
grpc::Status notAnsweringStatus()
{
    return grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, std::string());
}

grpc::Status connectionEndedStatus()
{
    return grpc::Status(grpc::StatusCode::CANCELLED, std::string());
}

namespace Detail {

bool isAnswer(const grpc::Status& status)
{
    return ControllerWatch::isAnswer(status.error_code());
}

void reportOutcome(ControllerWatch& watch, const grpc::Status& status)
{
    watch.callEnded(status.error_code());
}

grpc::Status cutStatus(ControllerWatch::InFlight::Cut cut, const grpc::Status& status)
{
    // A call can finish just as the watch cuts it; any status but CANCELLED is then its real
    // outcome and is kept.
    if (status.error_code() != grpc::StatusCode::CANCELLED)
        return status;
    switch (cut) {
    case ControllerWatch::InFlight::Cut::NotAnswering:
        return notAnsweringStatus();
    case ControllerWatch::InFlight::Cut::Ended:
        return connectionEndedStatus();
    case ControllerWatch::InFlight::Cut::None:
        break;
    }
    return status;
}

// The thread starts last, when the fields it reads are already set. The context has to outlive
// this object.
IdleCancel::IdleCancel(grpc::ClientContext* context, std::chrono::milliseconds limit, std::chrono::milliseconds first)
    : idle(limit)
    , first(first)
    , last(std::chrono::steady_clock::now())
    , thread([this, context] { watch(context); })
{
}

IdleCancel::~IdleCancel()
{
    {
        // Set under the lock, so the thread cannot miss the wake between testing done and starting
        // to wait.
        const std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    thread.join();
}

void IdleCancel::touch()
{
    const std::lock_guard lock(mutex);
    last = std::chrono::steady_clock::now();
    touched = true;
}

std::chrono::milliseconds IdleCancel::limit() const
{
    const std::lock_guard lock(mutex);
    return touched ? idle : first;
}

bool IdleCancel::expired() const
{
    const std::lock_guard lock(mutex);
    return fired;
}

void IdleCancel::watch(grpc::ClientContext* context)
{
    std::unique_lock lock(mutex);
    while (!done) {
        // Worked out afresh on each pass, since touch() wakes nobody: with both limits at 10 s and
        // a message at 4 s, the thread wakes at 10 s, finds 14 s due and waits on.
        const auto due = last + (touched ? idle : first);
        if (std::chrono::steady_clock::now() >= due) {
            fired = true;
            context->TryCancel();
            return;
        }
        wake.wait_until(lock, due);
    }
}

Core::Status idleFailure(std::chrono::milliseconds limit)
{
    // Whole seconds only: 30000 ms reads "30 s", while 500 ms gives zero seconds and reads "500
    // ms".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    const QString wait = seconds > 0 ? QStringLiteral("%1 s").arg(seconds) : QStringLiteral("%1 ms").arg(limit.count());
    return Core::Status(ErrorGrpc,
                        QStringLiteral("The controller sent nothing for %1; the transfer was stopped.").arg(wait));
}

} // namespace Detail

} // namespace Zelvorin
