#include "services/DehydratorClientService.h"

#include "ClientServiceFixture.h"
#include "dehydrator.grpc.pb.h"

#include <QSignalSpy>
#include <QtTest>

#include <google/protobuf/util/message_differencer.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Dehydrator;
using namespace std::chrono_literals;
using Differencer = google::protobuf::util::MessageDifferencer;

namespace {

std::string path(const char* method)
{
    return std::string("/Zelvorin.Norvex.Dehydrator.GrpcService/") + method;
}

const std::map<QString, Accessor<DehydratorClientService>>& accessors()
{
    using S = DehydratorClientService;
    static const std::map<QString, Accessor<S>> table{
        {"enable", accessor<S, bool>(path("SetEnable"), path("GetEnable"), &S::setEnable, &S::getEnable)},
        {"ip", accessor<S, QString>(path("SetIpAddress"), path("GetIpAddress"), &S::setIpAddress, &S::getIpAddress)},
        {"community", accessor<S, QString>(path("SetSnmpCommunity"), path("GetSnmpCommunity"), &S::setSnmpCommunity,
                                           &S::getSnmpCommunity)},
        {"poll rate", accessor<S, int>(path("SetPollRate"), path("GetPollRate"), &S::setPollRate, &S::getPollRate)},
    };
    return table;
}

} // namespace

class TestDehydratorClientService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void settings_data();
    void settings();
    void currentStatus_data();
    void currentStatus();
    void bothStreamsReopenAfterStop();
    void events_data();
    void events();

private:
    std::unique_ptr<ClientServiceFixture> session;
    std::unique_ptr<DehydratorClientService> service;
};

void TestDehydratorClientService::init()
{
    session = std::make_unique<ClientServiceFixture>();
    QVERIFY(session->start());
    service = std::make_unique<DehydratorClientService>(nullptr);
    service->setChannel(session->channel);
}

void TestDehydratorClientService::cleanup()
{
    service.reset();
    session.reset();
}

void TestDehydratorClientService::identity()
{
    QCOMPARE(service->id(), QStringLiteral("{7A6CA2D8-925C-438F-9B12-DF9E8BDFC013}"));
    QCOMPARE(service->name(), QStringLiteral("Dehydrator Client Service"));
}

void TestDehydratorClientService::settings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("before");
    QTest::newRow("enable") << "enable" << QVariant(true) << QVariant(false);
    QTest::newRow("ip") << "ip" << QVariant(QStringLiteral("192.168.7.20")) << QVariant(QStringLiteral("old"));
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
    const Accessor<DehydratorClientService>& pair = accessors().at(setting);

    QCOMPARE(pair.set(*service, value).code(), 0);
    QVariant read = before;
    QCOMPARE(pair.get(*service, read).code(), 0);
    QCOMPARE(read, value);

    CallScript refused;
    refused.statusCode = 10;
    refused.description = "bad value";
    session->controller->script(pair.setPath, refused);
    const Core::Status setResult = pair.set(*service, before);
    QCOMPARE(setResult.code(), 10);
    QCOMPARE(setResult.message(), QStringLiteral("bad value"));

    CallScript denied;
    denied.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no");
    session->controller->script(pair.getPath, denied);
    read = before;
    const Core::Status getResult = pair.get(*service, read);
    QCOMPARE(getResult.code(), 9);
    QCOMPARE(getResult.message(), QStringLiteral("Permission Denied!"));
    QCOMPARE(read, before);

    service->setChannel(nullptr);
    session->controller->clearCalls();
    QCOMPARE(pair.set(*service, value).code(), 1);
    QCOMPARE(pair.get(*service, read).code(), 1);
    QCOMPARE(read, before);
    QCOMPARE(session->callCount(), 0);
}

void TestDehydratorClientService::currentStatus_data()
{
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::newRow("got through") << 0 << 0 << "";
    QTest::newRow("refused") << int(grpc::StatusCode::PERMISSION_DENIED) << 9 << "Permission Denied!";
    QTest::newRow("unavailable") << int(grpc::StatusCode::UNAVAILABLE) << 8 << "snmp gone";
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
    session->controller->script(path("GetCurrentStatus"), script);

    Norvex::Dehydrator::Status status;
    status.set_flow(9.0);
    const Norvex::Dehydrator::Status before = status;
    const Core::Status result = service->getCurrentStatus(status);
    QCOMPARE(result.code(), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    QVERIFY(Differencer::Equals(status, grpcCode ? before : *reply));
}

void TestDehydratorClientService::bothStreamsReopenAfterStop()
{
    QSignalSpy ready(service.get(), &DehydratorClientService::statusReady);
    grpc::CompletionQueue* queue = session->queue();
    service->stopAsyncStreams();
    for (int round = 0; round < 2; ++round) {
        session->controller->clearCalls();
        service->startAsyncStreams(queue);
        service->startAsyncStreams(queue);
        QVERIFY(session->controller->waitForOpenStreams(path("GetStatus"), 1, 5s));
        QVERIFY(session->controller->waitForOpenStreams(path("GetEvents"), 1, 5s));
        // A second start while the streams run opens nothing more.
        QCOMPARE(session->callCount(path("GetStatus")), 1);
        QCOMPARE(session->callCount(path("GetEvents")), 1);
        Norvex::Dehydrator::Status live;
        live.set_humidity(round + 10.0);
        live.set_connected(true);
        QCOMPARE(session->controller->push(path("GetStatus"), live), 1);
        QTRY_COMPARE(ready.count(), round + 1);
        const auto received = ready.last().first().value<Norvex::Dehydrator::Status>();
        QVERIFY(Differencer::Equals(received, live));
        service->stopAsyncStreams();
        QTRY_COMPARE(session->controller->openStreams(path("GetStatus")), 0);
        QTRY_COMPARE(session->controller->openStreams(path("GetEvents")), 0);
    }
}

void TestDehydratorClientService::events_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QStringList>("expected");
    const auto bytes = [](const Event& event) { return QByteArray::fromStdString(event.SerializeAsString()); };
    Event enable;
    enable.set_type(Event::EnableChanged);
    enable.mutable_enable()->set_enable(true);
    QTest::newRow("enable") << bytes(enable) << QStringList{"enable true"};
    Event ip;
    ip.set_type(Event::IpAddressChanged);
    ip.mutable_ipaddress()->set_ip("10.1.2.3");
    QTest::newRow("ip address") << bytes(ip) << QStringList{"ip 10.1.2.3"};
    Event ipWithEnable;
    ipWithEnable.set_type(Event::IpAddressChanged);
    ipWithEnable.mutable_enable()->set_enable(true);
    QTest::newRow("ip address carrying enable") << bytes(ipWithEnable) << QStringList{"ip "};
    Event community;
    community.set_type(Event::SnmpCommunityChanged);
    community.mutable_snmpcommunity()->set_community("public");
    QTest::newRow("community") << bytes(community) << QStringList{"community public"};
    Event rate;
    rate.set_type(Event::PollRateChanged);
    rate.mutable_pollrate()->set_rate(60);
    QTest::newRow("poll rate") << bytes(rate) << QStringList{"rate 60"};
    Event unknown;
    unknown.set_type(Event::Type(4));
    unknown.mutable_pollrate()->set_rate(60);
    QTest::newRow("type 4") << bytes(unknown) << QStringList{};
}

void TestDehydratorClientService::events()
{
    QFETCH(QByteArray, event);
    QFETCH(QStringList, expected);
    SignalLog log;
    const auto note = [&log](const QString& line) { log.add(line); };
    connect(service.get(), &DehydratorClientService::onEnableChanged, this,
            [&](bool on) { note("enable " + SignalLog::flag(on)); }, Qt::DirectConnection);
    connect(service.get(), &DehydratorClientService::onIpAddressChanged, this,
            [&](const QString& ip) { note("ip " + ip); }, Qt::DirectConnection);
    connect(service.get(), &DehydratorClientService::onSnmpCommunityChanged, this,
            [&](const QString& c) { note("community " + c); }, Qt::DirectConnection);
    connect(service.get(), &DehydratorClientService::onPollRateChanged, this,
            [&](int r) { note(QStringLiteral("rate %1").arg(r)); }, Qt::DirectConnection);

    service->startAsyncStreams(session->queue());
    QVERIFY(session->controller->waitForOpenStreams(path("GetEvents"), 1, 5s));
    Event pushed;
    QVERIFY(pushed.ParseFromString(event.toStdString()));
    QCOMPARE(session->controller->push(path("GetEvents"), pushed), 1);
    // A poll rate event behind the one under test shows when it has been handled.
    Event marker;
    marker.set_type(Event::PollRateChanged);
    marker.mutable_pollrate()->set_rate(-1);
    session->controller->push(path("GetEvents"), marker);
    expected.append(QStringLiteral("rate -1"));
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), int(expected.size()), 5000);
    service->stopAsyncStreams();
    QCOMPARE(log.all(), expected);
}

QTEST_GUILESS_MAIN(TestDehydratorClientService)
#include "tst_dehydratorclientservice.moc"
