#include "ui/widgets/ChoiceCommand.h"
#include "services/TrackClientService.h"

#include "ErrorWatch.h"
#include "LogCapture.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

// Named, not anonymous: the tests of this folder are compiled as one unit.
namespace ChoiceCases {

const std::string ChoiceTrack = "/Zelvorin.Norvex.Track.GrpcService/";

// A switch toggled `clicks` times while the first toggle is out, from off; the controller
// takes or refuses every one; what reaches it, what the operator is told and what the switch ends
// showing.
struct ChoiceRow
{
    const char* tag;
    int clicks;
    bool refused;
    QStringList sent;
    int reports;
    bool endsOn;
};

// clang-format off
const std::vector<ChoiceRow> choiceRows = {
    {"one, taken",      1, false, {"SetPositionMemory enable: true"},                                   0, true},
    {"two, taken",      2, false, {"SetPositionMemory enable: true", "SetPositionMemory"},              0, false},
    {"three, taken",    3, false, {"SetPositionMemory enable: true", "SetPositionMemory enable: true"}, 0, true},
    {"two, refused",    2, true,  {"SetPositionMemory enable: true", "SetPositionMemory"},              2, false},
    {"three, refused",  3, true,  {"SetPositionMemory enable: true", "SetPositionMemory enable: true"}, 2, false},
};
// clang-format on

} // namespace ChoiceCases

class TestChoiceCommand : public QObject
{
    Q_OBJECT

public:
    explicit TestChoiceCommand(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<TrackClientService>());
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
    }
    void cleanupTestCase() { bench.reset(); }

    void lastChoiceGoesOut_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("modelSlots");
        for (const bool modelSlots : {false, true})
            for (int row = 0; row < int(ChoiceCases::choiceRows.size()); ++row)
                QTest::addRow("%s%s", ChoiceCases::choiceRows[size_t(row)].tag, modelSlots ? ", a model's" : "")
                    << row << modelSlots;
    }

    // Toggles while the first is out are not lost: the newest goes out once the one before landed
    // (one still waiting is replaced), the switch shows the operator's choice meanwhile, and the
    // controller's answer to the last one after; every refusal that went out is reported by name.
    // The same holds for the slots of an owner that is no widget (a model's), reported by the
    // host that shows it.
    void lastChoiceGoesOut()
    {
        using namespace ChoiceCases;
        QFETCH(int, row);
        QFETCH(bool, modelSlots);
        const ChoiceRow& entry = choiceRows[size_t(row)];
        ControllerDouble& controller = *bench->controller;
        controller.clearScripts();
        CallScript late;
        late.delay = std::chrono::milliseconds(400);
        if (entry.refused) {
            late.statusCode = 10;
            late.description = "busy";
        }
        controller.script(ChoiceTrack + "SetPositionMemory", late);
        controller.clearCalls();

        QWidget host;
        auto* box = new QCheckBox(QStringLiteral("Position Memory"), &host);
        const auto track = service<TrackClientService>(*bench->data);
        const QString heading = QStringLiteral("Failed to set position memory. The following errors occurred: <br>");
        QObject model;
        auto* held = new ChoiceSlots(*bench->data, &model);
        if (modelSlots)
            reportChoices(*bench->data, &host, *held, heading);
        QObject::connect(box, &QCheckBox::clicked, &host, [&, box](bool on) {
            const QString label = on ? QStringLiteral("Position Memory On -") : QStringLiteral("Position Memory Off -");
            // What the controller holds after a refusal: off, as at first.
            const auto settled = [box](bool carriedOut) {
                if (!carriedOut)
                    box->setChecked(false);
            };
            if (!modelSlots) {
                sendChoice(
                    *bench->data, &host, box, QStringLiteral("positionMemory"), track, heading, label,
                    [on](TrackClientService& found) { return found.setPositionMemory(on); }, settled);
                return;
            }
            held->choose(
                QStringLiteral("positionMemory"), box,
                [track, on, label] {
                    return CommandLines{{label, track->setPositionMemory(on)}};
                },
                [settled](const CommandLines& answers, bool latest) {
                    if (latest)
                        settled(!answers.value(0).second);
                },
                QStringLiteral("Position Memory"));
        });

        ErrorWatch watch;
        for (int click = 0; click < entry.clicks; ++click) {
            box->click();
            // The operator's choice shows while it waits.
            QCOMPARE(box->isChecked(), click % 2 == 0);
        }
        // One choice at a time: the newer ones wait in the slot until the one out landed, which
        // cannot be before the event loop runs again.
        QVERIFY(recordedCommands(controller, ChoiceTrack).size() <= 1);
        QCOMPARE(box->cursor().shape(), Qt::BusyCursor);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(controller, ChoiceTrack), entry.sent, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!box->testAttribute(Qt::WA_SetCursor), 20000);
        QVERIFY(bench->settle());
        QTRY_COMPARE(watch.seen.shown, entry.reports);
        QCOMPARE(recordedCommands(controller, ChoiceTrack), entry.sent);
        QCOMPARE(box->isChecked(), entry.endsOn);
        QVERIFY(!box->testAttribute(Qt::WA_SetCursor));
        if (entry.refused) {
            QCOMPARE(watch.every.first(), QStringLiteral("Position Memory On - busy"));
            QCOMPARE(watch.every.last(), entry.clicks % 2 ? QStringLiteral("Position Memory On - busy")
                                                          : QStringLiteral("Position Memory Off - busy"));
        }
    }

    // A model shown by two hosts: each answer is told once (a second report would open as soon as
    // the first closed), by the host shown, and by the other once that one went.
    void modelChoiceToldOnceByOneHost()
    {
        using namespace ChoiceCases;
        ControllerDouble& controller = *bench->controller;
        controller.clearScripts();
        CallScript refused;
        refused.statusCode = 10;
        refused.description = "busy";
        controller.script(ChoiceTrack + "SetPositionMemory", refused);
        const auto track = service<TrackClientService>(*bench->data);
        QObject model;
        auto* choices = new ChoiceSlots(*bench->data, &model);
        QWidget hidden;
        auto shown = std::make_unique<QWidget>();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        reportChoices(*bench->data, &hidden, *choices, QStringLiteral("Hidden host"));
        reportChoices(*bench->data, shown.get(), *choices, QStringLiteral("Shown host"));
        const auto choose = [&](bool on) {
            choices->choose(
                QStringLiteral("positionMemory"), nullptr,
                [track, on] {
                    return CommandLines{{QStringLiteral("Position Memory -"), track->setPositionMemory(on)}};
                },
                {}, QStringLiteral("Position Memory"));
        };

        ErrorWatch watch;
        choose(true);
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen.shown, 1, 20000);
        QCOMPARE(watch.seen.message, QStringLiteral("Shown host"));
        QCOMPARE(watch.seen.errors, QStringLiteral("Position Memory - busy"));
        shown.reset();
        choose(false);
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen.shown, 2, 20000);
        QCOMPARE(watch.seen.message, QStringLiteral("Hidden host"));
        QVERIFY(bench->settle());
        QCOMPARE(watch.seen.shown, 2);
    }

    void waitingChoiceWhenTheOwnerGoes_data()
    {
        QTest::addColumn<bool>("modelSlots");
        QTest::addColumn<QStringList>("sent");
        const QString on = QStringLiteral("SetPositionMemory enable: true");
        QTest::addRow("a control's host") << false << QStringList({on, on});
        QTest::addRow("a model") << true << QStringList({on});
    }

    // The owner goes while a choice is out and another waits: nothing lands on what went. A
    // control's host gives up the answers only, so both go out in the order given; the slots of a
    // model, which goes with the application, drop the waiting one.
    void waitingChoiceWhenTheOwnerGoes()
    {
        using namespace ChoiceCases;
        QFETCH(bool, modelSlots);
        QFETCH(QStringList, sent);
        ControllerDouble& controller = *bench->controller;
        controller.clearScripts();
        CallScript late;
        late.delay = std::chrono::milliseconds(300);
        controller.script(ChoiceTrack + "SetPositionMemory", late);
        controller.clearCalls();
        const auto track = service<TrackClientService>(*bench->data);
        int landed = 0;
        {
            QWidget host;
            auto* held = new ChoiceSlots(*bench->data, &host);
            for (const bool on : {true, false, true}) {
                if (!modelSlots) {
                    sendChoice(
                        *bench->data, &host, nullptr, QStringLiteral("positionMemory"), track,
                        QStringLiteral("heading"), QStringLiteral("Position Memory -"),
                        [on](TrackClientService& found) { return found.setPositionMemory(on); },
                        [&landed](bool) { ++landed; });
                    continue;
                }
                held->choose(
                    QStringLiteral("positionMemory"), nullptr,
                    [track, on] {
                        return CommandLines{{QStringLiteral("Position Memory -"), track->setPositionMemory(on)}};
                    },
                    [&landed](const CommandLines&, bool) { ++landed; });
            }
            // The later choices wait behind the first as the host goes.
            QVERIFY(recordedCommands(controller, ChoiceTrack).size() <= 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(controller, ChoiceTrack).size(), sent.size(), 20000);
        QVERIFY(bench->settle());
        QCOMPARE(recordedCommands(controller, ChoiceTrack), sent);
        QCOMPARE(landed, 0);
    }

    // A change of server while a choice is out and another waits: neither reaches the next
    // controller, the waiting one is named in the log, nothing lands, and the setting takes the
    // next choice at once there.
    void choicesEndWithTheirConnection()
    {
        using namespace ChoiceCases;
        ControllerDouble& controller = *bench->controller;
        controller.clearScripts();
        CallScript late;
        late.delay = std::chrono::milliseconds(1500);
        controller.script(ChoiceTrack + "SetPositionMemory", late);
        controller.clearCalls();
        QTemporaryDir where;
        QVERIFY(where.isValid());
        const std::unique_ptr<ControllerDouble> next = bench->anotherController(where);
        QVERIFY(next->start());
        const auto track = service<TrackClientService>(*bench->data);
        QWidget host;
        int landed = 0;
        const auto choose = [&](bool on) {
            sendChoice(
                *bench->data, &host, nullptr, QStringLiteral("positionMemory"), track, QStringLiteral("heading"),
                QStringLiteral("Position Memory -"),
                [on](TrackClientService& found) { return found.setPositionMemory(on); }, [&landed](bool) { ++landed; });
        };
        choose(true);
        choose(false);
        QVERIFY(controller.waitForRequests(ChoiceTrack + "SetPositionMemory", 1, ModelBench::Timeout));
        LogCapture::install();
        LogCapture::clear();
        const bool changed = bench->changeTo(*next);
        const int said = LogCapture::count(QStringLiteral("Not sent, the connection to %1 ended: Position Memory")
                                               .arg(QString::fromStdString(controller.target())));
        LogCapture::uninstall();
        QVERIFY(changed);
        // The one that waited is named: it never went out, here or there.
        QCOMPARE(said, 1);

        // The slot is free: the next choice goes out at once to the next controller.
        choose(true);
        QVERIFY(next->waitForRequests(ChoiceTrack + "SetPositionMemory", 1, ModelBench::Timeout));
        QTRY_COMPARE_WITH_TIMEOUT(landed, 1, 20000);
        QVERIFY(bench->settle());
        QCOMPARE(recordedCommands(*next, ChoiceTrack), QStringList({"SetPositionMemory enable: true"}));
        QCOMPARE(recordedCommands(controller, ChoiceTrack), QStringList({"SetPositionMemory enable: true"}));
        QVERIFY(bench->changeTo(controller));
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestChoiceCommand)

#include "tst_choicecommand.moc"
