#include "app/ChannelFollower.h"
#include "services/TimeClientService.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string Events = "/Zelvorin.Norvex.Time.GrpcService/GetEvents";

// An owner that counts what its follower runs and what reaches it through a link.
class Owner : public QObject
{
public:
    explicit Owner(AppData& data)
        : follower(new ChannelFollower(data, this))
    {
        follower->follow<TimeClientService>(
            [this](TimeClientService& service) {
                ++starts;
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
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
    }
    void cleanup() { bench.reset(); }

    void linksLiveFromStartToStop()
    {
        TimeClientService* time = bench->addService<TimeClientService>();
        QVERIFY(bench->startServing());
        Owner owner(*bench->data);
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(Events));
        QCOMPARE(owner.starts, 1);

        emit time->timeStatusChanged(QStringLiteral("gps"), QString(), QString());
        QCOMPARE(owner.received, QStringList{QStringLiteral("gps")});

        bench->stopStreams();
        QCOMPARE(owner.stops, 1);
        emit time->timeStatusChanged(QStringLiteral("after stop"), QString(), QString());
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
        QCOMPARE(owner.received, QStringList{QStringLiteral("once")});
    }

    void hostGoneDropsLinks()
    {
        TimeClientService* time = bench->addService<TimeClientService>();
        Owner owner(*bench->data);
        emit bench->data->clientChannel.streamsStarted();
        QCOMPARE(owner.starts, 1);
        emit bench->data->clientChannel.hostDisconnected();
        emit time->timeStatusChanged(QStringLiteral("gone"), QString(), QString());
        QVERIFY(owner.received.isEmpty());
    }

    void nothingWithoutTheService()
    {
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
        before.follower->startIfConnected();
        QCOMPARE(before.starts, 0);

        QVERIFY(bench->connectAndLogin());
        Owner after(*bench->data);
        after.follower->startIfConnected();
        QCOMPARE(after.starts, 1);
    }

    // An owner that goes first leaves nothing behind that the channel could call.
    void ownerDestroyedFirst()
    {
        bench->addService<TimeClientService>();
        auto owner = std::make_unique<Owner>(*bench->data);
        owner.reset();
        emit bench->data->clientChannel.streamsStarted();
        emit bench->data->clientChannel.streamsStopped();
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestChannelFollower)

#include "tst_channelfollower.moc"
