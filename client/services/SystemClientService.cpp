/*
 * Reads and changes the controller's system settings, restarts it or shuts it down, uploads
 * firmware, and turns its event stream into signals. Settings are single request and reply calls
 * through the shared stub, which needs its channel from setChannel first. updateFirmware instead
 * runs a two-way stream on the calling thread: uploadImage sends the chunks and passes replies
 * back, then updateFirmware drains the rest and takes the call's final outcome. Events go through
 * onEvent, which converts the texts and emits the matching signal.
 */
#include "services/SystemClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "system.grpc.pb.h"

#include <QFile>

namespace Zelvorin {

namespace SystemRpc = Norvex::System;
using SystemStub = SystemRpc::GrpcService::Stub;
using SystemEventStream = Grpc::AsyncClientStream<SystemRpc::EventRequest, SystemRpc::Event>;
using SystemFirmwareStream = grpc::ClientReaderWriter<SystemRpc::UpdateFirmwareRequest, SystemRpc::UpdateFirmwareReply>;

namespace {

// Sets the buffer size, the read size and the divisor for `total`, which must stay the same number
// for the chunk numbering to hold.
constexpr qint64 FirmwareChunkSize = 16384;

QString text(const std::string& utf8)
{
    // Protobuf strings hold UTF-8, which fromStdString decodes; an empty string gives an empty
    // QString.
    return QString::fromStdString(utf8);
}

// Sends the image chunk by chunk, each after the reply to the one before; false when the
// file could not be read to its end.
bool uploadImage(QFile& file, SystemFirmwareStream& stream,
                 const std::function<void(const SystemRpc::UpdateFirmwareReply&)>& take)
{
    // One request serves the whole upload, so `total`, set once, goes out with every chunk while
    // number and data are replaced.
    SystemRpc::UpdateFirmwareRequest request;
    // The controller counts whole chunks: a short last chunk is numbered `total`.
    request.set_total(static_cast<qint32>(file.size() / FirmwareChunkSize));
    // Left uninitialised because only the bytes a read has just filled are ever sent.
    QByteArray buffer(FirmwareChunkSize, Qt::Uninitialized);
    // A 40000-byte file gives total 2: chunks 0 and 1 carry 16384 bytes each and chunk 2 the
    // remaining 7232. A 32768-byte file also gives total 2 but ends with chunk 1. A file shorter
    // than one chunk gives total 0 and is sent as chunk 0.
    for (qint64 number = 0; !file.atEnd(); ++number) {
        const qint64 count = file.read(buffer.data(), FirmwareChunkSize);
        // QFile::read returns -1 on an error; the caller then cancels the call.
        if (count < 0)
            return false;
        // No bytes although atEnd was false: leaving the loop avoids sending empty chunks without
        // end.
        if (count == 0)
            break;
        request.set_number(number);
        // Takes `count` bytes, not the buffer size, or a short last chunk would carry leftovers of
        // the chunk before.
        request.set_data(buffer.constData(), static_cast<size_t>(count));
        // A broken stream is not reported from here: Write and Read then return false, and the
        // cause comes from Finish in updateFirmware.
        stream.Write(request);
        SystemRpc::UpdateFirmwareReply reply;
        if (stream.Read(&reply))
            take(reply);
    }
    return true;
}

} // namespace

struct SystemClientServicePrivate
{
    explicit SystemClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<SystemRpc::GrpcService> stub;
    std::unique_ptr<SystemEventStream> eventStream; // declared after the stub, so it goes first
};

SystemClientService::SystemClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // systemTypeChanged carries this enum, and a queued connection needs it registered by the time
    // it is used.
    qRegisterMetaType<SystemRpc::SystemType>();
    d = std::make_unique<SystemClientServicePrivate>(manager);
}

SystemClientService::~SystemClientService() = default;

void SystemClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void SystemClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&SystemStub::AsyncGetEvents),
        [this](SystemRpc::Event& event) { onEvent(event); }, QStringLiteral("System Event"));
}

void SystemClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status SystemClientService::getVersion(SystemVersion& version)
{
    return d->stub.call(&SystemStub::GetVersion, SystemRpc::GetVersionRequest(),
                        [&](const SystemRpc::GetVersionReply& reply) {
                            // The software version is copied as a structured Version message; the
                            // three builds are plain text.
                            version.kmcSoftware = reply.kmcsoftware();
                            version.kmcFpgaBuild = text(reply.kmcfpgabuild());
                            version.kmcCpldBuild = text(reply.kmccpldbuild());
                            version.kmmCpldBuild = text(reply.kmmcpldbuild());
                        });
}

Core::Status SystemClientService::getSystemName(QString& name)
{
    return d->stub.call(&SystemStub::GetSystemName, SystemRpc::GetSystemNameRequest(),
                        [&](const SystemRpc::GetSystemNameReply& reply) { name = text(reply.name()); });
}

Core::Status SystemClientService::setSystemName(const QString& name)
{
    SystemRpc::SetSystemNameRequest request;
    request.set_name(name.toStdString());
    return d->stub.call(&SystemStub::SetSystemName, request);
}

Core::Status SystemClientService::getSystemType(SystemRpc::SystemType& type)
{
    return d->stub.call(&SystemStub::GetSystemType, SystemRpc::GetSystemTypeRequest(),
                        [&](const SystemRpc::GetSystemTypeReply& reply) { type = reply.type(); });
}

Core::Status SystemClientService::setSystemType(SystemRpc::SystemType type)
{
    SystemRpc::SetSystemTypeRequest request;
    request.set_type(type);
    return d->stub.call(&SystemStub::SetSystemType, request);
}

Core::Status SystemClientService::getAperture(double& aperture)
{
    return d->stub.call(&SystemStub::GetAperture, SystemRpc::GetApertureRequest(),
                        [&](const SystemRpc::GetApertureReply& reply) { aperture = reply.aperture(); });
}

Core::Status SystemClientService::setAperture(double aperture)
{
    SystemRpc::SetApertureRequest request;
    request.set_aperture(aperture);
    return d->stub.call(&SystemStub::SetAperture, request);
}

Core::Status SystemClientService::getNetworkConfig(SystemRpc::SystemNetwork network, QString& mac, QString& ip,
                                                   QString& netmask, QString& gateway)
{
    SystemRpc::GetNetworkConfigRequest request;
    request.set_network(network);
    // All four texts come from the one reply for the requested network.
    return d->stub.call(&SystemStub::GetNetworkConfig, request, [&](const SystemRpc::GetNetworkConfigReply& reply) {
        mac = text(reply.mac());
        ip = text(reply.ip());
        netmask = text(reply.netmask());
        gateway = text(reply.gateway());
    });
}

// All three texts go out as present, an empty one too, so the controller clears that value.
Core::Status SystemClientService::setNetworkConfig(SystemRpc::SystemNetwork network, const QString& ip,
                                                   const QString& netmask, const QString& gateway)
{
    // Carries no MAC address: getNetworkConfig reads it, but this call has no parameter to change
    // it.
    SystemRpc::SetNetworkConfigRequest request;
    request.set_network(network);
    request.set_ip(ip.toStdString());
    request.set_netmask(netmask.toStdString());
    request.set_gateway(gateway.toStdString());
    return d->stub.call(&SystemStub::SetNetworkConfig, request);
}

Core::Status SystemClientService::applyNetworkChanges()
{
    // The request names no network, so this call cannot be limited to one of them.
    return d->stub.call(&SystemStub::ApplyNetworkChanges, SystemRpc::ApplyNetworkChangesRequest());
}

Core::Status SystemClientService::restart()
{
    return d->stub.call(&SystemStub::Restart, SystemRpc::RestartRequest());
}

Core::Status SystemClientService::shutdown()
{
    return d->stub.call(&SystemStub::Shutdown, SystemRpc::ShutdownRequest());
}

Core::Status SystemClientService::updateFirmware(const QString& fileName, FirmwareReplyCallback callback,
                                                 CallCancel* cancel)
{
    // Holds the stub, and its channel, for the whole transfer on this thread.
    const std::shared_ptr<SystemStub> stub = d->stub.get();
    // Without a stub the update ends here, before the file is touched or the callback is called.
    if (!stub)
        return Core::Status(ErrorUnknown);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Core::Status(ErrorNotFound, QStringLiteral("File %s not found!").replace(QLatin1String("%s"), fileName));
    // An empty image would leave the controller waiting for data that never comes.
    if (file.size() <= 0)
        return Core::Status(ErrorInvalidArg, QStringLiteral("File %1 is empty!").arg(fileName));

    // Declared before the guard and the stream, so it is destroyed after both; gRPC requires a
    // context to outlive its call. A context serves one call only, so each update makes a new one.
    grpc::ClientContext context;
    // Set up before the call starts, so a cancel from another thread can reach it from the
    // beginning.
    const CallCancel::Guard watch(cancel, &context);
    const std::unique_ptr<SystemFirmwareStream> stream = stub->UpdateFirmware(&context);
    // Stands if no reply ever arrives; the outcome of Finish is then applied to it.
    Core::Status result(Success);
    const auto take = [&](const SystemRpc::UpdateFirmwareReply& reply) {
        // Each reply overwrites the result, so the last one decides: an error followed by a
        // success ends as success.
        result = Detail::replyStatus(reply);
        // Calling an empty std::function throws, so a caller that wants no progress may pass one.
        if (callback)
            callback(reply);
    };
    if (!uploadImage(file, *stream, take)) {
        // A part of an image must not pass for a whole one.
        context.TryCancel();
        // Waits for the cancelled call to end. Its status is dropped because the caller gets the
        // read error instead.
        stream->Finish();
        return Core::Status(ErrorUnknown, QStringLiteral("Failed to read file %1!").arg(fileName));
    }
    // Closes the sending side, which tells the controller that no more chunks follow. Without it
    // the controller could go on waiting for data while the loop below waits for the controller.
    stream->WritesDone();
    SystemRpc::UpdateFirmwareReply reply;
    // Read returns false once the controller has sent its last reply; Finish belongs after that,
    // when no messages are left to read.
    while (stream->Read(&reply))
        take(reply);
    // Brings in the outcome of the call itself, such as a lost connection or a cancel, which no
    // reply can carry.
    applyGrpcStatus(stream->Finish(), result);
    return result;
}

void SystemClientService::onEvent(const SystemRpc::Event& event)
{
    // The event's content is a protobuf oneof, so at most one of these cases is set.
    switch (event.Msg_case()) {
    case SystemRpc::Event::kSystemName:
        emit systemNameChanged(text(event.systemname().name()));
        break;
    case SystemRpc::Event::kSystemType:
        emit systemTypeChanged(event.systemtype().type());
        break;
    case SystemRpc::Event::kAperture:
        emit apertureChanged(event.aperture().aperture());
        break;
    case SystemRpc::Event::kNetworkConfig: {
        // Refers into the event, which stays alive through the emit; the signal gets converted
        // copies of the texts.
        const SystemRpc::GetNetworkConfigReply& config = event.networkconfig();
        emit networkConfigChanged(config.network(), text(config.mac()), text(config.ip()), text(config.netmask()),
                                  text(config.gateway()));
        break;
    }
    // These kinds raise no signal. They are listed instead of covered by a default, so a compiler
    // that checks enum switches can point out a newly added kind.
    case SystemRpc::Event::kRestart:
    case SystemRpc::Event::kShutdown:
    case SystemRpc::Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
