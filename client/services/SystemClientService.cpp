#include "services/SystemClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "system.grpc.pb.h"

#include <QFile>

namespace Zelvorin {

using namespace Norvex::System;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;
using FirmwareStream = grpc::ClientReaderWriter<UpdateFirmwareRequest, UpdateFirmwareReply>;

namespace {

constexpr qint64 FirmwareChunkSize = 16384;

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Sends the image chunk by chunk, each after the reply to the one before; false when the
// file could not be read to its end.
bool uploadImage(QFile& file, FirmwareStream& stream, const std::function<void(const UpdateFirmwareReply&)>& take)
{
    UpdateFirmwareRequest request;
    // The controller counts whole chunks: a short last chunk is numbered `total`.
    request.set_total(static_cast<qint32>(file.size() / FirmwareChunkSize));
    QByteArray buffer(FirmwareChunkSize, Qt::Uninitialized);
    for (qint64 number = 0; !file.atEnd(); ++number) {
        const qint64 count = file.read(buffer.data(), FirmwareChunkSize);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        request.set_number(number);
        request.set_data(buffer.constData(), static_cast<size_t>(count));
        stream.Write(request);
        UpdateFirmwareReply reply;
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
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream; // declared after the stub, so it goes first
};

SystemClientService::SystemClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<SystemType>();
    d = std::make_unique<SystemClientServicePrivate>(manager);
}

SystemClientService::~SystemClientService() = default;

void SystemClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void SystemClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("System Event"));
}

void SystemClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status SystemClientService::getVersion(SystemVersion& version)
{
    return d->stub.call(&Stub::GetVersion, GetVersionRequest(), [&](const GetVersionReply& reply) {
        version.kmcSoftware = reply.kmcsoftware();
        version.kmcFpgaBuild = text(reply.kmcfpgabuild());
        version.kmcCpldBuild = text(reply.kmccpldbuild());
        version.kmmCpldBuild = text(reply.kmmcpldbuild());
    });
}

Core::Status SystemClientService::getSystemName(QString& name)
{
    return d->stub.call(&Stub::GetSystemName, GetSystemNameRequest(),
                        [&](const GetSystemNameReply& reply) { name = text(reply.name()); });
}

Core::Status SystemClientService::setSystemName(const QString& name)
{
    SetSystemNameRequest request;
    request.set_name(name.toStdString());
    return d->stub.call(&Stub::SetSystemName, request);
}

Core::Status SystemClientService::getSystemType(SystemType& type)
{
    return d->stub.call(&Stub::GetSystemType, GetSystemTypeRequest(),
                        [&](const GetSystemTypeReply& reply) { type = reply.type(); });
}

Core::Status SystemClientService::setSystemType(SystemType type)
{
    SetSystemTypeRequest request;
    request.set_type(type);
    return d->stub.call(&Stub::SetSystemType, request);
}

Core::Status SystemClientService::getAperture(double& aperture)
{
    return d->stub.call(&Stub::GetAperture, GetApertureRequest(),
                        [&](const GetApertureReply& reply) { aperture = reply.aperture(); });
}

Core::Status SystemClientService::setAperture(double aperture)
{
    SetApertureRequest request;
    request.set_aperture(aperture);
    return d->stub.call(&Stub::SetAperture, request);
}

Core::Status SystemClientService::getNetworkConfig(SystemNetwork network, QString& mac, QString& ip, QString& netmask,
                                                   QString& gateway)
{
    GetNetworkConfigRequest request;
    request.set_network(network);
    return d->stub.call(&Stub::GetNetworkConfig, request, [&](const GetNetworkConfigReply& reply) {
        mac = text(reply.mac());
        ip = text(reply.ip());
        netmask = text(reply.netmask());
        gateway = text(reply.gateway());
    });
}

// All three texts go out as present, an empty one too, so the controller clears that value.
Core::Status SystemClientService::setNetworkConfig(SystemNetwork network, const QString& ip, const QString& netmask,
                                                   const QString& gateway)
{
    SetNetworkConfigRequest request;
    request.set_network(network);
    request.set_ip(ip.toStdString());
    request.set_netmask(netmask.toStdString());
    request.set_gateway(gateway.toStdString());
    return d->stub.call(&Stub::SetNetworkConfig, request);
}

Core::Status SystemClientService::applyNetworkChanges()
{
    return d->stub.call(&Stub::ApplyNetworkChanges, ApplyNetworkChangesRequest());
}

Core::Status SystemClientService::restart()
{
    return d->stub.call(&Stub::Restart, RestartRequest());
}

Core::Status SystemClientService::shutdown()
{
    return d->stub.call(&Stub::Shutdown, ShutdownRequest());
}

Core::Status SystemClientService::updateFirmware(const QString& fileName, FirmwareReplyCallback callback,
                                                 CallCancel* cancel)
{
    // Holds the stub, and its channel, for the whole transfer on this thread.
    const std::shared_ptr<Stub> stub = d->stub.get();
    if (!stub)
        return Core::Status(ErrorUnknown);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Core::Status(ErrorNotFound, QStringLiteral("File %s not found!").replace(QLatin1String("%s"), fileName));
    // An empty image would leave the controller waiting for data that never comes.
    if (file.size() <= 0)
        return Core::Status(ErrorInvalidArg, QStringLiteral("File %1 is empty!").arg(fileName));

    grpc::ClientContext context;
    const CallCancel::Guard watch(cancel, &context);
    const std::unique_ptr<FirmwareStream> stream = stub->UpdateFirmware(&context);
    Core::Status result(Success);
    const auto take = [&](const UpdateFirmwareReply& reply) {
        result = Detail::replyStatus(reply);
        if (callback)
            callback(reply);
    };
    if (!uploadImage(file, *stream, take)) {
        // A part of an image must not pass for a whole one.
        context.TryCancel();
        stream->Finish();
        return Core::Status(ErrorUnknown, QStringLiteral("Failed to read file %1!").arg(fileName));
    }
    stream->WritesDone();
    UpdateFirmwareReply reply;
    while (stream->Read(&reply))
        take(reply);
    applyGrpcStatus(stream->Finish(), result);
    return result;
}

void SystemClientService::onEvent(const Event& event)
{
    switch (event.Msg_case()) {
    case Event::kSystemName:
        emit systemNameChanged(text(event.systemname().name()));
        break;
    case Event::kSystemType:
        emit systemTypeChanged(event.systemtype().type());
        break;
    case Event::kAperture:
        emit apertureChanged(event.aperture().aperture());
        break;
    case Event::kNetworkConfig: {
        const GetNetworkConfigReply& config = event.networkconfig();
        emit networkConfigChanged(config.network(), text(config.mac()), text(config.ip()), text(config.netmask()),
                                  text(config.gateway()));
        break;
    }
    case Event::kRestart:
    case Event::kShutdown:
    case Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
