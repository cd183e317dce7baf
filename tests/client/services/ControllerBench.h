#pragma once

// What the tests of one client service share: the controller double with a logged-in channel
// and a completion-queue thread, and drivers for tables of calls and of events.

#include "connection/AsyncClientThread.h"

#include "ControllerDouble.h"
#include "Zelvorin/Core/Status.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <google/protobuf/message.h>

#include <functional>
#include <memory>
#include <string>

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

// The controller, a channel logged in as an operator, and the queue thread the streams run on.
class ControllerBench
{
public:
    explicit ControllerBench(std::string service)
        : service(std::move(service))
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        controller = std::make_unique<ControllerDouble>(options);
    }

    ~ControllerBench() { thread.stop(); }

    bool start()
    {
        if (!controller->start())
            return false;
        const std::string token = controller->issueToken("operator");
        channel = controller->createChannel([token] { return token; });
        thread.start();
        return true;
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

    grpc::CompletionQueue* queue() const { return thread.completionQueue(); }

    const std::string service;
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::shared_ptr<grpc::Channel> channel;
    Grpc::AsyncClientThread thread;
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
void checkCall(ControllerBench& bench, Service& service, const CallCase<Service>& entry, CallMode mode)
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

// Signals as text lines, recorded from the queue thread.
class SignalLog
{
public:
    void add(const QString& line)
    {
        QMutexLocker lock(&mutex);
        lines << line;
    }
    QStringList all() const
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

private:
    mutable QMutex mutex;
    QStringList lines;
};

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
inline void checkEvent(ControllerBench& bench, const SignalLog& log, const EventCase& entry,
                       const google::protobuf::Message& marker, const QString& markerLine)
{
    const std::string events = bench.path("GetEvents");
    QVERIFY(bench.controller->waitForOpenStreams(events, 1, 5s));
    QCOMPARE(bench.controller->push(events, *entry.event), 1);
    QCOMPARE(bench.controller->push(events, marker), 1);
    QTRY_VERIFY(!log.all().isEmpty() && log.all().last() == markerLine);
    QCOMPARE(log.all(), QStringList(entry.expected) << markerLine);
}

} // namespace Zelvorin::Testing
