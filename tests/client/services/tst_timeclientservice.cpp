/*
 * Runs the time service against a scripted controller and compares return codes, out-parameters,
 * sent requests and signals with expected values. One fixture serves the whole class: it is
 * started once, renewed before each row and finished after it. The call tests script an answer for
 * an RPC path first, then call the service, then look at what came back or was sent. The event
 * test connects to the signal, starts the stream and then pushes events.
 */
#include "services/TimeClientService.h"

#include "Accessors.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "time.grpc.pb.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace TimeRpc = Norvex::Time;

namespace {

// Lets the data rows name a setter and getter pair by a plain string. The table is built on first
// use and lives until exit, so references into it stay valid. A row whose text matches no key
// makes at() throw std::out_of_range.
const std::map<QString, Accessor<TimeClientService>>& timeAccessors()
{
    using S = TimeClientService;
    // clang-format off
    static const std::map<QString, Accessor<S>> table{
        {"date and time",
         accessor<S, qint64>("SetDateAndTime", "GetDateAndTime", &S::setDateAndTime, &S::getDateAndTime)},
        {"ptp domain",
         accessor<S, int>("SetPtpDomain", "GetPtpDomain", &S::setPtpDomain, &S::getPtpDomain)},
    };
    // clang-format on
    return table;
}

} // namespace

class TestTimeClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void settings_data();
    void settings();
    void timeStatus_data();
    void timeStatus();
    void ntpServers_data();
    void ntpServers();
    void ntpServerChanges_data();
    void ntpServerChanges();
    void events_data();
    void events();

private:
    // No test in this class connects the subject itself, so they depend on RowStart::Connected.
    // The "no channel" row of timeStatus takes the channel away again.
    ServiceUnderTest<TimeClientService> subject{"Zelvorin.Norvex.Time.GrpcService", RowStart::Connected};
};

void TestTimeClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{F502E788-1023-4A32-804C-994288208F76}"));
    QCOMPARE(subject->name(), QStringLiteral("Time Client Service"));
}

void TestTimeClientService::settings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("before");
    QTest::newRow("time") << "date and time" << QVariant(qint64(1765843200)) << QVariant(qint64(5));
    QTest::newRow("time before 1970") << "date and time" << QVariant(qint64(-86400)) << QVariant(qint64(5));
    // Zero is also what an unset numeric protobuf field reads as, so the getter has to write it
    // over the starting 5 instead of treating it as nothing received.
    QTest::newRow("time 0") << "date and time" << QVariant(qint64(0)) << QVariant(qint64(5));
    QTest::newRow("ptp domain") << "ptp domain" << QVariant(24) << QVariant(1);
}

void TestTimeClientService::settings()
{
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    QFETCH(QVariant, before);
    const Accessor<TimeClientService>& pair = timeAccessors().at(setting);
    checkRoundTrip(subject, pair, value, before);
    checkSetRefused(subject, pair, before, 10, "out of range");
    // A transport failure does not surface under its gRPC number: UNAVAILABLE is 14 in gRPC and
    // must come out as 8, with the gRPC text placed in parentheses.
    checkGetFailed(subject, pair, before, grpc::Status(grpc::StatusCode::UNAVAILABLE, "clock gone"), 8,
                   "The connection to the controller was lost (clock gone)");
}

// The two code columns feed different layers: serverCode goes into the reply's status, grpcCode
// into the status of the call itself. Whether the outputs are written depends on the call alone,
// so server code 13 still writes while PERMISSION_DENIED does not.
void TestTimeClientService::timeStatus_data()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<bool>("written");
    QTest::newRow("got through") << true << 0 << 0 << 0 << true;
    QTest::newRow("server code still writes") << true << 13 << 0 << 13 << true;
    QTest::newRow("refused") << true << 0 << int(grpc::StatusCode::PERMISSION_DENIED) << 9 << false;
    QTest::newRow("no channel") << false << 0 << 0 << 1 << false;
}

void TestTimeClientService::timeStatus()
{
    QFETCH(bool, channel);
    QFETCH(int, serverCode);
    QFETCH(int, grpcCode);
    QFETCH(int, expectedCode);
    QFETCH(bool, written);
    auto reply = std::make_shared<TimeRpc::GetTimeStatusReply>();
    reply->set_sources("^* ntp1");
    reply->set_sourcestats("ntp1 12 7");
    reply->set_tracking("Stratum 3");
    CallScript script;
    script.reply = reply;
    script.statusCode = serverCode;
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "no" : "");
    subject.controller->script(subject.path("GetTimeStatus"), script);
    if (!channel)
        subject->setChannel(nullptr);
    // Three different start values show which output was left alone, and also whether two of them
    // were exchanged.
    QString sources = "a", stats = "b", tracking = "c";
    QCOMPARE(subject->getTimeStatus(sources, stats, tracking).code(), expectedCode);
    const QStringList expected =
        written ? QStringList{"^* ntp1", "ntp1 12 7", "Stratum 3"} : QStringList{"a", "b", "c"};
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{sources, stats, tracking}), expected);
    QCOMPARE(subject.callCount(), channel ? 1 : 0);
}

void TestTimeClientService::ntpServers_data()
{
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QStringList>("expected");
    // Must match the list that ntpServers() starts from, because the expected lists are built on
    // top of it.
    const QStringList held{"held1", "held2"};
    const QStringList three{"ntp1", "ntp2", "10.0.0.1"};
    QTest::newRow("appended after what is held") << three << 0 << 0 << 0 << held + three;
    // An empty reply with server code 4 leaves the held entries as they were and still reports the
    // code.
    QTest::newRow("none") << QStringList{} << 4 << 0 << 4 << held;
    QTest::newRow("server code still appends") << three << 2 << 0 << 2 << held + three;
    QTest::newRow("failed call appends nothing") << three << 0 << int(grpc::StatusCode::UNAVAILABLE) << 8 << held;
}

void TestTimeClientService::ntpServers()
{
    QFETCH(QStringList, reply);
    QFETCH(int, serverCode);
    QFETCH(int, grpcCode);
    QFETCH(int, expectedCode);
    QFETCH(QStringList, expected);
    auto message = std::make_shared<TimeRpc::GetNtpServersReply>();
    for (const QString& server : reply)
        message->add_server(server.toStdString());
    CallScript script;
    script.reply = message;
    script.statusCode = serverCode;
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "gone" : "");
    subject.controller->script(subject.path("GetNtpServers"), script);
    QList<QString> servers{"held1", "held2"};
    QCOMPARE(transportCode(subject->getNtpServers(servers)), expectedCode);
    QCOMPARE(servers, expected);
}

void TestTimeClientService::ntpServerChanges_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("add") << true;
    QTest::newRow("delete") << false;
}

void TestTimeClientService::ntpServerChanges()
{
    QFETCH(bool, add);
    const std::string rpc = subject.path(add ? "AddNtpServer" : "DeleteNtpServer");
    CallScript script;
    // Code and description are scripted without a reply message; both have to reach the returned
    // status unchanged.
    script.statusCode = 6;
    script.description = "exists";
    subject.controller->script(rpc, script);
    const QString server = QStringLiteral("time.example.test");
    const Core::Status result = add ? subject->addNtpServer(server) : subject->deleteNtpServer(server);
    QCOMPARE(result.code(), 6);
    QCOMPARE(result.message(), QStringLiteral("exists"));
    // Each RPC has its own request type, so the type asked for here must follow the same choice as
    // the path.
    const std::string sent = add ? subject.lastRequest<TimeRpc::AddNtpServerRequest>(rpc)->server()
                                 : subject.lastRequest<TimeRpc::DeleteNtpServerRequest>(rpc)->server();
    QCOMPARE(sent, server.toStdString());
}

void TestTimeClientService::events_data()
{
    QTest::addColumn<bool>("withTime");
    QTest::newRow("time status") << true;
    QTest::newRow("no time member") << false;
}

void TestTimeClientService::events()
{
    QFETCH(bool, withTime);
    // The connection is made before the stream starts so that no signal is missed. Being direct,
    // it logs on the emitting thread and needs no event loop in the test.
    SignalLog log;
    // clang-format off
    connect(subject.get(), &TimeClientService::timeStatusChanged, this,
            [&](const QString& sources, const QString& stats, const QString& tracking) {
                log.add(sources + "|" + stats + "|" + tracking);
            },
            Qt::DirectConnection);
    // clang-format on
    subject->startAsyncStreams(subject.queue());
    TimeRpc::Event event;
    if (withTime) {
        event.mutable_time()->set_sources("s");
        event.mutable_time()->set_sourcestats("st");
        event.mutable_time()->set_tracking("t");
        // An error code inside the event's status does not hold the signal back: the row still
        // expects "s|st|t".
        event.mutable_time()->mutable_status()->set_code(Zelvorin::ErrorFaultActive);
    }
    // Gives a signal of its own, so the row without a time member has a line to wait for. Its two
    // unset texts are empty, hence "marker||".
    TimeRpc::Event marker;
    marker.mutable_time()->set_sources("marker");
    const QStringList expected = withTime ? QStringList{"s|st|t"} : QStringList{};
    checkPushed(subject, "GetEvents", log, event, expected, marker, "marker||");
}

NORVEX_GUILESS_TEST_MAIN(TestTimeClientService)
#include "tst_timeclientservice.moc"
