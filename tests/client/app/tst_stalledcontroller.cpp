#include "app/ChannelFollower.h"
#include "connection/ClientChannel.h"
#include "connection/ControllerWatch.h"
#include "services/DesignateClientService.h"

#include "designate.pb.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StallEvents = "/Zelvorin.Norvex.Designate.GrpcService/GetEvents";
const std::string StallCreate = "/Zelvorin.Norvex.Designate.GrpcService/Create";
const std::string StallList = "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates";
const std::string StallKeepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";

} // namespace

// A controller that keeps the connection (its HTTP/2 pings answered) but answers no call.
class TestStalledController : public QObject
{
    Q_OBJECT

public:
    explicit TestStalledController(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
    }
    void init()
    {
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<DesignateClientService>());
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(StallEvents));
    }
    void cleanup()
    {
        if (bench)
            bench->controller->setStalled(false);
        bench.reset();
    }

    // The keep-alive finds the stall without any other call spending its deadline on it; while it
    // stands a command still goes out and, unanswered, fails with the reason at the silence limit,
    // not at its own deadline; once the controller answers again it clears, and commands and
    // loads go through.
    void stallIsFoundByTheKeepAliveAndCommandsStillGoOut()
    {
        ControllerWatch& watch = *bench->data->clientChannel.watch();
        // The watch tells from the channel's thread; the channel hands it to the window's thread,
        // where the status bar takes it.
        QSignalSpy answering(&bench->data->clientChannel, &ClientChannel::answeringChanged);
        QTRY_VERIFY(!bench->controller->calls(StallKeepAlive).empty());
        bench->controller->setStalled(true);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNotAnswering(), 5000);
        QTRY_COMPARE(answering.count(), 1);
        QCOMPARE(answering.at(0).at(0).toBool(), false);
        QCOMPARE(bench->controller->calls(StallCreate).size(), std::size_t(0));

        const auto designates = service<DesignateClientService>(*bench->data);
        Norvex::Designate::Designate created;
        created.set_name("during");
        QElapsedTimer waited;
        waited.start();
        const Core::Status refused = designates->createDesignate(created);
        QCOMPARE(refused.code(), int(CallOutcome::RanOutCode));
        QCOMPARE(refused.message(), QStringLiteral("The controller is not answering"));
        QVERIFY2(waited.elapsed() < 9000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(bench->controller->calls(StallCreate).size(), std::size_t(1));
        // A load made meanwhile goes out as well, and the owner keeps what it had.
        bench->data->designateModel.load();
        QVERIFY(bench->settle());

        bench->controller->setStalled(false);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isNotAnswering(), 5000);
        QTRY_COMPARE(answering.count(), 2);
        QCOMPARE(answering.at(1).at(0).toBool(), true);
        QCOMPARE(designates->createDesignate(created).code(), 0);
        const std::size_t read = bench->controller->calls(StallList).size();
        bench->data->designateModel.load();
        QVERIFY(bench->settle());
        QCOMPARE(bench->controller->calls(StallList).size(), read + 1);
    }

    // A command already out when the keep-alive finds the stall ends then, with the reason, not
    // at its own deadline a minute later.
    void aCallOutWhenTheStallIsFoundEndsAtOnce()
    {
        ControllerWatch& watch = *bench->data->clientChannel.watch();
        watch.setLimits({std::chrono::seconds(60), std::chrono::seconds(60)});
        QTRY_VERIFY(!bench->controller->calls(StallKeepAlive).empty());
        bench->controller->setStalled(true);
        const auto designates = service<DesignateClientService>(*bench->data);
        std::atomic_bool done{false};
        Core::Status result;
        std::thread caller([&] {
            Norvex::Designate::Designate created;
            created.set_name("held");
            result = designates->createDesignate(created);
            done = true;
        });
        QTRY_VERIFY(!bench->controller->calls(StallCreate).empty());
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNotAnswering(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        caller.join();
        QCOMPARE(result.code(), int(CallOutcome::RanOutCode));
        QCOMPARE(result.message(), QStringLiteral("The controller is not answering"));
        // Answering again, calls go through as before.
        bench->controller->setStalled(false);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isNotAnswering(), 5000);
        Norvex::Designate::Designate after;
        after.set_name("after");
        QCOMPARE(designates->createDesignate(after).code(), 0);
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestStalledController)
#include "tst_stalledcontroller.moc"
