#pragma once

// What the tests of one client service stand on: the controller double with a logged-in
// channel and a completion-queue thread, and the service registered afresh for each row.

#include "TransportCode.h"
#include "connection/AsyncClientThread.h"
#include "service/ServiceManager.h"

#include "ControllerDouble.h"
#include "Zelvorin/Core/Status.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <google/protobuf/message.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Zelvorin::Testing {

using namespace std::chrono_literals;

inline std::shared_ptr<const google::protobuf::Message> shared(const google::protobuf::Message& message)
{
    std::shared_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    return copy;
}

template <class Message>
std::shared_ptr<const google::protobuf::Message> shared(std::function<void(Message&)> fill)
{
    auto message = std::make_shared<Message>();
    fill(*message);
    return message;
}

// A message on one line, for comparing messages as text.
inline QString text(const google::protobuf::Message& message)
{
    return QString::fromStdString(message.ShortDebugString());
}

// The controller in its own directory, a channel logged in as an operator, and the queue
// thread the streams run on. A suite keeps one for the whole run when starting it is the slow
// part, and clears the controller's scripts and calls before each test.
class ClientServiceFixture
{
public:
    // `service` is the full gRPC service name that path() puts before a method.
    explicit ClientServiceFixture(std::string service = {})
        : service(std::move(service))
        , controller(newController())
    {
    }

    ~ClientServiceFixture() { thread.stop(); }

    bool start()
    {
        if (!controller->start())
            return false;
        channel = loggedInChannel();
        thread.start();
        return channel != nullptr;
    }

    // A new channel with a token of its own, or null when the controller issues none. The token
    // goes to `issued` when given; `interceptors` see its calls.
    std::shared_ptr<grpc::Channel> loggedInChannel(
        std::string* issued = nullptr,
        std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors = {})
    {
        const std::string token = controller->issueToken("operator");
        if (issued)
            *issued = token;
        if (token.empty())
            return nullptr;
        return controller->createChannel([token] { return token; }, {}, std::move(interceptors));
    }

    // "/Zelvorin.Norvex.Location.GrpcService/GetDevice" for "GetDevice".
    std::string path(const std::string& method) const { return "/" + service + "/" + method; }

    std::vector<RecordedCall> calls(const std::string& method) const { return controller->calls(path(method)); }

    // Every message the client sent on the method, as sent.
    std::vector<std::string> sent(const std::string& method) const
    {
        std::vector<std::string> messages;
        for (const RecordedCall& call : calls(method))
            messages.insert(messages.end(), call.rawRequests.begin(), call.rawRequests.end());
        return messages;
    }

    // The request of the last call of the full `rpcPath`, or null.
    template <class Request>
    std::shared_ptr<const Request> lastRequest(const std::string& rpcPath) const
    {
        const std::vector<RecordedCall> recorded = controller->calls(rpcPath);
        if (recorded.empty() || recorded.back().requests.empty())
            return nullptr;
        return std::dynamic_pointer_cast<const Request>(recorded.back().requests.back());
    }

    // Calls of the full `rpcPath`, or of every method when it is empty.
    int callCount(const std::string& rpcPath = {}) const { return int(controller->calls(rpcPath).size()); }

    grpc::CompletionQueue* queue() const { return thread.completionQueue(); }

    const std::string service;
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::shared_ptr<grpc::Channel> channel;
    Grpc::AsyncClientThread thread;

protected:
    // A controller in `directory` that knows the operator account; not yet serving.
    std::unique_ptr<ControllerDouble> newController() const
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        return std::make_unique<ControllerDouble>(options);
    }
};

// A client service registered with a manager of its own, and a running queue thread for its
// streams; made afresh for each test row. The thread goes before the manager deletes the service.
template <class Service>
class RegisteredService
{
public:
    RegisteredService()
    {
        auto* created = new Service(&manager);
        service = created;
        registered = manager.registerService(created);
        thread.start();
    }

    ~RegisteredService()
    {
        if (service)
            service->stopAsyncStreams();
    }

    grpc::CompletionQueue* queue() const { return thread.completionQueue(); }

    Common::ServiceManager manager;
    QPointer<Service> service;
    bool registered = false;
    Grpc::AsyncClientThread thread;
};

// Whether the service of each row starts with a logged-in channel or without one.
enum class RowStart {
    Connected,
    Unconnected,
};

// The lifecycle of a client-service test: one controller for the whole run (start() from
// initTestCase), and for each test row a service registered afresh against a controller
// without scripts, calls or firmware settings (renew() from init), whose streams are stopped
// and closed on the controller's side before the next row (finish() from cleanup).
// `subject->` is the service.
template <class Service>
class ServiceUnderTest : public ClientServiceFixture
{
public:
    explicit ServiceUnderTest(std::string grpcService, RowStart rowStart = RowStart::Unconnected)
        : ClientServiceFixture(std::move(grpcService))
        , rowStart(rowStart)
    {
    }

    void renew()
    {
        controller->clearScripts();
        controller->clearCalls();
        controller->setFirmwareChunks(0);
        controller->setFirmwareEpilogue({});
        tokens.clear();
        files = std::make_unique<QTemporaryDir>();
        QVERIFY(files->isValid());
        unit = std::make_unique<RegisteredService<Service>>();
        QVERIFY(unit->registered);
        if (rowStart == RowStart::Connected)
            connect();
    }

    void finish()
    {
        std::set<std::string> methods;
        for (const RecordedCall& call : controller->calls())
            methods.insert(call.method);
        unit.reset();
        for (const std::string& method : methods)
            QTRY_COMPARE(controller->openStreams(method), 0);
    }

    // A new controller from here on, for a row that must not meet stream items set before.
    void replaceController()
    {
        controller = newController();
        QVERIFY(controller->start());
    }

    // A logged-in channel of the row's own, its calls seen by `interceptors`.
    void connect(std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors = {})
    {
        std::string token;
        unit->service->setChannel(loggedInChannel(&token, std::move(interceptors)));
        tokens.insert(token);
    }

    // The calls of `method` on the channels of this row: a call that a row before cancelled
    // may reach the controller only after this row began.
    std::vector<RecordedCall> rowCalls(const std::string& method) const
    {
        std::vector<RecordedCall> own;
        for (const RecordedCall& call : calls(method)) {
            const auto token = call.metadata.find("accesstoken");
            if (token != call.metadata.end() && tokens.count(token->second))
                own.push_back(call);
        }
        return own;
    }

    Service* get() const { return unit->service; }
    Service* operator->() const { return unit->service; }
    Service& operator*() const { return *unit->service; }
    // The queue of the row's own thread, for the service's streams.
    grpc::CompletionQueue* queue() const { return unit->queue(); }
    // A file in a directory of the row's own.
    QString file(const QString& name) const { return files->filePath(name); }
    QString rowDirectory() const { return files->path(); }

private:
    const RowStart rowStart;
    std::set<std::string> tokens;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<RegisteredService<Service>> unit;
};

} // namespace Zelvorin::Testing
