/*
 * Drives background list reads against a scripted controller and checks when their answers may
 * land: side by side, superseded, after their owner went, with an event in between, and across a
 * disconnect. Every test gets a fresh bench that does not serve yet, so it first scripts the
 * list's items and its end, then starts serving and logs in. Reads go through one function that
 * returns plain names to a landing callback, which writes to locals of the test. A test waits
 * until the controller has recorded the call before it changes anything, so that the change meets
 * a read already out.
 */
#include "app/BackgroundLoad.h"
#include "app/ChannelFollower.h"
#include "connection/ControllerWatch.h"
#include "services/DesignateClientService.h"
#include "services/FeedClientService.h"
#include "services/LogClientService.h"
#include "services/ReceiverClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"

#include "designate.pb.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QPointer>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Designate::Designate;

namespace {

// Full gRPC method paths, the keys under which the controller scripts, records and pushes; a path
// that differs from the one the client calls would leave the waits below to time out.
const std::string LoadedList = "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates";
const std::string LoadedEvents = "/Zelvorin.Norvex.Designate.GrpcService/GetEvents";

// One string serves as both guid and name, so entries with different names never share a guid.
std::shared_ptr<Designate> namedDesignate(const std::string& name)
{
    auto designate = std::make_shared<Designate>();
    designate->set_guid(name);
    designate->set_name(name);
    return designate;
}

// The read half of a load: it gets the service, and what it returns is handed to the landing
// callback. Plain strings let a test compare the outcome with a literal list.
QStringList readNames(DesignateClientService& service)
{
    QList<Designate> designates;
    service.getDesignates(designates);
    QStringList names;
    // The const view keeps the loop from detaching the implicitly shared list.
    for (const Designate& designate : std::as_const(designates))
        names << QString::fromStdString(designate.name());
    return names;
}

} // namespace

class TestBackgroundLoad : public QObject
{
    Q_OBJECT

public:
    explicit TestBackgroundLoad(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    // A skip here, before the first test, skips the whole class.
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
    }
    // Serving is left to each test, because scripts and further services have to be in place
    // first.
    void init()
    {
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<DesignateClientService>());
    }
    void cleanup() { bench.reset(); }

    // Every model's list is held open by the controller: all of them have gone out, none waits for
    // another, and stopping the streams ends them at once, long before the idle limit would.
    void loadsOfManyOwnersGoOutSideBySide()
    {
        // These join the designate service from init() and must be added before the controller
        // starts serving.
        bench->addService<FeedClientService>();
        bench->addService<ReceiverClientService>();
        bench->addService<SlaveClientService>();
        bench->addService<SearchClientService>();
        bench->addService<LogClientService>();
        const std::vector<std::string> lists = {
            LoadedList,
            "/Zelvorin.Norvex.Feed.GrpcService/GetFrequencyBands",
            "/Zelvorin.Norvex.Receiver.GrpcService/GetReceivers",
            "/Zelvorin.Norvex.Slave.GrpcService/GetSources",
            "/Zelvorin.Norvex.Search.GrpcService/GetAllSearches",
            "/Zelvorin.Norvex.Log.GrpcService/GetFiles",
        };
        // No items and no final status: a call to such a list stays open until something ends it
        // from outside.
        for (const std::string& list : lists)
            bench->controller->setStreamItems(list, {}, std::nullopt);
        // Limits of 60 seconds keep a deadline from ending the held calls, so an end seen below
        // comes from the disconnect.
        bench->data->clientChannel.watch()->setLimits({std::chrono::seconds(60), std::chrono::seconds(60)});
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        bench->data->clientChannel.startAsyncStreams();
        // As no list ends by itself, a load queued behind another would never be recorded and this
        // wait would run out.
        for (const std::string& list : lists)
            QTRY_VERIFY2(!bench->controller->calls(list).empty(), list.c_str());
        // All of them open at once.
        for (const std::string& list : lists)
            QVERIFY2(!bench->controller->calls(list).front().ended, list.c_str());
        QCOMPARE(bench->data->designateModel.rowCount(), 0);

        // A wait of 0 ms only asks whether the tasks are done; the macro repeats it for five
        // seconds by default, far less than the 60-second limits.
        bench->data->clientChannel.disconnectFromHost();
        QTRY_VERIFY(bench->data->tasks.waitForDone(0));
    }

    // A load superseded by a newer one of the same key never lands, even when it answers last.
    void aNewerLoadSupersedesALateOne()
    {
        // The 800 ms delay leaves time to issue the second load and have it answered first.
        bench->controller->setStreamItems(LoadedList, {namedDesignate("first")}, grpc::Status::OK,
                                          std::chrono::milliseconds(800));
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        QObject owner;
        auto* loads = new BackgroundLoads(*bench->data, &owner);
        QStringList landed;
        loads->run<DesignateClientService>(readNames, [&landed](QStringList names) { landed << names.join(','); });
        // The first call must be recorded before the script changes; otherwise both loads could
        // read "second" and nothing would be superseded.
        QTRY_COMPARE(int(bench->controller->calls(LoadedList).size()), 1);
        bench->controller->setStreamItems(LoadedList, {namedDesignate("second")});
        loads->run<DesignateClientService>(readNames, [&landed](QStringList names) { landed << names.join(','); });
        QVERIFY(bench->settle());
        // Two recorded calls show that the first read did go out, so its missing name means a
        // dropped answer, not a read that never happened.
        QCOMPARE(int(bench->controller->calls(LoadedList).size()), 2);
        QCOMPARE(landed, QStringList({"second"}));
        QCOMPARE(loads->pending(), 0);
    }

    // An owner that goes while its read is out is never reached by it.
    void anOwnerGoneBeforeItsLoadLands()
    {
        bench->controller->setStreamItems(LoadedList, {namedDesignate("late")}, grpc::Status::OK,
                                          std::chrono::milliseconds(500));
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        // The counter lives outside the owner, so a landing after the owner's deletion would still
        // be counted.
        int landed = 0;
        auto* owner = new QObject;
        auto* loads = new BackgroundLoads(*bench->data, owner);
        loads->run<DesignateClientService>(readNames, [&landed](QStringList) { ++landed; });
        QTRY_COMPARE(int(bench->controller->calls(LoadedList).size()), 1);
        delete owner;
        QVERIFY(bench->settle());
        QCOMPARE(landed, 0);
    }

    // An event that comes while the list is being read is applied after the list, not lost under it.
    void anEventDuringTheLoadFollowsIt()
    {
        // The delay is the window in which the event has to arrive, ahead of the list's answer.
        bench->controller->setStreamItems(LoadedList, {namedDesignate("listed")}, grpc::Status::OK,
                                          std::chrono::milliseconds(800));
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        bench->data->clientChannel.startAsyncStreams();
        // The event stream must be open before the push, or the event would find no taker.
        QVERIFY(bench->controller->waitForOpenStreams(LoadedEvents, 1, ModelBench::Timeout));
        QTRY_COMPARE(int(bench->controller->calls(LoadedList).size()), 1);
        Norvex::Designate::Event created;
        *created.mutable_created() = *namedDesignate("created");
        QCOMPARE(bench->controller->push(LoadedEvents, created), 1);
        QVERIFY(bench->settle());
        const DesignateModel& model = bench->data->designateModel;
        // Two rows rule out a list that replaced the event's entry, which would leave only
        // "listed"; the row order then shows that the list was applied first.
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("listed"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("created"));
    }

    // The host goes while a load of an owner that follows nothing is held open: the load is no
    // longer pending, its read is ended on the wire and its answer never lands; a load of the next
    // session does.
    void theSessionsEndDropsItsLoads()
    {
        // Without a final status the read stays out until the disconnect, so it cannot land
        // beforehand by chance.
        bench->controller->setStreamItems(LoadedList, {namedDesignate("held")}, std::nullopt);
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        QObject owner;
        auto* loads = new BackgroundLoads(*bench->data, &owner);
        QStringList landed;
        loads->run<DesignateClientService>(readNames, [&landed](QStringList names) { landed << names.join(','); });
        QVERIFY(bench->controller->waitForCalls(LoadedList, 1, ModelBench::Timeout));
        QCOMPARE(loads->pending(), 1);
        bench->data->clientChannel.disconnectFromHost();
        // Compared at once, without running the event loop: the load has to be given up within the
        // disconnect itself. The end on the wire is seen by the controller later, hence the
        // polling below.
        QCOMPARE(loads->pending(), 0);
        QTRY_VERIFY(bench->controller->calls(LoadedList).front().ended.has_value());
        QVERIFY(bench->settle());
        QVERIFY(landed.isEmpty());

        // The new script replaces the held one before the next login, so the next session's read
        // can finish.
        bench->controller->setStreamItems(LoadedList, {namedDesignate("next")});
        QVERIFY(bench->connectAndLogin());
        loads->run<DesignateClientService>(readNames, [&landed](QStringList names) { landed << names.join(','); });
        QVERIFY(bench->settle());
        // The list was empty before this load, so exactly one name also shows that "held" did not
        // slip in during the new session.
        QCOMPARE(landed, QStringList({"next"}));
        bench->data->clientChannel.disconnectFromHost();
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestBackgroundLoad)
#include "tst_backgroundload.moc"
