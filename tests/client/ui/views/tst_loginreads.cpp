#include "connection/ControllerWatch.h"
#include "services/LogClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/panels/AxisDialPanel.h"
#include "ui/panels/TrackChannelPanel.h"
#include "ui/views/StandardView.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/GainWidget.h"
#include "ui/widgets/NotificationButton.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/UnreadMark.h"
#include "ui/windows/MenuBar.h"
#include "ui/windows/StatusBar.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include "log.pb.h"
#include "motion.pb.h"
#include "system.pb.h"
#include "track.pb.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string LoginReadsStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string LoginReadsTrack = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string LoginReadsMotion = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string LoginReadsName = "/Zelvorin.Norvex.System.GrpcService/GetSystemName";
const std::string LoginReadsLog = "/Zelvorin.Norvex.Log.GrpcService/GetEnable";

// What the operator sees at login: the menu bar, the status bar and the standard view, as a
// control window holds them.
struct Views
{
    explicit Views(AppData& data)
        : menu(data)
        , bar(data)
        , view(data)
    {
    }

    QLabel* systemLabel() { return bar.findChild<QLabel*>(QStringLiteral("system")); }
    TrackChannelPanel* track() { return view.findChild<TrackChannelPanel*>(); }
    AxisDialPanel* dial(Axis axis)
    {
        for (AxisDialPanel* panel : view.findChildren<AxisDialPanel*>())
            if (panel->dial()->label() == (axis == Az ? QStringLiteral("Azimuth") : QStringLiteral("Elevation")))
                return panel;
        return nullptr;
    }

    QPushButton* logButton() { return menu.findChild<QPushButton*>(QStringLiteral("log")); }
    // The L/S band's gain of the RSSI panel.
    GainWidget* gain() { return view.findChildren<GainWidget*>().value(0); }

    MenuBar menu;
    StatusBar bar;
    StandardView view;
};

QString plain(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The controller's own values, none of them the client's defaults.
void serveControllerValues(ControllerDouble& controller)
{
    auto name = std::make_shared<Norvex::System::GetSystemNameReply>();
    name->set_name("Kestrel");
    CallScript named;
    named.reply = name;
    controller.script(LoginReadsName, named);
    Norvex::Track::SetMpcRequest mpc;
    mpc.set_enable(true);
    mpc.set_angle(1.5);
    controller.setValues(LoginReadsTrack + "SetMpc", mpc);
    Norvex::Track::SetRateMemoryRequest rate;
    rate.set_enable(true);
    rate.set_timeout(5000);
    rate.set_filterperiod(2000);
    controller.setValues(LoginReadsTrack + "SetRateMemory", rate);
    for (const auto& [type, value] : {std::pair{Norvex::Motion::SoftPositionNegative, 10.0},
                                      std::pair{Norvex::Motion::SoftPositionPositive, 170.0}}) {
        Norvex::Motion::SetLimitRequest limit;
        limit.set_axis(El);
        limit.set_type(type);
        limit.set_value(value);
        controller.setValues(LoginReadsMotion + "SetLimit", limit);
    }
    Norvex::Track::SetGainRequest gain;
    gain.set_band(GB_LS);
    gain.set_mode(GM_High);
    controller.setValues(LoginReadsTrack + "SetGain", gain);
    auto logging = std::make_shared<Norvex::Log::GetEnableReply>();
    logging->set_enable(true);
    CallScript logs;
    logs.reply = logging;
    controller.script(LoginReadsLog, logs);
    auto enabled = std::make_shared<Norvex::Motion::GetPositionLimitsEnableReply>();
    enabled->set_enable(true);
    CallScript limitsOn;
    limitsOn.reply = enabled;
    controller.script(LoginReadsMotion + "GetLimitsEnable", limitsOn);
}

// One value the views read at login: the method that reads it, how often the views call it at
// a login, what the field shows of it and whether it is marked unread.
struct LoginRead
{
    const char* name;
    std::string method;
    int readsPerLogin;
    std::function<QString(Views&)> shown;
    std::function<bool(Views&)> unread;
    QString controllers; // what the field shows once read
};

std::vector<LoginRead> loginReadRows(const QString& host)
{
    const auto mpcFields = [](Views& views) {
        return isMarkedUnread(views.track()->mpc()) && isMarkedUnread(views.track()->mpcAngle());
    };
    return {
        {"status bar name", LoginReadsName, 1, [](Views& views) { return plain(views.systemLabel()->text()); },
         [](Views& views) { return isMarkedUnread(views.systemLabel()); },
         QStringLiteral("System:Kestrel (%1)").arg(host)},
        {"MPC Angle", LoginReadsTrack + "GetMpc", 1, [](Views& views) { return views.track()->mpcAngle()->text(); },
         mpcFields, QStringLiteral("1.500")},
        {"MPC", LoginReadsTrack + "GetMpc", 1, [](Views& views) { return onOff(views.track()->mpc()->isChecked()); },
         mpcFields, QStringLiteral("on")},
        {"Rate Mem.", LoginReadsTrack + "GetRateMemory", 1,
         [](Views& views) {
             return QStringLiteral("%1 %2 %3")
                 .arg(onOff(views.track()->rateMemory()->isChecked()), views.track()->rateMemoryTime()->text(),
                      views.track()->rateMemoryFilter()->text());
         },
         [](Views& views) {
             return isMarkedUnread(views.track()->rateMemory()) && isMarkedUnread(views.track()->rateMemoryTime());
         },
         QStringLiteral("on 5000 ms 2000 ms")},
        // Both dials read both soft limits; the elevation dial shows the ones served.
        {"dial limits", LoginReadsMotion + "GetLimit", 4,
         [](Views& views) {
             const Dial* dial = views.dial(El)->dial();
             return dial->limitsEnabled() ? QStringLiteral("%1 to %2").arg(dial->minLimit()).arg(dial->maxLimit())
                                          : QStringLiteral("none");
         },
         [](Views& views) { return isMarkedUnread(views.dial(El)->dial()) && !views.dial(El)->limitsRead(); },
         QStringLiteral("10 to 170")},
        // Both bands' gains are read.
        {"LNA gain", LoginReadsTrack + "GetGain", 2,
         [](Views& views) {
             for (const char* button : {"hiButton", "mdButton", "loButton"})
                 if (views.gain()->findChild<QPushButton*>(QLatin1String(button))->isChecked())
                     return QString::fromLatin1(button);
             return QStringLiteral("none");
         },
         [](Views& views) { return isMarkedUnread(views.gain()->findChild<QPushButton*>(QStringLiteral("hiButton"))); },
         QStringLiteral("hiButton")},
        {"log button", LoginReadsLog, 1, [](Views& views) { return onOff(views.logButton()->isChecked()); },
         [](Views& views) { return isMarkedUnread(views.logButton()); }, QStringLiteral("on")},
    };
}

} // namespace

class TestLoginReads : public QObject
{
    Q_OBJECT

public:
    explicit TestLoginReads(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedReadIsTriedAgain();
    void triesEndAndTheNextStartReadsAfresh();

private:
    bool loggedIn();

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestLoginReads::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestLoginReads::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->startServing());
}

void TestLoginReads::cleanup()
{
    bench.reset();
}

bool TestLoginReads::loggedIn()
{
    return bench->connectAndLogin() && bench->startStreams(LoginReadsStatusStream);
}

// A read that fails at login (here refused twice, as a controller still marked not answering
// refuses it) is tried again after the stream back-off; meanwhile the field says it is unread
// instead of showing a default as the controller's, and then shows what the controller holds.
void TestLoginReads::failedReadIsTriedAgain()
{
    const QString host = QString::fromStdString(bench->controller->target());
    for (const LoginRead& row : loginReadRows(host)) {
        const QByteArray name(row.name);
        bench->controller->clearScripts();
        bench->controller->clearCalls();
        CallScript refused;
        refused.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
        refused.times = 2 * row.readsPerLogin;
        bench->controller->script(row.method, refused);
        serveControllerValues(*bench->controller);

        Views views(*bench->data);
        QVERIFY2(loggedIn(), name.constData());
        QTRY_VERIFY2_WITH_TIMEOUT(row.unread(views), name.constData(), 10000);
        QVERIFY2(row.shown(views) != row.controllers, name.constData());

        QTRY_COMPARE_WITH_TIMEOUT(row.shown(views), row.controllers, 15000);
        QVERIFY2(!row.unread(views), name.constData());
        // Three tries in all: two refused, the last answered (the other dial's may land a moment later).
        QTRY_COMPARE(int(bench->controller->calls(row.method).size()), bench->data->clientChannel.limits().listTries * row.readsPerLogin);
        bench->stopStreams();
    }
}

// Reads that keep failing stop after three tries and leave the field unread; the streams' next
// start reads afresh. A stop of the streams during the wait ends the tries.
void TestLoginReads::triesEndAndTheNextStartReadsAfresh()
{
    auto limits = bench->data->clientChannel.watch()->limits();
    limits.streamRetryFirst = std::chrono::milliseconds(100);
    limits.streamRetryLongest = std::chrono::milliseconds(200);
    bench->data->clientChannel.watch()->setLimits(limits);
    CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
    bench->controller->script(LoginReadsName, refused);
    serveControllerValues(*bench->controller);

    Views views(*bench->data);
    QVERIFY(loggedIn());
    // The tries wait on the GUI thread's timers: the event loop runs while the test waits.
    const auto nameReads = [this] { return int(bench->controller->calls(LoginReadsName).size()); };
    QTRY_COMPARE_WITH_TIMEOUT(nameReads(), bench->data->clientChannel.limits().listTries, 10000);
    QVERIFY(loadsSettle(views.bar));
    QVERIFY(isMarkedUnread(views.systemLabel()));
    QCOMPARE(plain(views.systemLabel()->text()),
             QStringLiteral("System:name not read (%1)").arg(QString::fromStdString(bench->controller->target())));
    // Well past the wait a fourth try would have had.
    QTest::qWait(1000);
    QCOMPARE(nameReads(), bench->data->clientChannel.limits().listTries);

    // The streams start again: read afresh, now answered.
    bench->controller->clearScripts();
    serveControllerValues(*bench->controller);
    emit bench->data->clientChannel.streamsStarted();
    QTRY_VERIFY(!isMarkedUnread(views.systemLabel()));
    QVERIFY(plain(views.systemLabel()->text()).startsWith(QStringLiteral("System:Kestrel")));

    // Refused at the next login and the streams stop during the wait: no try follows.
    limits.streamRetryFirst = std::chrono::milliseconds(500);
    bench->data->clientChannel.watch()->setLimits(limits);
    bench->controller->clearCalls();
    bench->controller->clearScripts();
    bench->controller->script(LoginReadsName, refused);
    emit bench->data->clientChannel.streamsStarted();
    QTRY_VERIFY(nameReads() == 1 && isMarkedUnread(views.systemLabel()));
    emit bench->data->clientChannel.streamsStopped();
    QTest::qWait(1500);
    QCOMPARE(nameReads(), 1);
}

NORVEX_ISOLATED_TEST_MAIN(TestLoginReads)
#include "tst_loginreads.moc"
