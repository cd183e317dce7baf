/*
 * Checks how ScopeClientService turns calls into requests, replies into return values, and
 * streamed events and sample data into signals. The call tests script a reply or stream on the
 * controller, call the service and inspect the outputs and recorded calls. The stream tests
 * connect their signal handlers, open both streams through startStreams(), then push the message
 * under test followed by a marker whose line shows that everything before it was handled. The
 * subject is already connected when a row begins, so tests do not connect it themselves.
 */
#include "services/ScopeClientService.h"

#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "scope.grpc.pb.h"

#include <QTest>

#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace ScopeRpc = Norvex::Scope;
using namespace std::chrono_literals;

namespace {

} // namespace

class TestScopeClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void withoutChannelNothingIsSent();
    void channels_data();
    void channels();
    void activeChannel_data();
    void activeChannel();
    void sampling_data();
    void sampling();
    void bothStreamsOpenOnce();
    void events_data();
    void events();
    void data_data();
    void data();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test of its own.
    void startStreams();

    // RowStart::Connected gives each row a channel from the start; the one test that needs none
    // takes it away again.
    ServiceUnderTest<ScopeClientService> subject{"Zelvorin.Norvex.Scope.GrpcService", RowStart::Connected};
};

void TestScopeClientService::startStreams()
{
    subject->startAsyncStreams(subject.queue());
    // Waiting for both streams matters to the callers: a message pushed before its stream is open
    // would reach nobody.
    QVERIFY(subject.controller->waitForOpenStreams(subject.path("GetEvents"), 1, 5s));
    QVERIFY(subject.controller->waitForOpenStreams(subject.path("GetData"), 1, 5s));
}

void TestScopeClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{DA493E59-063C-432D-8137-0B95B1E6CAA2}"));
    QCOMPARE(subject->name(), QStringLiteral("Scope Client Service"));
}

void TestScopeClientService::withoutChannelNothingIsSent()
{
    // Undoes the connected start. Every call must then return code 1, leave its outputs as they
    // were and send nothing, which the call count of 0 at the end confirms.
    subject->setChannel(nullptr);
    QList<QString> channels;
    // The outputs hold values that differ from a default result, so even a write of 0, an empty
    // name or false would be noticed.
    int32_t id = 4;
    QString name = "kept";
    bool running = true;
    QCOMPARE(subject->getChannels(channels).code(), 1);
    QCOMPARE(subject->getActiveChannel(id, name).code(), 1);
    QCOMPARE(subject->isSamplingRunning(running).code(), 1);
    QCOMPARE(subject->StartSampling().code(), 1);
    QVERIFY(channels.isEmpty());
    QCOMPARE(id, 4);
    QCOMPARE(name, QStringLiteral("kept"));
    QVERIFY(running);
    QCOMPARE(subject.callCount(), 0);
}

void TestScopeClientService::channels_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("lastCode");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedCode");
    // The stream ends with this gRPC code (14), while the service reports it as 8.
    const int cut = int(grpc::StatusCode::UNAVAILABLE);
    // clang-format off
    QTest::newRow("ids 0, 1, 2") << QList<int>{0, 1, 2} << QStringList{"A", "B", "C"} << 3 << 0
                                 << QStringList{"A", "B", "C"} << 3;
    // The id is the position at which a name is inserted. A goes to 0, then B goes to 0 as well
    // and pushes A back, which gives B, A.
    QTest::newRow("ids 0 and 0") << QList<int>{0, 0} << QStringList{"A", "B"} << 0 << 0 << QStringList{"B", "A"} << 0;
    QTest::newRow("no channel") << QList<int>{} << QStringList{} << 0 << 0 << QStringList{} << 0;
    QTest::newRow("id beyond the list") << QList<int>{0, 9} << QStringList{"A", "Z"} << 0 << 0
                                        << QStringList{"A", "Z"} << 0;
    // The list is still empty when this name arrives, so the row shows only that a negative id
    // does not lose the name, not where it would go among others.
    QTest::newRow("negative id") << QList<int>{-3} << QStringList{"N"} << 0 << 0 << QStringList{"N"} << 0;
    QTest::newRow("cut part way: names so far stay") << QList<int>{0, 1} << QStringList{"A", "B"} << 0 << cut
                                                     << QStringList{"A", "B"} << 8;
    // clang-format on
}

void TestScopeClientService::channels()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, names);
    QFETCH(int, lastCode);
    QFETCH(int, endCode);
    QFETCH(QStringList, expected);
    QFETCH(int, expectedCode);
    std::vector<std::shared_ptr<const google::protobuf::Message>> replies;
    for (int i = 0; i < ids.size(); ++i) {
        auto reply = std::make_shared<ScopeRpc::GetChannelsReply>();
        reply->set_id(ids[i]);
        reply->set_name(names[i].toStdString());
        // Only the last reply carries the row's status code. In the first row that is 3, which
        // becomes the result of the call while all three names are kept.
        if (i == ids.size() - 1)
            reply->mutable_status()->set_code(StatusCode(lastCode));
        replies.push_back(reply);
    }
    subject.controller->setStreamItems(subject.path("GetChannels"), replies,
                                       grpc::Status(grpc::StatusCode(endCode), endCode ? "cut" : ""));
    QList<QString> channels;
    QCOMPARE(transportCode(subject->getChannels(channels)), expectedCode);
    QCOMPARE(channels, expected);
}

void TestScopeClientService::activeChannel_data()
{
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<bool>("written");
    QTest::newRow("got through") << 0 << true;
    QTest::newRow("refused") << int(grpc::StatusCode::PERMISSION_DENIED) << false;
}

void TestScopeClientService::activeChannel()
{
    QFETCH(int, grpcCode);
    QFETCH(bool, written);
    auto reply = std::make_shared<ScopeRpc::GetActiveChannelReply>();
    reply->set_id(3);
    reply->set_name("Tracking error");
    CallScript script;
    // The reply is scripted in the refused row too, so the unchanged id and name there show that
    // outputs are written only when the call succeeds.
    script.reply = reply;
    script.error = grpc::Status(grpc::StatusCode(grpcCode), "");
    subject.controller->script(subject.path("GetActiveChannel"), script);
    int32_t id = -1;
    QString name;
    QCOMPARE(subject->getActiveChannel(id, name).code(), written ? 0 : 9);
    QCOMPARE(id, written ? 3 : -1);
    QCOMPARE(name, written ? QStringLiteral("Tracking error") : QString());

    // Runs in both rows, so setting the channel works after a refused read as well.
    QCOMPARE(subject->setActiveChannel(5).code(), 0);
    QCOMPARE(subject.lastRequest<ScopeRpc::SetActiveChannelRequest>(subject.path("SetActiveChannel"))->id(), 5);
}

void TestScopeClientService::sampling_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("start") << "StartSampling";
    QTest::newRow("stop") << "StopSampling";
    QTest::newRow("is running") << "IsRunning";
}

void TestScopeClientService::sampling()
{
    QFETCH(QString, action);
    const std::string rpc = subject.path(action.toLatin1().constData());
    CallScript script;
    // This is the status code inside the reply, not the gRPC code of the call. It is returned
    // unchanged as 14, whereas a transport error of 14 is reported as 8.
    script.statusCode = 14;
    script.description = "busy";
    // Only this call has a value to return, so only it needs a reply of its own type.
    if (action == QLatin1String("IsRunning")) {
        auto reply = std::make_shared<ScopeRpc::IsRunningReply>();
        reply->set_running(true);
        script.reply = reply;
    }
    subject.controller->script(rpc, script);
    bool running = false;
    Core::Status result;
    if (action == QLatin1String("StartSampling"))
        result = subject->StartSampling();
    else if (action == QLatin1String("StopSampling"))
        result = subject->StopSampling();
    else
        result = subject->isSamplingRunning(running);
    QCOMPARE(result.code(), 14);
    QCOMPARE(result.message(), QStringLiteral("busy"));
    // The count for this method and the count over all methods are both 1, so no other request was
    // sent along the way.
    QCOMPARE(subject.callCount(rpc), 1);
    QCOMPARE(subject.callCount(), 1);
    // The running flag is taken from the reply even though its status code is 14. For start and
    // stop the variable is not passed and stays false.
    QCOMPARE(running, action == QLatin1String("IsRunning"));
}

void TestScopeClientService::bothStreamsOpenOnce()
{
    startStreams();
    // A second start while both streams are open must not open them again, so each method is still
    // counted once.
    subject->startAsyncStreams(subject.queue());
    QCOMPARE(subject.callCount(subject.path("GetEvents")), 1);
    QCOMPARE(subject.callCount(subject.path("GetData")), 1);
    subject->stopAsyncStreams();
    QTRY_COMPARE(subject.controller->openStreams(subject.path("GetEvents")), 0);
    QTRY_COMPARE(subject.controller->openStreams(subject.path("GetData")), 0);
}

void TestScopeClientService::events_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withChannel");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("started") << int(ScopeRpc::Event::Started) << false << QStringList{"running true"};
    QTest::newRow("stopped") << int(ScopeRpc::Event::Stopped) << false << QStringList{"running false"};
    QTest::newRow("channel changed") << int(ScopeRpc::Event::ChannelChanged) << true << QStringList{"channel 3"};
    // The event has no active channel set, so its id reads as the protobuf default 0, and the
    // signal is still sent.
    QTest::newRow("channel changed without channel")
        << int(ScopeRpc::Event::ChannelChanged) << false << QStringList{"channel 0"};
    // The channel is filled in here, yet nothing is emitted: the type decides, not the member that
    // is set.
    QTest::newRow("type 5") << 5 << true << QStringList{};
}

void TestScopeClientService::events()
{
    QFETCH(int, type);
    QFETCH(bool, withChannel);
    QFETCH(QStringList, expected);
    SignalLog log;
    const auto note = [&log](const QString& line) { log.add(line); };
    // clang-format off
    connect(subject.get(), &ScopeClientService::onRunningChanged, this,
            [&](bool on) { note("running " + SignalLog::flag(on)); }, Qt::DirectConnection);
    connect(subject.get(), &ScopeClientService::onChannelChanged, this,
            [&](int id) { note(QStringLiteral("channel %1").arg(id)); }, Qt::DirectConnection);
    // clang-format on
    startStreams();
    ScopeRpc::Event event;
    event.set_type(ScopeRpc::Event::Type(type));
    if (withChannel) {
        event.mutable_activechannel()->set_id(3);
        // The signal carries only the id, so this name must not appear in the expected line.
        event.mutable_activechannel()->set_name("ignored");
    }
    ScopeRpc::Event marker;
    marker.set_type(ScopeRpc::Event::ChannelChanged);
    // No row uses -1, so the marker's line cannot be mistaken for that of the event under test.
    marker.mutable_activechannel()->set_id(-1);
    checkPushed(subject, "GetEvents", log, event, expected, marker, "channel -1");
}

void TestScopeClientService::data_data()
{
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<QList<int>>("sampleCounts");
    QTest::addColumn<QStringList>("expected");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    QTest::newRow("two entries") << QList<double>{1000.0, 500.0} << QList<int>{3, 0}
                                 << QStringList{"0 @1000: 0 1 2", "1 @500:"};
    QTest::newRow("no entries") << QList<double>{} << QList<int>{} << QStringList{};
    // A rate that is not a positive finite number drops just its own entry; the other entries of
    // the same reply are still reported.
    QTest::newRow("rate 0 dropped") << QList<double>{0.0, 250.0} << QList<int>{2, 1} << QStringList{"1 @250: 100"};
    QTest::newRow("negative rate dropped") << QList<double>{-10.0} << QList<int>{2} << QStringList{};
    QTest::newRow("infinite and NaN rates dropped") << QList<double>{inf, nan, 1.5} << QList<int>{1, 1, 2}
                                                    << QStringList{"2 @1.5: 200 201"};
    // clang-format on
}

void TestScopeClientService::data()
{
    QFETCH(QList<double>, rates);
    QFETCH(QList<int>, sampleCounts);
    QFETCH(QStringList, expected);
    SignalLog log;
    // clang-format off
    connect(subject.get(), &ScopeClientService::onChannelData, this,
            [&](int channel, double rate, const QList<double>& samples) {
                QString text = QStringLiteral("%1 @%2:").arg(channel).arg(rate);
                for (double sample : samples)
                    text += QStringLiteral(" %1").arg(sample);
                log.add(text);
            },
            Qt::DirectConnection);
    // clang-format on
    startStreams();
    ScopeRpc::GetDataReply reply;
    // Ids follow the index and samples start at 100 times the id, so each line shows which entry
    // it came from. With rates inf, NaN and 1.5, only id 2 remains, giving 200 and 201.
    for (int i = 0; i < rates.size(); ++i) {
        ScopeRpc::ChannelData* channel = reply.add_channel();
        channel->set_id(i);
        channel->set_rate(rates[i]);
        for (int s = 0; s < sampleCounts[i]; ++s)
            channel->add_samples(100.0 * i + s);
    }
    ScopeRpc::GetDataReply marker;
    marker.add_channel()->set_id(99);
    // The marker needs a positive rate, because the service would drop it otherwise and its line
    // would never come.
    marker.mutable_channel(0)->set_rate(1.0);
    checkPushed(subject, "GetData", log, reply, expected, marker, "99 @1:");
}

NORVEX_GUILESS_TEST_MAIN(TestScopeClientService)
#include "tst_scopeclientservice.moc"
