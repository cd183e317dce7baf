#include "ui/widgets/PressCommand.h"
#include "services/MotionClientService.h"

#include "LogCapture.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

// Named, not anonymous: the tests of this folder are compiled as one unit.
namespace PressCases {

const std::string PressMotion = "/Zelvorin.Norvex.Motion.GrpcService/";

// What the button's gate says while the press is out (none: the press has no gate), as the
// owner applies it to the button then, and whether the button is usable once the answer landed.
struct PressRow
{
    const char* tag;
    std::optional<bool> gate;
    bool closedMeanwhile;
    bool enabledAfter;
};

// clang-format off
const std::vector<PressRow> pressRows = {
    {"no gate",                  std::nullopt, false, true},
    {"gate open",                true,         false, true},
    {"gate closed meanwhile",    false,        true,  false},
    {"closed and opened again",  true,         true,  true},
};
// clang-format on

} // namespace PressCases

namespace {

// The press's first step (ClearFaults) answered 600 ms late, so what is given meanwhile falls
// while it is out; the log captured until the guard goes.
auto firstStepLate(ControllerDouble& controller)
{
    // Held until the test gives what it gives while the first step is out, then released.
    CallScript late;
    late.held = true;
    late.times = 1;
    controller.script(PressCases::PressMotion + "ClearFaults", late);
    controller.clearCalls();
    LogCapture::install();
    LogCapture::clear();
    return qScopeGuard([] { LogCapture::uninstall(); });
}

// "Clear and Manual": the faults cleared, then the azimuth in Manual, each answer a line.
QList<PressStep<QList<Core::Status>>> clearAndManual(const QSharedPointer<MotionClientService>& motion)
{
    using Lines = QList<Core::Status>;
    return {{QStringLiteral("the faults"),
             [motion](Lines& codes) {
                 codes << motion->clearFaults();
                 return true;
             }},
            {QStringLiteral("the azimuth mode"), [motion](Lines& codes) {
                 codes << motion->setOpMode(Az, AOM_Manual);
                 return true;
             }}};
}

} // namespace

class TestPressCommand : public QObject
{
    Q_OBJECT

public:
    explicit TestPressCommand(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<MotionClientService>());
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
    }
    void cleanupTestCase() { bench.reset(); }

    void gateAtTheAnswer_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(PressCases::pressRows.size()); ++row)
            QTest::addRow("%s", PressCases::pressRows[size_t(row)].tag) << row;
    }

    // A role gate applied while the press is out stays applied when the answer lands: the button
    // is enabled as the gate says then, not as it was at the press; a second press meanwhile
    // sends nothing.
    void gateAtTheAnswer()
    {
        using namespace PressCases;
        QFETCH(int, row);
        const PressRow& entry = pressRows[size_t(row)];
        ControllerDouble& controller = *bench->controller;
        CallScript late;
        late.delay = std::chrono::milliseconds(400);
        controller.script(PressMotion + "ClearFaults", late);
        controller.clearCalls();

        QWidget owner;
        auto* button = new QPushButton(QStringLiteral("Clear Faults"), &owner);
        bool permitted = true;
        bool landed = false;
        auto press = [&] {
            const auto motion = service<MotionClientService>(*bench->data);
            auto land = [&](const Core::Status& answer) {
                QCOMPARE(answer.code(), 0);
                landed = true;
            };
            auto send = [motion] { return motion->clearFaults(); };
            const QString name = QStringLiteral("Clear Faults");
            return entry.gate
                       ? sendPress(*bench->data, &owner, button, name, send, land, [&permitted] { return permitted; })
                       : sendPress(*bench->data, &owner, button, name, send, land);
        };
        QVERIFY(press());
        QVERIFY(!button->isEnabled());
        QVERIFY(!press());
        if (entry.closedMeanwhile) {
            // The owner's gate, as a page applies it: the role no longer permits the button.
            permitted = false;
            button->setEnabled(false);
        }
        if (entry.gate)
            permitted = *entry.gate;
        QTRY_VERIFY_WITH_TIMEOUT(landed, 20000);
        QVERIFY(bench->settle());
        QCOMPARE(button->isEnabled(), entry.enabledAfter);
        QCOMPARE(int(controller.calls(PressMotion + "ClearFaults").size()), 1);
        controller.clearScripts();
    }

    void theSessionsEndGivesTheButtonBack_data()
    {
        QTest::addColumn<bool>("toAnotherServer");
        QTest::addColumn<bool>("permitted");
        QTest::newRow("disconnect, gate open") << false << true;
        QTest::newRow("another server, gate closed meanwhile") << true << false;
    }

    // The host goes while a press is out at a stalled controller and its owner stays: the press is
    // named once in the log, nothing lands, and the button comes back as its gate says then.
    void theSessionsEndGivesTheButtonBack()
    {
        QFETCH(bool, toAnotherServer);
        QFETCH(bool, permitted);
        ControllerDouble& controller = *bench->controller;
        controller.clearCalls();
        LogCapture::install();
        LogCapture::clear();
        controller.setStalled(true);
        QWidget owner;
        auto* button = new QPushButton(QStringLiteral("Clear Faults"), &owner);
        bool open = true;
        bool landed = false;
        const auto motion = service<MotionClientService>(*bench->data);
        QVERIFY(sendPress(
            *bench->data, &owner, button, QStringLiteral("Clear Faults"), [motion] { return motion->clearFaults(); },
            [&landed](const Core::Status&) { landed = true; }, [&open] { return open; }));
        QVERIFY(controller.waitForCalls(PressCases::PressMotion + "ClearFaults", 1, ModelBench::Timeout));
        QVERIFY(!button->isEnabled());
        open = permitted;

        QTemporaryDir elsewhere;
        std::unique_ptr<ControllerDouble> other;
        QVERIFY(bench->endSession(toAnotherServer, elsewhere, other));
        QCOMPARE(button->isEnabled(), permitted);
        QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        const QStringList said = LogCapture::all().filter(QStringLiteral("Clear Faults"));
        LogCapture::uninstall();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front().contains(QStringLiteral("ended")), qPrintable(said.front()));
        controller.setStalled(false);
        bench->data->clientChannel.disconnectFromHost();
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->settle());
        QVERIFY(!landed);
    }

    void laterCommandOvertakes_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QStringList>("reached");
        QTest::addColumn<int>("secondStep");
        // The later command changes the mode of the axis the second step would change: that
        // step is not sent. Of the other axis: it goes out after the later command.
        QTest::newRow("the same axis") << int(Az)
                                       << QStringList{QStringLiteral("ClearFaults"),
                                                      QStringLiteral("SetOpMode mode: AOM_Standby")}
                                       << int(CallOutcome::OvertakenCode);
        QTest::newRow("the other axis") << int(El)
                                        << QStringList{QStringLiteral("ClearFaults"),
                                                       QStringLiteral("SetOpMode axis: El mode: AOM_Standby"),
                                                       QStringLiteral("SetOpMode mode: AOM_Manual")}
                                        << 0;
    }

    // A press of several steps sends a job per step: a command given while the first is out goes
    // out after it, before the next step; a step still to go that changes what the later command
    // changes is not sent, and its line and the log say it was overtaken and by what. The
    // answers land together and the button comes back.
    void laterCommandOvertakes()
    {
        QFETCH(int, axis);
        QFETCH(QStringList, reached);
        QFETCH(int, secondStep);
        ControllerDouble& controller = *bench->controller;
        const auto restore = firstStepLate(controller);
        QWidget owner;
        auto* button = new QPushButton(QStringLiteral("Clear and Manual"), &owner);
        const auto motion = service<MotionClientService>(*bench->data);
        using Lines = QList<Core::Status>;
        QList<PressStep<Lines>> steps = clearAndManual(motion);
        std::optional<Lines> landed;
        QVERIFY(sendPressSteps<Lines>(*bench->data, &owner, button, QStringLiteral("Clear and Manual"), steps,
                                      [&landed](const Lines& codes) { landed = codes; }));
        QVERIFY(!button->isEnabled());
        QVERIFY(controller.waitForCalls(PressCases::PressMotion + "ClearFaults", 1, ModelBench::Timeout));
        QObject elsewhere;
        const QString standby = axis == Az ? QStringLiteral("Azimuth Standby") : QStringLiteral("Elevation Standby");
        BackgroundCommands::of(*bench->data, &elsewhere)
            .send(
                motion, [axis](MotionClientService& found) { return found.setOpMode(Axis(axis), AOM_Standby); },
                [](const Core::Status&) {}, {standby, nullptr, {}});
        QVERIFY(releaseHeldCall(controller, PressCases::PressMotion + "ClearFaults"));
        QTRY_VERIFY_WITH_TIMEOUT(landed.has_value(), 20000);
        QCOMPARE(landed->size(), 2);
        QCOMPARE(landed->at(0).code(), 0);
        QCOMPARE(landed->at(1).code(), secondStep);
        const QStringList overtaken = LogCapture::all().filter(QStringLiteral("overtaken"));
        if (secondStep != 0) {
            QCOMPARE(landed->at(1).message(), QStringLiteral("Not sent: overtaken by Azimuth Standby."));
            QCOMPARE(overtaken.size(), 1);
            QVERIFY2(overtaken.front().contains(QStringLiteral("by Azimuth Standby: Clear and Manual: the azimuth mode")),
                     qPrintable(overtaken.front()));
        } else {
            QVERIFY2(overtaken.isEmpty(), qPrintable(overtaken.join(QLatin1Char('\n'))));
        }
        QVERIFY(button->isEnabled());
        QVERIFY(bench->settle());
        QCOMPARE(recordedCommands(controller, PressCases::PressMotion), reached);
        controller.clearScripts();
    }

    // The session ends after a later command overtook the second step, with the third held at
    // the controller: the log says each step's end once (the second overtaken, the third cut,
    // never again as dropped with the session).
    void eachStepsEndIsSaidOnce()
    {
        ControllerDouble& controller = *bench->controller;
        CallScript held;
        held.held = true;
        held.times = 1;
        controller.script(PressCases::PressMotion + "ClearFaults", held);
        // The Standby's mode is answered, the elevation step's never.
        CallScript answered;
        answered.times = 1;
        controller.script(PressCases::PressMotion + "SetOpMode", answered);
        CallScript never;
        never.neverAnswer = true;
        never.times = 1;
        controller.script(PressCases::PressMotion + "SetOpMode", never);
        controller.clearCalls();
        LogCapture::install();
        LogCapture::clear();
        QWidget owner;
        auto* button = new QPushButton(QStringLiteral("Clear and Manual"), &owner);
        const auto motion = service<MotionClientService>(*bench->data);
        using Lines = QList<Core::Status>;
        QList<PressStep<Lines>> steps = clearAndManual(motion);
        steps.append({QStringLiteral("the elevation mode"), [motion](Lines& codes) {
                          codes << motion->setOpMode(El, AOM_Manual);
                          return true;
                      }});
        bool landed = false;
        QVERIFY(sendPressSteps<Lines>(*bench->data, &owner, button, QStringLiteral("Clear and Manual"), steps,
                                      [&landed](const Lines&) { landed = true; }));
        QVERIFY(controller.waitForCalls(PressCases::PressMotion + "ClearFaults", 1, ModelBench::Timeout));
        QObject elsewhere;
        bool standby = false;
        BackgroundCommands::of(*bench->data, &elsewhere)
            .send(
                motion, [](MotionClientService& found) { return found.setOpMode(Az, AOM_Standby); },
                [&standby](const Core::Status&) { standby = true; }, {QStringLiteral("Azimuth Standby"), nullptr, {}});
        QVERIFY(releaseHeldCall(controller, PressCases::PressMotion + "ClearFaults"));
        QTRY_VERIFY_WITH_TIMEOUT(standby, 10000);
        QVERIFY(controller.waitForCalls(PressCases::PressMotion + "SetOpMode", 2, ModelBench::Timeout));

        QTemporaryDir other;
        std::unique_ptr<ControllerDouble> another;
        // The next test finds a session and a controller that answer, whatever fails here.
        const auto again = qScopeGuard([this, &controller] {
            LogCapture::uninstall();
            controller.clearScripts();
            if (!bench->data->clientChannel.isConnected())
                bench->connectAndLogin();
        });
        QVERIFY(bench->endSession(false, other, another));
        const QStringList log = LogCapture::all();
        LogCapture::uninstall();
        const QStringList second = log.filter(QStringLiteral("Clear and Manual: the azimuth mode"));
        QVERIFY2(second.size() == 1, qPrintable(second.join(QLatin1Char('\n'))));
        QVERIFY2(second.front().contains(QStringLiteral("overtaken")), qPrintable(second.front()));
        const QStringList third = log.filter(QStringLiteral("Clear and Manual: the elevation mode"));
        QVERIFY2(third.size() == 1, qPrintable(third.join(QLatin1Char('\n'))));
        QVERIFY2(third.front().startsWith(QStringLiteral("Sent, but the connection")), qPrintable(third.front()));
        QVERIFY2(log.filter(QStringLiteral("Clear and Manual: the faults")).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        controller.clearScripts();
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->settle());
        QVERIFY(!landed);
        QCOMPARE(recordedCommands(controller, PressCases::PressMotion),
                 (QStringList{QStringLiteral("ClearFaults"), QStringLiteral("SetOpMode mode: AOM_Standby"),
                              QStringLiteral("SetOpMode axis: El mode: AOM_Manual")}));
    }

    // Its owner goes while the first step is out: the rest still goes out, nothing lands on what
    // went, and the log says what became of the press, step by step.
    void pressOutlivesItsOwner()
    {
        ControllerDouble& controller = *bench->controller;
        const auto restore = firstStepLate(controller);
        auto* owner = new QWidget;
        auto* button = new QPushButton(QStringLiteral("Clear and Manual"), owner);
        const auto motion = service<MotionClientService>(*bench->data);
        using Lines = QList<int>;
        QList<PressStep<Lines>> steps{{QStringLiteral("the faults"),
                                       [motion](Lines& codes) {
                                           codes << motion->clearFaults().code();
                                           return true;
                                       }},
                                      {QStringLiteral("the azimuth mode"),
                                       [motion](Lines& codes) {
                                           codes << motion->setOpMode(Az, AOM_Manual).code();
                                           return true;
                                       }}};
        bool landed = false;
        QVERIFY(sendPressSteps<Lines>(*bench->data, owner, button, QStringLiteral("Clear and Manual"), steps,
                                      [&landed](const Lines&) { landed = true; }));
        QVERIFY(controller.waitForCalls(PressCases::PressMotion + "ClearFaults", 1, ModelBench::Timeout));
        delete owner;
        QVERIFY(releaseHeldCall(controller, PressCases::PressMotion + "ClearFaults"));
        // Given from the landing of the first, on the GUI thread.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.calls(PressCases::PressMotion + "SetOpMode").empty(), 20000);
        QVERIFY(bench->settle());
        QVERIFY(!landed);
        const QStringList said = LogCapture::all().filter(QStringLiteral("Clear and Manual"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front().endsWith(QStringLiteral("Clear and Manual: Answered: the faults, the azimuth mode.")),
                 qPrintable(said.front()));
        controller.clearScripts();
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestPressCommand)

#include "tst_presscommand.moc"
