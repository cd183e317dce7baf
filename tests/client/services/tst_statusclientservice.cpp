/*
 * Checks StatusClientService against a controller double, covering the UDP setting calls and the
 * status stream. The calls are table rows: a generic runner passes one value in and out, and the
 * row names the expected request, the reply and the value afterwards. For the stream, snapshot()
 * builds a message from an index, so a test can push it and later rebuild the same one for
 * comparison. Received batches are flattened into one list that init() empties for each row. The
 * stream tests connect first, then start the stream, then wait until the double sees it open
 * before they push.
 */
#include "services/StatusClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "ReceiveGate.h"
#include "StreamChecks.h"
#include "status.pb.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace StatusRpc = Norvex::Status;
using namespace std::chrono_literals;

namespace {

using StatusCase = OutcomeCase<StatusClientService>;
using Run = std::function<Core::Status(StatusClientService&, QVariantList&)>;

// A getter of one value: the caller's variable goes in and comes back as the call left it.
template <class Value>
Run getter(Core::Status (StatusClientService::*method)(Value&))
{
    return [method](StatusClientService& service, QVariantList& values) {
        // The row's starting value goes into the call, so a method that leaves its argument alone
        // gives that value back and not a default one. In the "getUdpPort" row, 6535 goes in and
        // 40000 must come out.
        Value held = values.at(0).value<Value>();
        const Core::Status result = (service.*method)(held);
        // Written back whatever the result was, so a row can also check what a failed call did to
        // the variable.
        values[0] = QVariant::fromValue(held);
        return result;
    };
}

// Argument may be a const reference, which QVariant::value cannot return; the decayed type is the
// one read from the row, for instance QString for const QString&.
template <class Argument, class Value = std::decay_t<Argument>>
Run setter(Core::Status (StatusClientService::*method)(Argument))
{
    return [method](StatusClientService& service, QVariantList& values) {
        return (service.*method)(values.at(0).value<Value>());
    };
}

QVariant rates(QList<int> list)
{
    return QVariant::fromValue(list);
}

// The operations of the UDP status output.
const std::vector<StatusCase>& udpCatalog()
{
    using Done = Zelvorin::StatusReply;
    // clang-format off
    static const std::vector<StatusCase> operations = {
        {"getUdpSupportedRates", getter(&StatusClientService::getUdpSupportedRates), "GetUdpSupportedRates",
         shared(StatusRpc::GetUdpSupportedRatesRequest()),
         shared<StatusRpc::GetUdpSupportedRatesReply>([](auto& m) {
             // The reply is not in ascending order and the variable starts as 1, 2: expecting
             // exactly 50, 10, 100 shows up both a sorted list and one that was appended to.
             m.add_rate(50);
             m.add_rate(10);
             m.add_rate(100);
         }),
         {rates({1, 2})}, {rates({50, 10, 100})}, QVariantList{rates({})}},
        {"getUdpSupportedRates none", getter(&StatusClientService::getUdpSupportedRates), "GetUdpSupportedRates",
         shared(StatusRpc::GetUdpSupportedRatesRequest()), shared(StatusRpc::GetUdpSupportedRatesReply()), {rates({5})},
         {rates({})}, QVariantList{rates({})}},
        {"getUdpEnable", getter(&StatusClientService::getUdpEnable), "GetUdpEnable",
         shared(StatusRpc::GetUdpEnableRequest()),
         shared<StatusRpc::GetUdpEnableReply>([](auto& m) { m.set_enable(true); }), {false}, {true}},
        {"setUdpEnable on", setter(&StatusClientService::setUdpEnable), "SetUdpEnable",
         shared<StatusRpc::SetUdpEnableRequest>([](auto& m) { m.set_enable(true); }), shared(Done()), {true}, {true}},
        {"setUdpEnable off", setter(&StatusClientService::setUdpEnable), "SetUdpEnable",
         shared(StatusRpc::SetUdpEnableRequest()), shared(Done()), {false}, {false}},
        {"getUdpType", getter(&StatusClientService::getUdpType), "GetUdpType", shared(StatusRpc::GetUdpTypeRequest()),
         shared<StatusRpc::GetUdpTypeReply>([](auto& m) { m.set_type(StatusRpc::UT_Standard_V1); }),
         {QVariant::fromValue(StatusRpc::UT_Invalid)}, {QVariant::fromValue(StatusRpc::UT_Standard_V1)}},
        {"getUdpType unset", getter(&StatusClientService::getUdpType), "GetUdpType",
         shared(StatusRpc::GetUdpTypeRequest()), shared(StatusRpc::GetUdpTypeReply()),
         {QVariant::fromValue(StatusRpc::UT_Standard_V1)}, {QVariant::fromValue(StatusRpc::UT_Invalid)}},
        {"setUdpType", setter(&StatusClientService::setUdpType), "SetUdpType",
         shared<StatusRpc::SetUdpTypeRequest>([](auto& m) { m.set_type(StatusRpc::UT_Standard_V1); }), shared(Done()),
         {QVariant::fromValue(StatusRpc::UT_Standard_V1)}, {QVariant::fromValue(StatusRpc::UT_Standard_V1)}},
        {"getUdpIpAddress", getter(&StatusClientService::getUdpIpAddress), "GetUdpIpAddress",
         shared(StatusRpc::GetUdpIpAddressRequest()),
         shared<StatusRpc::GetUdpIpAddressReply>([](auto& m) { m.set_ip("192.168.7.20"); }),
         {QStringLiteral("127.0.0.1")}, {QStringLiteral("192.168.7.20")}},
        {"getUdpIpAddress utf-8", getter(&StatusClientService::getUdpIpAddress), "GetUdpIpAddress",
         shared(StatusRpc::GetUdpIpAddressRequest()),
         shared<StatusRpc::GetUdpIpAddressReply>([](auto& m) { m.set_ip("b\xc3\xbcro.local"); }),
         {QStringLiteral("127.0.0.1")}, {QString::fromUtf8("b\xc3\xbcro.local")}},
        // The address is not checked here; the controller's status says whether it took it.
        {"setUdpIpAddress", setter(&StatusClientService::setUdpIpAddress), "SetUdpIpAddress",
         shared<StatusRpc::SetUdpIpAddressRequest>([](auto& m) { m.set_ip("not an address \xc3\xbc"); }),
         shared(Done()), {QString::fromUtf8("not an address \xc3\xbc")},
         {QString::fromUtf8("not an address \xc3\xbc")}},
        {"getUdpPort", getter(&StatusClientService::getUdpPort), "GetUdpPort", shared(StatusRpc::GetUdpPortRequest()),
         shared<StatusRpc::GetUdpPortReply>([](auto& m) { m.set_port(40000); }), {6535}, {40000}},
        {"setUdpPort", setter(&StatusClientService::setUdpPort), "SetUdpPort",
         shared<StatusRpc::SetUdpPortRequest>([](auto& m) { m.set_port(6000); }), shared(Done()), {6000}, {6000}},
        {"setUdpPort out of range", setter(&StatusClientService::setUdpPort), "SetUdpPort",
         shared<StatusRpc::SetUdpPortRequest>([](auto& m) { m.set_port(-70000); }), shared(Done()), {-70000}, {-70000}},
        {"getUdpRate", getter(&StatusClientService::getUdpRate), "GetUdpRate", shared(StatusRpc::GetUdpRateRequest()),
         shared<StatusRpc::GetUdpRateReply>([](auto& m) { m.set_rate(20); }), {1}, {20}},
        {"setUdpRate", setter(&StatusClientService::setUdpRate), "SetUdpRate",
         shared<StatusRpc::SetUdpRateRequest>([](auto& m) { m.set_rate(50); }), shared(Done()), {50}, {50}},
        {"getUdpEndian", getter(&StatusClientService::getUdpEndian), "GetUdpEndian",
         shared(StatusRpc::GetUdpEndianRequest()),
         shared<StatusRpc::GetUdpEndianReply>([](auto& m) { m.set_littleendian(true); }), {false}, {true}},
        {"setUdpEndian", setter(&StatusClientService::setUdpEndian), "SetUdpEndian",
         shared<StatusRpc::SetUdpEndianRequest>([](auto& m) { m.set_littleendian(true); }),
         shared(Done()), {true}, {true}},
    };
    // clang-format on
    return operations;
}

// Snapshots as the controller sends them, from empty to full.
StatusRpc::Status snapshot(int index)
{
    StatusRpc::Status status;
    // The time differs for each index, so two otherwise empty snapshots, such as 0 and 3, still
    // compare as different and a lost or swapped message is noticed.
    status.set_time(1700000000000 + index);
    // Indexes 0, 3, 6 and so on stop here with the time alone. The remainder picks the other
    // shapes: 1 adds the servo mode and the axes, 2 adds the track as well.
    if (index % 3 == 0)
        return status;
    status.set_servomode(index % 2 ? Zelvorin::SM_On : Zelvorin::SM_Off);
    status.set_timesynchronized(true);
    for (int axis = 0; axis < 2; ++axis) {
        StatusRpc::AxisStatus* record = status.add_axis();
        record->set_axis(static_cast<Zelvorin::Axis>(axis));
        record->set_positionactual(index * 0.5 + axis);
        record->add_faultcodes(index);
    }
    if (index % 3 == 2) {
        StatusRpc::TrackStatus* track = status.mutable_track();
        track->set_activechannel(1);
        for (int channel = 0; channel < 3; ++channel) {
            StatusRpc::TrackChannelStatus* record = track->add_channels();
            record->set_channel(channel);
            record->set_frequencyband("S");
            record->set_rssi(-60.0 - index);
            record->mutable_error()->set_az(0.01 * index);
        }
    }
    return status;
}

} // namespace

// One fixture serves all rows: initTestCase() starts it, init() renews the service and reattaches
// the receiver, and cleanup() finishes the row. The _data functions fill the table for the test of
// the same name.
class TestStatusClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identity();
    void udpOperations_data();
    void udpOperations();
    void statusStream_data();
    void statusStream();
    void streamStartsOnceAndStops_data();
    void streamStartsOnceAndStops();
    void batchesWhileNotLooking_data();
    void batchesWhileNotLooking();

private:
    ServiceUnderTest<StatusClientService> subject{"Zelvorin.Norvex.Status.GrpcService"};
    QList<StatusRpc::Status> received;
};

void TestStatusClientService::initTestCase()
{
    QVERIFY(subject.start());
}

void TestStatusClientService::init()
{
    subject.renew();
    received.clear();
    // As the status model takes them: what arrived since the last turn, in one batch.
    connect(subject.get(), &StatusClientService::statusesReceived, this,
            [this](const QList<StatusRpc::Status>& statuses) { received << statuses; });
}

void TestStatusClientService::cleanup()
{
    subject.finish();
}

void TestStatusClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{54DBF6AD-E3D7-4B8E-9744-C422A865615E}"));
    QCOMPARE(subject->name(), QStringLiteral("Status Client Service"));
    QVERIFY(subject->dependencies().isEmpty());
    QCOMPARE(subject->startupType(), Common::Service::Automatic);
    QVERIFY(!subject->isRunning());
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Status::Status").isValid());
}

void TestStatusClientService::udpOperations_data()
{
    addOutcomeRows(udpCatalog());
}

void TestStatusClientService::udpOperations()
{
    // The rows share this status code and text. The text holds a non-ASCII character as UTF-8
    // bytes, so decoding it in another encoding would change it.
    checkOutcomeRow(subject, udpCatalog(), {10, QString::fromUtf8("Value not accepted \xc3\xa4")});
}

void TestStatusClientService::statusStream_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("several, empty and full") << 9;
    QTest::newRow("a burst") << 200;
}

// Every message, in order, each an equal copy that later reads do not change.
void TestStatusClientService::statusStream()
{
    QFETCH(int, count);
    const std::string path = subject.path("GetStatus");
    subject.connect();
    subject->startAsyncStreams(subject.queue());
    // The result of push() is compared with 1, the one open stream, so the stream has to be open
    // before the first message goes out.
    QVERIFY(subject.controller->waitForOpenStreams(path, 1, 5s));
    for (int index = 0; index < count; ++index)
        QCOMPARE(subject.controller->push(path, snapshot(index)), 1);
    // QTRY_COMPARE runs the event loop while it waits, which this thread needs in order to receive
    // the batches.
    QTRY_COMPARE(received.size(), count);
    for (int index = 0; index < count; ++index)
        QCOMPARE(received.at(index).SerializeAsString(), snapshot(index).SerializeAsString());
    // All messages came over one call, and its request is a message without set fields, hence zero
    // bytes long.
    QCOMPARE(subject.callCount(path), 1);
    QVERIFY(subject.controller->calls(path).front().requests.at(0)->ByteSizeLong() == 0);
}

void TestStatusClientService::streamStartsOnceAndStops_data()
{
    addStreamRows();
}

void TestStatusClientService::streamStartsOnceAndStops()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    checkStreamRestart(subject, {{"GetStatus", shared(snapshot(2))}}, channel, queue, [&](int round) {
        // Rounds 1, 2 and 3 would use snapshots 1, 4 and 7: all have axes but no track, and no two
        // are equal, so a repeat from an earlier round cannot pass for this one.
        const StatusRpc::Status sent = snapshot(3 * round - 2);
        QCOMPARE(subject.controller->push(subject.path("GetStatus"), sent), 1);
        // The list is not emptied between rounds, so it must grow by exactly one status per round.
        QTRY_COMPARE(received.size(), round);
        QCOMPARE(received.last().SerializeAsString(), sent.SerializeAsString());
    });
}

void TestStatusClientService::batchesWhileNotLooking_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<int>("skipped");

    const int batch = int(StatusClientService::BatchCapacity);
    QTest::newRow("next turn") << 50 << false << 0;
    // With 30 more than fit, the oldest 30 are dropped: the batch starts at snapshot(30) and the
    // signal's count says 30.
    QTest::newRow("beyond a batch") << batch + 30 << false << 30;
    QTest::newRow("the stop hands them over") << 50 << true << 0;
}

// While this thread does not look, the statuses wait in one batch: one posted event brings
// them all in order, or the newest batch and the count of those dropped before it. A stop
// hands over what waits before it returns.
void TestStatusClientService::batchesWhileNotLooking()
{
    QFETCH(int, count);
    QFETCH(bool, stopFirst);
    QFETCH(int, skipped);

    const std::string path = subject.path("GetStatus");
    // The stream's reads are held at one more status than those sent: all of those were handed
    // to the service, and nothing comes after them until the gate opens.
    const auto gate = std::make_shared<ReceiveGate>(path);
    // For 50 statuses the gate holds the 51st read, which the push loop below supplies by running
    // up to and including count.
    gate->holdAt(count + 1);
    // A failed check returns from the function early; the guard then still opens the gate, so no
    // read stays held during cleanup(). After a normal end it is a second release.
    const auto open = qScopeGuard([&gate] { gate->release(); });
    // The gate works through interceptors, which gRPC takes when a channel is created, so they are
    // handed over with the connection and before the stream starts.
    subject.connect(gate->interceptors());
    subject->startAsyncStreams(subject.queue());
    QVERIFY(subject.controller->waitForOpenStreams(path, 1, 5s));
    QSignalSpy batches(subject.get(), &StatusClientService::statusesReceived);

    for (int index = 0; index <= count; ++index)
        QCOMPARE(subject.controller->push(path, snapshot(index)), 1);
    // This wait must not run this thread's event loop: the check after it relies on that, since
    // processing events would deliver the batch.
    QVERIFY(gate->waitUntilHeld(20s));
    QVERIFY(batches.isEmpty());
    // The stop has to emit the batch inside the call itself, as no events are processed on that
    // path before the spy is checked.
    if (stopFirst)
        subject->stopAsyncStreams();
    else
        QCoreApplication::processEvents();

    QCOMPARE(batches.size(), 1);
    // Argument 0 holds the statuses and argument 1 the number dropped before them.
    const auto batch = batches.first().at(0).value<QList<StatusRpc::Status>>();
    QCOMPARE(batches.first().at(1).toLongLong(), qint64(skipped));
    QCOMPARE(int(batch.size()), count - skipped);
    for (int index = 0; index < int(batch.size()); ++index)
        QCOMPARE(batch.at(index).SerializeAsString(), snapshot(skipped + index).SerializeAsString());
    // Nothing else came meanwhile; once the gate opens, the held status comes alone, unless the
    // stream was stopped.
    QCoreApplication::processEvents();
    QCOMPARE(batches.size(), 1);
    gate->release();
    if (stopFirst) {
        // Nothing can be waited for when nothing should come, so events run for 50 ms to give a
        // stray batch the chance to appear.
        QTest::qWait(50);
        QCOMPARE(batches.size(), 1);
    } else {
        QTRY_COMPARE(batches.size(), 2);
        const auto last = batches.at(1).at(0).value<QList<StatusRpc::Status>>();
        QCOMPARE(int(last.size()), 1);
        QCOMPARE(last.first().SerializeAsString(), snapshot(count).SerializeAsString());
    }
}

NORVEX_GUILESS_TEST_MAIN(TestStatusClientService)
#include "tst_statusclientservice.moc"
