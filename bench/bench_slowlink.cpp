// The client's main window against the controller double behind a far, slow or stalled link,
// logged in through the login dialog as the operator does: how long the GUI thread goes without
// running its event loop, measured from a thread outside it, and what the operator sees
// meanwhile. Targets: 200 ms each way, Login to every view and page loaded within 3 s and no
// stretch over 250 ms but the operator's own Login; a list that trickles or goes silent: no
// stretch over 250 ms, the login held, a keep-alive every second; a stall: shown within 2 s, a
// command given meanwhile sent and reported within the silence limit, no stretch over 250 ms, all
// back within 2 s of its end; a stream
// reopened every second: no call to other services; cut every 30 s with quiet event streams: every
// stream open again within 1.5 s of READY, each opened once per connection; a list silent after 5 of
// 30: the incomplete state shown within the idle limit, a second try, all 30 rows once it answers.
// The operator's own commands: a command pressed 50 ms into a stall, no stretch over 100 ms and its
// report within 2 s; Login pressed at a silent controller, no stretch over 100 ms and the dialog
// saying it waits; 100 alternating mode commands pressed at once reach the controller in that
// order; a joystick held for 10 s over 200 ms each way, no stretch over 50 ms, at most one velocity
// per axis out, the released stick's stop the last velocity within 0.5 s; a settings Apply of 7
// setters over 200 ms each way, no stretch over 50 ms. 300 ms each way: Login to every view loaded in
// a few round trips, no "not answering" in 60 s of normal work, a command's report within a round
// trip and 0.2 s, a stall shown within 2.5 s; a cut at 200 or 300 ms each way back without the
// Login dialog, every stream open again within 1.5 s of READY. 300 ms each way to a controller whose
// streams send once every 5 s: no "not answering" in 60 s of normal work, a stall shown within 2.5 s
// and gone within a round trip and 0.2 s of its end, a command given meanwhile reaching the
// controller, 10 cuts of 1 s back without the Login dialog. The same over a lossy hop (3 % of the
// chunks held 0.2 to 1.0 s longer): no "not answering" in 60 s, a stall shown within 3 s; with every
// connection reset every 0.7 s as it stalls: a stall shown within 5 s; and over a
// link that slows from 300 to 500 ms each way: no "not answering" after it slowed. A quiet
// controller whose keep-alive is answered in time is not probed, and one that refuses every probe at
// once is probed at most once per probeAfter. An Apply of twelve setters given as the controller
// stalls: reported within the silence limit and a second, no setter reaching it after the report.
//
//   bench_slowlink [--short] [--login-timeout SECONDS] [--seed N] [scenario ...]
//
// Scenarios (all by default): latency, cuts, quiet-cuts, trickle, silent, silent-retry, stall,
// reopen, press, loginstall, order, joystick, apply, press-after-apply, far, far-cuts, far-quiet,
// far-lossy, far-flapping, far-slowing, quiet-probes, apply-into-stall. --short runs each for a fraction of its
// time. The double forgets a login whose keep-alives stop for the login timeout (20 s unless
// given), as a controller lets it expire. --seed picks the lossy link's holds (1 unless given).
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"
#include "tls/TlsExit.h"

#include "ControllerDouble.h"
#include "DelayedLink.h"
#include "Scheduler.h"

#include "app/AppData.h"
#include "app/InputManager.h"
#include "connection/ClientChannel.h"
#include "connection/ControllerWatch.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ListReadNotice.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/dialogs/ServerSelectionDialog.h"
#include "services/MotionClientService.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/TrackPanel.h"
#include "ui/widgets/SettingsForm.h"
#include "ui/windows/MainWindow.h"

#include "common.pb.h"
#include "designate.pb.h"
#include "log.pb.h"
#include "motion.pb.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

using MonoClock = std::chrono::steady_clock;

const std::string KeepAlivePath = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
const std::string LoginPath = "/Zelvorin.Norvex.Auth.GrpcService/Login";
const std::string DesignatesPath = "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates";
const std::string LogFilesPath = "/Zelvorin.Norvex.Log.GrpcService/GetFiles";
const std::string MotionEventsPath = "/Zelvorin.Norvex.Motion.GrpcService/GetEvents";
const std::string SetOpModePath = "/Zelvorin.Norvex.Motion.GrpcService/SetOpMode";
const std::string MoveVelocityPath = "/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity";
const std::string SetLimitPath = "/Zelvorin.Norvex.Motion.GrpcService/SetLimit";
// The reads the liveness probe may ask with; the window loads neither at login.
const std::string ProbeMethods[] = {"/Zelvorin.Norvex.System.GrpcService/GetActionState",
                                    "/Zelvorin.Norvex.System.GrpcService/GetVersion"};
const QString NotAnswering = QStringLiteral("The controller is not answering");
constexpr int Designates = 3;
constexpr int LogFiles = 2;
constexpr double StatusRateHz = 50.0;

double millis(MonoClock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

QString msText(double ms)
{
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', 0);
}

QString msText(MonoClock::duration duration)
{
    return msText(millis(duration));
}

// Runs the GUI thread's events for `ms`.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool pumpUntil(const std::function<bool()>& done, MonoClock::duration timeout)
{
    const MonoClock::time_point end = MonoClock::now() + timeout;
    while (!done()) {
        if (MonoClock::now() >= end)
            return false;
        pump(5);
    }
    return true;
}

// A watcher thread posts a ping to an object on the GUI thread every 10 ms, one at a time, and
// takes the time until the GUI thread's event loop answers it: the stretches it ran nothing.
class GuiPings
{
public:
    struct Figures
    {
        double longestMs = 0.0;
        double p99Ms = 0.0;
        int pings = 0;
    };

    GuiPings()
        : target(*this)
    {
    }

    ~GuiPings() { stop(); }

    void start()
    {
        quit = false;
        thread = std::thread([this] { watch(); });
    }

    void stop()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    // The stretches that overlap [from, to], each counted only inside it; an unanswered ping
    // counts up to now. The 99th percentile is of the pings sent inside the window.
    Figures over(MonoClock::time_point from, MonoClock::time_point to) const
    {
        std::lock_guard lock(mutex);
        Figures figures;
        std::vector<double> latencies;
        const auto take = [&](MonoClock::time_point sent, MonoClock::time_point answered) {
            const MonoClock::time_point start = std::max(sent, from);
            const MonoClock::time_point end = std::min(answered, to);
            if (end > start)
                figures.longestMs = std::max(figures.longestMs, millis(end - start));
            if (sent >= from && sent <= to)
                latencies.push_back(millis(answered - sent));
        };
        for (const Sample& sample : samples)
            take(sample.sent, sample.answered);
        if (outstanding)
            take(outstandingSince, MonoClock::now());
        figures.pings = int(latencies.size());
        if (!latencies.empty()) {
            std::sort(latencies.begin(), latencies.end());
            const size_t rank = std::min(latencies.size() - 1, size_t(double(latencies.size()) * 0.99));
            figures.p99Ms = latencies[rank];
        }
        return figures;
    }

private:
    struct Sample
    {
        MonoClock::time_point sent;
        MonoClock::time_point answered;
    };

    class Ping : public QEvent
    {
    public:
        static Type kind()
        {
            static const Type registered = Type(QEvent::registerEventType());
            return registered;
        }
        explicit Ping(quint64 sequence)
            : QEvent(kind())
            , sequence(sequence)
        {
        }
        const quint64 sequence;
    };

    class Target : public QObject
    {
    public:
        explicit Target(GuiPings& owner)
            : owner(owner)
        {
        }
        bool event(QEvent* event) override
        {
            if (event->type() != Ping::kind())
                return QObject::event(event);
            {
                std::lock_guard lock(owner.mutex);
                owner.answeredSequence = static_cast<Ping*>(event)->sequence;
            }
            owner.wake.notify_all();
            return true;
        }
        GuiPings& owner;
    };

    void watch()
    {
        quint64 sequence = 0;
        std::unique_lock lock(mutex);
        while (!quit) {
            const MonoClock::time_point sent = MonoClock::now();
            ++sequence;
            outstanding = true;
            outstandingSince = sent;
            QCoreApplication::postEvent(&target, new Ping(sequence));
            wake.wait(lock, [&] { return quit || answeredSequence == sequence; });
            if (answeredSequence != sequence)
                break;
            outstanding = false;
            samples.push_back({sent, MonoClock::now()});
            wake.wait_until(lock, sent + 10ms, [&] { return quit; });
        }
    }

    Target target;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Sample> samples;
    quint64 answeredSequence = 0;
    bool outstanding = false;
    MonoClock::time_point outstandingSince;
    bool quit = false;
    std::thread thread;
};

struct Figure
{
    QString scenario;
    QString name;
    QString value;
    QString target;
};

std::vector<Figure> table;

void report(const QString& scenario, const QString& name, const QString& value, const QString& target = {})
{
    table.push_back({scenario, name, value, target});
    std::fprintf(stderr, "  %s: %s\n", qPrintable(name), qPrintable(value));
}

void reportPings(const QString& scenario, const GuiPings::Figures& pings, const QString& label = {})
{
    report(scenario, QStringLiteral("GUI pings: longest stretch%1").arg(label), msText(pings.longestMs),
           QStringLiteral("<= 250 ms"));
    report(scenario, QStringLiteral("GUI pings: 99th percentile%1").arg(label), msText(pings.p99Ms));
}

// A call that loads what the window shows: anything but the login, the keep-alive and the live streams.
bool isLoad(const std::string& method)
{
    if (method == KeepAlivePath || method == LoginPath
        || std::find(std::begin(ProbeMethods), std::end(ProbeMethods), method) != std::end(ProbeMethods))
        return false;
    const std::string name = method.substr(method.rfind('/') + 1);
    return name != "GetEvents" && name != "GetStatus" && name != "GetData" && name != "Logout";
}

struct Loads
{
    int calls = 0;
    int running = 0;
    int mostAtOnce = 0;
    std::optional<MonoClock::time_point> lastArrived;
    std::optional<MonoClock::time_point> lastEnded;
};

Loads loadsSince(const ControllerDouble& controller, MonoClock::time_point from)
{
    Loads loads;
    std::vector<std::pair<MonoClock::time_point, int>> edges;
    for (const RecordedCall& call : controller.calls()) {
        if (call.arrived < from || !isLoad(call.method))
            continue;
        ++loads.calls;
        loads.lastArrived = std::max(loads.lastArrived.value_or(call.arrived), call.arrived);
        edges.emplace_back(call.arrived, 1);
        if (call.ended) {
            loads.lastEnded = std::max(loads.lastEnded.value_or(*call.ended), *call.ended);
            edges.emplace_back(*call.ended, -1);
        } else {
            ++loads.running;
        }
    }
    std::sort(edges.begin(), edges.end());
    int atOnce = 0;
    for (const auto& [when, change] : edges) {
        atOnce += change;
        loads.mostAtOnce = std::max(loads.mostAtOnce, atOnce);
    }
    return loads;
}

struct KeepAlives
{
    int count = 0;
    double longestGapMs = 0.0;
};

// Keep-alives that reached the double in [from, to], and the longest wait between two (or from
// `from` to the first, or from the last to `to`).
KeepAlives keepAlivesBetween(const ControllerDouble& controller, MonoClock::time_point from, MonoClock::time_point to)
{
    KeepAlives result;
    MonoClock::time_point previous = from;
    for (const RecordedCall& call : controller.calls(KeepAlivePath)) {
        if (call.arrived < from || call.arrived > to)
            continue;
        ++result.count;
        result.longestGapMs = std::max(result.longestGapMs, millis(call.arrived - previous));
        previous = call.arrived;
    }
    result.longestGapMs = std::max(result.longestGapMs, millis(to - previous));
    return result;
}

// "/Zelvorin.Norvex.Motion.GrpcService/GetLimit" -> "Motion.GetLimit"
std::string shortName(const std::string& method)
{
    const size_t slash = method.rfind('/');
    std::string service = method.substr(0, slash);
    service = service.substr(service.find('.', service.find('.') + 1) + 1);
    return service.substr(0, service.find('.')) + "." + method.substr(slash + 1);
}

struct Probes
{
    int count = 0;
    std::optional<double> shortestGapMs; // between two arrivals, of whichever method
    QString methods;                     // "System.GetActionState 12", or "none"
};

// The probe's calls that reached the double in [from, to]: the calls of either method it may ask
// with, which the window makes no other way once its loads settled.
Probes probesBetween(const ControllerDouble& controller, MonoClock::time_point from, MonoClock::time_point to)
{
    Probes probes;
    std::vector<MonoClock::time_point> arrivals;
    QStringList methods;
    for (const std::string& method : ProbeMethods) {
        int count = 0;
        for (const RecordedCall& call : controller.calls(method))
            if (call.arrived >= from && call.arrived <= to) {
                ++count;
                arrivals.push_back(call.arrived);
            }
        if (count > 0)
            methods << QStringLiteral("%1 %2").arg(QString::fromStdString(shortName(method))).arg(count);
        probes.count += count;
    }
    std::sort(arrivals.begin(), arrivals.end());
    for (size_t index = 1; index < arrivals.size(); ++index) {
        const double gap = millis(arrivals[index] - arrivals[index - 1]);
        probes.shortestGapMs = std::min(probes.shortestGapMs.value_or(gap), gap);
    }
    probes.methods = methods.isEmpty() ? QStringLiteral("none") : methods.join(QStringLiteral(", "));
    return probes;
}

// The client's warnings (each lost stream logs its end) are counted, not printed.
int warnings = 0;
QtMessageHandler previousHandler = nullptr;

void quietLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (type == QtWarningMsg) {
        ++warnings;
        return;
    }
    previousHandler(type, context, message);
}

template <class Dialog>
Dialog* visibleWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The stall notice anywhere the operator looks but an error report.
bool showsNotAnswering()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<ErrorDialog*>(window))
            continue;
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(NotAnswering))
                return true;
    }
    return false;
}

// The double stalled (and left so) and the notice waited for up to 15 s.
struct StallShown
{
    MonoClock::time_point stalled;
    std::optional<MonoClock::time_point> shown;
    QString after() const { return shown ? msText(*shown - stalled) : QStringLiteral("not within 15 s"); }
};

StallShown stallUntilShown(ControllerDouble& controller)
{
    StallShown stall{MonoClock::now(), std::nullopt};
    controller.setStalled(true);
    pumpUntil(
        [&] {
            if (!stall.shown && showsNotAnswering())
                stall.shown = MonoClock::now();
            return stall.shown.has_value() || MonoClock::now() - stall.stalled >= 15s;
        },
        60s);
    return stall;
}

QString errorReportText(const ErrorDialog& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QStringLiteral(" / "));
}

std::vector<std::shared_ptr<const google::protobuf::Message>> designates(int count)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int index = 0; index < count; ++index) {
        auto item = std::make_shared<Norvex::Designate::Designate>();
        item->set_guid("designate-" + std::to_string(index));
        item->set_name("Target " + std::to_string(index));
        item->mutable_hcs()->set_az(10.0 * index);
        item->mutable_hcs()->set_el(20.0);
        items.push_back(item);
    }
    return items;
}

std::vector<std::shared_ptr<const google::protobuf::Message>> logFiles(int count)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int index = 0; index < count; ++index) {
        auto item = std::make_shared<Norvex::Log::GetFilesReply>();
        item->set_id("log-" + std::to_string(index));
        item->set_name("log" + std::to_string(index) + ".csv");
        item->set_size(1024 * (index + 1));
        item->set_datetime(1700000000 + index);
        items.push_back(item);
    }
    return items;
}

// The double behind the link and the main window that trusts it, as in a fresh install: its own
// settings, the double's authority in the working directory.
struct Session
{
    bool open(std::chrono::milliseconds delay, std::chrono::seconds loginTimeout)
    {
        if (!settings.isValid() || !directory.isValid())
            return fail(QStringLiteral("no temporary directory"));
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
        QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        controller = std::make_unique<ControllerDouble>(options);
        if (!controller->start())
            return fail(QStringLiteral("the controller double did not start"));
        controller->setLoginTimeout(loginTimeout);
        controller->setStreamItems(DesignatesPath, designates(Designates));
        controller->setStreamItems(LogFilesPath, logFiles(LogFiles));
        controller->runAntenna(statusRateHz);
        controller->setStreamCadence(streamCadence);
        link = std::make_unique<DelayedLink>(controller->target(), delay);
        link->setHolds(heldFraction, 200ms, 1000ms, holdSeed);
        if (!link->start())
            return fail(QStringLiteral("the link did not start"));
        home = QDir::currentPath();
        QDir::setCurrent(directory.path());
        window = std::make_unique<MainWindow>();
        window->show();
        return true;
    }

    // Opens, logs in and waits for the loads to settle; otherwise reports why under `scenario`.
    bool openLoggedIn(const QString& scenario, std::chrono::milliseconds delay, std::chrono::seconds loginTimeout,
                      MonoClock::duration settleWithin = 60s)
    {
        if (open(delay, loginTimeout) && showLogin() && login() && settle(loginPressed, 2s, settleWithin))
            return true;
        report(scenario, QStringLiteral("run"),
               QStringLiteral("failed: ")
                   + (error.isEmpty() ? QStringLiteral("the loads did not settle") : error));
        return false;
    }

    // Picks the controller behind the link in server selection and waits for the login dialog.
    bool showLogin()
    {
        if (!pumpUntil([] { return visibleWindow<ServerSelectionDialog>() != nullptr; }, 10s))
            return fail(QStringLiteral("server selection did not show"));
        visibleWindow<ServerSelectionDialog>()->onConnectRequested(QString::fromStdString(link->target()));
        if (!pumpUntil([] { return visibleWindow<LoginDialog>() != nullptr; }, 30s))
            return fail(QStringLiteral("the login dialog did not show"));
        return true;
    }

    // Types the credentials and presses Login; true once the dialog went and the streams opened.
    bool login()
    {
        LoginDialog* dialog = visibleWindow<LoginDialog>();
        if (!dialog)
            return fail(QStringLiteral("no login dialog"));
        dialog->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("operator"));
        dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
        const size_t loginsBefore = controller->calls(LoginPath).size();
        loginPressed = MonoClock::now();
        dialog->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
        if (!pumpUntil(
                [&] {
                    return visibleWindow<LoginDialog>() == nullptr && controller->openStreams({}) > 0
                           && controller->calls(LoginPath).size() > loginsBefore;
                },
                60s))
            return fail(QStringLiteral("the login did not go through"));
        const RecordedCall call = controller->calls(LoginPath).back();
        // Its reply reached the client one way later than the double finished it.
        loginAnswered = call.ended ? *call.ended + link->delay() : MonoClock::now();
        return true;
    }

    // The login dialog is back: the login was lost.
    bool loginLost() const { return visibleWindow<LoginDialog>() != nullptr; }

    // Waits until the calls the window made since `from` to load what it shows are answered and no
    // new one came for `quietFor`; false after `timeout`.
    bool settle(MonoClock::time_point from, MonoClock::duration quietFor, MonoClock::duration timeout)
    {
        MonoClock::time_point lastPoll{};
        return pumpUntil(
            [&] {
                if (MonoClock::now() - lastPoll < 50ms)
                    return false;
                lastPoll = MonoClock::now();
                return quiet(from, quietFor);
            },
            timeout);
    }

    // Every load call since `from` answered, and none new for `quietFor`.
    bool quiet(MonoClock::time_point from, MonoClock::duration quietFor) const
    {
        const Loads loads = loadsSince(*controller, from);
        if (loads.running > 0 || !loads.lastArrived)
            return false;
        const MonoClock::time_point last = std::max(*loads.lastArrived, loads.lastEnded.value_or(from));
        return MonoClock::now() - last >= quietFor;
    }

    bool fail(const QString& why)
    {
        error = why;
        return false;
    }

    ~Session()
    {
        if (window) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<ErrorDialog*>(widget))
                    dialog->reject();
            window->appData().clientChannel.disconnectFromHost();
            QThreadPool::globalInstance()->waitForDone(30000);
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        link.reset();
        if (controller)
            controller->stopAntenna();
        controller.reset();
        if (!home.isEmpty())
            QDir::setCurrent(home);
    }

    // How often the double streams its status, and every other stream (0: only what is pushed).
    double statusRateHz = StatusRateHz;
    std::chrono::milliseconds streamCadence{0};
    // The fraction of the link's chunks held 0.2 to 1.0 s longer, as over a lossy hop.
    double heldFraction = 0.0;
    std::uint32_t holdSeed = 1;
    QTemporaryDir settings;
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<DelayedLink> link;
    std::unique_ptr<MainWindow> window;
    QString home;
    QString error;
    MonoClock::time_point loginPressed;
    MonoClock::time_point loginAnswered;
};

struct Settings
{
    bool quick = false;
    std::chrono::seconds loginTimeout{20};
    std::uint32_t seed = 1; // of a lossy link's holds
};

// Far: 200 ms each way from the login on. Loaded: the designate and log file lists shown, and
// every call the window made to load what it shows answered, the last reply one way on its way
// back, with no new one for 2 s.
void latency(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("latency");
    const std::chrono::milliseconds delay = 200ms;
    Session session;
    if (!session.open(delay, settings.loginTimeout) || !session.showLogin() || !session.login()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    AppData& data = session.window->appData();
    std::optional<MonoClock::time_point> rowsShown;
    bool lost = false;
    MonoClock::time_point lastPoll{};
    const bool settled = pumpUntil(
        [&] {
            lost = lost || session.loginLost();
            if (!rowsShown && data.designateModel.rowCount() >= Designates && data.logListModel.rowCount() >= LogFiles)
                rowsShown = MonoClock::now();
            if (!rowsShown || MonoClock::now() - lastPoll < 50ms)
                return false;
            lastPoll = MonoClock::now();
            return session.quiet(session.loginPressed, 2s);
        },
        settings.quick ? 90s : 180s);
    const MonoClock::time_point end = MonoClock::now();
    const Loads loads = loadsSince(*session.controller, session.loginPressed);
    if (settled) {
        const MonoClock::time_point loaded = std::max(*rowsShown, *loads.lastEnded + delay);
        report(name, QStringLiteral("Login to every view and page loaded"), msText(loaded - session.loginPressed),
               QStringLiteral("<= 3000 ms"));
    } else {
        report(name, QStringLiteral("Login to every view and page loaded"),
               QStringLiteral("not within %1 s").arg(millis(end - session.loginPressed) / 1000.0, 0, 'f', 0),
               QStringLiteral("<= 3000 ms"));
    }
    report(name, QStringLiteral("Login's own call, press to reply"),
           msText(session.loginAnswered - session.loginPressed));
    report(name, QStringLiteral("load calls / most at once"),
           QStringLiteral("%1 / %2").arg(loads.calls).arg(loads.mostAtOnce));
    // Loads that went out a round trip or more after the login's reply waited for another's answer.
    QStringList late;
    for (const RecordedCall& call : session.controller->calls()) {
        if (call.arrived < session.loginPressed || !isLoad(call.method))
            continue;
        const double after = millis(call.arrived - delay - session.loginAnswered);
        if (after >= millis(2 * delay) - 50)
            late << QStringLiteral("%1 +%2").arg(QString::fromStdString(shortName(call.method))).arg(after, 0, 'f', 0);
    }
    report(name, QStringLiteral("loads sent a round trip or more after the Login reply"),
           late.isEmpty() ? QStringLiteral("none") : late.join(QStringLiteral(", ")));
    reportPings(name, pings.over(session.loginPressed, end), QStringLiteral(" (Login's own included)"));
    reportPings(name, pings.over(session.loginAnswered, end), QStringLiteral(" after the Login reply"));
    const KeepAlives keepAlives = keepAlivesBetween(*session.controller, session.loginAnswered, end);
    report(name, QStringLiteral("keep-alives: count / longest gap"),
           QStringLiteral("%1 in %2 s / %3")
               .arg(keepAlives.count)
               .arg(millis(end - session.loginAnswered) / 1000.0, 0, 'f', 1)
               .arg(msText(keepAlives.longestGapMs)),
           QStringLiteral("~1 s"));
    report(name, QStringLiteral("login held"),
           lost || session.loginLost() ? QStringLiteral("no") : QStringLiteral("yes"), QStringLiteral("yes"));
}

// Far, and the link cut every 30 s (down 2 s each time); the operator logs in whenever the login
// dialog shows.
void cuts(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("cuts");
    Session session;
    if (!session.open(200ms, settings.loginTimeout) || !session.showLogin() || !session.login()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    const MonoClock::duration length = settings.quick ? 40s : 160s;
    const MonoClock::duration every = settings.quick ? 15s : 30s;
    const MonoClock::time_point start = session.loginAnswered;
    // The link keeps its own time, however long the window is frozen.
    std::atomic_int cutCount{0};
    Scheduler timeline;
    for (MonoClock::time_point when = start + every; when < start + length; when += every)
        timeline.at(when, [&] {
            session.link->cut(2s);
            ++cutCount;
        });
    int logins = 0;
    MonoClock::time_point lastLogin{};
    const StatusModel& model = session.window->appData().statusModel;
    qint64 statusesBefore = model.receivedCount();
    pumpUntil(
        [&] {
            const MonoClock::time_point now = MonoClock::now();
            LoginDialog* dialog = visibleWindow<LoginDialog>();
            // Once a second at most: a login refused while the link is down shows in the dialog.
            if (dialog && now - lastLogin >= 1s) {
                lastLogin = now;
                dialog->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("operator"));
                dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
                dialog->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
                ++logins;
            }
            return now - start >= length;
        },
        length + 120s);
    const MonoClock::time_point end = MonoClock::now();
    report(name, QStringLiteral("run"),
           QStringLiteral("%1 s, %2 cuts, %3 logins again")
               .arg(millis(end - start) / 1000.0, 0, 'f', 0)
               .arg(cutCount.load())
               .arg(logins));
    reportPings(name, pings.over(start, end));
    const KeepAlives keepAlives = keepAlivesBetween(*session.controller, start, end);
    report(name, QStringLiteral("keep-alives: count / longest gap"),
           QStringLiteral("%1 in %2 s / %3")
               .arg(keepAlives.count)
               .arg(millis(end - start) / 1000.0, 0, 'f', 0)
               .arg(msText(keepAlives.longestGapMs)),
           QStringLiteral("~1 s, but while cut"));
    report(name, QStringLiteral("statuses reaching the model per second"),
           QString::number(double(model.receivedCount() - statusesBefore) / (millis(end - start) / 1000.0), 'f', 1),
           QStringLiteral("~%1 but while cut").arg(StatusRateHz, 0, 'f', 0));
}

// A stream that reads live: the event and status streams.
bool isLiveStream(const std::string& method)
{
    const std::string name = method.substr(method.rfind('/') + 1);
    return name == "GetEvents" || name == "GetStatus";
}

// Near, and the link cut every 30 s for 3 minutes (dropped and taken back at once) while the event
// streams carry nothing; the operator logs in whenever the login dialog shows. After each cut:
// from the channel's new connection through the link (READY follows its handshake) until every
// stream open before is open again, and how often each stream was opened per connection.
void quietCuts(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("quiet-cuts");
    Session session;
    if (!session.openLoggedIn(name, 0ms, settings.loginTimeout))
        return;
    ControllerDouble& controller = *session.controller;
    std::set<std::string> streams;
    for (const auto& [method, count] : controller.openStreamsByMethod())
        if (isLiveStream(method))
            streams.insert(method);
    const MonoClock::duration length = settings.quick ? 45s : 180s;
    const MonoClock::duration every = settings.quick ? 15s : 30s;
    const MonoClock::time_point start = MonoClock::now();
    struct Cut
    {
        MonoClock::time_point at;
        int accepted = 0; // connections the link had accepted before it
    };
    std::mutex cutMutex;
    std::vector<Cut> cutsAt;
    Scheduler timeline;
    for (MonoClock::time_point when = start + every; when < start + length; when += every)
        timeline.at(when, [&] {
            const int accepted = session.link->acceptedConnections();
            std::lock_guard lock(cutMutex);
            // A drop the link takes back at once, so the channel is back inside its one-second
            // state poll (the `cuts` scenario keeps it down 2 s).
            session.link->cut(0s);
            cutsAt.push_back({MonoClock::now(), accepted});
        });
    size_t handled = 0;
    std::optional<MonoClock::time_point> linkBack;
    std::vector<double> backMs;
    int notBack = 0;
    MonoClock::time_point lastLogin{};
    int logins = 0;
    pumpUntil(
        [&] {
            const MonoClock::time_point now = MonoClock::now();
            if (LoginDialog* dialog = visibleWindow<LoginDialog>(); dialog && now - lastLogin >= 1s) {
                lastLogin = now;
                dialog->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("operator"));
                dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
                dialog->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
                ++logins;
            }
            std::optional<Cut> cut;
            {
                std::lock_guard lock(cutMutex);
                if (handled < cutsAt.size())
                    cut = cutsAt[handled];
            }
            if (cut) {
                // The channel's new connection: READY follows its handshake, a few ms on this link.
                if (!linkBack && session.link->acceptedConnections() > cut->accepted)
                    linkBack = now;
                const std::map<std::string, int> open = controller.openStreamsByMethod();
                const bool allOpen = std::all_of(streams.begin(), streams.end(), [&](const std::string& method) {
                    const auto found = open.find(method);
                    return found != open.end() && found->second > 0;
                });
                if (linkBack && allOpen) {
                    backMs.push_back(millis(now - *linkBack));
                    ++handled;
                    linkBack.reset();
                } else if (now - cut->at >= every - 1s) {
                    ++notBack;
                    ++handled;
                    linkBack.reset();
                }
            }
            std::lock_guard lock(cutMutex);
            return now - start >= length && handled >= cutsAt.size();
        },
        length + 120s);
    const MonoClock::time_point end = MonoClock::now();
    std::vector<MonoClock::time_point> cuts;
    {
        std::lock_guard lock(cutMutex);
        for (const Cut& cut : cutsAt)
            cuts.push_back(cut.at);
    }
    // Opens of each stream between two cuts (a connection each).
    int mostOpens = 0;
    std::vector<MonoClock::time_point> edges = {start};
    edges.insert(edges.end(), cuts.begin(), cuts.end());
    edges.push_back(end);
    for (size_t index = 1; index + 1 < edges.size(); ++index)
        for (const std::string& method : streams) {
            int opens = 0;
            for (const RecordedCall& call : controller.calls(method))
                opens += call.arrived >= edges[index] && call.arrived < edges[index + 1] ? 1 : 0;
            mostOpens = std::max(mostOpens, opens);
        }
    const double longest = backMs.empty() ? 0.0 : *std::max_element(backMs.begin(), backMs.end());
    QStringList each;
    for (const double ms : backMs)
        each << QString::number(ms / 1000.0, 'f', 1);
    report(name, QStringLiteral("run"),
           QStringLiteral("%1 s, %2 cuts, %3 streams, %4 logins again")
               .arg(millis(end - start) / 1000.0, 0, 'f', 0)
               .arg(cuts.size())
               .arg(streams.size())
               .arg(logins));
    report(name, QStringLiteral("new connection to every stream open, per cut (s)"),
           each.join(QStringLiteral(", ")) + (notBack ? QStringLiteral("; %1 not back").arg(notBack) : QString()));
    report(name, QStringLiteral("new connection to every stream open, longest"), msText(longest),
           QStringLiteral("<= 1500 ms"));
    report(name, QStringLiteral("opens per stream per connection, most"), QString::number(mostOpens),
           QStringLiteral("1"));
    reportPings(name, pings.over(start, end));
}

// The designate list stops after 5 of 30 (the call stays open and silent); the second read gets
// all 30.
void silentRetry(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("silent-retry");
    constexpr int count = 30;
    Session session;
    if (!session.open(0ms, settings.loginTimeout)) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    const auto all = designates(count);
    session.controller->setStreamItems(DesignatesPath, all);
    session.controller->setStreamItemsFor(1, DesignatesPath, {all.begin(), all.begin() + 5}, std::nullopt);
    if (!session.showLogin() || !session.login()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    const AppData& data = session.window->appData();
    const MonoClock::time_point start = session.loginAnswered;
    std::optional<MonoClock::time_point> marked;
    std::optional<MonoClock::time_point> shown;
    std::optional<MonoClock::time_point> filled;
    int partlyShown = 0;
    pumpUntil(
        [&] {
            const int rows = data.designateModel.rowCount();
            if (rows > 0 && rows < count)
                partlyShown = std::max(partlyShown, rows);
            if (!marked && data.designateModel.isIncomplete())
                marked = MonoClock::now();
            if (!shown)
                for (const ListReadNotice* notice : session.window->findChildren<ListReadNotice*>())
                    if (notice->isVisible() && !notice->text().isEmpty())
                        shown = MonoClock::now();
            if (!filled && rows == count)
                filled = MonoClock::now();
            return filled.has_value();
        },
        settings.quick ? 60s : 90s);
    const MonoClock::time_point stop = MonoClock::now();
    report(name, QStringLiteral("list marked incomplete"),
           marked ? QStringLiteral("after %1").arg(msText(*marked - start)) : QStringLiteral("never"),
           QStringLiteral("within the idle limit (30 s)"));
    // The standard view shows its designates panel only in designate mode.
    report(name, QStringLiteral("notice on a visible list"),
           shown ? QStringLiteral("after %1").arg(msText(*shown - start)) : QStringLiteral("none visible"));
    report(name, QStringLiteral("designate reads asked"),
           QString::number(session.controller->calls(DesignatesPath).size()), QStringLiteral(">= 2"));
    report(name, QStringLiteral("rows shown"),
           QStringLiteral("%1 of %2%3%4")
               .arg(data.designateModel.rowCount())
               .arg(count)
               .arg(filled ? QStringLiteral(", all after %1").arg(msText(*filled - start)) : QString())
               .arg(partlyShown ? QStringLiteral("; %1 shown as the list meanwhile").arg(partlyShown) : QString()),
           QStringLiteral("30, never 5"));
    reportPings(name, pings.over(start, stop));
}

// The designates and the log files arrive one item every 2 s (`silent`: 5 items, then the
// streams stay open and send nothing).
void slowLists(const Settings& settings, const GuiPings& pings, bool silent)
{
    const QString name = silent ? QStringLiteral("silent") : QStringLiteral("trickle");
    const int count = silent ? 5 : settings.quick ? 8 : 45;
    const std::chrono::milliseconds interval = silent ? 100ms : 2000ms;
    const std::optional<grpc::Status> end = silent ? std::nullopt : std::optional<grpc::Status>(grpc::Status::OK);
    Session session;
    if (!session.open(0ms, settings.loginTimeout)) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    session.controller->setStreamItems(DesignatesPath, designates(count), end, interval);
    session.controller->setStreamItems(LogFilesPath, logFiles(count), end, interval);
    if (!session.showLogin() || !session.login()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    AppData& data = session.window->appData();
    const MonoClock::time_point start = session.loginAnswered;
    // Silent lists are watched past the client's idle limit for a list (30 s) for each of them.
    const MonoClock::duration watch = silent ? (settings.quick ? 40s : 75s) : count * interval * 2 + 30s;
    std::optional<MonoClock::time_point> lostAt;
    std::optional<MonoClock::time_point> complete;
    pumpUntil(
        [&] {
            if (!lostAt && session.loginLost())
                lostAt = MonoClock::now();
            if (!complete && data.designateModel.rowCount() >= count && data.logListModel.rowCount() >= count)
                complete = MonoClock::now();
            return MonoClock::now() - start >= watch || (complete && MonoClock::now() - *complete >= 3s);
        },
        watch + 120s);
    const MonoClock::time_point stop = MonoClock::now();
    report(name, QStringLiteral("lists"),
           QStringLiteral("%1 items %2 ms apart%3; watched %4 s")
               .arg(count)
               .arg(interval.count())
               .arg(silent ? QStringLiteral(", then silent") : QString())
               .arg(millis(stop - start) / 1000.0, 0, 'f', 0));
    reportPings(name, pings.over(start, stop));
    report(name, QStringLiteral("login held"),
           lostAt ? QStringLiteral("no: the login dialog came back after %1 s")
                        .arg(millis(*lostAt - start) / 1000.0, 0, 'f', 1)
                  : QStringLiteral("yes"),
           QStringLiteral("yes"));
    const KeepAlives keepAlives = keepAlivesBetween(*session.controller, start, stop);
    report(name, QStringLiteral("keep-alives: count / longest gap"),
           QStringLiteral("%1 in %2 s / %3")
               .arg(keepAlives.count)
               .arg(millis(stop - start) / 1000.0, 0, 'f', 0)
               .arg(msText(keepAlives.longestGapMs)),
           QStringLiteral("~1 s"));
    report(name, QStringLiteral("rows shown: designates / log files"),
           QStringLiteral("%1 / %2 of %3%4")
               .arg(data.designateModel.rowCount())
               .arg(data.logListModel.rowCount())
               .arg(count)
               .arg(complete ? QStringLiteral(", all after %1 s").arg(millis(*complete - start) / 1000.0, 0, 'f', 1)
                             : QString()));
}

// The controller stops answering (its connection and HTTP/2 pings stay) for 20 s; 3 s in, the
// operator presses Standby (azimuth) on the mode panel.
void stall(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("stall");
    Session session;
    if (!session.openLoggedIn(name, 0ms, settings.loginTimeout))
        return;
    MainWindow& window = *session.window;
    const StatusModel& model = window.appData().statusModel;
    QAbstractButton* standby = nullptr;
    for (QAbstractButton* button :
         window.findChildren<QAbstractButton*>(QStringLiteral("mode%1Axis%2").arg(int(AOM_Standby)).arg(int(Az))))
        if (button->isVisible())
            standby = button;
    const MonoClock::duration length = settings.quick ? 15s : 20s;

    // The controller keeps its own time: the release comes on time however long the window is frozen.
    std::atomic_bool releasedFlag{false};
    std::atomic<MonoClock::time_point> released{};
    Scheduler timeline;
    const MonoClock::time_point stalled = MonoClock::now();
    session.controller->setStalled(true);
    timeline.at(stalled + length, [&] {
        released = MonoClock::now();
        session.controller->setStalled(false);
        releasedFlag = true;
    });
    std::optional<MonoClock::time_point> shown;
    bool lost = false;
    const auto watch = [&] {
        if (!shown && showsNotAnswering())
            shown = MonoClock::now();
        lost = lost || session.loginLost();
    };
    pumpUntil(
        [&] {
            watch();
            return MonoClock::now() - stalled >= 3s;
        },
        60s);

    QString command;
    if (!standby || !standby->isEnabled()) {
        command = standby ? QStringLiteral("the Standby button is disabled") : QStringLiteral("no Standby button");
    } else {
        const size_t sentBefore = session.controller->calls(SetOpModePath).size();
        std::optional<MonoClock::time_point> failure;
        QString failureText;
        // The report waits for the operator in a loop of its own: read it and close it as one would.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (ErrorDialog* dialog = visibleWindow<ErrorDialog>()) {
                if (!failure) {
                    failure = MonoClock::now();
                    failureText = errorReportText(*dialog);
                }
                dialog->reject();
            }
        });
        closer.start();
        const MonoClock::time_point pressed = MonoClock::now();
        standby->click();
        const MonoClock::time_point returned = MonoClock::now();
        pumpUntil(
            [&] {
                watch();
                if (failure)
                    return true;
                return MonoClock::now() - pressed >= 12s || releasedFlag;
            },
            60s);
        const bool sent = session.controller->calls(SetOpModePath).size() > sentBefore;
        command = QStringLiteral("click returned after %1; %2; %3")
                      .arg(msText(returned - pressed))
                      .arg(failure ? QStringLiteral("failure shown after %1 (\"%2\")")
                                         .arg(msText(*failure - pressed), failureText.left(120))
                                   : QStringLiteral("no failure shown while stalled"))
                      .arg(sent ? QStringLiteral("sent to the controller") : QStringLiteral("not sent"));
    }
    pumpUntil(
        [&] {
            if (!releasedFlag)
                watch();
            return releasedFlag.load();
        },
        120s);

    // Statuses are dropped while stalled: any that arrive from now on came after the release.
    const qint64 statusesAtRelease = model.receivedCount();
    std::optional<MonoClock::time_point> back;
    pumpUntil(
        [&] {
            lost = lost || session.loginLost();
            bool keptAlive = false;
            for (const RecordedCall& call : session.controller->calls(KeepAlivePath))
                keptAlive = keptAlive || (call.arrived > released.load() && call.ended);
            if (keptAlive && model.receivedCount() > statusesAtRelease + 5 && !showsNotAnswering()
                && !session.loginLost())
                back = MonoClock::now();
            return back.has_value() || MonoClock::now() - released.load() >= 15s;
        },
        60s);
    const MonoClock::time_point end = MonoClock::now();

    report(name, QStringLiteral("stall shown (\"The controller is not answering\")"),
           shown ? msText(*shown - stalled)
                 : QStringLiteral("never (watched %1 s)").arg(millis(released.load() - stalled) / 1000.0, 0, 'f', 0),
           QStringLiteral("<= 2000 ms"));
    report(name, QStringLiteral("Standby during the stall"), command,
           QStringLiteral("sent, reported within the silence limit (<= 2000 ms)"));
    reportPings(name, pings.over(stalled, end));
    report(name, QStringLiteral("all back after the release (keep-alive answered, statuses, notice gone)"),
           back ? msText(*back - released.load()) : QStringLiteral("not within 15 s"), QStringLiteral("<= 2000 ms"));
    report(name, QStringLiteral("login held"), lost ? QStringLiteral("no") : QStringLiteral("yes"),
           QStringLiteral("yes"));
}

// The double ends Motion.GetEvents after one message each time it is opened, so the client opens
// it again every second.
void reopen(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("reopen");
    Session session;
    if (!session.openLoggedIn(name, 0ms, settings.loginTimeout))
        return;
    ControllerDouble& controller = *session.controller;
    const MonoClock::duration length = settings.quick ? 10s : 60s;
    controller.clearCalls();
    controller.setStreamItems(MotionEventsPath, {std::make_shared<Norvex::Motion::Event>()}, grpc::Status::OK);
    const MonoClock::time_point start = MonoClock::now();
    controller.endStreams(MotionEventsPath);
    pumpUntil([&] { return MonoClock::now() - start >= length; }, length + 120s);
    const MonoClock::time_point end = MonoClock::now();
    const std::map<std::string, int> counts = controller.callsByMethod();

    int reopened = 0;
    int motion = 0;
    int others = 0;
    std::vector<std::pair<int, std::string>> busiest;
    for (const auto& [method, count] : counts) {
        const std::string service = method.substr(0, method.rfind('/'));
        if (method == MotionEventsPath)
            reopened = count;
        else if (method == KeepAlivePath)
            continue;
        else if (service == "/Zelvorin.Norvex.Motion.GrpcService")
            motion += count;
        else
            others += count;
        if (method != MotionEventsPath)
            busiest.emplace_back(count, shortName(method));
    }
    std::sort(busiest.rbegin(), busiest.rend());
    QStringList top;
    for (size_t index = 0; index < std::min<size_t>(5, busiest.size()); ++index)
        top << QStringLiteral("%1 x%2").arg(QString::fromStdString(busiest[index].second)).arg(busiest[index].first);
    report(name, QStringLiteral("Motion.GetEvents opened"),
           QStringLiteral("%1 times in %2 s").arg(reopened).arg(millis(end - start) / 1000.0, 0, 'f', 0));
    report(name, QStringLiteral("calls to other services"), QString::number(others), QStringLiteral("0"));
    report(name, QStringLiteral("other calls to Motion"), QString::number(motion));
    report(name, QStringLiteral("most called"), top.join(QStringLiteral(", ")));
    reportPings(name, pings.over(start, end));
}

// Reads and closes every error window as the operator would, keeping the first one's time and text.
struct ReportCatcher
{
    ReportCatcher()
    {
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (ErrorDialog* dialog = visibleWindow<ErrorDialog>()) {
                if (!first) {
                    first = MonoClock::now();
                    text = errorReportText(*dialog);
                }
                ++count;
                dialog->reject();
            }
        });
        closer.start();
    }
    QTimer closer;
    std::optional<MonoClock::time_point> first;
    QString text;
    int count = 0;
};

QAbstractButton* modeButton(MainWindow& window, int mode, Axis axis)
{
    for (QAbstractButton* button :
         window.findChildren<QAbstractButton*>(QStringLiteral("mode%1Axis%2").arg(mode).arg(int(axis))))
        if (button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

// The controller stalls; 50 ms later the operator presses Standby (azimuth).
void press(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("press");
    Session session;
    if (!session.openLoggedIn(name, 0ms, settings.loginTimeout))
        return;
    QAbstractButton* standby = modeButton(*session.window, AOM_Standby, Az);
    if (!standby) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: no Standby button enabled"));
        return;
    }
    ReportCatcher reports;
    const MonoClock::time_point stalled = MonoClock::now();
    session.controller->setStalled(true);
    pumpUntil([&] { return MonoClock::now() - stalled >= 50ms; }, 10s);
    const MonoClock::time_point pressed = MonoClock::now();
    standby->click();
    const MonoClock::time_point returned = MonoClock::now();
    pumpUntil([&] { return reports.first.has_value(); }, settings.quick ? 15s : 20s);
    const MonoClock::time_point end = MonoClock::now();
    session.controller->setStalled(false);
    report(name, QStringLiteral("click returned after"), msText(returned - pressed));
    report(name, QStringLiteral("report after the press"),
           reports.first ? QStringLiteral("%1 (\"%2\")").arg(msText(*reports.first - pressed), reports.text.left(100))
                         : QStringLiteral("none within %1 s").arg(millis(end - pressed) / 1000.0, 0, 'f', 0),
           QStringLiteral("<= 2000 ms, not answering"));
    reportPings(name, pings.over(stalled, end));
    pumpUntil([&] { return !showsNotAnswering(); }, 15s);
}

// Whether the control shows that its command is out.
bool showsBusy(const QWidget& control)
{
    return control.testAttribute(Qt::WA_SetCursor) && control.cursor().shape() == Qt::BusyCursor;
}

// Every live stream open at the double (at least one of each method in `streams`).
bool allStreamsOpen(const ControllerDouble& controller, const std::set<std::string>& streams)
{
    const std::map<std::string, int> open = controller.openStreamsByMethod();
    return std::all_of(streams.begin(), streams.end(), [&](const std::string& method) {
        const auto found = open.find(method);
        return found != open.end() && found->second > 0;
    });
}

// A geostationary hop, 300 ms each way: Login to every view loaded, in ms and round trips; a
// stretch of normal work (statuses streaming, the keep-alive running out its 500 ms every time)
// without the stall notice; a command's report; a stall shown.
void far(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("far");
    const std::chrono::milliseconds delay = 300ms;
    const double roundTripMs = millis(2 * delay);
    Session session;
    if (!session.open(delay, settings.loginTimeout) || !session.showLogin() || !session.login()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    AppData& data = session.window->appData();
    std::optional<MonoClock::time_point> rowsShown;
    bool lost = false;
    int marks = 0;
    bool marked = false;
    const auto watchMarks = [&] {
        const bool now = showsNotAnswering();
        marks += now && !marked ? 1 : 0;
        marked = now;
        lost = lost || session.loginLost();
    };
    MonoClock::time_point lastPoll{};
    const bool settled = pumpUntil(
        [&] {
            watchMarks();
            if (!rowsShown && data.designateModel.rowCount() >= Designates && data.logListModel.rowCount() >= LogFiles)
                rowsShown = MonoClock::now();
            if (!rowsShown || MonoClock::now() - lastPoll < 50ms)
                return false;
            lastPoll = MonoClock::now();
            return session.quiet(session.loginPressed, 2s);
        },
        settings.quick ? 90s : 180s);
    const Loads loads = loadsSince(*session.controller, session.loginPressed);
    if (settled) {
        const double loadedMs = millis(std::max(*rowsShown, *loads.lastEnded + delay) - session.loginPressed);
        report(name, QStringLiteral("Login to every view loaded"),
               QStringLiteral("%1 (%2 round trips)").arg(msText(loadedMs)).arg(loadedMs / roundTripMs, 0, 'f', 1),
               QStringLiteral("a few round trips"));
    } else {
        report(name, QStringLiteral("Login to every view loaded"), QStringLiteral("did not settle"));
    }

    // Normal work: the window open, statuses streaming.
    const MonoClock::duration work = settings.quick ? 20s : 60s;
    const MonoClock::time_point workStart = MonoClock::now();
    const qint64 statusesBefore = data.statusModel.receivedCount();
    pumpUntil(
        [&] {
            watchMarks();
            return MonoClock::now() - workStart >= work;
        },
        work + 60s);
    const MonoClock::time_point workEnd = MonoClock::now();
    const KeepAlives keepAlives = keepAlivesBetween(*session.controller, workStart, workEnd);
    report(name, QStringLiteral("\"not answering\" shown during normal work"),
           QStringLiteral("%1 times in %2 s (statuses %3/s, keep-alives %4)")
               .arg(marks)
               .arg(millis(workEnd - workStart) / 1000.0, 0, 'f', 0)
               .arg(double(data.statusModel.receivedCount() - statusesBefore) / (millis(workEnd - workStart) / 1000.0),
                    0, 'f', 0)
               .arg(keepAlives.count),
           QStringLiteral("0"));

    // A command: its answer back at the client and the control ready again.
    QString command = QStringLiteral("no Standby button enabled");
    if (QAbstractButton* standby = modeButton(*session.window, AOM_Standby, Az)) {
        ReportCatcher reports;
        const size_t before = session.controller->calls(SetOpModePath).size();
        const MonoClock::time_point pressed = MonoClock::now();
        standby->click();
        bool wasBusy = showsBusy(*standby);
        std::optional<MonoClock::time_point> ready;
        pumpUntil(
            [&] {
                watchMarks();
                wasBusy = wasBusy || showsBusy(*standby);
                if (wasBusy && !showsBusy(*standby) && !ready)
                    ready = MonoClock::now();
                return ready.has_value() || reports.first.has_value();
            },
            20s);
        const std::vector<RecordedCall> calls = session.controller->calls(SetOpModePath);
        const bool answered = calls.size() > before && calls.back().ended;
        const double replyMs = answered ? millis(*calls.back().ended + delay - pressed) : -1.0;
        command = QStringLiteral("reply at the client %1, control ready %2%3")
                      .arg(answered ? msText(replyMs) : QStringLiteral("never"))
                      .arg(ready ? msText(*ready - pressed) : QStringLiteral("never"))
                      .arg(reports.first ? QStringLiteral(", report \"%1\"").arg(reports.text.left(80)) : QString());
    }
    report(name, QStringLiteral("Standby: press to report"), command,
           QStringLiteral("<= %1").arg(msText(roundTripMs + 200.0)));

    // A stall: the double answers nothing, the link stays.
    const StallShown stall = stallUntilShown(*session.controller);
    session.controller->setStalled(false);
    const MonoClock::time_point released = MonoClock::now();
    const bool cleared = pumpUntil([&] { return !showsNotAnswering(); }, 30s);
    report(name, QStringLiteral("stall shown"), stall.after(),
           QStringLiteral("<= 2500 ms"));
    report(name, QStringLiteral("notice gone after the stall"),
           cleared ? msText(MonoClock::now() - released) : QStringLiteral("not within 30 s"));
    reportPings(name, pings.over(session.loginPressed, MonoClock::now()));
    report(name, QStringLiteral("login held"), lost || session.loginLost() ? QStringLiteral("no") : QStringLiteral("yes"),
           QStringLiteral("yes"));
}

// What a run of link cuts came to: the time each took to come back, and the cuts that showed the
// Login dialog or were not back within 30 s.
struct CutsOutcome
{
    int done = 0;
    int loginsShown = 0;
    int notBack = 0;
    std::vector<double> backMs;

    QString summary(int of) const
    {
        return QStringLiteral("%1 of %2 (Login dialog %3, not back within 30 s %4)")
            .arg(int(backMs.size()))
            .arg(of)
            .arg(loginsShown)
            .arg(notBack);
    }

    QString times() const
    {
        QStringList each;
        for (const double ms : backMs)
            each << msText(ms);
        return each.isEmpty() ? QStringLiteral("-") : each.join(QStringLiteral(", "));
    }
};

// Where a cut's time back is counted from: the cut, or the link's first new connection after it.
enum class CutsFrom { Cut, NewConnection };

// `cuts` cuts of the link, each `length` long, 12 s apart; a cut is back once every stream open
// before them is open again. A cut that shows the Login dialog is logged in again, as the operator
// would, and the run goes on.
CutsOutcome cutLink(Session& session, std::chrono::milliseconds delay, int cuts, std::chrono::milliseconds length,
                    CutsFrom from)
{
    ControllerDouble& controller = *session.controller;
    std::set<std::string> streams;
    for (const auto& [method, count] : controller.openStreamsByMethod())
        if (isLiveStream(method))
            streams.insert(method);
    CutsOutcome outcome;
    for (int cut = 0; cut < cuts; ++cut) {
        ++outcome.done;
        // Work goes on a while first: the streams have been open longer than a stream takes to
        // prove itself.
        pumpUntil([] { return false; }, 12s);
        const int accepted = session.link->acceptedConnections();
        const MonoClock::time_point at = MonoClock::now();
        session.link->cut(length);
        bool loginShown = false;
        std::optional<MonoClock::time_point> linkBack;
        std::optional<MonoClock::time_point> allBack;
        const auto start = [&]() -> std::optional<MonoClock::time_point> {
            return from == CutsFrom::Cut ? std::optional(at) : linkBack;
        };
        pumpUntil(
            [&] {
                loginShown = loginShown || session.loginLost();
                if (!linkBack && session.link->acceptedConnections() > accepted)
                    linkBack = MonoClock::now();
                // Streams still open on the double from before the cut end one way later.
                if (start() && MonoClock::now() - *start() > length + delay && allStreamsOpen(controller, streams))
                    allBack = MonoClock::now();
                return allBack.has_value() || loginShown;
            },
            30s);
        if (loginShown) {
            ++outcome.loginsShown;
            if (!session.login() || !session.settle(MonoClock::now(), 2s, 60s))
                break;
            continue;
        }
        if (allBack && start())
            outcome.backMs.push_back(millis(*allBack - *start()));
        else
            ++outcome.notBack;
    }
    return outcome;
}

// 200 and 300 ms each way, the link cut while logged in and taken back at once, three times, 12 s
// apart; the controller keeps the login. Back without the Login dialog, and from the link's new connection
// (READY follows its handshake, three one-way trips) until every stream open before is open again.
void farCuts(const Settings& settings, const GuiPings& pings)
{
    for (const std::chrono::milliseconds delay : {200ms, 300ms}) {
        const QString name = QStringLiteral("far-cuts %1 ms").arg(delay.count());
        Session session;
        if (!session.openLoggedIn(name, delay, settings.loginTimeout))
            continue;
        const int cuts = settings.quick ? 2 : 3;
        const MonoClock::time_point start = MonoClock::now();
        const CutsOutcome outcome = cutLink(session, delay, cuts, 0ms, CutsFrom::NewConnection);
        report(name, QStringLiteral("cuts back without the Login dialog"), outcome.summary(outcome.done),
               QStringLiteral("%1 of %1").arg(cuts));
        report(name, QStringLiteral("new connection to every stream open"), outcome.times(),
               QStringLiteral("<= 1500 ms + handshake"));
        reportPings(name, pings.over(start, MonoClock::now()));
    }
}

// 300 ms each way to a quiet controller: every stream of the double sends once every 5 s. Normal
// work without the stall notice; a stall shown, a command given while it is shown reaching the
// controller, the notice gone once the controller answers again; 10 cuts of 1 s, each back
// without the Login dialog.
void farQuiet(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("far-quiet");
    const std::chrono::milliseconds delay = 300ms;
    const double roundTripMs = millis(2 * delay);
    Session session;
    session.statusRateHz = 0.2;
    session.streamCadence = 5s;
    if (!session.openLoggedIn(name, delay, settings.loginTimeout, settings.quick ? 90s : 180s))
        return;
    ControllerDouble& controller = *session.controller;
    bool lost = false;
    int marks = 0;
    bool marked = false;
    const auto watchMarks = [&] {
        const bool now = showsNotAnswering();
        marks += now && !marked ? 1 : 0;
        marked = now;
        lost = lost || session.loginLost();
    };

    // Normal work: the window open, the streams quiet.
    const MonoClock::duration work = settings.quick ? 20s : 60s;
    const MonoClock::time_point workStart = MonoClock::now();
    pumpUntil(
        [&] {
            watchMarks();
            return MonoClock::now() - workStart >= work;
        },
        work + 60s);
    const MonoClock::time_point workEnd = MonoClock::now();
    const double workSeconds = millis(workEnd - workStart) / 1000.0;
    report(name, QStringLiteral("\"not answering\" shown during normal work"),
           QStringLiteral("%1 times in %2 s (keep-alives %3, probes %4)")
               .arg(marks)
               .arg(workSeconds, 0, 'f', 0)
               .arg(keepAlivesBetween(controller, workStart, workEnd).count)
               .arg(probesBetween(controller, workStart, workEnd).count),
           QStringLiteral("0"));

    // A stall: shown; Standby pressed while it is shown reaches the controller; the notice gone
    // once the controller answers again.
    const StallShown stall = stallUntilShown(controller);
    report(name, QStringLiteral("stall shown"), stall.after(),
           QStringLiteral("<= 2500 ms"));
    QString command = QStringLiteral("no Standby button enabled");
    if (QAbstractButton* standby = modeButton(*session.window, AOM_Standby, Az)) {
        ReportCatcher reports;
        const MonoClock::time_point pressed = MonoClock::now();
        standby->click();
        std::optional<MonoClock::time_point> arrived;
        pumpUntil(
            [&] {
                for (const RecordedCall& call : controller.calls(SetOpModePath))
                    if (call.arrived >= pressed)
                        arrived = call.arrived;
                return arrived.has_value() || MonoClock::now() - pressed >= 5s;
            },
            30s);
        command = arrived ? QStringLiteral("reached it after %1").arg(msText(*arrived - pressed))
                          : QStringLiteral("did not reach it (%1)").arg(reports.text.left(80));
    }
    report(name, QStringLiteral("Standby pressed while shown"), command, QStringLiteral("reaches the controller"));
    pump(500);
    controller.setStalled(false);
    const MonoClock::time_point released = MonoClock::now();
    const bool cleared = pumpUntil([&] { return !showsNotAnswering(); }, 30s);
    report(name, QStringLiteral("notice gone after the controller answers again"),
           cleared ? msText(MonoClock::now() - released) : QStringLiteral("not within 30 s"),
           QStringLiteral("<= %1").arg(msText(roundTripMs + 200.0)));
    marked = false;
    pump(3000);

    // Cuts of 1 s, 12 s apart; the controller keeps the login.
    const int cuts = settings.quick ? 3 : 10;
    const MonoClock::time_point cutsStart = MonoClock::now();
    const CutsOutcome outcome = cutLink(session, delay, cuts, 1s, CutsFrom::Cut);
    report(name, QStringLiteral("1 s cuts back without the Login dialog"), outcome.summary(cuts),
           QStringLiteral("%1 of %1").arg(cuts));
    report(name, QStringLiteral("cut to every stream open again"), outcome.times());
    reportPings(name, pings.over(cutsStart, MonoClock::now()));
    report(name, QStringLiteral("login held through the work and the stall"),
           lost ? QStringLiteral("no") : QStringLiteral("yes"), QStringLiteral("yes"));
}

// The times the stall notice came up, and whether the Login dialog came back.
struct Marks
{
    explicit Marks(const Session& session)
        : session(session)
    {
    }
    void watch()
    {
        const bool now = showsNotAnswering();
        count += now && !shown ? 1 : 0;
        shown = now;
        lost = lost || session.loginLost();
    }
    const Session& session;
    int count = 0;
    bool shown = false;
    bool lost = false;
};

// Runs the window for `length`, watching the notice.
void workFor(Marks& marks, MonoClock::duration length, const std::function<void()>& meanwhile = {})
{
    const MonoClock::time_point start = MonoClock::now();
    pumpUntil(
        [&] {
            marks.watch();
            if (meanwhile)
                meanwhile();
            return MonoClock::now() - start >= length;
        },
        length + 60s);
}

// A session whose controller streams once every 5 s over 300 ms each way, as far-quiet.
void makeQuiet(Session& session)
{
    session.statusRateHz = 0.2;
    session.streamCadence = 5s;
}

// 300 ms each way to a quiet controller over a lossy hop: 3 % of the link's chunks held 0.2 to
// 1.0 s longer, each holding what is behind it, as TCP's retransmissions do. Normal work without
// the stall notice; a stall still shown within the limit.
void farLossy(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("far-lossy");
    const std::chrono::milliseconds delay = 300ms;
    Session session;
    makeQuiet(session);
    session.heldFraction = 0.03;
    session.holdSeed = settings.seed;
    if (!session.openLoggedIn(name, delay, settings.loginTimeout, settings.quick ? 90s : 180s))
        return;
    ControllerDouble& controller = *session.controller;
    DelayedLink& link = *session.link;
    Marks marks(session);
    const int relayedBefore = link.relayedChunks();
    const int heldBefore = link.heldChunks();
    const MonoClock::time_point workStart = MonoClock::now();
    workFor(marks, settings.quick ? 20s : 60s);
    const MonoClock::time_point workEnd = MonoClock::now();
    report(name, QStringLiteral("not answering shown in 60 s of work"),
           QStringLiteral("%1 (in %2 s; %3 of %4 chunks held longer, seed %5; keep-alives %6, probes %7)")
               .arg(marks.count)
               .arg(millis(workEnd - workStart) / 1000.0, 0, 'f', 0)
               .arg(link.heldChunks() - heldBefore)
               .arg(link.relayedChunks() - relayedBefore)
               .arg(settings.seed)
               .arg(keepAlivesBetween(controller, workStart, workEnd).count)
               .arg(probesBetween(controller, workStart, workEnd).count),
           QStringLiteral("0"));

    // A stall from a time the notice is not up, over the same lossy link.
    pumpUntil([] { return !showsNotAnswering(); }, 15s);
    const StallShown stall = stallUntilShown(controller);
    controller.setStalled(false);
    const MonoClock::time_point released = MonoClock::now();
    const bool cleared = pumpUntil([] { return !showsNotAnswering(); }, 30s);
    report(name, QStringLiteral("stall shown after"), stall.after(),
           QStringLiteral("<= 3000 ms"));
    report(name, QStringLiteral("notice gone after the stall"),
           cleared ? msText(MonoClock::now() - released) : QStringLiteral("not within 30 s"));
    reportPings(name, pings.over(workStart, MonoClock::now()));
    report(name, QStringLiteral("login held"), marks.lost || session.loginLost() ? QStringLiteral("no") : QStringLiteral("yes"),
           QStringLiteral("yes"));
}

// 300 ms each way to a quiet controller (as far-quiet) that stalls while every connection of the
// link is reset every 0.7 s: the silence is one however often the transport goes, so the stall is
// shown within the limit and one handshake's room.
void farFlapping(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("far-flapping");
    const std::chrono::milliseconds delay = 300ms;
    Session session;
    makeQuiet(session);
    if (!session.openLoggedIn(name, delay, settings.loginTimeout, settings.quick ? 90s : 180s))
        return;
    ControllerDouble& controller = *session.controller;
    DelayedLink& link = *session.link;
    const int runs = settings.quick ? 1 : 3;
    QStringList shown;
    QStringList reconnections;
    const MonoClock::time_point start = MonoClock::now();
    for (int run = 0; run < runs; ++run) {
        // Normal work first, so the link's round trips are known and the notice is down.
        pumpUntil([] { return false; }, 10s);
        pumpUntil([] { return !showsNotAnswering(); }, 15s);
        const int acceptedBefore = link.acceptedConnections();
        StallShown stall{MonoClock::now(), std::nullopt};
        controller.setStalled(true);
        MonoClock::time_point nextReset = stall.stalled + 700ms;
        pumpUntil(
            [&] {
                if (MonoClock::now() >= nextReset) {
                    link.cut();
                    nextReset += 700ms;
                }
                if (!stall.shown && showsNotAnswering())
                    stall.shown = MonoClock::now();
                return stall.shown.has_value() || MonoClock::now() - stall.stalled >= 15s;
            },
            60s);
        shown << stall.after();
        reconnections << QString::number(link.acceptedConnections() - acceptedBefore);
        controller.setStalled(false);
        pumpUntil([] { return !showsNotAnswering(); }, 30s);
    }
    report(name, QStringLiteral("stall shown after"), shown.join(QStringLiteral(", ")), QStringLiteral("<= 5000 ms"));
    report(name, QStringLiteral("reconnections during the silence"), reconnections.join(QStringLiteral(", ")));
    reportPings(name, pings.over(start, MonoClock::now()));
}

// A quiet controller (as far-quiet) whose link slows from 300 to 500 ms each way during the work,
// at once, as a hop rerouted: the silence limit follows, no notice while it answers.
void farSlowing(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("far-slowing");
    Session session;
    makeQuiet(session);
    if (!session.openLoggedIn(name, 300ms, settings.loginTimeout, settings.quick ? 90s : 180s))
        return;
    ControllerDouble& controller = *session.controller;
    Marks marks(session);
    const MonoClock::time_point workStart = MonoClock::now();
    workFor(marks, settings.quick ? 10s : 20s);
    const int marksBefore = marks.count;
    const MonoClock::time_point slowed = MonoClock::now();
    const int connectionsBefore = session.link->acceptedConnections();
    session.link->setDelay(500ms);
    workFor(marks, settings.quick ? 20s : 40s);
    const MonoClock::time_point workEnd = MonoClock::now();
    report(name, QStringLiteral("not answering shown before the link slowed"),
           QStringLiteral("%1 (in %2 s at 300 ms each way)")
               .arg(marksBefore)
               .arg(millis(slowed - workStart) / 1000.0, 0, 'f', 0),
           QStringLiteral("0"));
    report(name, QStringLiteral("not answering shown after the link slowed"),
           QStringLiteral("%1 (in %2 s at 500 ms each way; keep-alives %3, probes %4, connections made again %5)")
               .arg(marks.count - marksBefore)
               .arg(millis(workEnd - slowed) / 1000.0, 0, 'f', 0)
               .arg(keepAlivesBetween(controller, slowed, workEnd).count)
               .arg(probesBetween(controller, slowed, workEnd).count)
               .arg(session.link->acceptedConnections() - connectionsBefore),
           QStringLiteral("0"));
    reportPings(name, pings.over(workStart, workEnd));
    report(name, QStringLiteral("login held"), marks.lost || session.loginLost() ? QStringLiteral("no") : QStringLiteral("yes"),
           QStringLiteral("yes"));
}

// Probes a quiet controller (as far-quiet) gets per minute of normal work once the login's loads
// settled: at 300 ms each way, where the keep-alive runs out its deadline every time; at 200 ms,
// where it is answered in time; and at 300 ms from a controller that refuses every probe at once
// (RESOURCE_EXHAUSTED, as an overloaded one), which is no answer, so the silence goes on.
void quietProbes(const Settings& settings, const GuiPings& pings)
{
    struct Run
    {
        const char* label;
        std::chrono::milliseconds delay;
        bool refused;
    };
    const Run runs[] = {{"300 ms", 300ms, false}, {"200 ms", 200ms, false}, {"refused at once", 300ms, true}};
    for (const Run& run : runs) {
        const QString name = QStringLiteral("quiet-probes %1").arg(QString::fromLatin1(run.label));
        Session session;
        makeQuiet(session);
        if (!session.openLoggedIn(name, run.delay, settings.loginTimeout, settings.quick ? 90s : 180s))
            continue;
        ControllerDouble& controller = *session.controller;
        if (run.refused)
            for (const std::string& method : ProbeMethods) {
                CallScript refusal;
                refusal.error = grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "busy");
                controller.script(method, refusal);
            }
        // The probe's pace as the client's watch has it, over the run.
        std::optional<std::chrono::milliseconds> shortestAfter;
        std::optional<std::chrono::milliseconds> longestAfter;
        const auto sample = [&] {
            if (const std::shared_ptr<ControllerWatch> watch = session.window->appData().clientChannel.watch()) {
                const std::chrono::milliseconds after = watch->probeAfter();
                shortestAfter = std::min(shortestAfter.value_or(after), after);
                longestAfter = std::max(longestAfter.value_or(after), after);
            }
        };
        Marks marks(session);
        const MonoClock::time_point start = MonoClock::now();
        workFor(marks, settings.quick ? 20s : 60s, sample);
        const MonoClock::time_point end = MonoClock::now();
        const Probes probes = probesBetween(controller, start, end);
        const double minutes = millis(end - start) / 60000.0;
        const QString pace = shortestAfter ? QStringLiteral("%1 to %2 ms").arg(shortestAfter->count()).arg(longestAfter->count())
                                           : QStringLiteral("unknown");
        QString target;
        if (run.refused && shortestAfter)
            target = QStringLiteral("<= one per probeAfter (%1 a minute)").arg(60000.0 / double(shortestAfter->count()), 0, 'f', 0);
        else if (!run.refused && run.delay == 200ms)
            target = QStringLiteral("0");
        report(name, QStringLiteral("probes per minute"),
               QStringLiteral("%1 (%2 in %3 s: %4; not answering shown %5 times)")
                   .arg(double(probes.count) / minutes, 0, 'f', 0)
                   .arg(probes.count)
                   .arg(millis(end - start) / 1000.0, 0, 'f', 0)
                   .arg(probes.methods)
                   .arg(marks.count),
               target);
        report(name, QStringLiteral("shortest gap between two probes"),
               probes.shortestGapMs ? msText(*probes.shortestGapMs) : QStringLiteral("-"),
               QStringLiteral("probeAfter %1").arg(pace));
        reportPings(name, pings.over(start, end));
    }
}

// Login pressed at a controller that keeps the connection but answers nothing.
void loginStall(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("loginstall");
    Session session;
    if (!session.open(0ms, settings.loginTimeout) || !session.showLogin()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: ") + session.error);
        return;
    }
    LoginDialog* dialog = visibleWindow<LoginDialog>();
    dialog->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("operator"));
    dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("labelError"));
    session.controller->setStalled(true);
    const MonoClock::time_point pressed = MonoClock::now();
    dialog->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
    const MonoClock::time_point returned = MonoClock::now();
    const QString waiting = label->text();
    // A click that returned with the failure already shown waited for it.
    const bool answeredInClick = waiting.startsWith(QStringLiteral("<b>Error"));
    if (!answeredInClick)
        pumpUntil([&] { return label->text() != waiting; }, 30s);
    const MonoClock::time_point answered = answeredInClick ? returned : MonoClock::now();
    const QString shown = label->text();
    session.controller->setStalled(false);
    report(name, QStringLiteral("click returned after"), msText(returned - pressed));
    report(name, QStringLiteral("dialog while waiting"),
           answeredInClick ? QStringLiteral("(no wait: the click returned with the answer)")
                           : (waiting.isEmpty() ? QStringLiteral("(nothing)") : waiting),
           QStringLiteral("says it waits"));
    report(name, QStringLiteral("failure shown after"),
           QStringLiteral("%1 (\"%2\")").arg(msText(answered - pressed), shown.left(80)),
           QStringLiteral("the login's deadline"));
    reportPings(name, pings.over(pressed, answered));
}

// 100 mode commands, Standby and Manual in turn, pressed one right after the other: every one
// reaches the controller, in the order pressed.
void order(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("order");
    Session session;
    if (!session.openLoggedIn(name, 0ms, settings.loginTimeout))
        return;
    QAbstractButton* buttons[] = {modeButton(*session.window, AOM_Standby, Az),
                                  modeButton(*session.window, AOM_Manual, Az)};
    if (!buttons[0] || !buttons[1]) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: Standby or Manual not enabled"));
        return;
    }
    ReportCatcher reports;
    session.controller->clearCalls();
    const MonoClock::time_point start = MonoClock::now();
    std::vector<int> pressed;
    for (int index = 0; index < 100; ++index) {
        buttons[index % 2]->click();
        pressed.push_back(index % 2 ? AOM_Manual : AOM_Standby);
    }
    const MonoClock::time_point returned = MonoClock::now();
    size_t arrived = 0;
    pumpUntil(
        [&] {
            const size_t now = session.controller->calls(SetOpModePath).size();
            const bool still = now != arrived;
            arrived = now;
            return !still && now > 0 && MonoClock::now() - start > 2s;
        },
        30s);
    std::vector<int> modes;
    for (const RecordedCall& call : session.controller->calls(SetOpModePath))
        for (const auto& message : call.requests)
            if (auto* request = dynamic_cast<const Norvex::Motion::SetOpModeRequest*>(message.get()))
                modes.push_back(request->mode());
    // In order: what arrived is what was pressed with the presses of busy buttons left out.
    size_t next = 0;
    bool inOrder = true;
    for (int mode : modes) {
        while (next < pressed.size() && pressed[next] != mode)
            ++next;
        inOrder = inOrder && next < pressed.size();
        ++next;
    }
    bool alternates = true;
    for (size_t index = 1; index < modes.size(); ++index)
        alternates = alternates && modes[index] != modes[index - 1];
    report(name, QStringLiteral("100 presses returned after"), msText(returned - start));
    report(name, QStringLiteral("commands that reached the controller"),
           QString::number(modes.size()), QStringLiteral("100"));
    report(name, QStringLiteral("in the order pressed, alternating"),
           QStringLiteral("%1, %2").arg(inOrder ? QStringLiteral("yes") : QStringLiteral("no"),
                                        alternates ? QStringLiteral("yes") : QStringLiteral("no")),
           QStringLiteral("yes"));
    report(name, QStringLiteral("refusals shown"), QString::number(reports.count), QStringLiteral("0"));
    reportPings(name, pings.over(start, MonoClock::now()));
}

// 200 ms each way; the track settings page with seven of its setters' fields changed, then Apply:
// the setters go out one after another off the GUI thread, the window runs meanwhile.
void apply(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("apply");
    const std::chrono::milliseconds delay = 200ms;
    Session session;
    if (!session.openLoggedIn(name, delay, settings.loginTimeout, 90s))
        return;
    TrackPanel page(session.window->appData());
    page.show();
    const MonoClock::time_point opened = MonoClock::now();
    if (!session.settle(opened, 1s, 30s)) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: the page's reads did not settle"));
        return;
    }
    // One field of each of seven setters, each moved by one step within its range.
    const char* fields[] = {"dynamicBwGain",     "dynamicBwThreshold",  "dynamicBwCurveGain", "dynamicBwMin",
                            "dynamicEstSmoothing", "matchedFilterLength", "loopUpdateRate"};
    for (const char* field : fields) {
        auto* box = page.findChild<QAbstractSpinBox*>(QString::fromLatin1(field));
        if (!box || !box->isEnabled()) {
            report(name, QStringLiteral("run"), QStringLiteral("failed: no field %1").arg(QString::fromLatin1(field)));
            return;
        }
        box->setFocus();
        if (auto* number = qobject_cast<QDoubleSpinBox*>(box))
            number->setValue(number->value() < number->maximum() ? number->value() + number->singleStep()
                                                                 : number->value() - number->singleStep());
        else if (auto* integer = qobject_cast<QSpinBox*>(box))
            integer->setValue(integer->value() < integer->maximum() ? integer->value() + 1 : integer->value() - 1);
        emit box->editingFinished();
    }
    auto* button = page.findChild<QPushButton*>(QStringLiteral("applyButton"));
    if (!button || !button->isEnabled()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: Apply not enabled"));
        return;
    }
    ReportCatcher reports;
    const MonoClock::time_point pressed = MonoClock::now();
    button->click();
    const MonoClock::time_point returned = MonoClock::now();
    const QPointer<QPushButton> apply(button);
    const bool answered = pumpUntil([&] { return apply && apply->isEnabled(); }, 60s);
    const MonoClock::time_point end = MonoClock::now();
    int setters = 0;
    for (const RecordedCall& call : session.controller->calls())
        if (call.arrived >= pressed && call.method.find("Track.GrpcService/Set") != std::string::npos)
            ++setters;
    report(name, QStringLiteral("click returned after"), msText(returned - pressed));
    report(name, QStringLiteral("setters sent"), QString::number(setters), QStringLiteral("7"));
    report(name, QStringLiteral("answered after"),
           answered ? msText(end - pressed)
                    : QStringLiteral("not within %1 s").arg(millis(end - pressed) / 1000.0, 0, 'f', 0));
    report(name, QStringLiteral("refusals shown"), QString::number(reports.count), QStringLiteral("0"));
    const GuiPings::Figures figures = pings.over(pressed, end);
    report(name, QStringLiteral("GUI pings: longest stretch"), msText(figures.longestMs), QStringLiteral("<= 50 ms"));
    report(name, QStringLiteral("GUI pings: 99th percentile"), msText(figures.p99Ms));
}

// Twelve setters on one page: six limits of each axis.
class LimitsPage : public ServerSettingsPanel
{
public:
    static constexpr int Setters = 12;

    explicit LimitsPage(AppData& data)
        : ServerSettingsPanel(data, Role::Operate, QStringLiteral("limits"),
                              QStringLiteral("Failed to set limits. The following errors occurred: <br>"))
    {
        static const char* const names[Setters] = {"limit0", "limit1", "limit2", "limit3", "limit4",  "limit5",
                                                   "limit6", "limit7", "limit8", "limit9", "limit10", "limit11"};
        const Norvex::Motion::LimitType types[] = {Norvex::Motion::SystemMaxVelocity, Norvex::Motion::SystemMaxAccel,
                                                   Norvex::Motion::SystemMaxDecel,    Norvex::Motion::AxisMaxVelocity,
                                                   Norvex::Motion::AxisMaxAccel,      Norvex::Motion::AxisMaxDecel};
        SettingsForm& f = form();
        int row = 0;
        for (const Axis axis : {Az, El})
            for (const Norvex::Motion::LimitType type : types) {
                f.pair(QStringLiteral("Limit %1 -").arg(row), keys(axis, type), &MotionClientService::getLimit,
                       &MotionClientService::setLimit,
                       Rows::Number{QStringLiteral("Limit %1").arg(row), names[row], 0, 1000, 1});
                ++row;
            }
        f.addApply();
    }
};

// Waits for the page's reads, then changes each of its fields by one step, as the operator does;
// false, reported under `scenario`, when it cannot.
bool changeEveryLimit(Session& session, LimitsPage& page, const QString& scenario)
{
    const MonoClock::time_point opened = MonoClock::now();
    if (!session.settle(opened, 1s, 30s)) {
        report(scenario, QStringLiteral("run"), QStringLiteral("failed: the page's reads did not settle"));
        return false;
    }
    for (int row = 0; row < LimitsPage::Setters; ++row) {
        auto* box = page.findChild<QDoubleSpinBox*>(QStringLiteral("limit%1").arg(row));
        if (!box || !box->isEnabled()) {
            report(scenario, QStringLiteral("run"), QStringLiteral("failed: no field limit%1").arg(row));
            return false;
        }
        box->setFocus();
        box->setValue(box->value() < box->maximum() ? box->value() + 1 : box->value() - 1);
        emit box->editingFinished();
    }
    return true;
}

// 300 ms each way; a page of twelve setters changed and applied, and Standby (azimuth) pressed
// once the first setter reached the controller: the Standby goes out after the setter out, not
// after all twelve.
void pressAfterApply(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("press-after-apply");
    const std::chrono::milliseconds delay = 300ms;
    Session session;
    if (!session.openLoggedIn(name, delay, settings.loginTimeout, 90s))
        return;
    LimitsPage page(session.window->appData());
    page.show();
    if (!changeEveryLimit(session, page, name))
        return;
    auto* button = page.findChild<QPushButton*>(QStringLiteral("applyButton"));
    QAbstractButton* standby = modeButton(*session.window, AOM_Standby, Az);
    if (!button || !button->isEnabled() || !standby) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: Apply or Standby not enabled"));
        return;
    }
    const std::string& setLimit = SetLimitPath;
    const auto settersSince = [&](MonoClock::time_point since) {
        int count = 0;
        for (const RecordedCall& call : session.controller->calls(setLimit))
            if (call.arrived >= since)
                ++count;
        return count;
    };
    ReportCatcher reports;
    const MonoClock::time_point applied = MonoClock::now();
    button->click();
    if (!pumpUntil([&] { return settersSince(applied) > 0; }, 10s)) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: no setter reached the controller"));
        return;
    }
    const MonoClock::time_point pressed = MonoClock::now();
    standby->click();
    std::optional<MonoClock::time_point> arrived;
    pumpUntil(
        [&] {
            for (const RecordedCall& call : session.controller->calls(SetOpModePath))
                if (call.arrived >= pressed)
                    arrived = call.arrived;
            return arrived.has_value();
        },
        30s);
    const QPointer<QPushButton> apply(button);
    const bool answered = pumpUntil([&] { return apply && apply->isEnabled(); }, 60s);
    const MonoClock::time_point end = MonoClock::now();
    int settersAfterStandby = 0;
    if (arrived)
        for (const RecordedCall& call : session.controller->calls(setLimit))
            if (call.arrived < *arrived && call.arrived >= pressed)
                ++settersAfterStandby;
    report(name, QStringLiteral("setters sent"), QString::number(settersSince(applied)),
           QString::number(LimitsPage::Setters));
    report(name, QStringLiteral("Standby at the controller after the press"),
           arrived ? msText(*arrived - pressed) : QStringLiteral("not within 30 s"),
           QStringLiteral("<= a round trip and the setter out (~1200 ms)"));
    report(name, QStringLiteral("setters that reached the controller between the press and Standby"),
           QString::number(settersAfterStandby), QStringLiteral("<= 1"));
    report(name, QStringLiteral("Apply answered after"),
           answered ? msText(end - applied)
                    : QStringLiteral("not within %1 s").arg(millis(end - applied) / 1000.0, 0, 'f', 0));
    report(name, QStringLiteral("refusals shown"), QString::number(reports.count), QStringLiteral("0"));
    reportPings(name, pings.over(applied, end));
}

// 300 ms each way; the page of twelve setters changed, and Apply pressed as the controller
// stalls: the Apply is reported within the silence limit and a second, and nothing the report
// gave up reaches the controller later. The stall ends once the report is shown, so a setter
// still queued would go out then.
void applyIntoStall(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("apply-into-stall");
    const std::chrono::milliseconds delay = 300ms;
    Session session;
    if (!session.openLoggedIn(name, delay, settings.loginTimeout, 90s))
        return;
    ControllerDouble& controller = *session.controller;
    LimitsPage page(session.window->appData());
    page.show();
    if (!changeEveryLimit(session, page, name))
        return;
    auto* button = page.findChild<QPushButton*>(QStringLiteral("applyButton"));
    if (!button || !button->isEnabled()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: Apply not enabled"));
        return;
    }
    const std::shared_ptr<ControllerWatch> watch = session.window->appData().clientChannel.watch();
    const std::chrono::milliseconds limit = watch ? watch->silenceLimit() : std::chrono::milliseconds(0);
    ReportCatcher reports;
    const MonoClock::time_point stalled = MonoClock::now();
    controller.setStalled(true);
    button->click();
    pumpUntil([&] { return reports.first.has_value(); }, 60s);
    controller.setStalled(false);
    const MonoClock::time_point released = MonoClock::now();
    // Long enough for anything still queued to reach the controller: a few round trips.
    const QPointer<QPushButton> apply(button);
    pumpUntil([&] { return MonoClock::now() - released >= 5s && (!apply || apply->isEnabled()); }, 30s);
    int reached = 0;
    int afterReport = 0;
    for (const RecordedCall& call : controller.calls(SetLimitPath)) {
        if (call.arrived < stalled)
            continue;
        ++reached;
        // Sent after the report was shown: it reached the double more than one way after it.
        afterReport += reports.first && call.arrived > *reports.first + delay ? 1 : 0;
    }
    report(name, QStringLiteral("Apply reported after the stall began"),
           reports.first ? QStringLiteral("%1 (\"%2\")").arg(msText(*reports.first - stalled), reports.text.left(100))
                         : QStringLiteral("not within 60 s"),
           limit.count() > 0 ? QStringLiteral("<= the silence limit and a second (%1)").arg(msText(limit + 1000ms))
                 : QStringLiteral("<= the silence limit and a second"));
    report(name, QStringLiteral("setters at the controller after the report"),
           reports.first ? QStringLiteral("%1 (%2 of %3 reached it in all)").arg(afterReport).arg(reached).arg(LimitsPage::Setters)
                         : QStringLiteral("- (no report)"),
           QStringLiteral("0"));
    reportPings(name, pings.over(stalled, MonoClock::now()));
}

// 200 ms each way; the azimuth in Manual under the joystick, held and moved for 10 s, then released.
void joystick(const Settings& settings, const GuiPings& pings)
{
    const QString name = QStringLiteral("joystick");
    const std::chrono::milliseconds delay = 200ms;
    SdlJoysticks sdl;
    const QByteArray stickName("Bench Stick");
    VirtualJoystick stick(stickName);
    Session session;
    if (!sdl.ready || !stick.attached()) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: no SDL virtual joystick"));
        return;
    }
    if (!session.open(delay, settings.loginTimeout) || !session.showLogin() || !session.login()
        || !session.settle(session.loginPressed, 2s, 60s)) {
        report(name, QStringLiteral("run"),
               QStringLiteral("failed: ")
                   + (session.error.isEmpty() ? QStringLiteral("the loads did not settle") : session.error));
        return;
    }
    AppData& data = session.window->appData();
    Norvex::Motion::SetOpModeRequest manual;
    manual.set_axis(Az);
    manual.set_mode(AOM_Manual);
    session.controller->commandAntenna(manual);
    data.settings.setJoystickEnabled(true);
    data.settings.setJoystickName(QString::fromLatin1(stickName));
    data.settings.setJoystickFilterEnabled(Az, false);
    data.inputManager.openDevices();
    data.inputManager.joystickChanged();
    data.inputManager.setInput(Az, AIM_JoystickVel);
    const bool ready = pumpUntil(
        [&] {
            const auto& status = data.statusModel.status();
            return data.inputManager.hasJoystick() && status.axis_size() > 0
                   && status.axis(0).modeactive() == AOM_Manual;
        },
        10s);
    if (!ready) {
        report(name, QStringLiteral("run"), QStringLiteral("failed: no joystick or no Manual mode"));
        return;
    }
    pump(1000);
    session.controller->clearCalls();
    const MonoClock::time_point start = MonoClock::now();
    const MonoClock::duration held = settings.quick ? 5s : 10s;
    // A new deflection every 20 ms, as a hand moves the stick.
    QTimer mover;
    mover.setInterval(20);
    int step = 0;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        ++step;
        stick.setAxis(0, Sint16(12000 + 8000 * std::sin(step * 0.1)));
    });
    mover.start();
    pumpUntil([&] { return MonoClock::now() - start >= held; }, held + 10s);
    mover.stop();
    stick.setAxis(0, 0);
    const MonoClock::time_point release = MonoClock::now();
    pumpUntil([&] { return MonoClock::now() - release >= 2s; }, 10s);
    const MonoClock::time_point end = MonoClock::now();

    std::vector<RecordedCall> calls = session.controller->calls(MoveVelocityPath);
    int overlaps = 0;
    for (size_t index = 1; index < calls.size(); ++index)
        if (!calls[index - 1].ended || calls[index].arrived < *calls[index - 1].ended)
            ++overlaps;
    std::optional<double> last;
    std::optional<MonoClock::time_point> lastArrived;
    for (const RecordedCall& call : calls)
        for (const auto& message : call.requests)
            if (auto* request = dynamic_cast<const Norvex::Motion::MoveVelocityRequest*>(message.get())) {
                last = request->velocity();
                lastArrived = call.arrived;
            }
    report(name, QStringLiteral("velocities sent while held / polls"),
           QStringLiteral("%1 / %2").arg(calls.size()).arg(step));
    report(name, QStringLiteral("velocities of the axis out at once"),
           overlaps == 0 ? QStringLiteral("1 at most") : QStringLiteral("%1 overlapping").arg(overlaps),
           QStringLiteral("1 at most"));
    report(name, QStringLiteral("last velocity, arrived after the release"),
           last ? QStringLiteral("%1, %2").arg(*last).arg(msText(*lastArrived - release)) : QStringLiteral("none"),
           QStringLiteral("0, <= 500 ms"));
    reportPings(name, pings.over(start, end));
}

void printTable()
{
    int widths[3] = {8, 6, 5};
    for (const Figure& figure : table) {
        widths[0] = std::max(widths[0], int(figure.scenario.size()));
        widths[1] = std::max(widths[1], int(figure.name.size()));
        widths[2] = std::max(widths[2], int(std::min<qsizetype>(60, figure.value.size())));
    }
    std::printf("%s\n", qPrintable(QStringLiteral("%1  %2  %3  %4")
                                       .arg(QStringLiteral("scenario"), -widths[0])
                                       .arg(QStringLiteral("figure"), -widths[1])
                                       .arg(QStringLiteral("value"), -widths[2])
                                       .arg(QStringLiteral("target"))));
    for (const Figure& figure : table)
        std::printf("%s\n", qPrintable(QStringLiteral("%1  %2  %3  %4")
                                           .arg(figure.scenario, -widths[0])
                                           .arg(figure.name, -widths[1])
                                           .arg(figure.value, -widths[2])
                                           .arg(figure.target)));
}

} // namespace

int main(int argc, char** argv)
{
    Zelvorin::Common::keepTlsStateUntilExit();
    // The application data listens for beacons; keep that off the machine's interfaces.
    const QString isolation = NetworkNamespace::isolateProcess();
    if (!isolation.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(isolation));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const std::map<QString, std::function<void(const Settings&, const GuiPings&)>> scenarios = {
        {QStringLiteral("latency"), latency},
        {QStringLiteral("cuts"), cuts},
        {QStringLiteral("quiet-cuts"), quietCuts},
        {QStringLiteral("silent-retry"), silentRetry},
        {QStringLiteral("trickle"), [](const Settings& s, const GuiPings& p) { slowLists(s, p, false); }},
        {QStringLiteral("silent"), [](const Settings& s, const GuiPings& p) { slowLists(s, p, true); }},
        {QStringLiteral("stall"), stall},
        {QStringLiteral("reopen"), reopen},
        {QStringLiteral("press"), press},
        {QStringLiteral("loginstall"), loginStall},
        {QStringLiteral("order"), order},
        {QStringLiteral("joystick"), joystick},
        {QStringLiteral("apply"), apply},
        {QStringLiteral("press-after-apply"), pressAfterApply},
        {QStringLiteral("far"), far},
        {QStringLiteral("far-cuts"), farCuts},
        {QStringLiteral("far-quiet"), farQuiet},
        {QStringLiteral("far-lossy"), farLossy},
        {QStringLiteral("far-flapping"), farFlapping},
        {QStringLiteral("far-slowing"), farSlowing},
        {QStringLiteral("quiet-probes"), quietProbes},
        {QStringLiteral("apply-into-stall"), applyIntoStall},
    };
    const QStringList names = {QStringLiteral("latency"),    QStringLiteral("cuts"),
                               QStringLiteral("quiet-cuts"), QStringLiteral("trickle"),
                               QStringLiteral("silent"),     QStringLiteral("silent-retry"),
                               QStringLiteral("stall"),      QStringLiteral("reopen"),
                               QStringLiteral("press"),      QStringLiteral("loginstall"),
                               QStringLiteral("order"),      QStringLiteral("joystick"),
                               QStringLiteral("apply"),      QStringLiteral("press-after-apply"),
                               QStringLiteral("far"),        QStringLiteral("far-cuts"),
                               QStringLiteral("far-quiet"),  QStringLiteral("far-lossy"), QStringLiteral("far-flapping"),
                               QStringLiteral("far-slowing"), QStringLiteral("quiet-probes"),
                               QStringLiteral("apply-into-stall")};
    Settings settings;
    QStringList chosen;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        bool valid = true;
        if (argument == QStringLiteral("--short"))
            settings.quick = true;
        else if (argument == QStringLiteral("--login-timeout") && index + 1 < arguments.size())
            settings.loginTimeout = std::chrono::seconds(arguments[++index].toInt(&valid));
        else if (argument == QStringLiteral("--seed") && index + 1 < arguments.size())
            settings.seed = arguments[++index].toUInt(&valid);
        else if (scenarios.count(argument))
            chosen << argument;
        else
            valid = false;
        if (!valid) {
            std::fprintf(stderr, "usage: bench_slowlink [--short] [--login-timeout SECONDS] [--seed N] [%s ...]\n",
                         qPrintable(names.join(QLatin1Char('|'))));
            return 2;
        }
    }
    if (chosen.isEmpty())
        chosen = names;

    previousHandler = qInstallMessageHandler(&quietLog);
    GuiPings pings;
    pings.start();
    for (const QString& scenario : chosen) {
        std::fprintf(stderr, "%s%s:\n", qPrintable(scenario), settings.quick ? " (short)" : "");
        scenarios.at(scenario)(settings, pings);
    }
    pings.stop();
    std::printf("login timeout of the double: %lld s%s; %d warnings logged\n",
                static_cast<long long>(settings.loginTimeout.count()), settings.quick ? "; short run" : "", warnings);
    printTable();
    return 0;
}
