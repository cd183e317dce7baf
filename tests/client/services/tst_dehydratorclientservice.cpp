/*
 * Runs a dehydrator client service against a scripted gRPC controller and checks its identity, its
 * settings, its one-shot status read and its two streams. The fixture object holds both the
 * service and the controller, and every test works through it. Most tests are table driven: a
 * function ending in _data fills rows, and the test of the same name runs once per row. Settings
 * go through a shared table of set and get calls, while stream tests push messages from the
 * controller and watch the signals that come out.
 */
#include "services/DehydratorClientService.h"

#include "Accessors.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "dehydrator.grpc.pb.h"

#include <QSignalSpy>
#include <QTest>

#include <google/protobuf/util/message_differencer.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace DehydratorRpc = Norvex::Dehydrator;
using namespace std::chrono_literals;
using Differencer = google::protobuf::util::MessageDifferencer;

namespace {

// The table is built on the first call and shared afterwards. Its keys must match the setting
// column in settings_data(), because the lookup uses at(), which throws for a missing key.
const std::map<QString, Accessor<DehydratorClientService>>& dehydratorAccessors()
{
    using S = DehydratorClientService;
    // clang-format off
    static const std::map<QString, Accessor<S>> table{
        {"enable", accessor<S, bool>("SetEnable", "GetEnable", &S::setEnable, &S::getEnable)},
        {"ip", accessor<S, QString>("SetIpAddress", "GetIpAddress", &S::setIpAddress, &S::getIpAddress)},
        {"community", accessor<S, QString>("SetSnmpCommunity", "GetSnmpCommunity", &S::setSnmpCommunity,
                                           &S::getSnmpCommunity)},
        {"poll rate", accessor<S, int>("SetPollRate", "GetPollRate", &S::setPollRate, &S::getPollRate)},
    };
    // clang-format on
    return table;
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each data row rather than
// only around each test function.
class TestDehydratorClientService : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs against a fixture
    // that did not start.
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void settings_data();
    void settings();
    void currentStatus_data();
    void currentStatus();
    void bothStreamsReopenAfterStop();
    void events_data();
    void events();

private:
    ServiceUnderTest<DehydratorClientService> subject{"Zelvorin.Norvex.Dehydrator.GrpcService", RowStart::Connected};
};

void TestDehydratorClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{7A6CA2D8-925C-438F-9B12-DF9E8BDFC013}"));
    QCOMPARE(subject->name(), QStringLiteral("Dehydrator Client Service"));
}

// In each row value and before differ, so an output that was left alone can be told from one that
// was read. Both variants must hold the type named in the accessor table: bool, QString or int.
void TestDehydratorClientService::settings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("before");
    QTest::newRow("enable") << "enable" << QVariant(true) << QVariant(false);
    QTest::newRow("ip") << "ip" << QVariant(QStringLiteral("192.168.7.20")) << QVariant(QStringLiteral("old"));
    // The é is outside ASCII and takes two bytes in the UTF-8 of a protobuf string, so a Latin-1
    // conversion on either leg would show up here.
    QTest::newRow("community") << "community" << QVariant(QStringLiteral("privé")) << QVariant(QStringLiteral("old"));
    QTest::newRow("poll rate") << "poll rate" << QVariant(30) << QVariant(5);
}

// Each setting travels to the controller and back, gives the controller's refusal, and is
// neither sent nor touched without a channel.
void TestDehydratorClientService::settings()
{
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    QFETCH(QVariant, before);
    const Accessor<DehydratorClientService>& pair = dehydratorAccessors().at(setting);
    checkRoundTrip(subject, pair, value, before);
    checkSetRefused(subject, pair, before, 10, "bad value");
    const grpc::Status denied(grpc::StatusCode::PERMISSION_DENIED, "no");
    checkGetFailed(subject, pair, before, denied, 9, "Permission Denied!");

    QVariant read = before;
    subject->setChannel(nullptr);
    // Drops the calls recorded by the checks above; otherwise the final count of 0 could not show
    // that the calls without a channel stayed local.
    subject.controller->clearCalls();
    QCOMPARE(pair.set(*subject, value).code(), 1);
    QCOMPARE(pair.get(*subject, read).code(), 1);
    QCOMPARE(read, before);
    QCOMPARE(subject.callCount(), 0);
}

// Expected codes are the service's own numbering, not gRPC's: PERMISSION_DENIED is 7 in gRPC and
// comes back as 9, UNAVAILABLE is 14 and comes back as 8. Only the unavailable message includes
// the server's text; the refusal has a fixed one.
void TestDehydratorClientService::currentStatus_data()
{
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::newRow("got through") << 0 << 0 << "";
    QTest::newRow("refused") << int(grpc::StatusCode::PERMISSION_DENIED) << 9 << "Permission Denied!";
    QTest::newRow("unavailable") << int(grpc::StatusCode::UNAVAILABLE) << 8
                                 << "The connection to the controller was lost (snmp gone)";
}

void TestDehydratorClientService::currentStatus()
{
    QFETCH(int, grpcCode);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    auto reply = std::make_shared<Norvex::Dehydrator::Status>();
    reply->set_system(true);
    reply->set_totalalarm(true);
    reply->set_maintrequired(true);
    reply->set_outletpressure(1.25);
    reply->set_humidity(3.5);
    reply->set_lastruntime(77.0);
    reply->set_connected(true);
    CallScript script;
    script.reply = reply;
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "snmp gone" : "");
    subject.controller->script(subject.path("GetCurrentStatus"), script);

    Norvex::Dehydrator::Status status;
    // Flow is set here but not in the reply. On success it must be gone, which proves the output
    // is replaced and not merged; on failure the 9.0 must still be there.
    status.set_flow(9.0);
    const Norvex::Dehydrator::Status before = status;
    const Core::Status result = subject->getCurrentStatus(status);
    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    QVERIFY(Differencer::Equals(status, grpcCode ? before : *reply));
}

// Runs start, start again, receive and stop twice on the same queue, so the second round proves
// that a stop leaves both streams able to open again.
void TestDehydratorClientService::bothStreamsReopenAfterStop()
{
    QSignalSpy ready(subject.get(), &DehydratorClientService::statusReady);
    grpc::CompletionQueue* queue = subject.queue();
    subject->stopAsyncStreams();
    for (int round = 0; round < 2; ++round) {
        // Without this the second round would count 2 calls per path instead of 1.
        subject.controller->clearCalls();
        subject->startAsyncStreams(queue);
        subject->startAsyncStreams(queue);
        QVERIFY(subject.controller->waitForOpenStreams(subject.path("GetStatus"), 1, 5s));
        QVERIFY(subject.controller->waitForOpenStreams(subject.path("GetEvents"), 1, 5s));
        // A second start while the streams run opens nothing more.
        QCOMPARE(subject.callCount(subject.path("GetStatus")), 1);
        QCOMPARE(subject.callCount(subject.path("GetEvents")), 1);
        Norvex::Dehydrator::Status live;
        // Humidity is 10 in the first round and 11 in the second, so a message left over from the
        // first cannot pass for the second.
        live.set_humidity(round + 10.0);
        live.set_connected(true);
        QCOMPARE(subject.controller->push(subject.path("GetStatus"), live), 1);
        // The spy lives across both rounds, so its count goes 1, then 2. The macro keeps the event
        // loop running while it waits.
        QTRY_COMPARE(ready.count(), round + 1);
        const auto received = ready.last().first().value<Norvex::Dehydrator::Status>();
        QVERIFY(Differencer::Equals(received, live));
        subject->stopAsyncStreams();
        // Both streams must be gone before the next round, or its wait for one open stream could
        // be met by an old one.
        QTRY_COMPARE(subject.controller->openStreams(subject.path("GetStatus")), 0);
        QTRY_COMPARE(subject.controller->openStreams(subject.path("GetEvents")), 0);
    }
}

// Events are stored as serialized bytes, which events() parses back into a message before pushing.
void TestDehydratorClientService::events_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QStringList>("expected");
    const auto bytes = [](const DehydratorRpc::Event& event) {
        return QByteArray::fromStdString(event.SerializeAsString());
    };
    DehydratorRpc::Event enable;
    enable.set_type(DehydratorRpc::Event::EnableChanged);
    enable.mutable_enable()->set_enable(true);
    QTest::newRow("enable") << bytes(enable) << QStringList{"enable true"};
    DehydratorRpc::Event ip;
    ip.set_type(DehydratorRpc::Event::IpAddressChanged);
    ip.mutable_ipaddress()->set_ip("10.1.2.3");
    QTest::newRow("ip address") << bytes(ip) << QStringList{"ip 10.1.2.3"};
    // The type, not the payload, picks the signal. The address was never set and reads as empty,
    // so the log line is "ip " with nothing after it, and no enable line may appear.
    DehydratorRpc::Event ipWithEnable;
    ipWithEnable.set_type(DehydratorRpc::Event::IpAddressChanged);
    ipWithEnable.mutable_enable()->set_enable(true);
    QTest::newRow("ip address carrying enable") << bytes(ipWithEnable) << QStringList{"ip "};
    DehydratorRpc::Event community;
    community.set_type(DehydratorRpc::Event::SnmpCommunityChanged);
    community.mutable_snmpcommunity()->set_community("public");
    QTest::newRow("community") << bytes(community) << QStringList{"community public"};
    DehydratorRpc::Event rate;
    rate.set_type(DehydratorRpc::Event::PollRateChanged);
    rate.mutable_pollrate()->set_rate(60);
    QTest::newRow("poll rate") << bytes(rate) << QStringList{"rate 60"};
    DehydratorRpc::Event unknown;
    // Type 4 must raise none of the four signals. The rate of 60 is there so that choosing by
    // payload would wrongly log "rate 60".
    unknown.set_type(DehydratorRpc::Event::Type(4));
    unknown.mutable_pollrate()->set_rate(60);
    QTest::newRow("type 4") << bytes(unknown) << QStringList{};
}

// Turns each signal into one text line and compares the lines with the row. The connections are
// made before the streams start so that no early event is missed.
void TestDehydratorClientService::events()
{
    QFETCH(QByteArray, event);
    QFETCH(QStringList, expected);
    SignalLog log;
    // The lambdas below are connected directly, so they run inside the emit itself and lines enter
    // the log in the order of the signals.
    const auto note = [&log](const QString& line) { log.add(line); };
    // clang-format off
    connect(subject.get(), &DehydratorClientService::onEnableChanged, this,
            [&](bool on) { note("enable " + SignalLog::flag(on)); }, Qt::DirectConnection);
    connect(subject.get(), &DehydratorClientService::onIpAddressChanged, this,
            [&](const QString& ip) { note("ip " + ip); }, Qt::DirectConnection);
    connect(subject.get(), &DehydratorClientService::onSnmpCommunityChanged, this,
            [&](const QString& c) { note("community " + c); }, Qt::DirectConnection);
    connect(subject.get(), &DehydratorClientService::onPollRateChanged, this,
            [&](int r) { note(QStringLiteral("rate %1").arg(r)); }, Qt::DirectConnection);
    // clang-format on

    subject->startAsyncStreams(subject.queue());
    DehydratorRpc::Event pushed;
    QVERIFY(pushed.ParseFromString(event.toStdString()));
    // A poll rate event behind the one under test shows when it has been handled.
    DehydratorRpc::Event marker;
    marker.set_type(DehydratorRpc::Event::PollRateChanged);
    // No row uses -1, so the marker's line cannot be mistaken for an expected one. It matters most
    // for type 4: with no signal to wait for, only the marker's arrival shows that nothing was
    // raised, since a gRPC stream keeps message order.
    marker.mutable_pollrate()->set_rate(-1);
    checkPushed(subject, "GetEvents", log, pushed, expected, marker, "rate -1");
}

// The test class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it
// for its meta-object code to be built.
NORVEX_GUILESS_TEST_MAIN(TestDehydratorClientService)
#include "tst_dehydratorclientservice.moc"
