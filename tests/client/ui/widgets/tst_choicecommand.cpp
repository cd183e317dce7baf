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
        for (int row = 0; row < int(ChoiceCases::choiceRows.size()); ++row)
            QTest::addRow("%s", ChoiceCases::choiceRows[size_t(row)].tag) << row;
    }

    // Toggles while the first is out are not lost: the newest goes out once the one before landed
    // (one still waiting is replaced), the switch shows the operator's choice meanwhile, and the
    // controller's answer to the last one after; every refusal that went out is reported by name.
    void lastChoiceGoesOut()
    {
        using namespace ChoiceCases;
        QFETCH(int, row);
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
        QObject::connect(box, &QCheckBox::clicked, &host, [&, box](bool on) {
            sendChoice(
                *bench->data, &host, box, QStringLiteral("positionMemory"), track,
                QStringLiteral("Failed to set position memory. The following errors occurred: <br>"),
                on ? QStringLiteral("Position Memory On -") : QStringLiteral("Position Memory Off -"),
                [on](TrackClientService& found) { return found.setPositionMemory(on); },
                [box](bool carriedOut) {
                    // What the controller holds after a refusal: off, as at first.
                    if (!carriedOut)
                        box->setChecked(false);
                });
        });

        ErrorWatch watch;
        for (int click = 0; click < entry.clicks; ++click) {
            box->click();
            // The operator's choice shows while it waits.
            QCOMPARE(box->isChecked(), click % 2 == 0);
        }
        QVERIFY(ChoiceCommands::of(*bench->data, &host).busy(QStringLiteral("positionMemory")));
        QCOMPARE(box->cursor().shape(), Qt::BusyCursor);
        QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(controller, ChoiceTrack), entry.sent, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ChoiceCommands::of(*bench->data, &host).busy(QStringLiteral("positionMemory")),
                                 20000);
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

    // The host goes while a choice is out and another waits: both still go out, in the order
    // given, and nothing lands on what went.
    void waitingChoiceGoesOutWhenTheHostGoes()
    {
        using namespace ChoiceCases;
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
            for (const bool on : {true, false, true})
                sendChoice(
                    *bench->data, &host, nullptr, QStringLiteral("positionMemory"), track, QStringLiteral("heading"),
                    QStringLiteral("Position Memory -"),
                    [on](TrackClientService& found) { return found.setPositionMemory(on); },
                    [&landed](bool) { ++landed; });
            QVERIFY(ChoiceCommands::of(*bench->data, &host).waiting(QStringLiteral("positionMemory")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(controller, ChoiceTrack),
                                  QStringList({"SetPositionMemory enable: true", "SetPositionMemory enable: true"}),
                                  20000);
        QVERIFY(bench->settle());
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
                [on](TrackClientService& found) { return found.setPositionMemory(on); },
                [&landed](bool) { ++landed; });
        };
        choose(true);
        choose(false);
        QVERIFY(ChoiceCommands::of(*bench->data, &host).waiting(QStringLiteral("positionMemory")));
        QVERIFY(controller.waitForRequests(ChoiceTrack + "SetPositionMemory", 1, ModelBench::Timeout));
        LogCapture::install();
        LogCapture::clear();
        const bool changed = bench->changeTo(*next);
        const int said = LogCapture::count(QStringLiteral("Not sent, the connection ended: Position Memory"));
        LogCapture::uninstall();
        QVERIFY(changed);
        QCOMPARE(said, 1);
        QVERIFY(!ChoiceCommands::of(*bench->data, &host).busy(QStringLiteral("positionMemory")));
        QVERIFY(!ChoiceCommands::of(*bench->data, &host).waiting(QStringLiteral("positionMemory")));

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
