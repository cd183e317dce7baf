#pragma once

#include "connection/AsyncClientStream.h"
#include "connection/AsyncSentCall.h"
#include "connection/ControllerWatch.h"
#include "services/CallCancel.h"
#include "services/CallKeys.h"
#include "services/ApplyGrpcStatus.h"
#include "services/CallOutcome.h"

#include "Zelvorin/Core/Status.h"
#include "common.pb.h"

#include <QMutex>

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/support/async_unary_call.h>
#include <grpcpp/support/sync_stream.h>

#include <chrono>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

namespace Zelvorin {

// What a call that the mark of the controller ended returns: as one that ran out its deadline.
grpc::Status notAnsweringStatus();
// What a call of a connection that has gone returns.
grpc::Status connectionEndedStatus();

namespace Detail {

template <class Reply, class = void>
struct HasStatusReply : std::false_type
{
};

template <class Reply>
struct HasStatusReply<Reply, std::void_t<decltype(std::declval<const Reply&>().status())>>
    : std::is_same<std::decay_t<decltype(std::declval<const Reply&>().status())>, StatusReply>
{
};

inline Core::Status fromStatusReply(const StatusReply& reply)
{
    return Core::Status(reply.code(), QString::fromStdString(reply.description()));
}

// The server's answer in a reply: the reply itself, its `status` field, or success.
template <class Reply>
Core::Status replyStatus(const Reply& reply)
{
    if constexpr (std::is_same_v<Reply, StatusReply>)
        return fromStatusReply(reply);
    else if constexpr (HasStatusReply<Reply>::value)
        return fromStatusReply(reply.status());
    else
        return Core::Status(0);
}

struct IgnoreReply
{
    template <class Reply>
    void operator()(const Reply&) const
    {
    }
};

// Whether the controller answered the call, with a refusal or a reply; a call that ran out its
// time, was cancelled or lost its transport learnt nothing of it.
bool isAnswer(const grpc::Status& status);


// Tells the watch what a finished call learnt of the controller as a whole.
void reportOutcome(ControllerWatch& watch, const grpc::Status& status);

// What a call the watch ended returns; the status itself for one it did not.
grpc::Status cutStatus(ControllerWatch::InFlight::Cut cut, const grpc::Status& status);

// Cancels a blocking read that gets no message for the idle limit; one thread per read.
class IdleCancel
{
public:
    // `first` bounds the wait for the first message, `limit` each one after.
    IdleCancel(grpc::ClientContext* context, std::chrono::milliseconds limit, std::chrono::milliseconds first);
    ~IdleCancel();
    IdleCancel(const IdleCancel&) = delete;
    IdleCancel& operator=(const IdleCancel&) = delete;

    // A message arrived: the limit counts from now.
    void touch();
    // True once the limit ran out and the call was cancelled for it.
    bool expired() const;
    // The limit that ran out, or the one after the first message.
    std::chrono::milliseconds limit() const;

private:
    void watch(grpc::ClientContext* context);

    const std::chrono::milliseconds idle;
    const std::chrono::milliseconds first;
    bool touched = false;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point last;
    bool done = false;
    bool fired = false;
    std::thread thread;
};

// The result of a read the idle limit ended.
Core::Status idleFailure(std::chrono::milliseconds limit);

} // namespace Detail

// The stub of one server service, shared so that a call on a worker thread keeps the stub it
// started with while the GUI thread replaces or drops it. It carries the rules that every
// client service follows for unary calls, blocking readers and stream factories.
template <class GrpcService>
class ClientStub
{
public:
    using Stub = typename GrpcService::Stub;

    template <class Request, class Reply>
    using UnaryMethod = grpc::Status (Stub::*)(grpc::ClientContext*, const Request&, Reply*);
    template <class Request, class Reply>
    using ReaderMethod = std::unique_ptr<grpc::ClientReader<Reply>> (Stub::*)(grpc::ClientContext*, const Request&);
    template <class Request, class Reply>
    using PrepareMethod = std::unique_ptr<grpc::ClientAsyncResponseReader<Reply>> (Stub::*)(grpc::ClientContext*,
                                                                                          const Request&,
                                                                                          grpc::CompletionQueue*);
    template <class Request, class Reply>
    using AsyncReaderMethod = std::unique_ptr<grpc::ClientAsyncReader<Reply>> (Stub::*)(grpc::ClientContext*,
                                                                                        const Request&,
                                                                                        grpc::CompletionQueue*, void*);

    // A new stub for the channel, or none for a null channel; its calls share `watch` (one of the
    // stub's own without it, made here: calls run on pool threads, and a QObject made on one of
    // those would belong to a thread that goes away).
    void setChannel(std::shared_ptr<grpc::Channel> channel, std::shared_ptr<ControllerWatch> watch)
    {
        std::shared_ptr<Stub> next = channel ? std::shared_ptr<Stub>(GrpcService::NewStub(channel)) : nullptr;
        if (!watch)
            watch = std::make_shared<ControllerWatch>();
        QMutexLocker lock(&mutex);
        stub.swap(next);
        stubWatch = std::move(watch);
    }

    std::shared_ptr<Stub> get() const
    {
        QMutexLocker lock(&mutex);
        return stub;
    }

    // The unary call rule: code 1 and nothing sent without a stub; otherwise the server's
    // answer, overridden by a transport failure (an unanswered call ends at the deadline, "The
    // controller is not answering", one the link ended says "The connection to the controller
    // was lost", each with the code of its outcome, CallOutcome, a read's its own); `onReply` sees
    // the reply only when the call got through, whatever the server answered. A call out when
    // the controller is found not answering ends at once so; one made while it is taken so still
    // goes out, with the silence limit as its deadline, and its answer lifts the mark. Every call
    // of a connection that went fails at once, unsent.
    template <class Request, class Reply, class OnReply = Detail::IgnoreReply>
    Core::Status call(UnaryMethod<Request, Reply> method, const Request& request, OnReply&& onReply = OnReply()) const
    {
        return unary(method, request, std::forward<OnReply>(onReply), true);
    }

    // The same for a call that shares its request and reply with another of the service: `name`
    // tells what it changes.
    template <class Request, class Reply>
    Core::Status callNamed(const char* name, UnaryMethod<Request, Reply> method, const Request& request) const
    {
        return unary(method, request, Detail::IgnoreReply(), true, nullptr, name);
    }

    // The same, with each of `metadata` going with the call.
    template <class Request, class Reply>
    Core::Status callWith(const std::multimap<std::string, std::string>& metadata,
                          UnaryMethod<Request, Reply> method, const Request& request) const
    {
        return unary(method, request, Detail::IgnoreReply(), true, &metadata);
    }

    // The same, not ended by the mark and with its whole deadline: the login, which is made
    // before any keep-alive runs, and which the operator repeats at will. Its refusal as
    // unauthenticated is the answer to it, so it does not report an expired login.
    template <class Request, class Reply, class OnReply = Detail::IgnoreReply>
    Core::Status callEvenIfSilent(UnaryMethod<Request, Reply> method, const Request& request,
                                  OnReply&& onReply = OnReply()) const
    {
        return unary(method, request, std::forward<OnReply>(onReply), false);
    }

    // A unary call sent on `queue` and not waited for, ended at `deadline` at the latest; each of
    // `metadata` goes with it. It holds the stub it started with, so the channel may be dropped
    // at once. Nothing is sent without a stub.
    template <class Request, class Reply>
    std::shared_ptr<Grpc::AsyncSentCall> send(PrepareMethod<Request, Reply> method, const Request& request,
                                              grpc::CompletionQueue* queue, std::chrono::milliseconds deadline,
                                              const std::multimap<std::string, std::string>& metadata = {}) const
    {
        std::shared_ptr<Stub> current = get();
        if (!current || !queue)
            return nullptr;
        auto sent = std::make_shared<Sent<Reply>>();
        sent->start(std::move(current), method, request, queue, deadline, metadata);
        return sent;
    }

    // The blocking reader: code 1 and nothing sent without a stub; otherwise `initial`, which
    // `onItem(reply, result)` may change per reply and stop by returning false; the stream's
    // transport outcome is applied last. `cancel`, when given, can end the read from another thread.
    // Made while the controller is taken as not answering, it waits for its first message the
    // silence limit only.
    template <class Request, class Reply, class OnItem>
    Core::Status read(ReaderMethod<Request, Reply> method, const Request& request, OnItem&& onItem,
                      Core::Status initial = Core::Status(0), CallCancel* cancel = nullptr) const
    {
        Core::Status result(1);
        const auto [current, watch] = snapshot();
        if (!current)
            return result;
        if (const std::optional<Core::Status> refused = refusal(cancel ? cancel : CallCancel::current()))
            return *refused;
        if (watch->isEnded())
            return CallOutcome::ended();
        result = initial;
        grpc::ClientContext context;
        // No total deadline: a list or a file keeps coming as long as it takes; only silence ends it.
        const CallCancel::Guard cancelled(cancel ? cancel : CallCancel::current(), &context);
        // Not ended by the mark: a transfer has its idle limit.
        const ControllerWatch::InFlight flight(*watch, &context, false);
        const std::chrono::milliseconds idleLimit = watch->limits().streamIdle;
        Detail::IdleCancel idle(&context, idleLimit,
                                flight.sentWhileMarked() ? std::min(idleLimit, watch->silenceLimit()) : idleLimit);
        std::unique_ptr<grpc::ClientReader<Reply>> reader = ((*current).*method)(&context, request);
        Reply reply;
        bool stoppedEarly = false;
        while (!stoppedEarly && reader->Read(&reply)) {
            idle.touch();
            watch->lifeSign();
            if (!onItem(reply, result)) {
                stoppedEarly = true;
                context.TryCancel();
            }
        }
        grpc::Status status = reader->Finish();
        const bool underMark = flight.ranOutUnderMark(status.error_code());
        status = Detail::cutStatus(flight.cut(), status);
        Detail::reportOutcome(*watch, status);
        if (idle.expired() && !stoppedEarly && !status.ok())
            result = Detail::idleFailure(idle.limit());
        // Our own cancel after the stop condition is not a failure.
        else if (!(stoppedEarly && status.error_code() == grpc::StatusCode::CANCELLED))
            applyGrpcStatus(status, result, true, cancelled.sent());
        cancelled.ended(result, underMark);
        return result;
    }

    // A factory for AsyncClientStream that opens the streaming call through the stub current
    // when the stream starts, and opens nothing when there is none.
    template <class Request, class Reply>
    typename Grpc::AsyncClientStream<Request, Reply>::Factory
    streamFactory(AsyncReaderMethod<Request, Reply> method) const
    {
        return [this, method](grpc::ClientContext* context, const Request& request, grpc::CompletionQueue* queue,
                              void* tag) -> std::unique_ptr<grpc::ClientAsyncReader<Reply>> {
            const std::shared_ptr<Stub> current = get();
            if (!current)
                return nullptr;
            return ((*current).*method)(context, request, queue, tag);
        };
    }

private:
    template <class Reply>
    class Sent : public Grpc::AsyncSentCall
    {
    public:
        template <class Method, class Request>
        void start(std::shared_ptr<Stub> with, Method method, const Request& request, grpc::CompletionQueue* queue,
                   std::chrono::milliseconds deadline, const std::multimap<std::string, std::string>& metadata)
        {
            QMutexLocker lock(&mutex);
            stub = std::move(with);
            context.set_deadline(std::chrono::system_clock::now() + deadline);
            for (const auto& [key, value] : metadata)
                context.AddMetadata(key, value);
            reader = ((*stub).*method)(&context, request, queue);
            expectTags(1);
            reader->StartCall();
            reader->Finish(&reply, &status, &finishedTag);
        }

    private:
        std::shared_ptr<Stub> stub;
        std::unique_ptr<grpc::ClientAsyncResponseReader<Reply>> reader;
        Reply reply;
    };

    template <class Request, class Reply, class OnReply>
    Core::Status unary(UnaryMethod<Request, Reply> method, const Request& request, OnReply&& onReply, bool gated,
                       const std::multimap<std::string, std::string>* metadata = nullptr,
                       const char* name = nullptr) const
    {
        Core::Status result(1);
        const auto [current, watch] = snapshot();
        if (!current)
            return result;
        if (const std::optional<Core::Status> refused = refusal(CallCancel::current()))
            return *refused;
        // What the call changes is known here, from the call, for every caller alike.
        CallGate* const gate = CallCancel::current() ? CallCancel::current()->gate() : nullptr;
        CallKeys keys;
        if (gate) {
            keys = CallKeys::of(GrpcService::service_full_name(), request, Reply::descriptor(), name);
            if (const std::optional<Core::Status> refused = gate->giving(keys))
                return *refused;
        }
        const GateEnd gateEnd{gate, keys};
        if (watch->isEnded())
            return CallOutcome::ended();
        grpc::ClientContext context;
        if (metadata) {
            for (const auto& [key, value] : *metadata)
                context.AddMetadata(key, value);
        }
        const CallCancel::Guard cancelled(CallCancel::current(), &context);
        const ControllerWatch::InFlight flight(*watch, &context, gated);
        // Sent to a controller taken as not answering, a call waits as long as the watch waits
        // for a sign of life: it is then told, one way or the other, within the silence limit.
        context.set_deadline(std::chrono::system_clock::now() + watch->callDeadline(gated && flight.sentWhileMarked()));
        const Clock::Time sentAt = watch->now();
        Reply reply;
        grpc::Status status = ((*current).*method)(&context, request, &reply);
        const bool underMark = gated && flight.ranOutUnderMark(status.error_code());
        status = Detail::cutStatus(flight.cut(), status);
        // An answered call, a refusal too, went over the link and back: a round trip.
        if (Detail::isAnswer(status))
            watch->roundTrip(watch->now() - sentAt);
        // The login refused as unauthenticated is the answer to that login, not one that expired.
        if (gated || status.error_code() != grpc::StatusCode::UNAUTHENTICATED)
            Detail::reportOutcome(*watch, status);
        else
            watch->lifeSign();
        result = Detail::replyStatus(reply);
        // A read that got no answer changed nothing: its outcome says so.
        static const bool read =
            CallKeys::isRead(GrpcService::service_full_name(), Request::descriptor(), Reply::descriptor());
        applyGrpcStatus(status, result, read, cancelled.sent());
        cancelled.ended(result, underMark);
        if (status.ok())
            onReply(reply);
        return result;
    }

    // The gate hears of the call's end however it ended.
    struct GateEnd
    {
        CallGate* gate;
        const CallKeys& keys;
        ~GateEnd()
        {
            if (gate)
                gate->ended(keys);
        }
    };

    // What the command road ended before it went out returns at once, unsent.
    static std::optional<Core::Status> refusal(const CallCancel* cancel)
    {
        return cancel ? cancel->refusal() : std::nullopt;
    }

    // The watch is set with every stub, so it is there whenever the stub is.
    std::pair<std::shared_ptr<Stub>, std::shared_ptr<ControllerWatch>> snapshot() const
    {
        QMutexLocker lock(&mutex);
        return {stub, stubWatch};
    }

    mutable QMutex mutex;
    std::shared_ptr<Stub> stub;
    std::shared_ptr<ControllerWatch> stubWatch;
};

} // namespace Zelvorin
