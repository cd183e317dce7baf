/*
 * Runs a ReceiverClientService against a scripted controller and checks the requests it sends, the
 * values and status it hands back, and the signals it emits for streamed messages. Calls with a
 * single reply are described in one map, from which both the test rows and their checks are built;
 * the two list readers stream their replies and have tests of their own. The stream tests attach a
 * ReceiverSignalLog first, then start the streams, push messages and compare what the log
 * collected. One subject is shared by the whole class, and init() and cleanup() renew and finish
 * it around each row.
 */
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
namespace ReceiverRpc = Norvex::Receiver;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using google::protobuf::util::MessageDifferencer;
using ReceiverMessagePtr = std::shared_ptr<const google::protobuf::Message>;

namespace {

// Used for stream items, for event payloads and for the entry a list already holds, so the id
// alone is enough where the rest does not matter.
ReceiverRpc::GetReceiversReply receiver(const char* id, const char* ip = "", const char* name = "")
{
    ReceiverRpc::GetReceiversReply reply;
    reply.set_id(id);
    reply.set_ip(ip);
    reply.set_name(name);
    return reply;
}

// The status code goes into the mapping's own status field, which is separate from the status the
// whole call ends with. It is a plain int so that callers can write numbers such as 2 or 13
// directly.
ReceiverRpc::GetChannelMappingReply mapping(int channel, const char* receiverId, ReceiverRpc::Channel receiverChannel,
                                            int statusCode = 0)
{
    ReceiverRpc::GetChannelMappingReply reply;
    reply.mutable_status()->set_code(StatusCode(statusCode));
    reply.set_channel(channel);
    reply.set_receiverid(receiverId);
    reply.set_receiverchannel(receiverChannel);
    return reply;
}

// Every value an operation may write, first holding values that no reply of the tests carries.
struct ReceiverOuts
{
    QString id = QStringLiteral("kept");
    // Frequency, bit rate, filter bandwidth and AGC scale all land here, since an operation in the
    // map writes at most one value. -1.5 differs from what those replies carry (2250.5, 10e6, 6e6
    // and -20.25), so a missing write shows.
    double number = -1.5;
    ReceiverRpc::Modulation modulation = ReceiverRpc::M_Stc;
    ReceiverRpc::IfFilterMode mode = ReceiverRpc::IFM_Unknown;
    // Five entries, more than the three in the scripted reply, so overwriting in place without
    // shrinking the list would leave a visible remainder.
    QList<double> bandwidths{1.0, 2.0, 3.0, 4.0, 5.0};
    QList<ReceiverRpc::GetReceiversReply> receivers{receiver("old")};
    QList<ReceiverRpc::GetChannelMappingReply> mappings{mapping(0, "old", ReceiverRpc::Channel1)};

    // Puts all seven values into one line of text. The receiver and mapping lists contribute only
    // their ids, so a change in another field of an entry does not show here; listReaders compares
    // whole messages for that reason. A new field has to be added to this text to become visible
    // in it.
    QString describe() const
    {
        QStringList numbers;
        // QString::number keeps six significant digits by default, so 1.5e6 reads 1.5e+06 and two
        // bandwidths that differ only beyond the sixth digit look the same.
        for (double bandwidth : bandwidths)
            numbers << QString::number(bandwidth);
        QStringList receiverIds;
        for (const ReceiverRpc::GetReceiversReply& each : receivers)
            receiverIds << QString::fromStdString(each.id());
        QStringList mappedIds;
        for (const ReceiverRpc::GetChannelMappingReply& each : mappings)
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

using ReceiverOperation = OperationCase<ReceiverClientService, ReceiverOuts>;

// Each entry is keyed by the client method and gives the rpc name, the call, the request it should
// produce, the scripted reply and the change expected in the outs. Operations that return no value
// have nullptr as reply and no last lambda. The map is a function-local static, built on the first
// call, so the returned reference stays valid for the rest of the run.
const std::map<QString, ReceiverOperation>& receiverOperations()
{
    // clang-format off
    static const std::map<QString, ReceiverOperation> operations{
        // Name first, then address, although the request holds the address first.
        {"addReceiver",
         {"AddReceiver", [](auto& s, ReceiverOuts& o) { return s.addReceiver("Dish A", "10.0.0.7", o.id); },
          shared<ReceiverRpc::AddReceiverRequest>([](auto& m) {
              m.set_ip("10.0.0.7");
              m.set_name("Dish A");
          }),
          shared<ReceiverRpc::AddReceiverReply>([](auto& m) { m.set_id("rx-4"); }),
          [](ReceiverOuts& o) { o.id = "rx-4"; }}},
        {"updateReceiver",
         {"UpdateReceiver",
          [](auto& s, ReceiverOuts&) { return s.updateReceiver("rx-4", QStringLiteral("Dish S\u00fcd"), "10.0.0.8"); },
          shared<ReceiverRpc::UpdateReceiverRequest>([](auto& m) {
              // The call passes id, name, address, while name and address are both plain text.
              // Giving each its own value makes a swap of the two fail the request comparison.
              m.set_id("rx-4");
              m.set_ip("10.0.0.8");
              // The literal is split because a hex escape takes every hex digit that follows it:
              // written in one piece, \xbc and the d would be read as a single escape that does
              // not fit a char.
              m.set_name("Dish S\xc3\xbc" "d"); // UTF-8 on the wire
          }),
          nullptr}},
        {"removeReceiver",
         {"RemoveReceiver", [](auto& s, ReceiverOuts&) { return s.removeReceiver("rx-4"); },
          shared<ReceiverRpc::RemoveReceiverRequest>([](auto& m) { m.set_id("rx-4"); }), nullptr}},
        {"setChannelMapping",
         {"SetChannelMapping",
          [](auto& s, ReceiverOuts&) { return s.setChannelMapping(3, "rx-4", ReceiverRpc::Combiner); },
          shared<ReceiverRpc::SetChannelMappingRequest>([](auto& m) {
              m.set_channel(3);
              m.set_receiverid("rx-4");
              m.set_receiverchannel(ReceiverRpc::Combiner);
          }),
          nullptr}},
        {"zeroAgc",
         {"ZeroAgc", [](auto& s, ReceiverOuts&) { return s.zeroAgc(2); },
          shared<ReceiverRpc::ZeroAgcRequest>([](auto& m) { m.set_channel(2); }), nullptr}},
        {"getFrequency",
         {"GetFrequency", [](auto& s, ReceiverOuts& o) { return s.getFrequency(1, o.number); },
          shared<ReceiverRpc::GetFrequencyRequest>([](auto& m) { m.set_channel(1); }),
          shared<ReceiverRpc::GetFrequencyReply>([](auto& m) {
              // The reply names channel 7 although channel 1 was asked for. Only the frequency is
              // expected in the outs, so the channel in the reply has no influence on the result.
              m.set_channel(7);
              m.set_frequency(2250.5);
          }),
          [](ReceiverOuts& o) { o.number = 2250.5; }}},
        {"setFrequency",
         {"SetFrequency", [](auto& s, ReceiverOuts&) { return s.setFrequency(1, 2250.5); },
          shared<ReceiverRpc::SetFrequencyRequest>([](auto& m) {
              m.set_channel(1);
              m.set_frequency(2250.5);
          }),
          nullptr}},
        {"getModulation",
         {"GetModulation", [](auto& s, ReceiverOuts& o) { return s.getModulation(0, o.modulation); },
          shared<ReceiverRpc::GetModulationRequest>([](auto& m) { m.set_channel(0); }),
          shared<ReceiverRpc::GetModulationReply>([](auto& m) { m.set_modulation(ReceiverRpc::M_SoqpskTg); }),
          [](ReceiverOuts& o) { o.modulation = ReceiverRpc::M_SoqpskTg; }}},
        {"setModulation",
         {"SetModulation", [](auto& s, ReceiverOuts&) { return s.setModulation(4, ReceiverRpc::M_Ldpc_1024_2_3); },
          shared<ReceiverRpc::SetModulationRequest>([](auto& m) {
              m.set_channel(4);
              m.set_modulation(ReceiverRpc::M_Ldpc_1024_2_3);
          }),
          nullptr}},
        {"getBitRate",
         {"GetBitRate", [](auto& s, ReceiverOuts& o) { return s.getBitRate(5, o.number); },
          shared<ReceiverRpc::GetBitRateRequest>([](auto& m) { m.set_channel(5); }),
          shared<ReceiverRpc::GetBitRateReply>([](auto& m) { m.set_rate(10e6); }),
          [](ReceiverOuts& o) { o.number = 10e6; }}},
        {"setBitRate",
         {"SetBitRate", [](auto& s, ReceiverOuts&) { return s.setBitRate(5, 2.5e6); },
          shared<ReceiverRpc::SetBitRateRequest>([](auto& m) {
              m.set_channel(5);
              m.set_rate(2.5e6);
          }),
          nullptr}},
        {"getIfFilterMode",
         {"GetIfFilterMode", [](auto& s, ReceiverOuts& o) { return s.getIfFilterMode(6, o.mode); },
          shared<ReceiverRpc::GetIfFilterModeRequest>([](auto& m) { m.set_channel(6); }),
          shared<ReceiverRpc::GetIfFilterModeReply>([](auto& m) { m.set_mode(ReceiverRpc::IFM_Manual); }),
          [](ReceiverOuts& o) { o.mode = ReceiverRpc::IFM_Manual; }}},
        {"setIfFilterMode",
         {"SetIfFilterMode", [](auto& s, ReceiverOuts&) { return s.setIfFilterMode(6, ReceiverRpc::IFM_Auto); },
          shared<ReceiverRpc::SetIfFilterModeRequest>([](auto& m) {
              m.set_channel(6);
              m.set_mode(ReceiverRpc::IFM_Auto);
          }),
          nullptr}},
        // The list is replaced, not appended to.
        {"getSupportedIfFilterBandwidths",
         {"GetSupportedIfFilterBandwidths",
          [](auto& s, ReceiverOuts& o) { return s.getSupportedIfFilterBandwidths(7, o.bandwidths); },
          shared<ReceiverRpc::GetSupportedIfFilterBandwidthsRequest>([](auto& m) { m.set_channel(7); }),
          shared<ReceiverRpc::GetSupportedIfFilterBandwidthsReply>([](auto& m) {
              // The values are neither ascending nor descending, so the expected list 1.5e6, 999,
              // 3e5 also proves that the order of the reply is kept and nothing is sorted.
              m.add_bandwidths(1.5e6);
              m.add_bandwidths(999.0);
              m.add_bandwidths(3e5);
          }),
          [](ReceiverOuts& o) { o.bandwidths = {1.5e6, 999.0, 3e5}; }}},
        {"getIfFilterBandwidth",
         {"GetIfFilterBandwidth", [](auto& s, ReceiverOuts& o) { return s.getIfFilterBandwidth(8, o.number); },
          shared<ReceiverRpc::GetIfFilterBandwidthRequest>([](auto& m) { m.set_channel(8); }),
          shared<ReceiverRpc::GetIfFilterBandwidthReply>([](auto& m) { m.set_bandwidth(6e6); }),
          [](ReceiverOuts& o) { o.number = 6e6; }}},
        {"setIfFilterBandwidth",
         {"SetIfFilterBandwidth", [](auto& s, ReceiverOuts&) { return s.setIfFilterBandwidth(8, 3e5); },
          shared<ReceiverRpc::SetIfFilterBandwidthRequest>([](auto& m) {
              m.set_channel(8);
              m.set_bandwidth(3e5);
          }),
          nullptr}},
        {"getAgcScale",
         {"GetAgcScale", [](auto& s, ReceiverOuts& o) { return s.getAgcScale(9, o.number); },
          shared<ReceiverRpc::GetAgcScaleRequest>([](auto& m) { m.set_channel(9); }),
          shared<ReceiverRpc::GetAgcScaleReply>([](auto& m) { m.set_scale(-20.25); }),
          [](ReceiverOuts& o) { o.number = -20.25; }}},
        {"setAgcScale",
         {"SetAgcScale", [](auto& s, ReceiverOuts&) { return s.setAgcScale(9, 35.5); },
          shared<ReceiverRpc::SetAgcScaleRequest>([](auto& m) {
              // The setter sends a positive scale and the getter above receives a negative one, so
              // both signs pass through the service.
              m.set_channel(9);
              m.set_scale(35.5);
          }),
          nullptr}},
        {"applySettings",
         {"ApplySettings", [](auto& s, ReceiverOuts&) { return s.applySettings(15); },
          shared<ReceiverRpc::ApplySettingsRequest>([](auto& m) { m.set_channel(15); }), nullptr}},
    };
    // clang-format on
    return operations;
}

// Covers the two streaming readers, which are not in receiverOperations() because they take a list
// of replies rather than one. Any name other than getReceivers reads the channel mappings, so a
// misspelled name would not be noticed here.
Core::Status runReceiverOperation(ReceiverClientService& service, const QString& operation, ReceiverOuts& outs)
{
    if (operation == "getReceivers")
        return service.getReceivers(outs.receivers);
    return service.getAllChannelMappings(outs.mappings);
}

template <class Message>
bool sameMessages(const QList<Message>& actual, const QList<Message>& expected)
{
    // Sizes are compared first, which keeps expected[i] in range in the loop below.
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i) {
        // Generated protobuf messages have no operator==, so QList's own comparison cannot be
        // used. Equals compares field by field and takes doubles exactly.
        if (!MessageDifferencer::Equals(actual[i], expected[i]))
            return false;
    }
    return true;
}

// Which member of the event's oneof a row sets.
enum class ReceiverMember {
    None,
    Detected,
    Receiver,
    Mapping,
    Frequency,
    Modulation,
    BitRate,
    IfMode,
    IfBandwidth,
    AgcScale
};

// Fills at most one member, since setting a second one in a oneof would clear the first. The fixed
// values return in the expected lines of events_data, so both have to change together.
ReceiverRpc::Event makeReceiverEvent(int type, ReceiverMember member)
{
    ReceiverRpc::Event result;
    // The type comes in as an int and is cast, which lets rows send numbers such as 12 and 99 that
    // the service does not know.
    result.set_type(ReceiverRpc::Event::Type(type));
    switch (member) {
    case ReceiverMember::None:
        break;
    case ReceiverMember::Detected:
        result.mutable_detectedreceiver()->set_ip("10.1.1.1");
        result.mutable_detectedreceiver()->set_model("RX-9");
        result.mutable_detectedreceiver()->set_alias("n\xc3\xb6rd");
        break;
    case ReceiverMember::Receiver:
        *result.mutable_receiver() = receiver("rx-2", "10.0.0.2", "Dish");
        break;
    case ReceiverMember::Mapping:
        *result.mutable_channelmapping() = mapping(3, "rx-2", ReceiverRpc::Channel2, 13);
        break;
    case ReceiverMember::Frequency:
        result.mutable_frequency()->set_frequency(2200.0);
        break;
    case ReceiverMember::Modulation:
        result.mutable_modulation()->set_modulation(ReceiverRpc::M_BPSK);
        break;
    case ReceiverMember::BitRate:
        result.mutable_bitrate()->set_rate(1e6);
        break;
    case ReceiverMember::IfMode:
        result.mutable_iffiltermode()->set_mode(ReceiverRpc::IFM_Auto);
        break;
    case ReceiverMember::IfBandwidth:
        result.mutable_iffilterbw()->set_bandwidth(1e6);
        break;
    case ReceiverMember::AgcScale:
        result.mutable_agcscale()->set_scale(2.0);
        break;
    }
    return result;
}

// The service's signals as text lines, received on the test's thread.
class ReceiverSignalLog : public QObject, public SignalLog
{
public:
    // Passing this as context makes Qt run the lambdas on the log's thread and drop the
    // connections when the log is destroyed. Signals emitted on another thread are therefore
    // queued: they arrive only while the test runs its event loop, and their argument types must
    // be registered as metatypes.
    explicit ReceiverSignalLog(ReceiverClientService* service)
    {
        const auto text = [](const std::string& value) { return QString::fromStdString(value); };
        // The lambdas below capture this helper by value, since they are called long after the
        // constructor's locals are gone.
        const auto receiverLine = [text](const char* signal, const ReceiverRpc::GetReceiversReply& r) {
            // The texts are filled in by a single arg() call, so a percent sign inside an id or
            // name would not be taken for another placeholder.
            return QStringLiteral("%1(%2, %3, %4)").arg(signal, text(r.id()), text(r.ip()), text(r.name()));
        };
        connect(service, &ReceiverClientService::detectedReceiverAdded, this,
                [this](QString ip, QString model, QString alias) {
                    add(QStringLiteral("detectedReceiverAdded(%1, %2, %3)").arg(ip, model, alias));
                });
        connect(service, &ReceiverClientService::detectedReceiverRemoved, this,
                [this](QString ip) { add(QStringLiteral("detectedReceiverRemoved(%1)").arg(ip)); });
        connect(service, &ReceiverClientService::receiverAdded, this,
                [this, receiverLine](ReceiverRpc::GetReceiversReply r) { add(receiverLine("receiverAdded", r)); });
        connect(service, &ReceiverClientService::receiverUpdated, this,
                [this, receiverLine](ReceiverRpc::GetReceiversReply r) { add(receiverLine("receiverUpdated", r)); });
        connect(service, &ReceiverClientService::receiverRemoved, this,
                [this, receiverLine](ReceiverRpc::GetReceiversReply r) { add(receiverLine("receiverRemoved", r)); });
        // The mapping's own status code is part of the line, which lets a row prove that a mapping
        // carrying code 13 is still reported.
        connect(service, &ReceiverClientService::channelMapChanged, this,
                [this, text](ReceiverRpc::GetChannelMappingReply m) {
                    add(QStringLiteral("channelMapChanged(%1, %2, %3, status %4)")
                            .arg(m.channel())
                            .arg(text(m.receiverid()))
                            .arg(m.receiverchannel())
                            .arg(m.status().code()));
                });
        connect(service, &ReceiverClientService::statusReady, this,
                [this](Norvex::Receiver::Status status) { statuses << status; });
    }

    // Whole messages rather than text lines, so that sameMessages can compare nested channels as
    // well. The list is filled on the test's thread and can be read there without a lock.
    QList<Norvex::Receiver::Status> statuses;
};

// An event that always emits: its line shows that whatever was pushed before has been handled.
ReceiverRpc::Event endOfReceiverEvents()
{
    ReceiverRpc::Event end;
    end.set_type(ReceiverRpc::Event::ReceiverAdded);
    *end.mutable_receiver() = receiver("end");
    return end;
}

// Must match what ReceiverSignalLog writes for endOfReceiverEvents(); if the marker or the line
// format changes, the tests that wait for this line no longer see it.
const QString ReceiverEndLine = QStringLiteral("receiverAdded(end, , )");

} // namespace

// Needed by addColumn and QFETCH in the events test. It has to stand at global scope, outside the
// unnamed namespace, and before the first use as a column type.
Q_DECLARE_METATYPE(ReceiverMember)

class TestReceiverClientService : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test skips all test functions instead of letting each of them
    // fail.
    void initTestCase() { QVERIFY(subject.start()); }
    // Qt Test calls init() and cleanup() around every data row, not just once per test function,
    // so each row begins with a renewed subject.
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    // Qt Test runs the slots in the order of their declaration, so this one has to stay at the
    // top.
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
    // Must be declared before the two paths below: members are initialized in declaration order,
    // and both paths are made by calling subject.path().
    ServiceUnderTest<ReceiverClientService> subject{"Zelvorin.Norvex.Receiver.GrpcService"};
    const std::string statusPath = subject.path("GetStatus");
    const std::string eventsPath = subject.path("GetEvents");
};

// Runs first, before any other test has made the service register its types.
void TestReceiverClientService::identityAndTypes()
{
    // The names are looked up as strings, as Qt does when it resolves a type by name. The type is
    // also passed as the failure message, so a failing run tells which of the five is absent.
    for (const char* type :
         {"Zelvorin::Norvex::Receiver::Status", "Zelvorin::Norvex::Receiver::Event",
          "Zelvorin::Norvex::Receiver::GetChannelMappingReply", "Zelvorin::Norvex::Receiver::GetReceiversReply",
          "Zelvorin::Norvex::Receiver::GetDetectedReceiversReply"})
        QVERIFY2(QMetaType::fromName(type).isValid(), type);
    QCOMPARE(subject->id(), QStringLiteral("{D77A09E7-369B-4387-8495-32EC90948851}"));
    QCOMPARE(subject->name(), QStringLiteral("Receiver Client Service"));
    QVERIFY(subject->dependencies().isEmpty());
    QCOMPARE(subject->startupType(), Common::Service::Automatic);
    // The service reports that it is not running although subject.start() and subject.renew() have
    // been called by now.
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
    // The lambda runs whichever reader the row names, so one shared check serves both.
    checkWithoutChannel<ReceiverOuts>(subject, [&](ReceiverClientService& s, ReceiverOuts& outs) {
        return runReceiverOperation(s, operation, outs);
    });
}

void TestReceiverClientService::unaryCalls_data()
{
    // Rows and checks are both derived from receiverOperations(), so a row always finds its entry
    // when unaryCalls runs.
    addOutcomeRows(outcomeCases(receiverOperations()));
}

void TestReceiverClientService::unaryCalls()
{
    checkOutcomeRow(subject, outcomeCases(receiverOperations()));
}

void TestReceiverClientService::listReaders_data()
{
    QTest::addColumn<bool>("mappings");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Gives both readers the same four rows. The columns endCode and code differ on purpose: the
    // first is the gRPC code that ends the stream, the second the code the service reports for it.
    // UNAVAILABLE (14) becomes 8, and PERMISSION_DENIED (7) becomes 9.
    for (bool mappings : {false, true}) {
        const QByteArray reader = mappings ? "mappings" : "receivers";
        // clang-format off
        QTest::newRow((reader + ", none").constData()) << mappings << 0 << 0 << 0 << "";
        QTest::newRow((reader + ", three after the kept ones").constData()) << mappings << 3 << 0 << 0 << "";
        QTest::newRow((reader + ", cut after two").constData())
            << mappings << 2 << int(grpc::StatusCode::UNAVAILABLE) << 8
            << "The connection to the controller was lost (stream cut)";
        // Unlike the row above, the expected message does not contain the text the controller sent
        // with the error.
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

    const QList<ReceiverRpc::GetReceiversReply> receivers{receiver("rx-1", "10.0.0.1", "One"),
                                                          receiver("rx-2", "10.0.0.2", "Two"),
                                                          receiver("rx-3", "10.0.0.3", "Three")};
    const QList<ReceiverRpc::GetChannelMappingReply> channelMappings{mapping(0, "rx-1", ReceiverRpc::Channel1, 2),
                                                                     mapping(1, "", ReceiverRpc::None),
                                                                     mapping(2, "rx-3", ReceiverRpc::Combiner, 13)};
    std::vector<ReceiverMessagePtr> streamed;
    // The items column may not exceed three, the number of sample replies above. Shared pointers
    // to the Message base class let one vector hold either kind of reply.
    for (int i = 0; i < items; ++i) {
        if (mappings)
            streamed.push_back(std::make_shared<ReceiverRpc::GetChannelMappingReply>(channelMappings[i]));
        else
            streamed.push_back(std::make_shared<ReceiverRpc::GetReceiversReply>(receivers[i]));
    }
    const std::string method = subject.path(mappings ? "GetAllChannelMappings" : "GetReceivers");
    // The text "stream cut" comes back in parentheses in the message expected for the lost
    // connection. The script is in place before the reader is called, because the call uses it
    // right away.
    subject.controller->setStreamItems(method, streamed, grpc::Status(grpc::StatusCode(endCode), "stream cut"));
    subject.connect();

    ReceiverOuts outs;
    outs.receivers = {receiver("old")};
    outs.mappings = {mapping(9, "old", ReceiverRpc::Channel2)};
    // The expected lists start as copies of the seeded ones, so only the appended part has to be
    // added. For receivers with two items the result is old, rx-1, rx-2, also when the stream is
    // then cut.
    QList<ReceiverRpc::GetReceiversReply> expectedReceivers = outs.receivers;
    QList<ReceiverRpc::GetChannelMappingReply> expectedMappings = outs.mappings;
    if (mappings)
        expectedMappings << channelMappings.mid(0, items);
    else
        expectedReceivers << receivers.mid(0, items);

    const Core::Status result =
        runReceiverOperation(*subject, mappings ? "getAllChannelMappings" : "getReceivers", outs);
    QCOMPARE(transportCode(result), code);
    QCOMPARE(result.message(), message);
    // Both lists are compared in every row, so a reader that touched the other list would fail
    // too.
    QVERIFY(sameMessages(outs.receivers, expectedReceivers));
    QVERIFY(sameMessages(outs.mappings, expectedMappings));
    const std::vector<RecordedCall> calls = subject.controller->calls(method);
    // A single call also after a cut or refused stream, so the reader does not try again by
    // itself. Its request serializes to no bytes at all.
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.front().rawRequests, std::vector<std::string>{std::string()});
}

void TestReceiverClientService::events_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<ReceiverMember>("member");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("detected receiver added")
        << 0 << ReceiverMember::Detected << QStringLiteral("detectedReceiverAdded(10.1.1.1, RX-9, n\u00f6rd)");
    // The type alone decides which signal is sent. The detected receiver is unset here, so reading
    // it gives a default message and the signal carries empty texts.
    QTest::newRow("detected receiver added, other member")
        << 0 << ReceiverMember::Receiver << "detectedReceiverAdded(, , )";
    // The event also holds a model and an alias, but this signal passes on only the address.
    QTest::newRow("detected receiver removed") << 1 << ReceiverMember::Detected << "detectedReceiverRemoved(10.1.1.1)";
    QTest::newRow("receiver added") << 2 << ReceiverMember::Receiver << "receiverAdded(rx-2, 10.0.0.2, Dish)";
    QTest::newRow("receiver updated") << 3 << ReceiverMember::Receiver << "receiverUpdated(rx-2, 10.0.0.2, Dish)";
    QTest::newRow("receiver removed") << 4 << ReceiverMember::Receiver << "receiverRemoved(rx-2, 10.0.0.2, Dish)";
    QTest::newRow("receiver removed, no member") << 4 << ReceiverMember::None << "receiverRemoved(, , )";
    QTest::newRow("channel mapping changed")
        << 5 << ReceiverMember::Mapping << "channelMapChanged(3, rx-2, 1, status 13)";
    // An unset mapping reads as protobuf defaults, hence the zeros for channel, receiver channel
    // and status.
    QTest::newRow("channel mapping changed, no member")
        << 5 << ReceiverMember::None << "channelMapChanged(0, , 0, status 0)";
    // Types 6 to 11 emit nothing, even though each event here carries the member that belongs to
    // its type.
    QTest::newRow("frequency changed") << 6 << ReceiverMember::Frequency << "";
    QTest::newRow("modulation changed") << 7 << ReceiverMember::Modulation << "";
    QTest::newRow("bit rate changed") << 8 << ReceiverMember::BitRate << "";
    QTest::newRow("IF filter mode changed") << 9 << ReceiverMember::IfMode << "";
    QTest::newRow("IF filter bandwidth changed") << 10 << ReceiverMember::IfBandwidth << "";
    QTest::newRow("AGC scale changed") << 11 << ReceiverMember::AgcScale << "";
    // A filled receiver member does not lead to a receiver signal when the type is not one the
    // service handles.
    QTest::newRow("unknown type with a receiver") << 12 << ReceiverMember::Receiver << "";
    QTest::newRow("far unknown type with a detected receiver") << 99 << ReceiverMember::Detected << "";
    // clang-format on
}

void TestReceiverClientService::events()
{
    QFETCH(int, type);
    QFETCH(ReceiverMember, member);
    QFETCH(QString, line);

    subject.connect();
    // The log is connected before the streams start, so no early signal can be missed.
    ReceiverSignalLog log(subject.get());
    subject->startAsyncStreams(subject.queue());
    // An empty line in the row stands for no signal. The list is then empty too, rather than
    // holding one empty text.
    const QStringList expected = line.isEmpty() ? QStringList() : QStringList{line};
    checkPushed(subject, "GetEvents", log, makeReceiverEvent(type, member), expected, endOfReceiverEvents(),
                ReceiverEndLine);
    // Nothing pushed on the event stream may show up as a status.
    QVERIFY(log.statuses.isEmpty());
}

// Each status is passed on whole and in order; the status stream ending leaves the events flowing.
void TestReceiverClientService::statusStreamEmitsEveryMessage()
{
    subject.connect();
    ReceiverSignalLog log(subject.get());
    subject->startAsyncStreams(subject.queue());
    // Both streams must be open before the first push, because push() reports how many streams it
    // reached and the loop below expects exactly one.
    QVERIFY(subject.controller->waitForOpenStreams(statusPath, 1, 5s));
    QVERIFY(subject.controller->waitForOpenStreams(eventsPath, 1, 5s));

    QList<Norvex::Receiver::Status> sent;
    for (int i = 0; i < 3; ++i) {
        Norvex::Receiver::Status status;
        status.set_id("rx-" + std::to_string(i));
        status.set_name("Receiver");
        status.set_serial("SN" + std::to_string(100 + i));
        // Every status and channel gets values of its own. For i = 1 the serial is SN101, the rssi
        // is -61, and the frequencies are 2200, 2201 and 2202, so a lost channel or a changed
        // order fails the comparison.
        for (int c = 0; c < 3; ++c) {
            ReceiverRpc::ChannelStatus* channel = status.add_channel();
            channel->set_frequency(2200.0 + c);
            channel->set_rssi(-60.0 - i);
            channel->set_dqm(0.5 * c);
        }
        sent << status;
        QCOMPARE(subject.controller->push(statusPath, status), 1);
    }
    // Waits with the event loop running, which the queued signals need in order to reach the log.
    QTRY_COMPARE(log.statuses.size(), 3);
    QVERIFY(sameMessages(log.statuses, sent));

    QCOMPARE(subject.controller->endStreams(statusPath), 1);
    // The status stream has to be gone before the marker event is pushed, otherwise the test would
    // not show that events still arrive without it.
    QTRY_COMPARE(subject.controller->openStreams(statusPath), 0);
    settle(subject, "GetEvents", log, endOfReceiverEvents(), ReceiverEndLine);
    QCOMPARE(log.all(), QStringList{ReceiverEndLine});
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
    // The index is ignored because every round pushes the same event and expects the same line.
    // Type 1 is used since its line differs from the end line.
    const auto event = [](int) { return shared(makeReceiverEvent(1, ReceiverMember::Detected)); };
    const auto line = [](int) { return QStringLiteral("detectedReceiverRemoved(10.1.1.1)"); };
    ReceiverSignalLog log(subject.get());
    checkStreamRestart(
        subject, {{"GetEvents", shared(endOfReceiverEvents())}, {"GetStatus", shared(Norvex::Receiver::Status())}},
        channel, queue, log, {event, line, shared(endOfReceiverEvents()), ReceiverEndLine});
}

// The test class is declared in this source file, so the moc output has to be included after it
// for its meta-object to be defined.
NORVEX_GUILESS_TEST_MAIN(TestReceiverClientService)
#include "tst_receiverclientservice.moc"
