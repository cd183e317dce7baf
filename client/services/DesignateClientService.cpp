/*
 * Gives access to the controller's designates and the sun position: a blocking read collects the
 * list, unary calls create, update and remove entries, and an event stream reports changes as
 * signals. All of them go through the one stub that setChannel replaces. The list is not cached
 * here, so callers combine getDesignates with the signals to stay current.
 */
#include "services/DesignateClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "designate.grpc.pb.h"

namespace Zelvorin {

namespace DesignateRpc = Norvex::Designate;
using DesignateStub = DesignateRpc::GrpcService::Stub;
using DesignateEventStream = Grpc::AsyncClientStream<DesignateRpc::EventRequest, DesignateRpc::Event>;

struct DesignateClientServicePrivate
{
    explicit DesignateClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<DesignateRpc::GrpcService> stub;
    std::unique_ptr<DesignateEventStream> eventStream; // declared after the stub, so it goes first
};

DesignateClientService::DesignateClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // Registered before a stream can start, so that queued connections can carry these message
    // types between threads.
    qRegisterMetaType<DesignateRpc::Event>();
    qRegisterMetaType<DesignateRpc::Designate>();
    d = std::make_unique<DesignateClientServicePrivate>(manager);
}

DesignateClientService::~DesignateClientService() = default;

void DesignateClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void DesignateClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&DesignateStub::AsyncGetEvents),
        [this](DesignateRpc::Event& event) { onEvent(event); }, QStringLiteral("Designate Event"));
}

void DesignateClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

// Appends to the list without clearing it, so pass an empty one for a fresh copy. Entries that
// arrived before a failure stay in it: if the stream breaks after three, those three remain and
// the returned Status tells of the failure.
Core::Status DesignateClientService::getDesignates(QList<DesignateRpc::Designate>& designates)
{
    return d->stub.read(&DesignateStub::GetDesignates, DesignateRpc::GetDesignatesRequest(),
                        [&](const DesignateRpc::Designate& des, Core::Status&) {
                            designates.append(des);
                            return true;
                        });
}

// The reply carries no status: only the call's outcome decides.
Core::Status DesignateClientService::getSunPosition(double& az, double& el)
{
    return d->stub.call(&DesignateStub::GetSunPosition, DesignateRpc::GetSunPositionRequest(),
                        [&](const CoordHcs& sun) {
                            // Reached only when the call got through; otherwise both outputs keep
                            // their old values.
                            az = sun.az();
                            el = sun.el();
                        });
}

// The argument is both request and result: the guid from the reply is copied into it, and no other
// field is touched. This happens only when the reply's own status is Success, as a call that got
// through may still carry a refusal.
Core::Status DesignateClientService::createDesignate(DesignateRpc::Designate& des)
{
    return d->stub.call(&DesignateStub::Create, des, [&](const DesignateRpc::CreateReply& reply) {
        if (reply.status().code() == Success)
            des.set_guid(reply.designate().guid());
    });
}

Core::Status DesignateClientService::updateDesignate(const DesignateRpc::Designate& des)
{
    return d->stub.call(&DesignateStub::Update, des);
}

Core::Status DesignateClientService::removeDesignate(const DesignateRpc::Designate& des)
{
    return d->stub.call(&DesignateStub::Remove, des);
}

// The message holds at most one payload, and Msg_case names it, so one event emits at most one
// signal.
void DesignateClientService::onEvent(DesignateRpc::Event event)
{
    switch (event.Msg_case()) {
    case DesignateRpc::Event::kReloaded:
        emit onReloaded();
        break;
    case DesignateRpc::Event::kCreated:
        emit onCreated(event.created());
        break;
    case DesignateRpc::Event::kUpdated:
        emit onUpdate(event.updated());
        break;
    case DesignateRpc::Event::kRemoved:
        emit onRemoved(event.removed());
        break;
    // A look payload shares the signal of an ordinary update, so receivers cannot tell the two
    // apart.
    case DesignateRpc::Event::kLook:
        emit onUpdate(event.look());
        break;
    case DesignateRpc::Event::kSun:
        emit sunPositionChanged(event.sun().az(), event.sun().el());
        break;
    // Also the case for a payload this build's message definition does not know; it is ignored.
    case DesignateRpc::Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
