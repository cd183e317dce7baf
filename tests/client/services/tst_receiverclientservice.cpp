#include "services/ReceiverClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "StreamChecks.h"
#include "receiver.pb.h"

#include <QTest>

#include <google/protobuf/util/message_differencer.h>

#include <map>

using namespace Zelvorin;
using namespace Zelvorin::Norvex::Receiver;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using google::protobuf::util::MessageDifferencer;
using MessagePtr = std::shared_ptr<const google::protobuf::Message>;

namespace {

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

// Every value an operation may write, first holding values that no reply of the tests carries.
struct Outs
{
    QString id = QStringLiteral("kept");
    double number = -1.5;
    Modulation modulation = M_Stc;
    IfFilterMode mode = IFM_Unknown;
    QList<double> bandwidths{1.0, 2.0, 3.0, 4.0, 5.0};
    QList<GetReceiversReply> receivers{receiver("old")};
    QList<GetChannelMappingReply> mappings{mapping(0, "old", Channel1)};

    QString describe() const
    {
        QStringList numbers;
        for (double bandwidth : bandwidths)
            numbers << QString::number(bandwidth);
        QStringList receiverIds;
        for (const GetReceiversReply& each : receivers)
            receiverIds << QString::fromStdString(each.id());
        QStringList mappedIds;
        for (const GetChannelMappingReply& each : mappings)
            mappedIds << QString::fromStdString(each.receiverid());
        return QStringLiteral("id=%1 number=%2 modulation=%3 mode=%4 bandwidths=%5 receivers=%6 mappings=%7")
            .arg(id)
            .arg(number)
            .arg(modulation)
            .arg(mode)
            .arg(numbers.join(','))
            .arg(receiverIds.join(','))
            .arg(mappedIds.join(','));
    }
};

using Operation = OperationCase<ReceiverClientService, Outs>;

const std::map<QString, Operation>& unaryOperations()
{
    // clang-format off
    static const std::map<QString, Operation> operations{
        // Name first, then address, although the request holds the address first.
        {"addReceiver",
         {"AddReceiver", [](auto& s, Outs& o) { return s.addReceiver("Dish A", "10.0.0.7", o.id); },
          shared<AddReceiverRequest>([](auto& m) {
              m.set_ip("10.0.0.7");
              m.set_name("Dish A");
          }),
          shared<AddReceiverReply>([](auto& m) { m.set_id("rx-4"); }), [](Outs& o) { o.id = "rx-4"; }}},
        {"updateReceiver",
         {"UpdateReceiver",
          [](auto& s, Outs&) { return s.updateReceiver("rx-4", QStringLiteral("Dish S\u00fcd"), "10.0.0.8"); },
          shared<UpdateReceiverRequest>([](auto& m) {
              m.set_id("rx-4");
              m.set_ip("10.0.0.8");
              m.set_name("Dish S\xc3\xbc" "d"); // UTF-8 on the wire
          }),
          nullptr}},
        {"removeReceiver",
         {"RemoveReceiver", [](auto& s, Outs&) { return s.removeReceiver("rx-4"); },
          shared<RemoveReceiverRequest>([](auto& m) { m.set_id("rx-4"); }), nullptr}},
        {"setChannelMapping",
         {"SetChannelMapping", [](auto& s, Outs&) { return s.setChannelMapping(3, "rx-4", Combiner); },
          shared<SetChannelMappingRequest>([](auto& m) {
              m.set_channel(3);
              m.set_receiverid("rx-4");
              m.set_receiverchannel(Combiner);
          }),
          nullptr}},
        {"zeroAgc",
         {"ZeroAgc", [](auto& s, Outs&) { return s.zeroAgc(2); },
          shared<ZeroAgcRequest>([](auto& m) { m.set_channel(2); }), nullptr}},
        {"getFrequency",
         {"GetFrequency", [](auto& s, Outs& o) { return s.getFrequency(1, o.number); },
          shared<GetFrequencyRequest>([](auto& m) { m.set_channel(1); }), shared<GetFrequencyReply>([](auto& m) {
              m.set_channel(7);
              m.set_frequency(2250.5);
          }),
          [](Outs& o) { o.number = 2250.5; }}},
        {"setFrequency",
         {"SetFrequency", [](auto& s, Outs&) { return s.setFrequency(1, 2250.5); },
          shared<SetFrequencyRequest>([](auto& m) {
              m.set_channel(1);
              m.set_frequency(2250.5);
          }),
          nullptr}},
        {"getModulation",
         {"GetModulation", [](auto& s, Outs& o) { return s.getModulation(0, o.modulation); },
          shared<GetModulationRequest>([](auto& m) { m.set_channel(0); }),
          shared<GetModulationReply>([](auto& m) { m.set_modulation(M_SoqpskTg); }),
          [](Outs& o) { o.modulation = M_SoqpskTg; }}},
        {"setModulation",
         {"SetModulation", [](auto& s, Outs&) { return s.setModulation(4, M_Ldpc_1024_2_3); },
          shared<SetModulationRequest>([](auto& m) {
              m.set_channel(4);
              m.set_modulation(M_Ldpc_1024_2_3);
          }),
          nullptr}},
        {"getBitRate",
         {"GetBitRate", [](auto& s, Outs& o) { return s.getBitRate(5, o.number); },
          shared<GetBitRateRequest>([](auto& m) { m.set_channel(5); }),
          shared<GetBitRateReply>([](auto& m) { m.set_rate(10e6); }), [](Outs& o) { o.number = 10e6; }}},
        {"setBitRate",
         {"SetBitRate", [](auto& s, Outs&) { return s.setBitRate(5, 2.5e6); },
          shared<SetBitRateRequest>([](auto& m) {
              m.set_channel(5);
              m.set_rate(2.5e6);
          }),
          nullptr}},
        {"getIfFilterMode",
         {"GetIfFilterMode", [](auto& s, Outs& o) { return s.getIfFilterMode(6, o.mode); },
          shared<GetIfFilterModeRequest>([](auto& m) { m.set_channel(6); }),
          shared<GetIfFilterModeReply>([](auto& m) { m.set_mode(IFM_Manual); }),
          [](Outs& o) { o.mode = IFM_Manual; }}},
        {"setIfFilterMode",
         {"SetIfFilterMode", [](auto& s, Outs&) { return s.setIfFilterMode(6, IFM_Auto); },
          shared<SetIfFilterModeRequest>([](auto& m) {
              m.set_channel(6);
              m.set_mode(IFM_Auto);
          }),
          nullptr}},
        // The list is replaced, not appended to.
        {"getSupportedIfFilterBandwidths",
         {"GetSupportedIfFilterBandwidths",
          [](auto& s, Outs& o) { return s.getSupportedIfFilterBandwidths(7, o.bandwidths); },
          shared<GetSupportedIfFilterBandwidthsRequest>([](auto& m) { m.set_channel(7); }),
          shared<GetSupportedIfFilterBandwidthsReply>([](auto& m) {
              m.add_bandwidths(1.5e6);
              m.add_bandwidths(999.0);
              m.add_bandwidths(3e5);
          }),
          [](Outs& o) { o.bandwidths = {1.5e6, 999.0, 3e5}; }}},
        {"getIfFilterBandwidth",
         {"GetIfFilterBandwidth", [](auto& s, Outs& o) { return s.getIfFilterBandwidth(8, o.number); },
          shared<GetIfFilterBandwidthRequest>([](auto& m) { m.set_channel(8); }),
          shared<GetIfFilterBandwidthReply>([](auto& m) { m.set_bandwidth(6e6); }),
          [](Outs& o) { o.number = 6e6; }}},
        {"setIfFilterBandwidth",
         {"SetIfFilterBandwidth", [](auto& s, Outs&) { return s.setIfFilterBandwidth(8, 3e5); },
          shared<SetIfFilterBandwidthRequest>([](auto& m) {
              m.set_channel(8);
              m.set_bandwidth(3e5);
          }),
          nullptr}},
        {"getAgcScale",
         {"GetAgcScale", [](auto& s, Outs& o) { return s.getAgcScale(9, o.number); },
          shared<GetAgcScaleRequest>([](auto& m) { m.set_channel(9); }),
          shared<GetAgcScaleReply>([](auto& m) { m.set_scale(-20.25); }), [](Outs& o) { o.number = -20.25; }}},
        {"setAgcScale",
         {"SetAgcScale", [](auto& s, Outs&) { return s.setAgcScale(9, 35.5); },
          shared<SetAgcScaleRequest>([](auto& m) {
              m.set_channel(9);
              m.set_scale(35.5);
          }),
          nullptr}},
        {"applySettings",
         {"ApplySettings", [](auto& s, Outs&) { return s.applySettings(15); },
          shared<ApplySettingsRequest>([](auto& m) { m.set_channel(15); }), nullptr}},
    };
    // clang-format on
    return operations;
}

Core::Status runAny(ReceiverClientService& service, const QString& operation, Outs& outs)
{
    if (operation == "getReceivers")
        return service.getReceivers(outs.receivers);
    return service.getAllChannelMappings(outs.mappings);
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
class ReceiverSignalLog : public QObject, public SignalLog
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
                    add(QStringLiteral("detectedReceiverAdded(%1, %2, %3)").arg(ip, model, alias));
                });
        connect(service, &ReceiverClientService::detectedReceiverRemoved, this,
                [this](QString ip) { add(QStringLiteral("detectedReceiverRemoved(%1)").arg(ip)); });
        connect(service, &ReceiverClientService::receiverAdded, this,
                [this, receiverLine](GetReceiversReply r) { add(receiverLine("receiverAdded", r)); });
        connect(service, &ReceiverClientService::receiverUpdated, this,
                [this, receiverLine](GetReceiversReply r) { add(receiverLine("receiverUpdated", r)); });
        connect(service, &ReceiverClientService::receiverRemoved, this,
                [this, receiverLine](GetReceiversReply r) { add(receiverLine("receiverRemoved", r)); });
        connect(service, &ReceiverClientService::channelMapChanged, this, [this, text](GetChannelMappingReply m) {
            add(QStringLiteral("channelMapChanged(%1, %2, %3, status %4)")
                    .arg(m.channel())
                    .arg(text(m.receiverid()))
                    .arg(m.receiverchannel())
                    .arg(m.status().code()));
        });
        connect(service, &ReceiverClientService::statusReady, this,
                [this](Norvex::Receiver::Status status) { statuses << status; });
    }

    QList<Norvex::Receiver::Status> statuses;
};

// An event that always emits: its line shows that whatever was pushed before has been handled.
Event endOfEvents()
{
    Event end;
    end.set_type(Event::ReceiverAdded);
    *end.mutable_receiver() = receiver("end");
    return end;
}

const QString EndLine = QStringLiteral("receiverAdded(end, , )");

} // namespace

Q_DECLARE_METATYPE(Member)

class TestReceiverClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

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
    void streamsFollowStartAndStop_data();
    void streamsFollowStartAndStop();

private:
    ServiceUnderTest<ReceiverClientService> subject{"Zelvorin.Norvex.Receiver.GrpcService"};
    const std::string statusPath = subject.path("GetStatus");
    const std::string eventsPath = subject.path("GetEvents");
};

// Runs first, before any other test has made the service register its types.
void TestReceiverClientService::identityAndTypes()
{
    for (const char* type :
         {"Zelvorin::Norvex::Receiver::Status", "Zelvorin::Norvex::Receiver::Event",
          "Zelvorin::Norvex::Receiver::GetChannelMappingReply", "Zelvorin::Norvex::Receiver::GetReceiversReply",
          "Zelvorin::Norvex::Receiver::GetDetectedReceiversReply"})
        QVERIFY2(QMetaType::fromName(type).isValid(), type);
    QCOMPARE(subject->id(), QStringLiteral("{D77A09E7-369B-4387-8495-32EC90948851}"));
    QCOMPARE(subject->name(), QStringLiteral("Receiver Client Service"));
    QVERIFY(subject->dependencies().isEmpty());
    QCOMPARE(subject->startupType(), Common::Service::Automatic);
    QVERIFY(!subject->isRunning());
}

void TestReceiverClientService::operationsWithoutChannel_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("getReceivers") << QStringLiteral("getReceivers");
    QTest::newRow("getAllChannelMappings") << QStringLiteral("getAllChannelMappings");
}

void TestReceiverClientService::operationsWithoutChannel()
{
    QFETCH(QString, operation);
    checkWithoutChannel<Outs>(subject,
                              [&](ReceiverClientService& s, Outs& outs) { return runAny(s, operation, outs); });
}

void TestReceiverClientService::unaryCalls_data()
{
    addOutcomeRows(outcomeCases(unaryOperations()));
}

void TestReceiverClientService::unaryCalls()
{
    checkOutcomeRow(subject, outcomeCases(unaryOperations()));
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
        // clang-format off
        QTest::newRow((reader + ", none").constData()) << mappings << 0 << 0 << 0 << "";
        QTest::newRow((reader + ", three after the kept ones").constData()) << mappings << 3 << 0 << 0 << "";
        QTest::newRow((reader + ", cut after two").constData())
            << mappings << 2 << int(grpc::StatusCode::UNAVAILABLE) << 8 << "stream cut";
        QTest::newRow((reader + ", refused").constData()) << mappings << 0 << int(grpc::StatusCode::PERMISSION_DENIED) << 9
                                            << "Permission Denied!";
        // clang-format on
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
    const std::string method = subject.path(mappings ? "GetAllChannelMappings" : "GetReceivers");
    subject.controller->setStreamItems(method, streamed, grpc::Status(grpc::StatusCode(endCode), "stream cut"));
    subject.connect();

    Outs outs;
    outs.receivers = {receiver("old")};
    outs.mappings = {mapping(9, "old", Channel2)};
    QList<GetReceiversReply> expectedReceivers = outs.receivers;
    QList<GetChannelMappingReply> expectedMappings = outs.mappings;
    if (mappings)
        expectedMappings << channelMappings.mid(0, items);
    else
        expectedReceivers << receivers.mid(0, items);

    const Core::Status result = runAny(*subject, mappings ? "getAllChannelMappings" : "getReceivers", outs);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);
    QVERIFY(sameMessages(outs.receivers, expectedReceivers));
    QVERIFY(sameMessages(outs.mappings, expectedMappings));
    const std::vector<RecordedCall> calls = subject.controller->calls(method);
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.front().rawRequests, std::vector<std::string>{std::string()});
}

void TestReceiverClientService::events_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Member>("member");
    QTest::addColumn<QString>("line");

    // clang-format off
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
    // clang-format on
}

void TestReceiverClientService::events()
{
    QFETCH(int, type);
    QFETCH(Member, member);
    QFETCH(QString, line);

    subject.connect();
    ReceiverSignalLog log(subject.get());
    subject->startAsyncStreams(subject.queue());
    const QStringList expected = line.isEmpty() ? QStringList() : QStringList{line};
    checkPushed(subject, "GetEvents", log, makeEvent(type, member), expected, endOfEvents(), EndLine);
    QVERIFY(log.statuses.isEmpty());
}

// Each status is passed on whole and in order; the status stream ending leaves the events flowing.
void TestReceiverClientService::statusStreamEmitsEveryMessage()
{
    subject.connect();
    ReceiverSignalLog log(subject.get());
    subject->startAsyncStreams(subject.queue());
    QVERIFY(subject.controller->waitForOpenStreams(statusPath, 1, 5s));
    QVERIFY(subject.controller->waitForOpenStreams(eventsPath, 1, 5s));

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
        QCOMPARE(subject.controller->push(statusPath, status), 1);
    }
    QTRY_COMPARE(log.statuses.size(), 3);
    QVERIFY(sameMessages(log.statuses, sent));

    QCOMPARE(subject.controller->endStreams(statusPath), 1);
    QTRY_COMPARE(subject.controller->openStreams(statusPath), 0);
    settle(subject, "GetEvents", log, endOfEvents(), EndLine);
    QCOMPARE(log.all(), QStringList{EndLine});
    QCOMPARE(log.statuses.size(), 3);
}

void TestReceiverClientService::streamsFollowStartAndStop_data()
{
    addStreamRows();
}

void TestReceiverClientService::streamsFollowStartAndStop()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    const auto event = [](int) { return shared(makeEvent(1, Member::Detected)); };
    const auto line = [](int) { return QStringLiteral("detectedReceiverRemoved(10.1.1.1)"); };
    ReceiverSignalLog log(subject.get());
    checkStreamRestart(subject,
                       {{"GetEvents", shared(endOfEvents())}, {"GetStatus", shared(Norvex::Receiver::Status())}},
                       channel, queue, log, {event, line, shared(endOfEvents()), EndLine});
}

QTEST_GUILESS_MAIN(TestReceiverClientService)
#include "tst_receiverclientservice.moc"
