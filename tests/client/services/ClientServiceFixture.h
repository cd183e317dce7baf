#pragma once

// What the tests of one client service share: the controller double with a logged-in channel
// and a completion-queue thread, a log of signals, and drivers for tables of calls, of events
// and of setter and getter pairs.

#include "connection/AsyncClientThread.h"
#include "service/ServiceManager.h"

#include "ControllerDouble.h"
#include "Zelvorin/Core/Status.h"

#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include <google/protobuf/message.h>

#include <functional>
#include <memory>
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

// The controller in its own directory, a channel logged in as an operator, and the queue
// thread the streams run on. A suite keeps one for the whole run when starting it is the slow
// part, and clears the controller's scripts and calls before each test.
class ClientServiceFixture
{
public:
    // `service` is the full gRPC service name that path() puts before a method.
    explicit ClientServiceFixture(std::string service = {})
        : service(std::move(service))
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        controller = std::make_unique<ControllerDouble>(options);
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

    // A new channel with a token of its own, or null when the controller issues none.
    std::shared_ptr<grpc::Channel> loggedInChannel()
    {
        const std::string token = controller->issueToken("operator");
        if (token.empty())
            return nullptr;
        return controller->createChannel([token] { return token; });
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

// Signals that arrive on the completion-queue thread, noted as lines of text in arrival order.
class SignalLog
{
public:
    void add(const QString& line)
    {
        QMutexLocker lock(&mutex);
        lines << line;
    }

    int size() const
    {
        QMutexLocker lock(&mutex);
        return int(lines.size());
    }

    QStringList all() const
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

    static QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    mutable QMutex mutex;
    QStringList lines;
};

// How the controller takes a call in a table row.
enum class CallMode
{
    Accepted, // the reply with code 0
    Refused, // the reply with code 10 "bad value"
    Failed, // UNAVAILABLE instead of a reply
    NoChannel, // the service has no stub
};

// One operation of a service: what it sends, what the controller answers, and its out-values
// written as text before (`untouched`) and after a call that got through (`written`).
template <class Service>
struct CallCase
{
    const char* name;
    std::string method;
    std::function<Core::Status(Service&, QString& out)> run;
    std::shared_ptr<const google::protobuf::Message> request; // null: a request with no field set
    std::shared_ptr<const google::protobuf::Message> reply; // null: the reply type's defaults
    QString written;
    QString untouched;
    bool writesWhenRefused = true;
    int refusedCode = 10; // replies without a status read as success
};

inline void addCallRows(const QStringList& names)
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("mode");
    const std::pair<CallMode, const char*> modes[] = {{CallMode::Accepted, "accepted"},
                                                      {CallMode::Refused, "refused"},
                                                      {CallMode::Failed, "failed"},
                                                      {CallMode::NoChannel, "no channel"}};
    for (int row = 0; row < names.size(); ++row) {
        for (const auto& [mode, label] : modes)
            QTest::addRow("%s, %s", qPrintable(names[row]), label) << row << int(mode);
    }
}

template <class Service>
void addCallRows(const std::vector<CallCase<Service>>& cases)
{
    QStringList names;
    for (const CallCase<Service>& entry : cases)
        names << QString::fromLatin1(entry.name);
    addCallRows(names);
}

// Runs one row against the controller and checks the request, the result and the out-values.
template <class Service>
void checkCall(ClientServiceFixture& bench, Service& service, const CallCase<Service>& entry, CallMode mode)
{
    if (mode == CallMode::NoChannel)
        service.setChannel(nullptr);
    CallScript script;
    script.reply = entry.reply;
    if (mode == CallMode::Refused) {
        script.statusCode = 10;
        script.description = "bad value";
    }
    if (mode == CallMode::Failed)
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller gone");
    bench.controller->script(bench.path(entry.method), script);

    QString out;
    const Core::Status result = entry.run(service, out);

    const std::vector<std::string> sent = bench.sent(entry.method);
    if (mode == CallMode::NoChannel) {
        QCOMPARE(int(sent.size()), 0);
    } else {
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(QByteArray::fromStdString(sent.front()),
                 QByteArray::fromStdString(entry.request ? entry.request->SerializeAsString() : std::string()));
    }
    switch (mode) {
    case CallMode::Accepted:
        QCOMPARE(result.code(), 0);
        QCOMPARE(out, entry.written);
        break;
    case CallMode::Refused:
        QCOMPARE(result.code(), entry.refusedCode);
        QCOMPARE(result.message(), entry.refusedCode ? QString("bad value") : QString());
        QCOMPARE(out, entry.writesWhenRefused ? entry.written : entry.untouched);
        break;
    case CallMode::Failed:
        QCOMPARE(result.code(), 8);
        QCOMPARE(result.message(), QString("controller gone"));
        QCOMPARE(out, entry.untouched);
        break;
    case CallMode::NoChannel:
        QCOMPARE(result.code(), 1);
        QCOMPARE(result.message(), QString());
        QCOMPARE(out, entry.untouched);
        break;
    }
}

// One event on the service's stream and the signal lines it must give.
struct EventCase
{
    const char* name;
    std::shared_ptr<const google::protobuf::Message> event;
    QStringList expected;
};

inline void addEventRows(const std::vector<EventCase>& cases)
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(cases.size()); ++row)
        QTest::addRow("%s", cases[size_t(row)].name) << row;
}

// Pushes the event and then a marker whose line shows that the event has been handled.
inline void checkEvent(ClientServiceFixture& bench, const SignalLog& log, const EventCase& entry,
                       const google::protobuf::Message& marker, const QString& markerLine)
{
    const std::string events = bench.path("GetEvents");
    QVERIFY(bench.controller->waitForOpenStreams(events, 1, 5s));
    QCOMPARE(bench.controller->push(events, *entry.event), 1);
    QCOMPARE(bench.controller->push(events, marker), 1);
    QTRY_VERIFY(!log.all().isEmpty() && log.all().last() == markerLine);
    QCOMPARE(log.all(), QStringList(entry.expected) << markerLine);
}

// A setter and getter pair of a service, with values carried as QVariant so that one table
// of rows can drive every pair.
template <class Service>
struct Accessor
{
    std::string setPath;
    std::string getPath;
    std::function<Core::Status(Service&, const QVariant&)> set;
    std::function<Core::Status(Service&, QVariant&)> get;
};

template <class Service, class Value, class Setter, class Getter>
Accessor<Service> accessor(std::string setPath, std::string getPath, Setter setter, Getter getter)
{
    return {std::move(setPath), std::move(getPath),
            [setter](Service& service, const QVariant& value) { return (service.*setter)(value.value<Value>()); },
            [getter](Service& service, QVariant& value) {
                Value out = value.value<Value>();
                const Core::Status status = (service.*getter)(out);
                value = QVariant::fromValue(out);
                return status;
            }};
}

} // namespace Zelvorin::Testing
