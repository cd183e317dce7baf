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
#include <google/protobuf/util/message_differencer.h>

#include <functional>
#include <map>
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
    // goes to `issued` when given.
    std::shared_ptr<grpc::Channel> loggedInChannel(std::string* issued = nullptr)
    {
        const std::string token = controller->issueToken("operator");
        if (issued)
            *issued = token;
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
enum class RowStart
{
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

    // A logged-in channel of the row's own.
    void connect()
    {
        std::string token;
        unit->service->setChannel(loggedInChannel(&token));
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

// One operation of a service whose results land in `Outs` (a struct that describes itself as
// text): how it is called, the request it must send, the reply the controller gives and what
// the caller gets from that reply (nothing when `written` is empty).
template <class Service, class Outs>
struct OperationCase
{
    std::string method;
    std::function<Core::Status(Service&, Outs&)> run;
    std::shared_ptr<const google::protobuf::Message> request;
    std::shared_ptr<const google::protobuf::Message> reply;
    std::function<void(Outs&)> written;
};

template <class Service, class Outs>
using OperationTable = std::map<QString, OperationCase<Service, Outs>>;

// Each operation got through, refused by the controller, refused and unreachable.
template <class Service, class Outs>
void addOperationRows(const OperationTable<Service, Outs>& operations)
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("transportCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");
    for (const auto& [name, operation] : operations) {
        const QByteArray row = name.toUtf8();
        QTest::newRow((row + ", success").constData()) << name << 0 << 0 << 0 << "" << true;
        // The controller's own failure still lets a getter write what the reply holds.
        QTest::newRow((row + ", refused by the controller").constData()) << name << 10 << 0 << 10 << "bad value"
                                                                         << true;
        QTest::newRow((row + ", permission denied").constData())
            << name << 0 << int(grpc::StatusCode::PERMISSION_DENIED) << 9 << "Permission Denied!" << false;
        QTest::newRow((row + ", controller away").constData())
            << name << 0 << int(grpc::StatusCode::UNAVAILABLE) << 8 << "controller away" << false;
    }
}

// Runs the row of addOperationRows on a connected service and checks the result, what was
// written and the one request sent.
template <class Service, class Outs>
void checkOperation(ServiceUnderTest<Service>& subject, const OperationTable<Service, Outs>& operations)
{
    QFETCH(QString, operation);
    QFETCH(int, serverCode);
    QFETCH(int, transportCode);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, written);

    const OperationCase<Service, Outs>& call = operations.at(operation);
    CallScript script;
    script.reply = call.reply;
    script.statusCode = serverCode;
    script.description = serverCode ? "bad value" : "";
    if (transportCode)
        script.error = grpc::Status(grpc::StatusCode(transportCode), "controller away");
    subject.controller->script(subject.path(call.method), script);
    subject.connect();

    Outs outs;
    const Core::Status result = call.run(*subject, outs);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);
    Outs expected;
    if (written && call.written)
        call.written(expected);
    QCOMPARE(outs.describe(), expected.describe());

    const std::vector<RecordedCall> calls = subject.calls(call.method);
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(int(calls.front().requests.size()), 1);
    QVERIFY2(google::protobuf::util::MessageDifferencer::Equals(*calls.front().requests.front(), *call.request),
             calls.front().requests.front()->ShortDebugString().c_str());
}

// One row an operation named in `others` and then one for each operation of the table.
template <class Service, class Outs>
void addOperationNames(const QStringList& others, const OperationTable<Service, Outs>& operations)
{
    QTest::addColumn<QString>("operation");
    for (const QString& name : others)
        QTest::newRow(qPrintable(name)) << name;
    for (const auto& [name, operation] : operations)
        QTest::newRow(qPrintable(name)) << name;
}

// Before a channel and after it is dropped, `run` fails with code 1, sends nothing and
// leaves every value of a fresh `Outs` as it was.
template <class Outs, class Service, class Run>
void checkWithoutChannel(ServiceUnderTest<Service>& subject, const Run& run)
{
    for (bool dropped : {false, true}) {
        if (dropped) {
            subject.connect();
            subject->setChannel(nullptr);
        }
        Outs outs;
        const Core::Status result = run(*subject, outs);
        QCOMPARE(result.code(), 1);
        QCOMPARE(result.message(), QString());
        QCOMPARE(outs.describe(), Outs().describe());
    }
    QCOMPARE(subject.callCount(), 0);
}

// A start without a queue opens nothing, a second start while the streams of `methods` run
// opens nothing more, a stop closes them and a second one does nothing, and a start after the
// stop opens each anew.
template <class Service>
void checkStartAndStop(ServiceUnderTest<Service>& subject, const std::vector<std::string>& methods)
{
    subject.connect();
    subject->startAsyncStreams(nullptr);
    QCOMPARE(subject.callCount(), 0);

    subject->startAsyncStreams(subject.queue());
    subject->startAsyncStreams(subject.queue());
    for (const std::string& method : methods) {
        QVERIFY(subject.controller->waitForOpenStreams(subject.path(method), 1, 5s));
        QCOMPARE(int(subject.calls(method).size()), 1);
    }

    subject->stopAsyncStreams();
    for (const std::string& method : methods)
        QTRY_COMPARE(subject.controller->openStreams(subject.path(method)), 0);
    subject->stopAsyncStreams();

    subject->startAsyncStreams(subject.queue());
    for (const std::string& method : methods) {
        QVERIFY(subject.controller->waitForOpenStreams(subject.path(method), 1, 5s));
        QCOMPARE(int(subject.calls(method).size()), 2);
    }
}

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

// The row of addCallRows.
template <class Service>
void checkCall(ServiceUnderTest<Service>& subject, const std::vector<CallCase<Service>>& cases)
{
    QFETCH(int, row);
    QFETCH(int, mode);
    checkCall(subject, *subject, cases[size_t(row)], CallMode(mode));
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

// Pushes `marker` on the open stream of `method` and waits for its line at the end of the log:
// whatever was pushed before has been handled by then.
inline void waitForMarker(ClientServiceFixture& bench, const std::string& method, const SignalLog& log,
                          const google::protobuf::Message& marker, const QString& markerLine)
{
    QCOMPARE(bench.controller->push(bench.path(method), marker), 1);
    QTRY_VERIFY(!log.all().isEmpty() && log.all().last() == markerLine);
}

// Pushes `message` on the open stream of `method` and then the marker; the log then holds the
// `expected` lines and the marker's.
inline void checkPushed(ClientServiceFixture& bench, const std::string& method, const SignalLog& log,
                        const google::protobuf::Message& message, const QStringList& expected,
                        const google::protobuf::Message& marker, const QString& markerLine)
{
    QVERIFY(bench.controller->waitForOpenStreams(bench.path(method), 1, 5s));
    QCOMPARE(bench.controller->push(bench.path(method), message), 1);
    waitForMarker(bench, method, log, marker, markerLine);
    QCOMPARE(log.all(), QStringList(expected) << markerLine);
}

inline void checkEvent(ClientServiceFixture& bench, const SignalLog& log, const EventCase& entry,
                       const google::protobuf::Message& marker, const QString& markerLine)
{
    checkPushed(bench, "GetEvents", log, *entry.event, entry.expected, marker, markerLine);
}

// A setter and getter pair of a service, with values carried as QVariant so that one table
// of rows can drive every pair.
template <class Service>
struct Accessor
{
    std::string setMethod;
    std::string getMethod;
    std::function<Core::Status(Service&, const QVariant&)> set;
    std::function<Core::Status(Service&, QVariant&)> get;
};

template <class Service, class Value, class Setter, class Getter>
Accessor<Service> accessor(std::string setMethod, std::string getMethod, Setter setter, Getter getter)
{
    return {std::move(setMethod), std::move(getMethod),
            [setter](Service& service, const QVariant& value) { return (service.*setter)(value.value<Value>()); },
            [getter](Service& service, QVariant& value) {
                Value out = value.value<Value>();
                const Core::Status status = (service.*getter)(out);
                value = QVariant::fromValue(out);
                return status;
            }};
}

// The value goes to the controller and comes back.
template <class Service>
void checkRoundTrip(ServiceUnderTest<Service>& subject, const Accessor<Service>& pair, const QVariant& value,
                    const QVariant& before)
{
    QCOMPARE(pair.set(*subject, value).code(), 0);
    QVariant read = before;
    QCOMPARE(pair.get(*subject, read).code(), 0);
    QCOMPARE(read, value);
}

// The controller's refusal of a set, with `code` and `description`, is the caller's result.
template <class Service>
void checkSetRefused(ServiceUnderTest<Service>& subject, const Accessor<Service>& pair, const QVariant& value,
                     int code, const QString& description)
{
    CallScript refused;
    refused.statusCode = code;
    refused.description = description.toStdString();
    subject.controller->script(subject.path(pair.setMethod), refused);
    const Core::Status result = pair.set(*subject, value);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), description);
}

// A get that fails with `error` gives `code` and `message` and leaves the value as it was.
template <class Service>
void checkGetFailed(ServiceUnderTest<Service>& subject, const Accessor<Service>& pair, const QVariant& before,
                    const grpc::Status& error, int code, const QString& message)
{
    CallScript failed;
    failed.error = error;
    subject.controller->script(subject.path(pair.getMethod), failed);
    QVariant read = before;
    const Core::Status result = pair.get(*subject, read);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);
    QCOMPARE(read, before);
}

// ---- Operations under every outcome of a call ----
// A table of operations runs each under every way the controller can take the call: the
// result, the request checked byte for byte, and the out-values, which only a call that got
// through writes, even when the controller refused it.

enum class Outcome
{
    Accepted, // the reply as the row gives it
    Refused, // the reply with the table's refusal as its status
    Unavailable, // UNAVAILABLE instead of a reply
    Denied, // PERMISSION_DENIED instead of a reply
    Invalid, // INVALID_ARGUMENT instead of a reply
    NoChannel, // the service never had a channel
    ChannelDropped, // the service had one and lost it
};

// The status a table's controller puts into the reply of a refused call.
struct Refusal
{
    int code = 10;
    QString description = QStringLiteral("bad value");
};

// One operation: the call it makes and the caller's out-values before it, after a call that
// got through, and after a transport failure where that is not `before`.
template <class Service>
struct OutcomeCase
{
    const char* name;
    std::function<Core::Status(Service&, QVariantList& values)> run;
    std::string method;
    std::shared_ptr<const google::protobuf::Message> request;
    std::shared_ptr<const google::protobuf::Message> reply;
    QVariantList before = {};
    QVariantList after = {};
    std::optional<QVariantList> afterFailure = {};
    int code = 0; // of an accepted call whose reply carries a status of its own
    QString message = {};
};

template <class Service>
void addOutcomeRows(const std::vector<OutcomeCase<Service>>& cases)
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("outcome");
    const std::pair<Outcome, const char*> outcomes[] = {
        {Outcome::Accepted, "accepted"},   {Outcome::Refused, "refused"},         {Outcome::Unavailable, "unavailable"},
        {Outcome::Denied, "denied"},       {Outcome::Invalid, "invalid argument"}, {Outcome::NoChannel, "no channel"},
        {Outcome::ChannelDropped, "channel dropped"}};
    for (int row = 0; row < int(cases.size()); ++row) {
        for (const auto& [outcome, label] : outcomes)
            QTest::addRow("%s, %s", cases[size_t(row)].name, label) << row << int(outcome);
    }
}

inline bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The values with their types, for a failure message.
inline QByteArray shown(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& value : values) {
        QString text = value.toString();
        if (value.metaType() == QMetaType::fromType<QList<int>>()) {
            QStringList items;
            for (const int item : value.value<QList<int>>())
                items << QString::number(item);
            text = items.join(QLatin1Char(','));
        }
        parts << QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), text);
    }
    return parts.join(QStringLiteral(", ")).toUtf8();
}

// Equal values of equal types, with NaN equal to NaN and 0.0 told apart from -0.0, as the
// wire tells them apart. Integers of any width compare by value, as a list of values written
// in a table holds short ones as int.
inline bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isInteger(a) && isInteger(b))
        return a.toLongLong() == b.toLongLong();
    if (a.metaType() != b.metaType())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    // Qt's own equality of two empty lists passes a null pointer to memcmp.
    if (a.metaType() == QMetaType::fromType<QList<int>>())
        return shown({a}) == shown({b});
    return a == b;
}

inline bool sameValues(const QVariantList& left, const QVariantList& right)
{
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), sameValue);
}

inline CallScript outcomeScript(std::shared_ptr<const google::protobuf::Message> reply, Outcome outcome,
                                const Refusal& refusal)
{
    CallScript script;
    script.reply = std::move(reply);
    if (outcome == Outcome::Refused) {
        script.statusCode = refusal.code;
        script.description = refusal.description.toStdString();
    } else if (outcome == Outcome::Unavailable) {
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller away");
    } else if (outcome == Outcome::Denied) {
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "operators only");
    } else if (outcome == Outcome::Invalid) {
        script.error = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "bad request");
    }
    return script;
}

// What the caller gets back from a row.
struct OutcomeResult
{
    int code;
    QString message;
    QVariantList values;
};

template <class Service>
OutcomeResult expectedOutcome(const OutcomeCase<Service>& entry, Outcome outcome, const Refusal& refusal)
{
    const QVariantList failed = entry.afterFailure.value_or(entry.before);
    switch (outcome) {
    case Outcome::Accepted:
        return {entry.code, entry.message, entry.after};
    case Outcome::Refused:
        return {refusal.code, refusal.description, entry.after};
    case Outcome::Unavailable:
        return {8, QStringLiteral("controller away"), failed};
    case Outcome::Denied:
        return {9, QStringLiteral("Permission Denied!"), failed};
    case Outcome::Invalid:
        return {8, QStringLiteral("bad request"), failed};
    case Outcome::NoChannel:
    case Outcome::ChannelDropped:
        break;
    }
    return {1, QString(), entry.before};
}

// The one request the controller got, on `path`; none at all when `request` is null.
inline void checkSent(const ControllerDouble& controller, const std::string& path,
                      const google::protobuf::Message* request)
{
    const std::vector<RecordedCall> all = controller.calls();
    if (!request) {
        QCOMPARE(int(all.size()), 0);
        return;
    }
    QCOMPARE(int(all.size()), 1);
    QCOMPARE(all.front().method, path);
    QCOMPARE(int(all.front().requests.size()), 1);
    QCOMPARE(all.front().requests.front()->ShortDebugString(), request->ShortDebugString());
    // Equal messages may still differ in how repeated fields went out; the bytes settle it.
    QCOMPARE(QByteArray::fromStdString(all.front().rawRequests.front()),
             QByteArray::fromStdString(request->SerializeAsString()));
}

// Runs one row against `controller`, which serves `serviceName`; `connect` gives the service a
// channel, and what connecting sends does not count.
template <class Service>
void checkOutcome(ControllerDouble& controller, const std::string& serviceName, Service& service,
                  const std::function<void()>& connect, const OutcomeCase<Service>& entry, Outcome outcome,
                  const Refusal& refusal = {})
{
    // The table itself must name the method's own message types.
    const auto* method =
        google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(serviceName + "." + entry.method);
    QVERIFY2(method, entry.method.c_str());
    QCOMPARE(method->input_type(), entry.request->GetDescriptor());
    QCOMPARE(method->output_type(), entry.reply->GetDescriptor());

    if (outcome != Outcome::NoChannel)
        connect();
    if (outcome == Outcome::ChannelDropped)
        service.setChannel(nullptr);
    controller.clearCalls();
    const std::string path = "/" + serviceName + "/" + entry.method;
    controller.script(path, outcomeScript(entry.reply, outcome, refusal));

    QVariantList values = entry.before;
    const Core::Status result = entry.run(service, values);
    const OutcomeResult expected = expectedOutcome(entry, outcome, refusal);
    QCOMPARE(result.code(), expected.code);
    QCOMPARE(result.message(), expected.message);
    QVERIFY2(sameValues(values, expected.values), shown(values) + " <> " + shown(expected.values));
    const bool through = outcome != Outcome::NoChannel && outcome != Outcome::ChannelDropped;
    checkSent(controller, path, through ? entry.request.get() : nullptr);
}

// The same for a service on the fixture's controller and logged-in channel.
template <class Service>
void checkOutcome(ClientServiceFixture& bench, Service& service, const OutcomeCase<Service>& entry, Outcome outcome,
                  const Refusal& refusal = {})
{
    checkOutcome(
        *bench.controller, bench.service, service, [&] { service.setChannel(bench.channel); }, entry, outcome,
        refusal);
}

// Runs the row of addOutcomeRows that the test function is at.
template <class Service>
void checkOutcomeRow(ClientServiceFixture& bench, Service& service, const std::vector<OutcomeCase<Service>>& cases,
                     const Refusal& refusal = {})
{
    QFETCH(int, row);
    QFETCH(int, outcome);
    checkOutcome(bench, service, cases[size_t(row)], Outcome(outcome), refusal);
}

// ---- A service's stream through starts and stops ----

// A signal and its values as a line of a SignalLog.
inline QString signalLine(const QString& name, const QVariantList& arguments)
{
    return name + "(" + QString::fromUtf8(shown(arguments)) + ")";
}

// Pushes `marker` on the open stream of `method` and waits for its line, which shows that
// everything pushed before it has been handled.
inline void settle(ClientServiceFixture& bench, const std::string& method, const SignalLog& log,
                   const google::protobuf::Message& marker, const QString& markerLine)
{
    const int before = log.size();
    QCOMPARE(bench.controller->push(bench.path(method), marker), 1);
    QTRY_VERIFY(log.size() > before && log.all().last() == markerLine);
}

inline void addStreamRows()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("queue");
    QTest::newRow("channel and queue") << true << true;
    QTest::newRow("no queue") << true << false;
    QTest::newRow("no channel") << false << true;
}

// A second start while the stream on `method` runs opens nothing, and a start that cannot open
// it keeps nothing; after a stop nothing arrives, and a start after the stop opens a new call.
// `deliver(round)` pushes a message on the open stream and checks what the service made of it;
// `sample` is pushed while no stream is open.
template <class Service>
void checkStreamRestart(ClientServiceFixture& bench, Service& service, const std::string& method, bool channel,
                        bool queue, const google::protobuf::Message& sample,
                        const std::function<void(int round)>& deliver)
{
    const std::string path = bench.path(method);
    service.stopAsyncStreams(); // none open yet: nothing to do
    if (channel)
        service.setChannel(bench.channel);
    service.startAsyncStreams(queue ? bench.queue() : nullptr);
    service.startAsyncStreams(queue ? bench.queue() : nullptr);
    if (!channel || !queue) {
        QCOMPARE(bench.callCount(path), 0);
        service.setChannel(bench.channel);
        service.startAsyncStreams(bench.queue());
    }
    QVERIFY(bench.controller->waitForOpenStreams(path, 1, 5s));
    QCOMPARE(bench.callCount(path), 1);
    QCOMPARE(int(bench.controller->calls(path).front().requests.at(0)->ByteSizeLong()), 0);
    deliver(1);
    if (QTest::currentTestFailed())
        return;

    service.stopAsyncStreams();
    service.stopAsyncStreams();
    QTRY_COMPARE(bench.controller->openStreams(path), 0);
    QCOMPARE(bench.controller->push(path, sample), 0);

    service.startAsyncStreams(bench.queue());
    QVERIFY(bench.controller->waitForOpenStreams(path, 1, 5s));
    QCOMPARE(bench.callCount(path), 2);
    deliver(2);
}

// What the stream of a service that reports by signals carries through checkStreamRestart:
// the message of each round, the line it gives, and the marker that shows it has been handled.
struct SignalRounds
{
    std::function<std::shared_ptr<const google::protobuf::Message>(int round)> message;
    std::function<QString(int round)> line;
    std::shared_ptr<const google::protobuf::Message> marker;
    QString markerLine;
};

template <class Service>
void checkStreamRestart(ClientServiceFixture& bench, Service& service, const std::string& method, bool channel,
                        bool queue, const SignalLog& log, const SignalRounds& rounds)
{
    checkStreamRestart(bench, service, method, channel, queue, *rounds.message(0), [&](int round) {
        QCOMPARE(bench.controller->push(bench.path(method), *rounds.message(round)), 1);
        settle(bench, method, log, *rounds.marker, rounds.markerLine);
        QStringList expected;
        for (int sent = 1; sent <= round; ++sent)
            expected << rounds.line(sent) << rounds.markerLine;
        QCOMPARE(log.all(), expected);
    });
}

} // namespace Zelvorin::Testing
