/*
 * Wraps the recorder's requests in one stub and turns its single event stream into Qt signals.
 * setChannel supplies the stub's channel, startAsyncStreams opens the stream through the stub's
 * factory, and onEvent picks a signal by the event's type. Requests return a status and emit
 * nothing, so listeners learn of starts, stops and snapshot changes from the stream. Snapshots are
 * listed with a streamed read and fetched to a local file with a shared download helper.
 */
#include "services/ScopeRecorderClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "scoperecorder.grpc.pb.h"

namespace Zelvorin {

namespace ScopeRecorderRpc = Norvex::ScopeRecorder;
using ScopeRecorderStub = ScopeRecorderRpc::GrpcService::Stub;
using ScopeRecorderEventStream = Grpc::AsyncClientStream<ScopeRecorderRpc::EventRequest, ScopeRecorderRpc::Event>;

struct ScopeRecorderClientServicePrivate
{
    explicit ScopeRecorderClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<ScopeRecorderRpc::GrpcService> stub;
    // Members are destroyed in reverse order of declaration, so the stream goes before the stub it
    // was made from. Moving this field above the stub would turn that round.
    std::unique_ptr<ScopeRecorderEventStream> eventStream;
};

ScopeRecorderClientService::ScopeRecorderClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // The event stream's signals are emitted on the completion-queue thread, so a receiver living
    // in another thread gets them queued. Qt must then copy the arguments by their registered
    // type, which matters for the snapshot message that three of the signals carry.
    qRegisterMetaType<ScopeRecorderRpc::Event>();
    qRegisterMetaType<ScopeRecorderRpc::GetSnapshotsReply>();
    d = std::make_unique<ScopeRecorderClientServicePrivate>(manager);
}

// Stays in this source file because the private struct is an incomplete type in the header.
ScopeRecorderClientService::~ScopeRecorderClientService() = default;

void ScopeRecorderClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void ScopeRecorderClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The callback captures `this` without owning it, so the stream has to end before the service
    // does.
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&ScopeRecorderStub::AsyncGetEvents),
        [this](ScopeRecorderRpc::Event& event) { onEvent(event); }, QStringLiteral("Scope Recorder Event"));
}

void ScopeRecorderClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

void ScopeRecorderClientService::onEvent(ScopeRecorderRpc::Event event)
{
    // The type decides which sub-message is read. Protobuf returns a default instance for an unset
    // sub-message instead of failing, so reading the wrong one would pass on default values
    // unnoticed.
    switch (event.type()) {
    case ScopeRecorderRpc::Event::Started:
        emit onRunningChanged(true);
        break;
    case ScopeRecorderRpc::Event::Stopped:
        emit onRunningChanged(false);
        break;
    case ScopeRecorderRpc::Event::TriggerReadyChanged:
        emit onTriggerReadyChanged(event.trigger().ready());
        break;
    case ScopeRecorderRpc::Event::ChannelChanged:
        emit onChannelChanged(event.activechannel().id());
        break;
    case ScopeRecorderRpc::Event::SnapshotCreated:
        emit onSnapshotCreated(event.snapshot());
        break;
    case ScopeRecorderRpc::Event::SnapshotFinished:
        emit onSnapshotFinished(event.snapshot());
        break;
    case ScopeRecorderRpc::Event::SnapshotDeleted:
        emit onSnapshotDeleted(event.snapshot());
        break;
    // A type without a case above emits nothing, so a new kind of event needs its own case and
    // signal.
    default:
        break;
    }
}

Core::Status ScopeRecorderClientService::getChannels(QList<QString>& channels)
{
    return readChannelNames(d->stub, &ScopeRecorderStub::GetChannels, ScopeRecorderRpc::GetChannelsRequest(), channels);
}

Core::Status ScopeRecorderClientService::getActiveChannel(int32_t& id, QString& name)
{
    // The helper takes the stub method and request as arguments, which lets the scope service use
    // it with its own message types.
    return readActiveChannel(d->stub, &ScopeRecorderStub::GetActiveChannel, ScopeRecorderRpc::GetActiveChannelRequest(),
                             id, name);
}

Core::Status ScopeRecorderClientService::setActiveChannel(int id)
{
    ScopeRecorderRpc::SetActiveChannelRequest request;
    request.set_id(id);
    return d->stub.call(&ScopeRecorderStub::SetActiveChannel, request);
}

Core::Status ScopeRecorderClientService::getPreTriggerTime(int32_t& time)
{
    return d->stub.call(&ScopeRecorderStub::GetPreTriggerTime, ScopeRecorderRpc::GetPreTriggerTimeRequest(),
                        [&](const auto& reply) { time = reply.time(); });
}

// The value goes out as given, with no range check here; 5 asks for five seconds. onEvent has no
// case for the trigger times, so a change made elsewhere is seen only by reading them again.
Core::Status ScopeRecorderClientService::setPreTriggerTime(int time)
{
    ScopeRecorderRpc::SetPreTriggerTimeRequest request;
    request.set_time(time);
    return d->stub.call(&ScopeRecorderStub::SetPreTriggerTime, request);
}

Core::Status ScopeRecorderClientService::getPostTriggerTime(int32_t& time)
{
    return d->stub.call(&ScopeRecorderStub::GetPostTriggerTime, ScopeRecorderRpc::GetPostTriggerTimeRequest(),
                        [&](const auto& reply) { time = reply.time(); });
}

Core::Status ScopeRecorderClientService::setPostTriggerTime(int time)
{
    ScopeRecorderRpc::SetPostTriggerTimeRequest request;
    request.set_time(time);
    return d->stub.call(&ScopeRecorderStub::SetPostTriggerTime, request);
}

Core::Status ScopeRecorderClientService::isRecorderRunning(bool& running)
{
    return d->stub.call(&ScopeRecorderStub::IsRunning, ScopeRecorderRpc::IsRunningRequest(),
                        [&](const auto& reply) { running = reply.running(); });
}

// Asks for the present state once; later changes arrive as onTriggerReadyChanged.
Core::Status ScopeRecorderClientService::isTriggerReady(bool& ready)
{
    return d->stub.call(&ScopeRecorderStub::IsTriggerReady, ScopeRecorderRpc::IsTriggerReadyRequest(),
                        [&](const auto& reply) { ready = reply.ready(); });
}

Core::Status ScopeRecorderClientService::startRecorder()
{
    return d->stub.call(&ScopeRecorderStub::Start, ScopeRecorderRpc::StartRequest());
}

Core::Status ScopeRecorderClientService::stopRecorder()
{
    return d->stub.call(&ScopeRecorderStub::Stop, ScopeRecorderRpc::StopRequest());
}

// Does not ask isTriggerReady first, so a refusal can show only in the returned status.
Core::Status ScopeRecorderClientService::trigger()
{
    return d->stub.call(&ScopeRecorderStub::Trigger, ScopeRecorderRpc::TriggerRequest());
}

Core::Status ScopeRecorderClientService::getSnapshots(QList<ScopeRecorderRpc::GetSnapshotsReply>& snapshots)
{
    return d->stub.read(&ScopeRecorderStub::GetSnapshots, ScopeRecorderRpc::GetSnapshotsRequest(),
                        [&](const ScopeRecorderRpc::GetSnapshotsReply& snapshot, Core::Status&) {
                            // Entries are added one by one and none are taken back: a list that
                            // held two and receives three before an error holds five.
                            snapshots.append(snapshot);
                            // Returning true lets the read go on to the next snapshot.
                            return true;
                        });
}

Core::Status ScopeRecorderClientService::downloadSnapshot(const QString& id, const QString& path,
                                                          DownloadProgress progress, CallCancel* cancel)
{
    ScopeRecorderRpc::DownloadSnapshotRequest request;
    // toStdString yields UTF-8, the encoding protobuf string fields require.
    request.set_id(id.toStdString());
    return downloadToFile(d->stub, &ScopeRecorderStub::DownloadSnapshot, request, path, progress, cancel);
}

// Removes nothing from lists filled by getSnapshots; onSnapshotDeleted tells listeners when the
// event arrives.
Core::Status ScopeRecorderClientService::deleteSnapshot(const QString& id)
{
    ScopeRecorderRpc::DeleteSnapshotRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&ScopeRecorderStub::DeleteSnapshot, request);
}

} // namespace Zelvorin
