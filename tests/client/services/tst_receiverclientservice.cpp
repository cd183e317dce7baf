#include "services/ReceiverClientService.h"
#include "connection/AsyncClientThread.h"

#include "ClientServiceFixture.h"
#include "receiver.pb.h"
#include "service/ServiceManager.h"

#include <QPointer>
#include <QtTest>

#include <google/protobuf/util/message_differencer.h>

#include <functional>
#include <map>

using namespace Zelvorin;
using namespace Zelvorin::Norvex::Receiver;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using google::protobuf::util::MessageDifferencer;
using MessagePtr = std::shared_ptr<const google::protobuf::Message>;

namespace {

std::string path(const std::string& method)
{
    return "/Zelvorin.Norvex.Receiver.GrpcService/" + method;
}

const std::string StatusPath = path("GetStatus");
const std::string EventsPath = path("GetEvents");

template <class Message>
MessagePtr make(const std::function<void(Message&)>& fill)
{
    auto message = std::make_shared<Message>();
    fill(*message);
    return message;
}

// Every value an operation may write, first holding values that no reply of the tests carries.
struct Outs
{
    QString id = QStringLiteral("kept");
    double number = -1.5;
    Modulation modulation = M_Stc;
    IfFilterMode mode = IFM_Unknown;
    QList<double> bandwidths{1.0, 2.0, 3.0, 4.0, 5.0};
    QList<GetReceiversReply> receivers;
    QList<GetChannelMappingReply> mappings;

    QString describe() const
    {
        QStringList numbers;
        for (double bandwidth : bandwidths)
            numbers << QString::number(bandwidth);
        return QStringLiteral("id=%1 number=%2 modulation=%3 mode=%4 bandwidths=%5 receivers=%6 mappings=%7")
            .arg(id)
            .arg(number)
            .arg(modulation)
            .arg(mode)
            .arg(numbers.join(','))
            .arg(receivers.size())
            .arg(mappings.size());
    }
};

// One unary operation: how it is called, the request it must send, the reply the controller
// gives and what the caller gets from that reply.
struct Operation
{
    std::string method;
    std::function<Core::Status(ReceiverClientService&, Outs&)> run;
    MessagePtr request;
    MessagePtr reply;
    std::function<void(Outs&)> written;
};

void nothingWritten(Outs&) {}

const std::map<QString, Operation>& unaryOperations()
{
    static const std::map<QString, Operation> operations{
        // Name first, then address, although the request holds the address first.
        {"addReceiver",
         {"AddReceiver", [](auto& s, Outs& o) { return s.addReceiver("Dish A", "10.0.0.7", o.id); },
          make<AddReceiverRequest>([](auto& m) {
              m.set_ip("10.0.0.7");
              m.set_name("Dish A");
          }),
          make<AddReceiverReply>([](auto& m) { m.set_id("rx-4"); }), [](Outs& o) { o.id = "rx-4"; }}},
        {"updateReceiver",
         {"UpdateReceiver",
          [](auto& s, Outs&) { return s.updateReceiver("rx-4", QStringLiteral("Dish S\u00fcd"), "10.0.0.8"); },
          make<UpdateReceiverRequest>([](auto& m) {
              m.set_id("rx-4");
              m.set_ip("10.0.0.8");
              m.set_name("Dish S\xc3\xbc" "d"); // UTF-8 on the wire
          }),
          nullptr, nothingWritten}},
        {"removeReceiver",
         {"RemoveReceiver", [](auto& s, Outs&) { return s.removeReceiver("rx-4"); },
          make<RemoveReceiverRequest>([](auto& m) { m.set_id("rx-4"); }), nullptr, nothingWritten}},
        {"setChannelMapping",
         {"SetChannelMapping", [](auto& s, Outs&) { return s.setChannelMapping(3, "rx-4", Combiner); },
          make<SetChannelMappingRequest>([](auto& m) {
              m.set_channel(3);
              m.set_receiverid("rx-4");
              m.set_receiverchannel(Combiner);
          }),
          nullptr, nothingWritten}},
        {"zeroAgc",
         {"ZeroAgc", [](auto& s, Outs&) { return s.zeroAgc(2); },
          make<ZeroAgcRequest>([](auto& m) { m.set_channel(2); }), nullptr, nothingWritten}},
        {"getFrequency",
         {"GetFrequency", [](auto& s, Outs& o) { return s.getFrequency(1, o.number); },
          make<GetFrequencyRequest>([](auto& m) { m.set_channel(1); }), make<GetFrequencyReply>([](auto& m) {
              m.set_channel(7);
              m.set_frequency(2250.5);
          }),
          [](Outs& o) { o.number = 2250.5; }}},
        {"setFrequency",
         {"SetFrequency", [](auto& s, Outs&) { return s.setFrequency(1, 2250.5); },
          make<SetFrequencyRequest>([](auto& m) {
              m.set_channel(1);
              m.set_frequency(2250.5);
          }),
          nullptr, nothingWritten}},
        {"getModulation",
         {"GetModulation", [](auto& s, Outs& o) { return s.getModulation(0, o.modulation); },
          make<GetModulationRequest>([](auto& m) { m.set_channel(0); }),
          make<GetModulationReply>([](auto& m) { m.set_modulation(M_SoqpskTg); }),
          [](Outs& o) { o.modulation = M_SoqpskTg; }}},
        {"setModulation",
         {"SetModulation", [](auto& s, Outs&) { return s.setModulation(4, M_Ldpc_1024_2_3); },
          make<SetModulationRequest>([](auto& m) {
              m.set_channel(4);
              m.set_modulation(M_Ldpc_1024_2_3);
          }),
          nullptr, nothingWritten}},
        {"getBitRate",
         {"GetBitRate", [](auto& s, Outs& o) { return s.getBitRate(5, o.number); },
          make<GetBitRateRequest>([](auto& m) { m.set_channel(5); }),
          make<GetBitRateReply>([](auto& m) { m.set_rate(10e6); }), [](Outs& o) { o.number = 10e6; }}},
        {"setBitRate",
         {"SetBitRate", [](auto& s, Outs&) { return s.setBitRate(5, 2.5e6); },
          make<SetBitRateRequest>([](auto& m) {
              m.set_channel(5);
              m.set_rate(2.5e6);
          }),
          nullptr, nothingWritten}},
        {"getIfFilterMode",
         {"GetIfFilterMode", [](auto& s, Outs& o) { return s.getIfFilterMode(6, o.mode); },
          make<GetIfFilterModeRequest>([](auto& m) { m.set_channel(6); }),
          make<GetIfFilterModeReply>([](auto& m) { m.set_mode(IFM_Manual); }),
          [](Outs& o) { o.mode = IFM_Manual; }}},
        {"setIfFilterMode",
         {"SetIfFilterMode", [](auto& s, Outs&) { return s.setIfFilterMode(6, IFM_Auto); },
          make<SetIfFilterModeRequest>([](auto& m) {
              m.set_channel(6);
              m.set_mode(IFM_Auto);
          }),
          nullptr, nothingWritten}},
        // The list is replaced, not appended to.
        {"getSupportedIfFilterBandwidths",
         {"GetSupportedIfFilterBandwidths",
          [](auto& s, Outs& o) { return s.getSupportedIfFilterBandwidths(7, o.bandwidths); },
          make<GetSupportedIfFilterBandwidthsRequest>([](auto& m) { m.set_channel(7); }),
          make<GetSupportedIfFilterBandwidthsReply>([](auto& m) {
              m.add_bandwidths(1.5e6);
              m.add_bandwidths(999.0);
              m.add_bandwidths(3e5);
          }),
          [](Outs& o) { o.bandwidths = {1.5e6, 999.0, 3e5}; }}},
        {"getIfFilterBandwidth",
         {"GetIfFilterBandwidth", [](auto& s, Outs& o) { return s.getIfFilterBandwidth(8, o.number); },
          make<GetIfFilterBandwidthRequest>([](auto& m) { m.set_channel(8); }),
          make<GetIfFilterBandwidthReply>([](auto& m) { m.set_bandwidth(6e6); }),
          [](Outs& o) { o.number = 6e6; }}},
        {"setIfFilterBandwidth",
         {"SetIfFilterBandwidth", [](auto& s, Outs&) { return s.setIfFilterBandwidth(8, 3e5); },
          make<SetIfFilterBandwidthRequest>([](auto& m) {
              m.set_channel(8);
              m.set_bandwidth(3e5);
          }),
          nullptr, nothingWritten}},
        {"getAgcScale",
         {"GetAgcScale", [](auto& s, Outs& o) { return s.getAgcScale(9, o.number); },
          make<GetAgcScaleRequest>([](auto& m) { m.set_channel(9); }),
          make<GetAgcScaleReply>([](auto& m) { m.set_scale(-20.25); }), [](Outs& o) { o.number = -20.25; }}},
        {"setAgcScale",
         {"SetAgcScale", [](auto& s, Outs&) { return s.setAgcScale(9, 35.5); },
          make<SetAgcScaleRequest>([](auto& m) {
              m.set_channel(9);
              m.set_scale(35.5);
          }),
          nullptr, nothingWritten}},
        {"applySettings",
         {"ApplySettings", [](auto& s, Outs&) { return s.applySettings(15); },
          make<ApplySettingsRequest>([](auto& m) { m.set_channel(15); }), nullptr, nothingWritten}},
    };
    return operations;
}

Core::Status runAny(ReceiverClientService& service, const QString& operation, Outs& outs)
{
    if (operation == "getReceivers")
        return service.getReceivers(outs.receivers);
    if (operation == "getAllChannelMappings")
        return service.getAllChannelMappings(outs.mappings);
    return unaryOperations().at(operation).run(service, outs);
}

GetReceiversReply receiver(const char* id, const char* ip = "", const char* name = "")
{
    GetReceiversReply reply;
    reply.set_id(id);
    reply.set_ip(ip);
    reply.set_name(name);
    return reply;
}

GetChannelMappingReply mapping(int channel, const char* receiverId, Channel receiverChannel, int statusCode = 0)
{
    GetChannelMappingReply reply;
    reply.mutable_status()->set_code(StatusCode(statusCode));
    reply.set_channel(channel);
    reply.set_receiverid(receiverId);
    reply.set_receiverchannel(receiverChannel);
    return reply;
}

template <class Message>
bool sameMessages(const QList<Message>& actual, const QList<Message>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i) {
        if (!MessageDifferencer::Equals(actual[i], expected[i]))
            return false;
    }
    return true;
}

// Which member of the event's oneof a row sets.
enum class Member { None, Detected, Receiver, Mapping, Frequency, Modulation, BitRate, IfMode, IfBandwidth, AgcScale };

Event makeEvent(int type, Member member)
{
    Event result;
    result.set_type(Event::Type(type));
    switch (member) {
    case Member::None:
        break;
    case Member::Detected:
        result.mutable_detectedreceiver()->set_ip("10.1.1.1");
        result.mutable_detectedreceiver()->set_model("RX-9");
        result.mutable_detectedreceiver()->set_alias("n\xc3\xb6rd");
        break;
    case Member::Receiver:
        *result.mutable_receiver() = receiver("rx-2", "10.0.0.2", "Dish");
        break;
    case Member::Mapping:
        *result.mutable_channelmapping() = mapping(3, "rx-2", Channel2, 13);
        break;
    case Member::Frequency:
        result.mutable_frequency()->set_frequency(2200.0);
        break;
    case Member::Modulation:
        result.mutable_modulation()->set_modulation(M_BPSK);
        break;
    case Member::BitRate:
        result.mutable_bitrate()->set_rate(1e6);
        break;
    case Member::IfMode:
        result.mutable_iffiltermode()->set_mode(IFM_Auto);
        break;
    case Member::IfBandwidth:
        result.mutable_iffilterbw()->set_bandwidth(1e6);
        break;
    case Member::AgcScale:
        result.mutable_agcscale()->set_scale(2.0);
        break;
    }
    return result;
}

// The service's signals as text lines, received on the test's thread.
class ReceiverSignalLog : public QObject
{
public:
    explicit ReceiverSignalLog(ReceiverClientService* service)
    {
        const auto text = [](const std::string& value) { return QString::fromStdString(value); };
        const auto receiverLine = [text](const char* signal, const GetReceiversReply& r) {
            return QStringLiteral("%1(%2, %3, %4)").arg(signal, text(r.id()), text(r.ip()), text(r.name()));
        };
        connect(service, &ReceiverClientService::detectedReceiverAdded, this,
                [this](QString ip, QString model, QString alias) {
                    lines << QStringLiteral("detectedReceiverAdded(%1, %2, %3)").arg(ip, model, alias);
                });
        connect(service, &ReceiverClientService::detectedReceiverRemoved, this,
                [this](QString ip) { lines << QStringLiteral("detectedReceiverRemoved(%1)").arg(ip); });
        connect(service, &ReceiverClientService::receiverAdded, this,
                [this, receiverLine](GetReceiversReply r) { lines << receiverLine("receiverAdded", r); });
        connect(service, &ReceiverClientService::receiverUpdated, this,
                [this, receiverLine](GetReceiversReply r) { lines << receiverLine("receiverUpdated", r); });
        connect(service, &ReceiverClientService::receiverRemoved, this,
                [this, receiverLine](GetReceiversReply r) { lines << receiverLine("receiverRemoved", r); });
        connect(service, &ReceiverClientService::channelMapChanged, this, [this, text](GetChannelMappingReply m) {
            lines << QStringLiteral("channelMapChanged(%1, %2, %3, status %4)")
                         .arg(m.channel())
                         .arg(text(m.receiverid()))
                         .arg(m.receiverchannel())
                         .arg(m.status().code());
        });
        connect(service, &ReceiverClientService::statusReady, this,
                [this](Norvex::Receiver::Status status) { statuses << status; });
    }

    QStringList lines;
    QList<Norvex::Receiver::Status> statuses;
};

} // namespace

Q_DECLARE_METATYPE(Member)

class TestReceiverClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identityAndTypes();
    void operationsWithoutChannel_data();
    void operationsWithoutChannel();
    void unaryCalls_data();
    void unaryCalls();
    void listReaders_data();
    void listReaders();
    void events_data();
    void events();
    void statusStreamEmitsEveryMessage();
    void streamsFollowStartAndStop();

private:
    void startController();
    void connectService();
    // Pushes a last event that always emits, and waits for it: whatever was pushed before has
    // been handled by then.
    void waitForEndOfEvents(ReceiverSignalLog& log);

    std::unique_ptr<ClientServiceFixture> bench;
    std::unique_ptr<RegisteredService<ReceiverClientService>> unit;
    QPointer<ReceiverClientService> service;
};

// One controller for the whole run: making its certificates is the slow part of a test.
void TestReceiverClientService::initTestCase()
{
    startController();
}

void TestReceiverClientService::cleanupTestCase()
{
    bench.reset();
}

void TestReceiverClientService::startController()
{
    bench = std::make_unique<ClientServiceFixture>();
    QVERIFY(bench->start());
}

void TestReceiverClientService::init()
{
    bench->controller->clearScripts();
    bench->controller->clearCalls();
    unit = std::make_unique<RegisteredService<ReceiverClientService>>();
    service = unit->service;
    QVERIFY(unit->registered);
}

void TestReceiverClientService::cleanup()
{
    unit.reset();
    // The next row counts open streams afresh.
    QTRY_COMPARE(bench->controller->openStreams(StatusPath), 0);
    QTRY_COMPARE(bench->controller->openStreams(EventsPath), 0);
}

void TestReceiverClientService::connectService()
{
    service->setChannel(bench->loggedInChannel());
}

void TestReceiverClientService::waitForEndOfEvents(ReceiverSignalLog& log)
{
    const QString last = QStringLiteral("receiverAdded(end, , )");
    Event end;
    end.set_type(Event::ReceiverAdded);
    *end.mutable_receiver() = receiver("end");
    QCOMPARE(bench->controller->push(EventsPath, end), 1);
    QTRY_VERIFY(!log.lines.isEmpty() && log.lines.last() == last);
    log.lines.removeLast();
}

// Runs first, before any other test has made the service register its types.
void TestReceiverClientService::identityAndTypes()
{
    for (const char* type :
         {"Zelvorin::Norvex::Receiver::Status", "Zelvorin::Norvex::Receiver::Event",
          "Zelvorin::Norvex::Receiver::GetChannelMappingReply", "Zelvorin::Norvex::Receiver::GetReceiversReply",
          "Zelvorin::Norvex::Receiver::GetDetectedReceiversReply"})
        QVERIFY2(QMetaType::fromName(type).isValid(), type);
    QCOMPARE(service->id(), QStringLiteral("{D77A09E7-369B-4387-8495-32EC90948851}"));
    QCOMPARE(service->name(), QStringLiteral("Receiver Client Service"));
    QVERIFY(service->dependencies().isEmpty());
    QCOMPARE(service->startupType(), Common::Service::Automatic);
    QVERIFY(!service->isRunning());
}

void TestReceiverClientService::operationsWithoutChannel_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("getReceivers") << "getReceivers";
    QTest::newRow("getAllChannelMappings") << "getAllChannelMappings";
    for (const auto& [name, operation] : unaryOperations())
        QTest::newRow(qPrintable(name)) << name;
}

// Before a channel and after it is dropped nothing is sent and nothing is written.
void TestReceiverClientService::operationsWithoutChannel()
{
    QFETCH(QString, operation);
    for (bool dropped : {false, true}) {
        if (dropped) {
            connectService();
            service->setChannel(nullptr);
        }
        Outs outs;
        outs.receivers = {receiver("old")};
        outs.mappings = {mapping(0, "old", Channel1)};
        const Core::Status result = runAny(*service, operation, outs);
        QCOMPARE(result.code(), 1);
        QCOMPARE(result.message(), QString());
        Outs expected;
        expected.receivers = {receiver("old")};
        expected.mappings = {mapping(0, "old", Channel1)};
        QCOMPARE(outs.describe(), expected.describe());
        QCOMPARE(outs.receivers.first().id(), std::string("old"));
        QCOMPARE(outs.mappings.first().receiverid(), std::string("old"));
    }
    QCOMPARE(int(bench->controller->calls().size()), 0);
}

void TestReceiverClientService::unaryCalls_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("transportCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");

    for (const auto& [name, operation] : unaryOperations()) {
        const QByteArray row = name.toUtf8();
        QTest::newRow((row + ", success").constData()) << name << 0 << 0 << 0 << "" << true;
        // The controller's own failure still lets a getter write what the reply holds.
        QTest::newRow((row + ", refused by the controller").constData()) << name << 10 << 0 << 10 << "bad value" << true;
        QTest::newRow((row + ", permission denied").constData())
            << name << 0 << int(grpc::StatusCode::PERMISSION_DENIED) << 9 << "Permission Denied!" << false;
        QTest::newRow((row + ", controller away").constData())
            << name << 0 << int(grpc::StatusCode::UNAVAILABLE) << 8 << "controller away" << false;
    }
}

void TestReceiverClientService::unaryCalls()
{
    QFETCH(QString, operation);
    QFETCH(int, serverCode);
    QFETCH(int, transportCode);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, written);

    const Operation& call = unaryOperations().at(operation);
    CallScript script;
    script.reply = call.reply;
    script.statusCode = serverCode;
    script.description = serverCode ? "bad value" : "";
    if (transportCode)
        script.error = grpc::Status(grpc::StatusCode(transportCode), "controller away");
    bench->controller->script(path(call.method), script);
    connectService();

    Outs outs;
    const Core::Status result = call.run(*service, outs);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);
    Outs expected;
    if (written)
        call.written(expected);
    QCOMPARE(outs.describe(), expected.describe());

    const std::vector<RecordedCall> calls = bench->controller->calls(path(call.method));
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(int(calls.front().requests.size()), 1);
    QVERIFY2(MessageDifferencer::Equals(*calls.front().requests.front(), *call.request),
             calls.front().requests.front()->ShortDebugString().c_str());
}

void TestReceiverClientService::listReaders_data()
{
    QTest::addColumn<bool>("mappings");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    for (bool mappings : {false, true}) {
        const QByteArray reader = mappings ? "mappings" : "receivers";
        QTest::newRow((reader + ", none").constData()) << mappings << 0 << 0 << 0 << "";
        QTest::newRow((reader + ", three after the kept ones").constData()) << mappings << 3 << 0 << 0 << "";
        QTest::newRow((reader + ", cut after two").constData())
            << mappings << 2 << int(grpc::StatusCode::UNAVAILABLE) << 8 << "stream cut";
        QTest::newRow((reader + ", refused").constData()) << mappings << 0 << int(grpc::StatusCode::PERMISSION_DENIED) << 9
                                            << "Permission Denied!";
    }
}

// Each reply is appended whole after what the list held; a mapping's own status stops nothing.
void TestReceiverClientService::listReaders()
{
    QFETCH(bool, mappings);
    QFETCH(int, items);
    QFETCH(int, endCode);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QList<GetReceiversReply> receivers{receiver("rx-1", "10.0.0.1", "One"), receiver("rx-2", "10.0.0.2", "Two"),
                                             receiver("rx-3", "10.0.0.3", "Three")};
    const QList<GetChannelMappingReply> channelMappings{mapping(0, "rx-1", Channel1, 2), mapping(1, "", None),
                                                        mapping(2, "rx-3", Combiner, 13)};
    std::vector<MessagePtr> streamed;
    for (int i = 0; i < items; ++i) {
        if (mappings)
            streamed.push_back(std::make_shared<GetChannelMappingReply>(channelMappings[i]));
        else
            streamed.push_back(std::make_shared<GetReceiversReply>(receivers[i]));
    }
    const std::string method = path(mappings ? "GetAllChannelMappings" : "GetReceivers");
    bench->controller->setStreamItems(method, streamed, grpc::Status(grpc::StatusCode(endCode), "stream cut"));
    connectService();

    Outs outs;
    outs.receivers = {receiver("old")};
    outs.mappings = {mapping(9, "old", Channel2)};
    QList<GetReceiversReply> expectedReceivers = outs.receivers;
    QList<GetChannelMappingReply> expectedMappings = outs.mappings;
    if (mappings)
        expectedMappings << channelMappings.mid(0, items);
    else
        expectedReceivers << receivers.mid(0, items);

    const Core::Status result = runAny(*service, mappings ? "getAllChannelMappings" : "getReceivers", outs);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);
    QVERIFY(sameMessages(outs.receivers, expectedReceivers));
    QVERIFY(sameMessages(outs.mappings, expectedMappings));
    const std::vector<RecordedCall> calls = bench->controller->calls(method);
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.front().rawRequests, std::vector<std::string>{std::string()});
}

void TestReceiverClientService::events_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Member>("member");
    QTest::addColumn<QString>("line");

    QTest::newRow("detected receiver added")
        << 0 << Member::Detected << QStringLiteral("detectedReceiverAdded(10.1.1.1, RX-9, n\u00f6rd)");
    QTest::newRow("detected receiver added, other member")
        << 0 << Member::Receiver << "detectedReceiverAdded(, , )";
    QTest::newRow("detected receiver removed") << 1 << Member::Detected << "detectedReceiverRemoved(10.1.1.1)";
    QTest::newRow("receiver added") << 2 << Member::Receiver << "receiverAdded(rx-2, 10.0.0.2, Dish)";
    QTest::newRow("receiver updated") << 3 << Member::Receiver << "receiverUpdated(rx-2, 10.0.0.2, Dish)";
    QTest::newRow("receiver removed") << 4 << Member::Receiver << "receiverRemoved(rx-2, 10.0.0.2, Dish)";
    QTest::newRow("receiver removed, no member") << 4 << Member::None << "receiverRemoved(, , )";
    QTest::newRow("channel mapping changed")
        << 5 << Member::Mapping << "channelMapChanged(3, rx-2, 1, status 13)";
    QTest::newRow("channel mapping changed, no member") << 5 << Member::None << "channelMapChanged(0, , 0, status 0)";
    QTest::newRow("frequency changed") << 6 << Member::Frequency << "";
    QTest::newRow("modulation changed") << 7 << Member::Modulation << "";
    QTest::newRow("bit rate changed") << 8 << Member::BitRate << "";
    QTest::newRow("IF filter mode changed") << 9 << Member::IfMode << "";
    QTest::newRow("IF filter bandwidth changed") << 10 << Member::IfBandwidth << "";
    QTest::newRow("AGC scale changed") << 11 << Member::AgcScale << "";
    QTest::newRow("unknown type with a receiver") << 12 << Member::Receiver << "";
    QTest::newRow("far unknown type with a detected receiver") << 99 << Member::Detected << "";
}

void TestReceiverClientService::events()
{
    QFETCH(int, type);
    QFETCH(Member, member);
    QFETCH(QString, line);

    connectService();
    ReceiverSignalLog log(service);
    service->startAsyncStreams(unit->queue());
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(bench->controller->push(EventsPath, makeEvent(type, member)), 1);
    waitForEndOfEvents(log);
    QCOMPARE(log.lines, line.isEmpty() ? QStringList() : QStringList{line});
    QVERIFY(log.statuses.isEmpty());
}

// Each status is passed on whole and in order; the status stream ending leaves the events flowing.
void TestReceiverClientService::statusStreamEmitsEveryMessage()
{
    connectService();
    ReceiverSignalLog log(service);
    service->startAsyncStreams(unit->queue());
    QVERIFY(bench->controller->waitForOpenStreams(StatusPath, 1, 5s));
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));

    QList<Norvex::Receiver::Status> sent;
    for (int i = 0; i < 3; ++i) {
        Norvex::Receiver::Status status;
        status.set_id("rx-" + std::to_string(i));
        status.set_name("Receiver");
        status.set_serial("SN" + std::to_string(100 + i));
        for (int c = 0; c < 3; ++c) {
            ChannelStatus* channel = status.add_channel();
            channel->set_frequency(2200.0 + c);
            channel->set_rssi(-60.0 - i);
            channel->set_dqm(0.5 * c);
        }
        sent << status;
        QCOMPARE(bench->controller->push(StatusPath, status), 1);
    }
    QTRY_COMPARE(log.statuses.size(), 3);
    QVERIFY(sameMessages(log.statuses, sent));

    QCOMPARE(bench->controller->endStreams(StatusPath), 1);
    QTRY_COMPARE(bench->controller->openStreams(StatusPath), 0);
    waitForEndOfEvents(log);
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(log.statuses.size(), 3);
}

void TestReceiverClientService::streamsFollowStartAndStop()
{
    connectService();
    service->startAsyncStreams(nullptr);
    QCOMPARE(int(bench->controller->calls().size()), 0);

    service->startAsyncStreams(unit->queue());
    service->startAsyncStreams(unit->queue());
    QVERIFY(bench->controller->waitForOpenStreams(StatusPath, 1, 5s));
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(bench->controller->calls(StatusPath).size()), 1);
    QCOMPARE(int(bench->controller->calls(EventsPath).size()), 1);

    service->stopAsyncStreams();
    QTRY_COMPARE(bench->controller->openStreams(StatusPath), 0);
    QTRY_COMPARE(bench->controller->openStreams(EventsPath), 0);
    service->stopAsyncStreams();

    // After a stop a start opens both anew, and events flow again.
    ReceiverSignalLog log(service);
    service->startAsyncStreams(unit->queue());
    QVERIFY(bench->controller->waitForOpenStreams(StatusPath, 1, 5s));
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(bench->controller->calls(EventsPath).size()), 2);
    waitForEndOfEvents(log);
}

QTEST_GUILESS_MAIN(TestReceiverClientService)
#include "tst_receiverclientservice.moc"
