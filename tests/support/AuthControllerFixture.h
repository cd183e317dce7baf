#pragma once

// What the tests of the connection classes share: the controller double, reached either by
// hand through an authentication stub, or through the client's authentication service.

#include "connection/AsyncClientStream.h"
#include "services/AuthClientService.h"

#include "ControllerDouble.h"
#include "auth.grpc.pb.h"
#include "service/ServiceManager.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Zelvorin::Testing {

inline constexpr const char* EventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
inline constexpr const char* KeepAlivePath = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";

using EventStream = Grpc::AsyncClientStream<Norvex::Auth::EventRequest, Norvex::Auth::Event>;

// The controller in a directory of its own, serving one account.
struct AuthController
{
    bool startController(DoubleAccount account)
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {std::move(account)};
        controller = std::make_unique<ControllerDouble>(options);
        return controller->start();
    }

    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
};

// The controller and a stub that carries an operator's token, for calls and streams driven
// without the client's services.
struct AuthStubSession : AuthController
{
    bool start()
    {
        if (!startController({"operator", "secret", 2}))
            return false;
        const std::string token = controller->issueToken("operator");
        stub = Norvex::Auth::GrpcService::NewStub(controller->createChannel([token] { return token; }));
        return true;
    }

    void stop()
    {
        stub.reset();
        controller.reset();
    }

    // The controller's event stream on `queue`, each message handed to `handler`.
    std::unique_ptr<EventStream> eventStream(grpc::CompletionQueue* queue,
                                             std::function<void(Norvex::Auth::Event&)> handler) const
    {
        auto* current = stub.get();
        return std::make_unique<EventStream>(
            queue,
            [current](grpc::ClientContext* context, const Norvex::Auth::EventRequest& request,
                      grpc::CompletionQueue* completionQueue,
                      void* tag) { return current->AsyncGetEvents(context, request, completionQueue, tag); },
            std::move(handler), QStringLiteral("Auth Event"));
    }

    std::unique_ptr<Norvex::Auth::GrpcService::Stub> stub;
};

// The controller with an administrator, and a service manager holding the authentication
// service. The channel reads ca.crt from the working directory, so the session works in the
// controller's directory until it stops.
struct AuthServiceSession : AuthController
{
    bool start()
    {
        if (!startController({"admin", "secret", 3}) || !QDir::setCurrent(directory.path()))
            return false;
        manager = std::make_unique<Common::ServiceManager>();
        auto* service = new AuthClientService(manager.get());
        auth = service;
        return manager->registerService(service);
    }

    void stop()
    {
        manager.reset();
        controller.reset();
        QDir::setCurrent(originalDirectory);
    }

    const QString originalDirectory = QDir::currentPath();
    std::unique_ptr<Common::ServiceManager> manager;
    QPointer<AuthClientService> auth;
};

} // namespace Zelvorin::Testing
