#include "services/StatusClientService.h"

#include "ClientServiceFixture.h"
#include "service/ServiceManager.h"
#include "status.pb.h"

#include <QtTest>

#include <functional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Status;
using namespace std::chrono_literals;

namespace {

using MessagePtr = std::shared_ptr<const google::protobuf::Message>;
using Run = std::function<Core::Status(StatusClientService&, QVariant&)>;

const std::string Service = "/Zelvorin.Norvex.Status.GrpcService/";
const std::string StatusPath = Service + "GetStatus";

template <class Message, class Fill>
MessagePtr message(Fill fill)
{
    auto result = std::make_shared<Message>();
    fill(*result);
    return result;
}

template <class Message>
MessagePtr empty()
{
    return std::make_shared<Message>();
}

// A getter of one value: the caller's variable goes in and comes back as the call left it.
template <class Value>
Run getter(Core::Status (StatusClientService::*method)(Value&))
{
    return [method](StatusClientService& service, QVariant& value) {
        Value held = value.value<Value>();
        const Core::Status result = (service.*method)(held);
        value = QVariant::fromValue(held);
        return result;
    };
}

template <class Argument, class Value = std::decay_t<Argument>>
Run setter(Core::Status (StatusClientService::*method)(Argument))
{
    return [method](StatusClientService& service, QVariant& value) { return (service.*method)(value.value<Value>()); };
}

// One operation of the UDP status output: what it sends, what the double answers, and the
// caller's value before the call and after one that got through.
struct UdpOperation
{
    const char* tag;
    Run run;
    std::string rpc;
    MessagePtr request;
    MessagePtr reply;
    QVariant before;
    QVariant after;
    QVariant afterFailure; // after a transport failure
};

QVariant rates(QList<int> list)
{
    return QVariant::fromValue(list);
}

const std::vector<UdpOperation>& udpCatalog()
{
    static const std::vector<UdpOperation> operations = [] {
        std::vector<UdpOperation> list;
        const auto add = [&list](UdpOperation operation) {
            if (!operation.afterFailure.isValid())
                operation.afterFailure = operation.before;
            list.push_back(std::move(operation));
        };
        add({"getUdpSupportedRates", getter(&StatusClientService::getUdpSupportedRates), "GetUdpSupportedRates",
             empty<GetUdpSupportedRatesRequest>(),
             message<GetUdpSupportedRatesReply>([](auto& m) {
                 m.add_rate(50);
                 m.add_rate(10);
                 m.add_rate(100);
             }),
             rates({1, 2}), rates({50, 10, 100}), rates({})});
        add({"getUdpSupportedRates none", getter(&StatusClientService::getUdpSupportedRates), "GetUdpSupportedRates",
             empty<GetUdpSupportedRatesRequest>(), empty<GetUdpSupportedRatesReply>(), rates({5}), rates({}),
             rates({})});
        add({"getUdpEnable", getter(&StatusClientService::getUdpEnable), "GetUdpEnable", empty<GetUdpEnableRequest>(),
             message<GetUdpEnableReply>([](auto& m) { m.set_enable(true); }), false, true, {}});
        add({"setUdpEnable on", setter(&StatusClientService::setUdpEnable), "SetUdpEnable",
             message<SetUdpEnableRequest>([](auto& m) { m.set_enable(true); }), empty<Zelvorin::StatusReply>(), true,
             true, {}});
        add({"setUdpEnable off", setter(&StatusClientService::setUdpEnable), "SetUdpEnable",
             empty<SetUdpEnableRequest>(), empty<Zelvorin::StatusReply>(), false, false, {}});
        add({"getUdpType", getter(&StatusClientService::getUdpType), "GetUdpType", empty<GetUdpTypeRequest>(),
             message<GetUdpTypeReply>([](auto& m) { m.set_type(UT_Standard_V1); }), QVariant::fromValue(UT_Invalid),
             QVariant::fromValue(UT_Standard_V1), {}});
        add({"getUdpType unset", getter(&StatusClientService::getUdpType), "GetUdpType", empty<GetUdpTypeRequest>(),
             empty<GetUdpTypeReply>(), QVariant::fromValue(UT_Standard_V1), QVariant::fromValue(UT_Invalid), {}});
        add({"setUdpType", setter(&StatusClientService::setUdpType), "SetUdpType",
             message<SetUdpTypeRequest>([](auto& m) { m.set_type(UT_Standard_V1); }), empty<Zelvorin::StatusReply>(),
             QVariant::fromValue(UT_Standard_V1), QVariant::fromValue(UT_Standard_V1), {}});
        add({"getUdpIpAddress", getter(&StatusClientService::getUdpIpAddress), "GetUdpIpAddress",
             empty<GetUdpIpAddressRequest>(), message<GetUdpIpAddressReply>([](auto& m) { m.set_ip("192.168.7.20"); }),
             QStringLiteral("127.0.0.1"), QStringLiteral("192.168.7.20"), {}});
        add({"getUdpIpAddress utf-8", getter(&StatusClientService::getUdpIpAddress), "GetUdpIpAddress",
             empty<GetUdpIpAddressRequest>(),
             message<GetUdpIpAddressReply>([](auto& m) { m.set_ip("b\xc3\xbcro.local"); }),
             QStringLiteral("127.0.0.1"), QString::fromUtf8("b\xc3\xbcro.local"), {}});
        // The address is not checked here; the controller's status says whether it took it.
        add({"setUdpIpAddress", setter(&StatusClientService::setUdpIpAddress), "SetUdpIpAddress",
             message<SetUdpIpAddressRequest>([](auto& m) { m.set_ip("not an address \xc3\xbc"); }),
             empty<Zelvorin::StatusReply>(), QString::fromUtf8("not an address \xc3\xbc"),
             QString::fromUtf8("not an address \xc3\xbc"), {}});
        add({"getUdpPort", getter(&StatusClientService::getUdpPort), "GetUdpPort", empty<GetUdpPortRequest>(),
             message<GetUdpPortReply>([](auto& m) { m.set_port(40000); }), 6535, 40000, {}});
        add({"setUdpPort", setter(&StatusClientService::setUdpPort), "SetUdpPort",
             message<SetUdpPortRequest>([](auto& m) { m.set_port(6000); }), empty<Zelvorin::StatusReply>(), 6000,
             6000, {}});
        add({"setUdpPort out of range", setter(&StatusClientService::setUdpPort), "SetUdpPort",
             message<SetUdpPortRequest>([](auto& m) { m.set_port(-70000); }), empty<Zelvorin::StatusReply>(), -70000,
             -70000, {}});
        add({"getUdpRate", getter(&StatusClientService::getUdpRate), "GetUdpRate", empty<GetUdpRateRequest>(),
             message<GetUdpRateReply>([](auto& m) { m.set_rate(20); }), 1, 20, {}});
        add({"setUdpRate", setter(&StatusClientService::setUdpRate), "SetUdpRate",
             message<SetUdpRateRequest>([](auto& m) { m.set_rate(50); }), empty<Zelvorin::StatusReply>(), 50, 50, {}});
        add({"getUdpEndian", getter(&StatusClientService::getUdpEndian), "GetUdpEndian", empty<GetUdpEndianRequest>(),
             message<GetUdpEndianReply>([](auto& m) { m.set_littleendian(true); }), false, true, {}});
        add({"setUdpEndian", setter(&StatusClientService::setUdpEndian), "SetUdpEndian",
             message<SetUdpEndianRequest>([](auto& m) { m.set_littleendian(true); }), empty<Zelvorin::StatusReply>(),
             true, true, {}});
        return list;
    }();
    return operations;
}

// The value as text with its type, so that lists compare without Qt's equality on QVariant.
QString text(const QVariant& value)
{
    QString shown = value.toString();
    if (value.metaType() == QMetaType::fromType<QList<int>>()) {
        QStringList items;
        for (const int item : value.value<QList<int>>())
            items << QString::number(item);
        shown = items.join(QLatin1Char(','));
    }
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), shown);
}

const UdpOperation& udpOperation(const QString& tag)
{
    for (const UdpOperation& operation : udpCatalog()) {
        if (tag == QLatin1String(operation.tag))
            return operation;
    }
    qFatal("unknown operation");
}

// Snapshots as the controller sends them, from empty to full.
Status snapshot(int index)
{
    Status status;
    status.set_time(1700000000000 + index);
    if (index % 3 == 0)
        return status;
    status.set_servomode(index % 2 ? Zelvorin::SM_On : Zelvorin::SM_Off);
    status.set_timesynchronized(true);
    for (int axis = 0; axis < 2; ++axis) {
        AxisStatus* record = status.add_axis();
        record->set_axis(static_cast<Zelvorin::Axis>(axis));
        record->set_positionactual(index * 0.5 + axis);
        record->add_faultcodes(index);
    }
    if (index % 3 == 2) {
        TrackStatus* track = status.mutable_track();
        track->set_activechannel(1);
        for (int channel = 0; channel < 3; ++channel) {
            TrackChannelStatus* record = track->add_channels();
            record->set_channel(channel);
            record->set_frequencyband("S");
            record->set_rssi(-60.0 - index);
            record->mutable_error()->set_az(0.01 * index);
        }
    }
    return status;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestStatusClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identity();
    void udpOperations_data();
    void udpOperations();
    void statusStream_data();
    void statusStream();
    void streamStartsOnceAndStops_data();
    void streamStartsOnceAndStops();

private:
    void connectService();
    std::string token;

    std::unique_ptr<ClientServiceFixture> bench;
    std::unique_ptr<Common::ServiceManager> manager;
    std::unique_ptr<StatusClientService> service;
    QList<Status> received;
};

// One double and one queue thread for the whole run; each test gets a fresh service.
void TestStatusClientService::initTestCase()
{
    bench = std::make_unique<ClientServiceFixture>();
    QVERIFY(bench->start());
}

void TestStatusClientService::cleanupTestCase()
{
    bench.reset();
}

void TestStatusClientService::init()
{
    bench->controller->clearScripts();
    bench->controller->clearCalls();
    manager = std::make_unique<Common::ServiceManager>();
    service = std::make_unique<StatusClientService>(manager.get());
    received.clear();
    // Queued to this thread, as the status model takes them.
    connect(service.get(), &StatusClientService::statusReceived, this,
            [this](const Status& status) { received << status; });
}

void TestStatusClientService::cleanup()
{
    service.reset();
    manager.reset();
    // The next test counts open streams from zero.
    QTRY_COMPARE(bench->controller->openStreams(StatusPath), 0);
}

void TestStatusClientService::connectService()
{
    token = bench->controller->issueToken("operator");
    QVERIFY(!token.empty());
    const std::string held = token;
    service->setChannel(bench->controller->createChannel([held] { return held; }));
}

void TestStatusClientService::identity()
{
    QCOMPARE(service->id(), QStringLiteral("{54DBF6AD-E3D7-4B8E-9744-C422A865615E}"));
    QCOMPARE(service->name(), QStringLiteral("Status Client Service"));
    QVERIFY(service->dependencies().isEmpty());
    QCOMPARE(service->startupType(), Common::Service::Automatic);
    QVERIFY(!service->isRunning());
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Status::Status").isValid());
}

void TestStatusClientService::udpOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    for (const UdpOperation& operation : udpCatalog()) {
        const auto row = [&](const char* outcome, int code, const char* message) {
            QTest::addRow("%s, %s", operation.tag, outcome) << operation.tag << outcome << code << message;
        };
        row("accepted", 0, "");
        row("refused", 10, "Value not accepted \xc3\xa4");
        row("unavailable", 8, "controller away");
        row("denied", 9, "Permission Denied!");
        row("no channel", 1, "");
        row("channel dropped", 1, "");
    }
}

// Each operation sends its request and returns the controller's answer; getters write the reply's
// value when the call got through, even when the controller refused.
void TestStatusClientService::udpOperations()
{
    QFETCH(QString, operation);
    QFETCH(QString, outcome);
    QFETCH(int, code);
    QFETCH(QString, message);
    const UdpOperation& entry = udpOperation(operation);
    const std::string path = Service + entry.rpc;

    if (outcome != "no channel")
        connectService();
    if (outcome == "channel dropped")
        service->setChannel(nullptr);
    CallScript script;
    script.reply = entry.reply;
    if (outcome == "refused") {
        script.statusCode = 10;
        script.description = "Value not accepted \xc3\xa4";
    } else if (outcome == "unavailable") {
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller away");
    } else if (outcome == "denied") {
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "operators only");
    }
    bench->controller->script(path, script);

    QVariant value = entry.before;
    const Core::Status result = entry.run(*service, value);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);

    const std::vector<RecordedCall> calls = bench->controller->calls(path);
    if (code == 1) {
        QCOMPARE(int(bench->controller->calls().size()), 0);
        QCOMPARE(text(value), text(entry.before));
        return;
    }
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.front().requests.at(0)->ShortDebugString(), entry.request->ShortDebugString());
    QCOMPARE(calls.front().rawRequests.at(0), entry.request->SerializeAsString());
    QCOMPARE(text(value), text((code == 8 || code == 9) ? entry.afterFailure : entry.after));
}

void TestStatusClientService::statusStream_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("several, empty and full") << 9;
    QTest::newRow("a burst") << 200;
}

// One signal per message, in order, each an equal copy that later reads do not change.
void TestStatusClientService::statusStream()
{
    QFETCH(int, count);
    connectService();
    service->startAsyncStreams(bench->queue());
    QVERIFY(bench->controller->waitForOpenStreams(StatusPath, 1, 5s));
    for (int index = 0; index < count; ++index)
        QCOMPARE(bench->controller->push(StatusPath, snapshot(index)), 1);
    QTRY_COMPARE(received.size(), count);
    for (int index = 0; index < count; ++index)
        QCOMPARE(received.at(index).SerializeAsString(), snapshot(index).SerializeAsString());
    QCOMPARE(int(bench->controller->calls(StatusPath).size()), 1);
    QVERIFY(bench->controller->calls(StatusPath).front().requests.at(0)->ByteSizeLong() == 0);
}

void TestStatusClientService::streamStartsOnceAndStops_data()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("queue");
    QTest::addColumn<int>("streams");
    QTest::newRow("channel and queue") << true << true << 1;
    QTest::newRow("no queue") << true << false << 0;
    QTest::newRow("no channel") << false << true << 0;
}

// A second start while the stream runs opens nothing; after a stop nothing more arrives, and a
// start after the stop opens a new stream.
void TestStatusClientService::streamStartsOnceAndStops()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    QFETCH(int, streams);
    service->stopAsyncStreams();
    if (channel)
        connectService();
    grpc::CompletionQueue* completionQueue = queue ? bench->queue() : nullptr;
    service->startAsyncStreams(completionQueue);
    service->startAsyncStreams(completionQueue);
    if (streams == 0) {
        QCOMPARE(int(bench->controller->calls(StatusPath).size()), 0);
        return;
    }
    QVERIFY(bench->controller->waitForOpenStreams(StatusPath, 1, 5s));
    QCOMPARE(bench->controller->push(StatusPath, snapshot(1)), 1);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(int(bench->controller->calls(StatusPath).size()), 1);

    service->stopAsyncStreams();
    service->stopAsyncStreams();
    QTRY_COMPARE(bench->controller->openStreams(StatusPath), 0);
    QCOMPARE(bench->controller->push(StatusPath, snapshot(2)), 0);

    service->startAsyncStreams(completionQueue);
    QVERIFY(bench->controller->waitForOpenStreams(StatusPath, 1, 5s));
    QCOMPARE(bench->controller->push(StatusPath, snapshot(4)), 1);
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.last().SerializeAsString(), snapshot(4).SerializeAsString());
    QCOMPARE(int(bench->controller->calls(StatusPath).size()), 2);
}

QTEST_GUILESS_MAIN(TestStatusClientService)
#include "tst_statusclientservice.moc"
