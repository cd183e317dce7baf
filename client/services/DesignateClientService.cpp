#include "services/DesignateClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "designate.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Designate;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct DesignateClientServicePrivate
{
    explicit DesignateClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream; // declared after the stub, so it goes first
};

DesignateClientService::DesignateClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Event>();
    qRegisterMetaType<Designate>();
    d = std::make_unique<DesignateClientServicePrivate>(manager);
}

DesignateClientService::~DesignateClientService() = default;

void DesignateClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void DesignateClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Designate Event"));
}

void DesignateClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status DesignateClientService::getDesignates(QList<Designate>& designates)
{
    return d->stub.read(&Stub::GetDesignates, GetDesignatesRequest(), [&](const Designate& des, Core::Status&) {
        designates.append(des);
        return true;
    });
}

// The reply carries no status: only the call's outcome decides.
Core::Status DesignateClientService::getSunPosition(double& az, double& el)
{
    return d->stub.call(&Stub::GetSunPosition, GetSunPositionRequest(), [&](const CoordHcs& sun) {
        az = sun.az();
        el = sun.el();
    });
}

Core::Status DesignateClientService::createDesignate(Designate& des)
{
    return d->stub.call(&Stub::Create, des, [&](const CreateReply& reply) {
        if (reply.status().code() == Success)
            des.set_guid(reply.designate().guid());
    });
}

Core::Status DesignateClientService::updateDesignate(const Designate& des)
{
    return d->stub.call(&Stub::Update, des);
}

Core::Status DesignateClientService::removeDesignate(const Designate& des)
{
    return d->stub.call(&Stub::Remove, des);
}

void DesignateClientService::onEvent(Event event)
{
    switch (event.Msg_case()) {
    case Event::kReloaded:
        emit onReloaded();
        break;
    case Event::kCreated:
        emit onCreated(event.created());
        break;
    case Event::kUpdated:
        emit onUpdate(event.updated());
        break;
    case Event::kRemoved:
        emit onRemoved(event.removed());
        break;
    case Event::kLook:
        emit onUpdate(event.look());
        break;
    case Event::kSun:
        emit sunPositionChanged(event.sun().az(), event.sun().el());
        break;
    case Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
