#include "app/BackgroundCommand.h"
#include "services/MotionClientService.h"

#include "motion.pb.h"

#include "LogCapture.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string CommandMode = "/Zelvorin.Norvex.Motion.GrpcService/SetOpMode";
const std::string CommandClear = "/Zelvorin.Norvex.Motion.GrpcService/ClearFaults";

Core::Status clearFaults(MotionClientService& motion)
{
    return motion.clearFaults();
}

} // namespace

class TestBackgroundCommand : public QObject
{
    Q_OBJECT

public:
    explicit TestBackgroundCommand(QString isolationError)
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
        QVERIFY(bench->addService<MotionClientService>());
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
    }
    void cleanup()
    {
        if (bench)
            bench->controller->setStalled(false);
        bench.reset();
    }

    // Commands given by two owners in turn reach the controller in the order given, and each
    // answer lands once, in that order too.
    void commandsKeepTheOrderTheyWereGiven()
    {
        QObject first;
        QObject second;
        auto* one = new BackgroundCommands(*bench->data, &first);
        auto* other = new BackgroundCommands(*bench->data, &second);
        constexpr int Count = 100;
        QList<int> landed;
        for (int index = 0; index < Count; ++index) {
            const AxisOpMode mode = index % 2 ? AOM_Standby : AOM_Manual;
            (index % 3 ? one : other)
                ->send(
                    service<MotionClientService>(*bench->data),
                    [mode](MotionClientService& motion) { return motion.setOpMode(Az, mode); },
                    [&landed, index](Core::Status status) {
                        QCOMPARE(status.code(), 0);
                        landed << index;
                    });
        }
        QTRY_COMPARE(landed.size(), Count);
        const std::vector<RecordedCall> calls = bench->controller->calls(CommandMode);
        QCOMPARE(int(calls.size()), Count);
        for (int index = 0; index < Count; ++index) {
            QCOMPARE(landed.at(index), index);
            const auto& request = dynamic_cast<const Norvex::Motion::SetOpModeRequest&>(*calls[index].requests.at(0));
            QCOMPARE(int(request.mode()), int(index % 2 ? AOM_Standby : AOM_Manual));
        }
        QVERIFY(!one->busy());
        QVERIFY(!other->busy());
    }

    // A command the stalled controller holds leaves the GUI thread running; its answer lands
    // when the call ends.
    void theWindowRunsWhileACommandIsOut()
    {
        bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(1500), std::chrono::seconds(30)});
        bench->controller->setStalled(true);
        QObject owner;
        auto* commands = new BackgroundCommands(*bench->data, &owner);
        QSignalSpy busy(commands, &BackgroundCommands::busyChanged);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        std::optional<Core::Status> answer;
        commands->send(service<MotionClientService>(*bench->data), clearFaults,
                       [&answer](Core::Status status) { answer = status; });
        QVERIFY(commands->busy());
        QTRY_VERIFY(!bench->controller->calls(CommandClear).empty());
        const int before = ticks;
        QTRY_VERIFY(ticks > before + 5);
        QVERIFY(!answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QVERIFY(answer->code() != 0);
        QVERIFY(!commands->busy());
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QCOMPARE(busy.at(1).at(0).toBool(), false);
    }

    // An owner that goes while its command is out: the command still reaches the controller,
    // its answer reaches nothing.
    void anOwnerGoneWhileItsCommandIsOut()
    {
        bench->controller->setStalled(true);
        int landed = 0;
        auto* owner = new QObject;
        auto* commands = new BackgroundCommands(*bench->data, owner);
        commands->send(service<MotionClientService>(*bench->data), clearFaults, [&landed](Core::Status) { ++landed; });
        QTRY_VERIFY(!bench->controller->calls(CommandClear).empty());
        delete owner;
        bench->controller->setStalled(false);
        QTRY_VERIFY(bench->controller->calls(CommandClear).front().ended.has_value());
        QVERIFY(bench->settle());
        QCOMPARE(landed, 0);
    }

    // A second press of a control whose command is out sends nothing; the control shows that it
    // waits, and is free again once its answer landed.
    void aSecondPressWhileBusySendsNothing()
    {
        bench->controller->setStalled(true);
        QWidget owner;
        auto* button = new QPushButton(&owner);
        auto* commands = new BackgroundCommands(*bench->data, &owner);
        int landed = 0;
        auto press = [&] {
            return commands->send(service<MotionClientService>(*bench->data), clearFaults,
                                  [&landed](Core::Status) { ++landed; }, {QString(), button});
        };
        QVERIFY(press());
        QVERIFY(commands->busy(button));
        QCOMPARE(button->cursor().shape(), Qt::BusyCursor);
        QVERIFY(!press());
        QTRY_VERIFY(!bench->controller->calls(CommandClear).empty());
        bench->controller->setStalled(false);
        QTRY_COMPARE(landed, 1);
        QVERIFY(!commands->busy(button));
        QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(bench->settle());
        QCOMPARE(int(bench->controller->calls(CommandClear).size()), 1);
        QCOMPARE(landed, 1);
        // Free again, the control sends.
        QVERIFY(press());
        QTRY_COMPARE(landed, 2);
        QCOMPARE(int(bench->controller->calls(CommandClear).size()), 2);
    }

    // Presses of two controls in turn all go out, in order, though each control's last command is
    // still out; only a press that repeats the last command while it is out is dropped.
    void pressesOfAnotherControlInBetweenGoOut()
    {
        bench->controller->setStalled(true);
        QWidget owner;
        auto* go = new QPushButton(&owner);
        auto* stop = new QPushButton(&owner);
        auto* commands = new BackgroundCommands(*bench->data, &owner);
        int landed = 0;
        auto press = [&](QPushButton* button) {
            const AxisOpMode mode = button == go ? AOM_Manual : AOM_Standby;
            return commands->send(
                service<MotionClientService>(*bench->data),
                [mode](MotionClientService& motion) { return motion.setOpMode(Az, mode); },
                [&landed](Core::Status) { ++landed; }, {QString(), button});
        };
        QVERIFY(press(go));
        QVERIFY(press(stop));
        QVERIFY(press(go));
        QVERIFY(!press(go));
        QVERIFY(press(stop));
        bench->controller->setStalled(false);
        QTRY_COMPARE(landed, 4);
        const std::vector<RecordedCall> calls = bench->controller->calls(CommandMode);
        QCOMPARE(int(calls.size()), 4);
        const AxisOpMode expected[] = {AOM_Manual, AOM_Standby, AOM_Manual, AOM_Standby};
        for (int index = 0; index < 4; ++index) {
            const auto& request = dynamic_cast<const Norvex::Motion::SetOpModeRequest&>(*calls[index].requests.at(0));
            QCOMPARE(int(request.mode()), int(expected[index]));
        }
    }

    // The session's end drops a command whose owner went meanwhile: it is named in the log, and
    // its drop handler, which may well hold the owner, does not run.
    void aDropAfterTheOwnerWentRunsNoHandler()
    {
        bench->data->clientChannel.watch()->setLimits({std::chrono::seconds(30), std::chrono::seconds(30)});
        bench->controller->setStalled(true);
        bool dropped = false;
        auto* owner = new QObject;
        auto* commands = new BackgroundCommands(*bench->data, owner);
        QVERIFY(commands->send(service<MotionClientService>(*bench->data), clearFaults, [](Core::Status) {},
                               {QStringLiteral("Clear Faults"), nullptr, [&dropped] { dropped = true; }}));
        QVERIFY(bench->controller->waitForCalls(CommandClear, 1, ModelBench::Timeout));
        delete owner;
        LogCapture::install();
        LogCapture::clear();
        bench->data->clientChannel.disconnectFromHost();
        const QStringList said = LogCapture::all().filter(QStringLiteral("Clear Faults"));
        LogCapture::uninstall();
        QVERIFY(!dropped);
        QCOMPARE(said.size(), 1);
    }

    // The host goes (a disconnect, or a change of server) with one command out at a stalled
    // controller and one queued behind it: the one out is cancelled on the wire, the queued one
    // never goes out, to this controller or the next, and is named once in the log; neither
    // reports, and the control is free at once.
    void theSessionsEndDropsItsCommands_data()
    {
        QTest::addColumn<bool>("toAnotherServer");
        QTest::newRow("disconnect, then the same server") << false;
        QTest::newRow("another server") << true;
    }
    void theSessionsEndDropsItsCommands()
    {
        QFETCH(bool, toAnotherServer);
        bench->data->clientChannel.watch()->setLimits({std::chrono::seconds(30), std::chrono::seconds(30)});
        LogCapture::install();
        LogCapture::clear();
        bench->controller->setStalled(true);
        QWidget owner;
        auto* button = new QPushButton(&owner);
        auto* commands = new BackgroundCommands(*bench->data, &owner);
        int landed = 0;
        QVERIFY(commands->send(service<MotionClientService>(*bench->data), clearFaults,
                               [&landed](Core::Status) { ++landed; }, {QStringLiteral("Clear Faults"), button}));
        commands->send(
            service<MotionClientService>(*bench->data),
            [](MotionClientService& motion) { return motion.setOpMode(Az, AOM_Standby); },
            [&landed](Core::Status) { ++landed; }, {QStringLiteral("Azimuth Standby")});
        QVERIFY(bench->controller->waitForCalls(CommandClear, 1, ModelBench::Timeout));
        QVERIFY(commands->busy(button));

        QTemporaryDir elsewhere;
        std::unique_ptr<ControllerDouble> other;
        QVERIFY(bench->endSession(toAnotherServer, elsewhere, other));
        QVERIFY(!commands->busy());
        QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        const QStringList log = LogCapture::all();
        LogCapture::uninstall();
        QCOMPARE(log.filter(QStringLiteral("Azimuth Standby")).size(), 1);
        QVERIFY2(log.filter(QStringLiteral("Azimuth Standby")).front().startsWith(QStringLiteral("Not sent")),
                 qPrintable(log.filter(QStringLiteral("Azimuth Standby")).front()));
        // Cancelled on the wire, long before its deadline.
        QTRY_VERIFY_WITH_TIMEOUT(bench->controller->calls(CommandClear).front().ended.has_value(), 5000);

        bench->controller->setStalled(false);
        if (!toAnotherServer)
            QVERIFY(bench->connectAndLogin());
        // A command of the new session goes out and lands; nothing of the old one follows it.
        commands->send(service<MotionClientService>(*bench->data), clearFaults,
                       [&landed](Core::Status) { landed += 100; });
        QTRY_COMPARE(landed, 100);
        QVERIFY(bench->settle());
        QCOMPARE(landed, 100);
        ControllerDouble& now = toAnotherServer ? *other : *bench->controller;
        QVERIFY(bench->controller->calls(CommandMode).empty());
        QVERIFY(now.calls(CommandMode).empty());
        QCOMPARE(int(now.calls(CommandClear).size()), toAnotherServer ? 1 : 2);
        bench->data->clientChannel.disconnectFromHost();
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestBackgroundCommand)
#include "tst_backgroundcommand.moc"
