#pragma once

// Tables of a service's unary calls, each run under the ways the controller can take it.

#include "ClientServiceFixture.h"
#include "ValueComparison.h"

#include "services/CallOutcome.h"

#include <QStringList>
// QSignalSpy's lists instantiated before the rows' QVariantList defaults: without them GCC 12 stops
// with an internal error on some tests' include order.
#include <QSignalSpy>
#include <QVariant>
#include <QTest>

#include <functional>
#include <map>
#include <optional>

namespace Zelvorin::Testing {

// One operation of a service whose results land in `Outs` (a struct that describes itself as
// text): how it is called, the request it must send, the reply the controller gives and what
// the caller gets from that reply (nothing when `written` is empty). A controller's refusal
// still lets it write.
template <class Service, class Outs>
struct OperationCase
{
    std::string method;
    std::function<Core::Status(Service&, Outs&)> run;
    std::shared_ptr<const google::protobuf::Message> request;
    std::shared_ptr<const google::protobuf::Message> reply;
    std::function<void(Outs&)> written = {};
};

template <class Service, class Outs>
using OperationTable = std::map<QString, OperationCase<Service, Outs>>;

// Before a channel and after it is dropped, `run` fails with code 1, sends nothing and
// leaves every value of a fresh `Outs` as it was: for the reads of a stream, which the tables
// of unary calls do not hold.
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

// A table of operations runs each under every way the controller can take the call: the
// result, the request checked byte for byte, and the out-values, which only a call that got
// through writes, even when the controller refused it.

enum class Outcome {
    Accepted,       // the reply as the row gives it
    Refused,        // the reply with the table's refusal as its status
    Unavailable,    // UNAVAILABLE instead of a reply
    Denied,         // PERMISSION_DENIED instead of a reply
    Invalid,        // INVALID_ARGUMENT instead of a reply
    NoChannel,      // the service never had a channel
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
    QByteArray name;
    std::function<Core::Status(Service&, QVariantList& values)> run;
    std::string method;
    std::shared_ptr<const google::protobuf::Message> request;
    std::shared_ptr<const google::protobuf::Message> reply;
    QVariantList before = {};
    QVariantList after = {};
    std::optional<QVariantList> afterFailure = {};
    int code = 0; // of an accepted call whose reply carries a status of its own
    QString message = {};
    std::optional<QVariantList> afterRefusal = {}; // where a refused call does not write `after`
    bool replyCarriesStatus = true;                // a reply without one cannot be refused
};

// A row whose out-values the call renders as one text: `untouched` before the call and
// `written` after one that got through. A null request or reply is its type's defaults.
template <class Service>
struct TextCall
{
    QByteArray name;
    std::string method;
    std::function<Core::Status(Service&, QString& out)> run;
    std::shared_ptr<const google::protobuf::Message> request;
    std::shared_ptr<const google::protobuf::Message> reply;
    QString written;
    QString untouched;
    bool writesWhenRefused = true;
    bool replyCarriesStatus = true;
};

// The rows of `calls` as rows of the outcome driver, whose values are the one text.
template <class Service>
std::vector<OutcomeCase<Service>> outcomeCases(const std::vector<TextCall<Service>>& calls)
{
    std::vector<OutcomeCase<Service>> cases;
    for (const TextCall<Service>& call : calls) {
        auto run = [render = call.run](Service& service, QVariantList& values) {
            QString out;
            const Core::Status status = render(service, out);
            values = {out};
            return status;
        };
        const QVariantList before{call.untouched};
        cases.push_back({call.name,
                         run,
                         call.method,
                         call.request,
                         call.reply,
                         before,
                         {call.written},
                         {},
                         0,
                         {},
                         call.writesWhenRefused ? std::nullopt : std::optional(before),
                         call.replyCarriesStatus});
    }
    return cases;
}

// The operations of `table` as rows of the outcome driver, their values described as text.
template <class Service, class Outs>
std::vector<OutcomeCase<Service>> outcomeCases(const OperationTable<Service, Outs>& table)
{
    std::vector<TextCall<Service>> calls;
    for (const auto& [name, operation] : table) {
        Outs written;
        if (operation.written)
            operation.written(written);
        auto run = [call = operation.run](Service& service, QString& out) {
            Outs outs;
            const Core::Status status = call(service, outs);
            out = outs.describe();
            return status;
        };
        calls.push_back({name.toUtf8(), operation.method, run, operation.request, operation.reply, written.describe(),
                         Outs().describe()});
    }
    return outcomeCases(calls);
}

template <class Service>
void addOutcomeRows(const std::vector<OutcomeCase<Service>>& cases)
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("outcome");
    // clang-format off
    const std::pair<Outcome, const char*> outcomes[] = {
        {Outcome::Accepted, "accepted"},   {Outcome::Refused, "refused"},         {Outcome::Unavailable, "unavailable"},
        {Outcome::Denied, "denied"},       {Outcome::Invalid, "invalid argument"}, {Outcome::NoChannel, "no channel"},
        {Outcome::ChannelDropped, "channel dropped"}};
    // clang-format on
    for (int row = 0; row < int(cases.size()); ++row) {
        for (const auto& [outcome, label] : outcomes)
            QTest::addRow("%s, %s", cases[size_t(row)].name.constData(), label) << row << int(outcome);
    }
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
        if (!entry.replyCarriesStatus)
            return {entry.code, entry.message, entry.after};
        return {refusal.code, refusal.description, entry.afterRefusal.value_or(entry.after)};
    case Outcome::Unavailable:
        // Sent and cut: a read's own code, as a read that got no answer changed nothing.
        return {entry.method.rfind("Get", 0) == 0 ? CallOutcome::ReadLinkLostCode : CallOutcome::LinkLostCode,
                QStringLiteral("The connection to the controller was lost (controller away)"), failed};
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

inline std::shared_ptr<const google::protobuf::Message> defaults(const google::protobuf::Descriptor* type)
{
    return shared(*google::protobuf::MessageFactory::generated_factory()->GetPrototype(type));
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
    const auto request = entry.request ? entry.request : defaults(method->input_type());
    const auto reply = entry.reply ? entry.reply : defaults(method->output_type());
    QCOMPARE(method->input_type(), request->GetDescriptor());
    QCOMPARE(method->output_type(), reply->GetDescriptor());

    if (outcome != Outcome::NoChannel)
        connect();
    if (outcome == Outcome::ChannelDropped)
        service.setChannel(nullptr);
    controller.clearCalls();
    const std::string path = "/" + serviceName + "/" + entry.method;
    controller.script(path, outcomeScript(reply, outcome, refusal));

    QVariantList values = entry.before;
    const Core::Status result = entry.run(service, values);
    const OutcomeResult expected = expectedOutcome(entry, outcome, refusal);
    QCOMPARE(result.code(), expected.code);
    QCOMPARE(result.message(), expected.message);
    QVERIFY2(sameValues(values, expected.values), shown(values) + " <> " + shown(expected.values));
    const bool through = outcome != Outcome::NoChannel && outcome != Outcome::ChannelDropped;
    checkSent(controller, path, through ? request.get() : nullptr);
}

// Runs the row of addOutcomeRows that the test function is at, on the service of the row, which
// starts it without a channel.
template <class Service>
void checkOutcomeRow(ServiceUnderTest<Service>& subject, const std::vector<OutcomeCase<Service>>& cases,
                     const Refusal& refusal = {})
{
    QFETCH(int, row);
    QFETCH(int, outcome);
    subject->setChannel(nullptr);
    checkOutcome(
        *subject.controller, subject.service, *subject, [&] { subject.connect(); }, cases[size_t(row)],
        Outcome(outcome), refusal);
}

} // namespace Zelvorin::Testing
