/*
 * Checks that zeroing the RSSI of a list of channels gives one status report, whether the call
 * succeeds, is refused, finds no service or loses its server midway. Each test builds its own
 * bench, connects to the task's signal before starting it in the pool, and then runs the event
 * loop until the report arrives. The calls recorded by the controller double show what went over
 * the wire.
 */
#include "ui/tasks/ZeroRssiTask.h"
#include "services/TrackClientService.h"

#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string ZeroRssiTrack = "/Zelvorin.Norvex.Track.GrpcService/";

} // namespace

class TestZeroRssiTask : public QObject
{
    Q_OBJECT

public:
    explicit TestZeroRssiTask(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void reports();
    void withoutService();
    void sessionsEndStopsTheZeroing();

private:
    QString isolationError;
};

void TestZeroRssiTask::initTestCase()
{
    // A skip here skips every test of the class, so the tests need no check of their own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// One call with the whole list, one queued report with the controller's answer.
void TestZeroRssiTask::reports()
{
    struct Row
    {
        const char* name;
        // Without a value no script is set, and the double's own answer must be reported as 0.
        std::optional<int> code;
        int reported;
    };
    const Row rows[] = {{"zeroed", std::nullopt, 0}, {"refused", 9, 9}};
    for (const Row& row : rows) {
        // New for each row, so the commands compared below are this row's alone.
        ModelBench bench;
        QVERIFY(bench.addService<TrackClientService>());
        QVERIFY(bench.startServing());
        QVERIFY(bench.connectAndLogin());
        if (row.code) {
            CallScript script;
            script.statusCode = *row.code;
            script.description = "no signal";
            bench.controller->script(ZeroRssiTrack + "ZeroRssi", script);
        }
        auto* task = new ZeroRssiTask(*bench.data, {1, 3});
        // Lives in the test's thread, so a report emitted in a pool thread is queued to it and the
        // list needs no lock.
        QObject receiver;
        QList<int> codes;
        QObject::connect(task, &ZeroRssiTask::statusChanged, &receiver,
                         [&codes](int code, const QString&) { codes << code; });
        bench.data->tasks.start(task);
        QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 1, 10000);
        QVERIFY2(codes.first() == row.reported, row.name);
        // Channels {1, 3} must arrive as one entry naming both, not as two calls.
        QCOMPARE(recordedCommands(*bench.controller, ZeroRssiTrack),
                 QStringList{QStringLiteral("ZeroRssi channel: 1 channel: 3")});
    }
}

// A missing service still reports, so the wait box closes.
void TestZeroRssiTask::withoutService()
{
    ModelBench bench;
    // Serving starts without the track service, and there is no login.
    QVERIFY(bench.startServing());
    auto* task = new ZeroRssiTask(*bench.data, {0});
    QObject receiver;
    QList<int> codes;
    QObject::connect(task, &ZeroRssiTask::statusChanged, &receiver,
                     [&codes](int code, const QString&) { codes << code; });
    bench.data->tasks.start(task);
    QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 1, 10000);
    QCOMPARE(codes.first(), int(ZeroRssiTask::NoService));
}

// The host goes while the controller holds the call: it is cancelled on the wire and the one
// report says the connection ended, so the wait box closes; the next server gets nothing.
void TestZeroRssiTask::sessionsEndStopsTheZeroing()
{
    ModelBench bench;
    QVERIFY(bench.addService<TrackClientService>());
    QVERIFY(bench.startServing());
    QVERIFY(bench.connectAndLogin());
    CallScript silent;
    silent.neverAnswer = true;
    bench.controller->script(ZeroRssiTrack + "ZeroRssi", silent);
    const QString host = bench.data->clientChannel.host();
    auto* task = new ZeroRssiTask(*bench.data, {2});
    QObject receiver;
    QList<QPair<int, QString>> reports;
    QObject::connect(task, &ZeroRssiTask::statusChanged, &receiver, [&reports](int code, const QString& message) {
        reports.append({code, message});
    });
    bench.data->tasks.start(task);
    // The call must have reached the double before the server changes; otherwise there would be
    // nothing on the wire to cancel.
    QVERIFY(bench.controller->waitForCalls(ZeroRssiTrack + "ZeroRssi", 1, ModelBench::Timeout));
    QTemporaryDir elsewhere;
    const std::unique_ptr<ControllerDouble> other = bench.anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench.changeTo(*other));
    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 10000);
    QCOMPARE(reports.first().first, 8);
    QCOMPARE(reports.first().second, QStringLiteral("Stopped: the connection to %1 ended").arg(host));
    QTRY_VERIFY_WITH_TIMEOUT(bench.controller->calls(ZeroRssiTrack + "ZeroRssi").front().ended.has_value(), 5000);
    // Counts again after settling, because a second report would be queued and could arrive after
    // the first was checked.
    QVERIFY(bench.settle());
    QCOMPARE(reports.size(), 1);
    QVERIFY(other->calls(ZeroRssiTrack + "ZeroRssi").empty());
}

NORVEX_ISOLATED_TEST_MAIN(TestZeroRssiTask)
#include "tst_zerorssitask.moc"
