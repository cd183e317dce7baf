/*
 * Checks when a ChannelFollower runs its owner's start and stop handlers and how long the links
 * made in them live. The client side comes from a ModelBench, which also provides the controller
 * that the streams connect to. Some tests go through a real login and real streams, others emit
 * the channel's signals by hand to reach one transition alone. The usual order is to add services,
 * start serving, create the followers, then log in and start the streams, so that the followers
 * exist when the start is signalled. The later tests end single streams and check who reloads.
 */
#include "app/ChannelFollower.h"
#include "services/ScopeClientService.h"
#include "services/StatusClientService.h"
#include "services/TimeClientService.h"

#include "scope.pb.h"
#include "status.pb.h"
#include "time.pb.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string TimeEvents = "/Zelvorin.Norvex.Time.GrpcService/GetEvents";
const std::string FollowerStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string ScopeEvents = "/Zelvorin.Norvex.Scope.GrpcService/GetEvents";
const std::string ScopeData = "/Zelvorin.Norvex.Scope.GrpcService/GetData";
const std::string AuthEvents = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
// Every stream the reopening test expects to be open, the login's event stream included, so that
// it can show the others were left alone.
const std::vector<std::string> AllStreams = {TimeEvents, FollowerStatusStream, ScopeEvents, ScopeData, AuthEvents};

// Counts the starts of one follower of the service `Service`.
template <class Service>
struct Counter
{
    // The host owns the follower, and the handler holds this, so a Counter must stay where it is
    // for as long as its follower can be started.
    explicit Counter(AppData& data, QObject* host)
        : follower(new ChannelFollower(data, host))
    {
        follower->template follow<Service>([this](Service&) { ++starts; });
    }
    ChannelFollower* follower;
    int starts = 0;
};

// An owner that counts what its follower runs and what reaches it through a link.
class Owner : public QObject
{
public:
    // The follower is a child of the owner and goes with it, which ownerDestroyedFirst relies on.
    explicit Owner(AppData& data)
        : follower(new ChannelFollower(data, this))
    {
        // The first handler runs at a start, the second at a stop. The link is made anew in the
        // start handler, and the follower has to take it down again; the owner never disconnects
        // by itself.
        follower->follow<TimeClientService>(
            [this](TimeClientService& service) {
                ++starts;
                // The signal carries three strings; the lambda takes the first, as Qt lets a slot
                // accept fewer arguments than the signal has.
                follower->link(&service, &TimeClientService::timeStatusChanged, this,
                               [this](QString sources) { received << sources; });
            },
            [this](TimeClientService&) { ++stops; });
    }

    ChannelFollower* follower;
    int starts = 0;
    int stops = 0;
    QStringList received;
};

} // namespace

class TestChannelFollower : public QObject
{
    Q_OBJECT

public:
    explicit TestChannelFollower(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        // A skip here leaves bench null, so no test body runs without one.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
    }
    // Each test and each data row gets a fresh bench, so no service, login or stream carries over.
    void cleanup() { bench.reset(); }

    void linksLiveFromStartToStop()
    {
        TimeClientService* time = bench->addService<TimeClientService>();
        QVERIFY(bench->startServing());
        // Created before the login, so it sees the start of the streams as a signal and need not
        // ask for it.
        Owner owner(*bench->data);
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(TimeEvents));
        QCOMPARE(owner.starts, 1);

        emit time->timeStatusChanged(QStringLiteral("gps"), QString(), QString());
        // Compared right after the emit, with no event loop between, so the link has to deliver
        // directly.
        QCOMPARE(owner.received, QStringList{QStringLiteral("gps")});

        bench->stopStreams();
        QCOMPARE(owner.stops, 1);
        emit time->timeStatusChanged(QStringLiteral("after stop"), QString(), QString());
        // Gives a queued delivery the chance to arrive, so a link still alive after the stop would
        // be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(owner.received, QStringList{QStringLiteral("gps")});
    }

    // A second start without a stop between relinks instead of linking twice.
    void secondStartDeliversOnce()
    {
        TimeClientService* time = bench->addService<TimeClientService>();
        QVERIFY(bench->startServing());
        Owner owner(*bench->data);
        QVERIFY(bench->connectAndLogin());
        emit bench->data->clientChannel.streamsStarted();
        emit bench->data->clientChannel.streamsStarted();
        QCOMPARE(owner.starts, 2);
        emit time->timeStatusChanged(QStringLiteral("once"), QString(), QString());
        // Two starts ran the handler twice; if the first link had survived the second start,
        // "once" would stand here twice.
        QCOMPARE(owner.received, QStringList{QStringLiteral("once")});
    }

    void hostGoneDropsLinks()
    {
        TimeClientService* time = bench->addService<TimeClientService>();
        Owner owner(*bench->data);
        emit bench->data->clientChannel.streamsStarted();
        QCOMPARE(owner.starts, 1);
        // No streamsStopped comes before it: the loss of the host has to drop the links on its
        // own.
        emit bench->data->clientChannel.hostDisconnected();
        emit time->timeStatusChanged(QStringLiteral("gone"), QString(), QString());
        QVERIFY(owner.received.isEmpty());
    }

    void nothingWithoutTheService()
    {
        // The bench was given no TimeClientService, so the follower has nothing to hand to the
        // handlers and must call neither.
        Owner owner(*bench->data);
        emit bench->data->clientChannel.streamsStarted();
        emit bench->data->clientChannel.streamsStopped();
        QCOMPARE(owner.starts, 0);
        QCOMPARE(owner.stops, 0);
    }

    void startIfConnectedOnlyWhenConnected()
    {
        bench->addService<TimeClientService>();
        QVERIFY(bench->startServing());
        Owner before(*bench->data);
        // The controller is serving but the client has not connected yet, so asking for a start
        // must do nothing.
        before.follower->startIfConnected();
        QCOMPARE(before.starts, 0);

        QVERIFY(bench->connectAndLogin());
        // This owner is made on a connection that is already up, so it asks for its start itself;
        // no streams are started in this test.
        Owner after(*bench->data);
        after.follower->startIfConnected();
        QCOMPARE(after.starts, 1);
    }

    void endedStreamReopensAloneAndItsFollowersReload_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("error");
        // Three kinds with two endings each give six rows: a stream has to reopen whether it ended
        // with OK or with an error.
        for (const char* kind : {"event stream", "status stream", "scope data"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, ended with OK").arg(QLatin1String(kind)))) << kind << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, ended with an error").arg(QLatin1String(kind))))
                << kind << true;
        }
    }

    // The controller ends one stream on a healthy connection: that stream alone opens again after
    // its back-off, the followers of its service load again, and nothing else stops or reloads.
    void endedStreamReopensAloneAndItsFollowersReload()
    {
        QFETCH(QString, kind);
        QFETCH(bool, error);
        bench->addService<TimeClientService>();
        StatusClientService* status = bench->addService<StatusClientService>();
        bench->addService<ScopeClientService>();
        QVERIFY(bench->startServing());
        QObject host;
        Counter<TimeClientService> time(*bench->data, &host);
        Counter<StatusClientService> statusFollower(*bench->data, &host);
        Counter<ScopeClientService> scope(*bench->data, &host);
        // An owner of two services reloads when a stream of one of them opens again, not of another.
        int severalStarts = 0;
        auto* several = new ChannelFollower(*bench->data, &host);
        several->followServices<TimeClientService, ScopeClientService>([&severalStarts] { ++severalStarts; });
        int noneStarts = 0;
        auto* none = new ChannelFollower(*bench->data, &host);
        // With no service named, no stream belongs to this follower: it starts once with the
        // streams and is not reloaded when one reopens.
        none->followServices<>([&noneStarts] { ++noneStarts; });
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(ScopeData));
        // All streams have to be open before one is ended, or the later count of one call per
        // untouched stream could be short.
        for (const std::string& path : AllStreams)
            QVERIFY2(bench->controller->waitForOpenStreams(path, 1, ModelBench::Timeout), path.c_str());
        // The spies are attached after the first start, so any stop or loss they count comes from
        // the ended stream.
        QSignalSpy stopped(&bench->data->clientChannel, &ClientChannel::streamsStopped);
        QSignalSpy lost(&bench->data->clientChannel, &ClientChannel::channelDisconnected);
        int statuses = 0;
        connect(status, &StatusClientService::statusesReceived, this,
                [&statuses](const QList<Norvex::Status::Status>& batch) { statuses += int(batch.size()); });

        const std::string path = kind == "event stream"    ? TimeEvents
                                 : kind == "status stream" ? FollowerStatusStream
                                                           : ScopeData;
        const grpc::Status end = error ? grpc::Status(grpc::StatusCode::INTERNAL, "ended") : grpc::Status::OK;
        QCOMPARE(bench->controller->endStreams(path, end), 1);
        // The calls counted include the first opening, so 2 means one reopening. The long wait
        // leaves room for the back-off.
        QTRY_COMPARE_WITH_TIMEOUT(int(bench->controller->calls(path).size()), 2, 10000);
        QVERIFY(bench->controller->waitForOpenStreams(path, 1, ModelBench::Timeout));
        // The owner of two services follows time and scope, so it reloads for the event stream and
        // the scope data but not for the status stream.
        const bool ofSeveral = kind != "status stream";
        // The reload may come after the stream has opened, so it is waited for here; the plain
        // comparisons below would otherwise run too early.
        if (ofSeveral)
            QTRY_COMPARE(severalStarts, 2);
        else
            QTRY_COMPARE(statusFollower.starts, 2);

        // One start from the login plus one for the service concerned. For "scope data" that gives
        // scope 2 and several 2, with time, status and none at 1.
        QCOMPARE(time.starts, kind == "event stream" ? 2 : 1);
        QCOMPARE(statusFollower.starts, kind == "status stream" ? 2 : 1);
        QCOMPARE(scope.starts, kind == "scope data" ? 2 : 1);
        QCOMPARE(severalStarts, ofSeveral ? 2 : 1);
        QCOMPARE(noneStarts, 1);
        for (const std::string& other : AllStreams) {
            if (other != path)
                QCOMPARE(int(bench->controller->calls(other).size()), 1);
            // Holds for the ended stream as well: it is open once again, not twice.
            QCOMPARE(bench->controller->openStreams(other), 1);
        }
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(lost.count(), 0);
        QVERIFY(bench->data->clientChannel.isConnected());
        // The token is still there, so the stream was reopened under the same login.
        QVERIFY(!bench->auth->accessToken().token().empty());

        // The stream delivers again.
        if (kind == "status stream") {
            // push returns how many open streams it wrote to. For the status stream the batch is
            // also followed to the client: one status sent, one counted.
            QCOMPARE(bench->controller->push(path, Norvex::Status::Status()), 1);
            QTRY_COMPARE(statuses, 1);
        } else if (kind == "event stream") {
            QCOMPARE(bench->controller->push(path, Norvex::Time::Event()), 1);
        } else {
            QCOMPARE(bench->controller->push(path, Norvex::Scope::GetDataReply()), 1);
        }
    }

    // A controller that does not serve a stream refuses it at every reopening: the stream is tried
    // again, but its followers do not reload each time (an operator's edits would be reset).
    void refusedStreamReopensWithoutReload_data()
    {
        // The code travels as an int and is turned back into a grpc::StatusCode where the stream
        // is ended.
        QTest::addColumn<int>("code");
        QTest::newRow("unimplemented") << int(grpc::StatusCode::UNIMPLEMENTED);
        QTest::newRow("permission denied") << int(grpc::StatusCode::PERMISSION_DENIED);
    }

    void refusedStreamReopensWithoutReload()
    {
        QFETCH(int, code);
        bench->addService<TimeClientService>();
        bench->addService<StatusClientService>();
        bench->addService<ScopeClientService>();
        QVERIFY(bench->startServing());
        QObject host;
        Counter<TimeClientService> time(*bench->data, &host);
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(ScopeData));
        QVERIFY(bench->controller->waitForOpenStreams(TimeEvents, 1, ModelBench::Timeout));
        QCOMPARE(time.starts, 1);

        QCOMPARE(bench->controller->endStreams(TimeEvents, grpc::Status(grpc::StatusCode(code), "not served")), 1);
        // The reopening itself succeeds here, and still no reload may follow: what decides is the
        // status the stream ended with.
        QTRY_COMPARE_WITH_TIMEOUT(int(bench->controller->calls(TimeEvents).size()), 2, 10000);
        QVERIFY(bench->controller->waitForOpenStreams(TimeEvents, 1, ModelBench::Timeout));
        // Something that must not happen cannot be waited for, so the event loop gets 200 ms in
        // which a wrong reload would show.
        QTest::qWait(200);
        QCOMPARE(time.starts, 1);

        // A stream that ends otherwise may have missed events: its followers reload.
        QCOMPARE(bench->controller->endStreams(TimeEvents, grpc::Status(grpc::StatusCode::INTERNAL, "ended")), 1);
        // The third call is the second reopening. Its follower goes from 1 to 2 starts, so the
        // refusal before has not switched reloading off for good.
        QTRY_COMPARE_WITH_TIMEOUT(int(bench->controller->calls(TimeEvents).size()), 3, 10000);
        QTRY_COMPARE(time.starts, 2);
    }

    // An owner that goes first leaves nothing behind that the channel could call.
    void ownerDestroyedFirst()
    {
        bench->addService<TimeClientService>();
        // Destroyed before any start, so its handlers would point at a deleted object. There is no
        // comparison to make; the test passes if the two signals find nothing left to call.
        auto owner = std::make_unique<Owner>(*bench->data);
        owner.reset();
        emit bench->data->clientChannel.streamsStarted();
        emit bench->data->clientChannel.streamsStopped();
    }

private:
    QString isolationError;
    // Rebuilt by init and dropped by cleanup; null between tests and when the run is skipped.
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestChannelFollower)

#include "tst_channelfollower.moc"
