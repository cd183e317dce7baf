#include "services/ScopeRecorderClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "scoperecorder.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::ScopeRecorder;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct ScopeRecorderClientServicePrivate
{
    explicit ScopeRecorderClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream;
};

ScopeRecorderClientService::ScopeRecorderClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Event>();
    qRegisterMetaType<GetSnapshotsReply>();
    d = std::make_unique<ScopeRecorderClientServicePrivate>(manager);
}

ScopeRecorderClientService::~ScopeRecorderClientService() = default;

void ScopeRecorderClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void ScopeRecorderClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Scope Recorder Event"));
}

void ScopeRecorderClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

void ScopeRecorderClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::Started:
        emit onRunningChanged(true);
        break;
    case Event::Stopped:
        emit onRunningChanged(false);
        break;
    case Event::TriggerReadyChanged:
        emit onTriggerReadyChanged(event.trigger().ready());
        break;
    case Event::ChannelChanged:
        emit onChannelChanged(event.activechannel().id());
        break;
    case Event::SnapshotCreated:
        emit onSnapshotCreated(event.snapshot());
        break;
    case Event::SnapshotFinished:
        emit onSnapshotFinished(event.snapshot());
        break;
    case Event::SnapshotDeleted:
        emit onSnapshotDeleted(event.snapshot());
        break;
    default:
        break;
    }
}

Core::Status ScopeRecorderClientService::getChannels(QList<QString>& channels)
{
    return readChannelNames(d->stub, &Stub::GetChannels, GetChannelsRequest(), channels);
}

Core::Status ScopeRecorderClientService::getActiveChannel(int32_t& id, QString& name)
{
    return readActiveChannel(d->stub, &Stub::GetActiveChannel, GetActiveChannelRequest(), id, name);
}

Core::Status ScopeRecorderClientService::setActiveChannel(int id)
{
    SetActiveChannelRequest request;
    request.set_id(id);
    return d->stub.call(&Stub::SetActiveChannel, request);
}

Core::Status ScopeRecorderClientService::getPreTriggerTime(int32_t& time)
{
    return d->stub.call(&Stub::GetPreTriggerTime, GetPreTriggerTimeRequest(),
                        [&](const auto& reply) { time = reply.time(); });
}

Core::Status ScopeRecorderClientService::setPreTriggerTime(int time)
{
    SetPreTriggerTimeRequest request;
    request.set_time(time);
    return d->stub.call(&Stub::SetPreTriggerTime, request);
}

Core::Status ScopeRecorderClientService::getPostTriggerTime(int32_t& time)
{
    return d->stub.call(&Stub::GetPostTriggerTime, GetPostTriggerTimeRequest(),
                        [&](const auto& reply) { time = reply.time(); });
}

Core::Status ScopeRecorderClientService::setPostTriggerTime(int time)
{
    SetPostTriggerTimeRequest request;
    request.set_time(time);
    return d->stub.call(&Stub::SetPostTriggerTime, request);
}

Core::Status ScopeRecorderClientService::isRecorderRunning(bool& running)
{
    return d->stub.call(&Stub::IsRunning, IsRunningRequest(), [&](const auto& reply) { running = reply.running(); });
}

Core::Status ScopeRecorderClientService::isTriggerReady(bool& ready)
{
    return d->stub.call(&Stub::IsTriggerReady, IsTriggerReadyRequest(),
                        [&](const auto& reply) { ready = reply.ready(); });
}

Core::Status ScopeRecorderClientService::startRecorder()
{
    return d->stub.call(&Stub::Start, StartRequest());
}

Core::Status ScopeRecorderClientService::stopRecorder()
{
    return d->stub.call(&Stub::Stop, StopRequest());
}

Core::Status ScopeRecorderClientService::trigger()
{
    return d->stub.call(&Stub::Trigger, TriggerRequest());
}

Core::Status ScopeRecorderClientService::getSnapshots(QList<GetSnapshotsReply>& snapshots)
{
    return d->stub.read(&Stub::GetSnapshots, GetSnapshotsRequest(),
                        [&](const GetSnapshotsReply& snapshot, Core::Status&) {
                            snapshots.append(snapshot);
                            return true;
                        });
}

Core::Status ScopeRecorderClientService::downloadSnapshot(const QString& id, const QString& path,
                                                          DownloadProgress progress, CallCancel* cancel)
{
    DownloadSnapshotRequest request;
    request.set_id(id.toStdString());
    return downloadToFile(d->stub, &Stub::DownloadSnapshot, request, path, progress, cancel);
}

Core::Status ScopeRecorderClientService::deleteSnapshot(const QString& id)
{
    DeleteSnapshotRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&Stub::DeleteSnapshot, request);
}

} // namespace Zelvorin
