#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/panels/AxisDialPanel.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/panels/RssiPanel.h"
#include "ui/panels/TrackChannelPanel.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/GainWidget.h"
#include "ui/widgets/SwitchButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "RssiPanelParts.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string PanelLoadsMotion = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string PanelLoadsSystem = "/Zelvorin.Norvex.System.GrpcService/";
const std::string PanelLoadsTrack = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string PanelLoadsStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

template <class Message>
std::shared_ptr<const google::protobuf::Message> panelReply(std::function<void(Message&)> fill)
{
    auto message = std::make_shared<Message>();
    fill(*message);
    return message;
}

std::vector<HeldRead> panelLoadRows()
{
    return {
        {"axis dial limits", PanelLoadsMotion + "GetLimitsEnable",
         panelReply<Norvex::Motion::GetPositionLimitsEnableReply>([](auto& r) { r.set_enable(true); }),
         [](AppData& data) { return new AxisDialPanel(data, Az); },
         [](QWidget* w) { return yesNo(static_cast<AxisDialPanel*>(w)->dial()->limitsEnabled()); }, "no", "yes"},
        {"axis mode system type", PanelLoadsSystem + "GetSystemType",
         panelReply<Norvex::System::GetSystemTypeReply>([](auto& r) { r.set_type(Norvex::System::ST_Pointer); }),
         [](AppData& data) { return new AxisModePanel(data); },
         [](QWidget* w) { return yesNo(w->findChild<QAbstractButton*>(QStringLiteral("mode5Axis2"))->isVisibleTo(w)); },
         "yes", "no"},
        {"rssi channel count", PanelLoadsTrack + "GetChannelCount",
         panelReply<Norvex::Track::GetChannelCountReply>([](auto& r) { r.set_count(4); }),
         [](AppData& data) { return new RssiPanel(data); },
         [](QWidget* w) { return yesNo(!Testing::RssiParts::bankButton(*static_cast<RssiPanel*>(w), 1)->isHidden()); }, "yes", "no"},
        {"track settings", PanelLoadsTrack + "GetMpc", panelReply<Norvex::Track::GetMpcReply>([](auto& r) {
             r.set_enable(true);
             r.set_angle(12.5);
         }),
         [](AppData& data) { return new TrackChannelPanel(data); },
         [](QWidget* w) { return QString::number(static_cast<TrackChannelPanel*>(w)->mpcAngle()->value()); }, "0",
         "12.5"},
        {"lna gain", PanelLoadsTrack + "GetGain",
         panelReply<Norvex::Track::GetGainReply>([](auto& r) { r.set_mode(GM_High); }),
         [](AppData& data) { return new GainWidget(data, GB_C); },
         [](QWidget* w) { return QString::number(static_cast<GainWidget*>(w)->mode()); },
         QString::number(int(GM_Medium)), QString::number(int(GM_High))},
    };
}

// A panel whose setting the operator changes while the read is out: what the operator set stays,
// though the read (answered with `reply`) says otherwise.
struct PanelEditRow
{
    const char* tag;
    std::string method;
    std::shared_ptr<const google::protobuf::Message> reply;
    std::function<QWidget*(AppData&)> build;
    std::function<void(QWidget*)> edit;
    std::function<QString(QWidget*)> shown;
    QString edited;
    std::string command; // the setter the edit sent
};

} // namespace

class TestPanelLoads : public QObject
{
    Q_OBJECT

public:
    explicit TestPanelLoads(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowDoesNotWait();
    void goneWhileReading();
    void operatorsSettingSurvivesALateRead();
    void readsGoOutSideBySide();

private:
    bool login() { return bench->connectAndLogin() && bench->startStreams(PanelLoadsStatusStream); }

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestPanelLoads::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestPanelLoads::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(login());
}

void TestPanelLoads::cleanup()
{
    bench.reset();
}

// Built while the controller is slow to answer, a panel is there at once with what it showed
// before; what the controller answers lands later.
void TestPanelLoads::windowDoesNotWait()
{
    ownersDoNotWait(*bench, panelLoadRows());
}

// A panel that goes while the controller holds its read ends the read with it; nothing lands on
// what is gone (ASan sees any use after free).
void TestPanelLoads::goneWhileReading()
{
    ownersGoneWhileReading(*bench, panelLoadRows());
}

// A setting the operator changes while a read is out was sent; the read that lands later (with
// what the controller held before) leaves it as the operator set it.
void TestPanelLoads::operatorsSettingSurvivesALateRead()
{
    const PanelEditRow rows[] = {
        {"track settings", PanelLoadsTrack + "GetMpc",
         panelReply<Norvex::Track::GetMpcReply>([](auto& r) { r.set_enable(false); }),
         [](AppData& data) { return new TrackChannelPanel(data); },
         [](QWidget* w) { static_cast<TrackChannelPanel*>(w)->mpc()->click(); },
         [](QWidget* w) { return yesNo(static_cast<TrackChannelPanel*>(w)->mpc()->isChecked()); }, "yes", "SetMpc"},
        {"lna gain", PanelLoadsTrack + "GetGain",
         panelReply<Norvex::Track::GetGainReply>([](auto& r) { r.set_mode(GM_High); }),
         [](AppData& data) { return new GainWidget(data, GB_C); },
         [](QWidget* w) { w->findChild<QAbstractButton*>(QStringLiteral("loButton"))->click(); },
         [](QWidget* w) { return QString::number(static_cast<GainWidget*>(w)->mode()); }, QString::number(int(GM_Low)),
         "SetGain"},
    };
    for (const PanelEditRow& row : rows) {
        holdRead(*bench->controller, row.method, row.reply);
        // Taken without an event, so only the panel itself can keep what the operator set.
        bench->controller->script(PanelLoadsTrack + row.command, CallScript());
        std::unique_ptr<QWidget> panel(row.build(*bench->data));
        QVERIFY2(bench->controller->waitForCalls(row.method, 1, ModelBench::Timeout), row.tag);
        QVERIFY2(pendingLoads(*panel) > 0, row.tag);
        row.edit(panel.get());
        QVERIFY2(bench->controller->waitForRequests(PanelLoadsTrack + row.command, 1, ModelBench::Timeout), row.tag);
        QVERIFY2(loadsSettle(*panel), row.tag);
        QCoreApplication::sendPostedEvents();
        QVERIFY2(row.shown(panel.get()) == row.edited,
                 qPrintable(QStringLiteral("%1: %2").arg(row.tag, row.shown(panel.get()))));
    }
}

// The reads a panel makes when its streams start do not wait for each other's answers: over a slow
// link each costs one round trip, not one per read.
void TestPanelLoads::readsGoOutSideBySide()
{
    const SideBySideReads rows[] = {
        {"axis dial limits",
         {PanelLoadsMotion + "GetLimitsEnable", PanelLoadsMotion + "GetLimit", PanelLoadsMotion + "GetLimit"},
         [](AppData& data) { return std::make_unique<AxisDialPanel>(data, Az); }},
        {"track settings",
         {PanelLoadsTrack + "GetMpc", PanelLoadsTrack + "GetRateMemory", PanelLoadsTrack + "GetPositionMemory"},
         [](AppData& data) { return std::make_unique<TrackChannelPanel>(data); }},
        {"rssi count and receiver choice", {PanelLoadsTrack + "GetChannelCount", PanelLoadsTrack + "GetAutoRxSelect"},
         [](AppData& data) { return std::make_unique<RssiPanel>(data); }},
    };
    for (const SideBySideReads& row : rows) {
        Testing::readsGoOutSideBySide(*bench, row);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(bench->startStreams(PanelLoadsStatusStream), row.tag);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestPanelLoads)
#include "tst_panelloads.moc"
