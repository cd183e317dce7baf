/*
 * Plays an operator against a controller double in a process of its own, breaking the connection
 * again and again and measuring whether the client comes back whole. setUp() opens the main window
 * and logs in, runCycles() injects one fault per time slot and brings the client back, and
 * tearDown() takes things apart. Work on the GUI thread advances through pump(), which runs events
 * and takes a sample when one is due, so a wait that does not pump would stall both client and
 * sampling. Two running counts, of statuses the stream handed over and of those the model took,
 * are compared throughout; Report then turns samples and cycles into tables and verdicts.
 */
#include "SoakRun.h"
#include "../ResidentMemory.h"

#include "ControllerProcess.h"

#include "app/AppData.h"
#include "app/StatusModel.h"
#include "connection/ClientChannel.h"
#include "connection/ControllerWatch.h"
#include "services/CallOutcome.h"
#include "services/ClientServiceIdentity.h"
#include "services/GetClientService.h"
#include "services/StatusClientService.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/windows/MainWindow.h"
#include "ui/dialogs/ServerSelectionDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>

// Qt's table of tool hooks; index 3 is told of each new object, 4 of each object going.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace Zelvorin::Soak {

namespace {

// The two full method paths noAnswer() tells the double to leave hanging. They have to match the
// service's own paths, or the calls are answered as usual and the fault does not happen.
const std::string KeepAlivePath = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
const std::string UdpPortPath = "/Zelvorin.Norvex.Status.GrpcService/GetUdpPort";
// The long wait, for things that need a connection attempt, a login or a call deadline to pass
// first: the login dialog, the streams' return, a hanging call and the thread pool at the end.
constexpr int RecoveryTimeoutMs = 30000;
// The shorter wait, for what a living client shows soon: server selection, a first stream, flowing
// statuses or the loss of the channel.
constexpr int NoticeTimeoutMs = 10000;
// Statuses that show a stream is alive: a tenth of a second at 500 Hz.
constexpr qint64 FlowCount = 50;
// The rise over the warm-up figure that still passes as flat. At 200 MB after the warm-up, a later
// high of 210 MB is flat and 211 MB is not.
constexpr double FlatShare = 0.05;

// Cycles take these in turn by index modulo the length, so seven cycles run all five faults and
// then Restart and CutStreams again. Fewer than five cycles leave the later faults untried.
constexpr Fault Rotation[] = {Fault::Restart, Fault::CutStreams, Fault::QuickDrop, Fault::RefusedLogin,
                              Fault::NoAnswer};

qint64 residentKb()
{
    return Testing::residentBytes() / 1024;
}

// Counts names that do not begin with a dot, which leaves out "." and "..". A directory that
// cannot be opened gives -1, so a failure differs from an empty directory.
int countEntries(const char* path)
{
    DIR* directory = opendir(path);
    if (!directory)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(directory))
        count += entry->d_name[0] == '.' ? 0 : 1;
    closedir(directory);
    return count;
}

// The kernel keeps one entry here for each thread of the process, whichever library started it, so
// threads of gRPC and Qt count alike.
int threadCount()
{
    return countEntries("/proc/self/task");
}

// uordblks is the allocator's own sum of chunks handed out. mallinfo2() is used because the fields
// of the older mallinfo() are ints and overflow past 2 GB.
qint64 heapKb()
{
    return qint64(mallinfo2().uordblks / 1024);
}

// The arenas, what they hold and what of it is free, from the allocator's own report: the free
// memory of each arena stays resident, and the chunks a thread keeps cached count as in use.
struct Arenas
{
    int count = 0;
    // What the arenas have obtained from the system at present, free chunks included.
    qint64 systemKb = 0;
    // The part of systemKb lying in free chunks, whether in the fast bins or elsewhere.
    qint64 freeKb = 0;
};

// malloc_info() can write only to a stream, so its XML goes to a memory stream and is searched as
// text. If that stream cannot be opened, the figures are zero.
Arenas arenas()
{
    char* text = nullptr;
    size_t length = 0;
    FILE* stream = open_memstream(&text, &length);
    if (!stream)
        return {};
    malloc_info(0, stream);
    // open_memstream() sets `text` and `length` for good only at a flush or close, so the close
    // has to come before the report is read.
    std::fclose(stream);
    const QByteArray report(text, qsizetype(length));
    // The buffer belongs to the caller after the close; `report` holds a copy of it by now.
    std::free(text);
    // The totals of every arena follow the last one's </heap>.
    Arenas result;
    result.count = int(report.count("<heap nr="));
    const qsizetype totals = report.lastIndexOf("</heap>");
    // Finds the tag among the totals and reads the number in its size attribute, in KB: <system
    // type="current" size="135168"/> gives 132. A tag that is absent counts as 0, and without a
    // </heap> the search starts at the beginning.
    const auto sizeOf = [&](const QByteArray& tag) {
        const qsizetype at = report.indexOf(tag, std::max<qsizetype>(0, totals));
        if (at < 0)
            return qint64(0);
        // The search for size starts at the tag because a count attribute may stand before it; 6
        // is the length of the text size=" that precedes the digits.
        const qsizetype start = report.indexOf("size=\"", at) + 6;
        return report.mid(start, report.indexOf('"', start) - start).toLongLong() / 1024;
    };
    result.systemKb = sizeOf("<system type=\"current\"");
    result.freeKb = sizeOf("<total type=\"fast\"") + sizeOf("<total type=\"rest\"");
    return result;
}

// "grpc_global_tim 1, QThread 3, ..." from the threads' own names.
QString threadsByName()
{
    // The map adds up threads of the same name and puts the names in order, so the lists from the
    // start and the end of a run can be compared by eye.
    std::map<std::string, int> names;
    DIR* directory = opendir("/proc/self/task");
    if (!directory)
        return QString();
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        // The kernel keeps at most 15 characters of a thread's name, hence the clipped
        // "grpc_global_tim". A thread that ends before its file is opened is counted under an
        // empty name.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        ++names[name];
    }
    closedir(directory);
    QStringList parts;
    for (const auto& [name, count] : names)
        parts << QStringLiteral("%1 %2").arg(QString::fromStdString(name)).arg(count);
    return parts.join(QStringLiteral(", "));
}

// Without the descriptor of the listing itself.
int descriptorCount()
{
    return countEntries("/proc/self/fd") - 1;
}

// Every live Qt object, so the run can tell which kinds a reconnection leaves behind.
struct LiveObjects
{
    // Qt calls this from the QObject constructor, on whichever thread builds the object, so the
    // set needs the lock. The derived class is not constructed yet at that point; its name is
    // therefore read later, in byClass(), and only the pointer is kept here.
    static void added(QObject* object)
    {
        const std::lock_guard lock(mutex);
        objects.insert(object);
        if (previousAdd)
            previousAdd(object);
    }
    // Called while the object is being destroyed. Taking the pointer out under the lock keeps
    // byClass() from following it once the memory is gone. An object made before install() is not
    // in the set, and erasing it does nothing.
    static void removed(QObject* object)
    {
        const std::lock_guard lock(mutex);
        objects.erase(object);
        if (previousRemove)
            previousRemove(object);
    }
    // The old hooks are saved before the table is changed, so that added() and removed() can pass
    // each call on to a tool that was there first. Objects that exist already are not counted.
    static void install()
    {
        previousAdd = reinterpret_cast<Hook>(qtHookData[AddIndex]);
        previousRemove = reinterpret_cast<Hook>(qtHookData[RemoveIndex]);
        qtHookData[AddIndex] = reinterpret_cast<quintptr>(&added);
        qtHookData[RemoveIndex] = reinterpret_cast<quintptr>(&removed);
    }
    // Puts the old hooks back and empties the set, so a later run in the same process starts from
    // nothing. byClass() has to be called before this.
    static void uninstall()
    {
        qtHookData[AddIndex] = reinterpret_cast<quintptr>(previousAdd);
        qtHookData[RemoveIndex] = reinterpret_cast<quintptr>(previousRemove);
        const std::lock_guard lock(mutex);
        objects.clear();
    }
    // Holds the lock for the whole walk, so an object leaving on another thread waits in removed()
    // until its name has been read. A class without Q_OBJECT is counted under its nearest base
    // that has one.
    static std::map<QString, int> byClass()
    {
        std::map<QString, int> counts;
        const std::lock_guard lock(mutex);
        for (QObject* object : objects)
            ++counts[QString::fromLatin1(object->metaObject()->className())];
        return counts;
    }

    using Hook = void (*)(QObject*);
    static constexpr int AddIndex = 3;
    static constexpr int RemoveIndex = 4;
    // The hooks are plain function pointers with no room for a context, so their state has to be
    // static, and one run at a time can use it.
    static inline std::mutex mutex;
    static inline std::unordered_set<QObject*> objects;
    static inline Hook previousAdd = nullptr;
    static inline Hook previousRemove = nullptr;
};

// "QTimer +12, QAction -1" for the kinds whose count changed.
QString objectGrowth(const std::map<QString, int>& before, const std::map<QString, int>& after)
{
    QStringList parts;
    std::set<QString> names;
    for (const auto& [name, count] : before)
        names.insert(name);
    for (const auto& [name, count] : after)
        names.insert(name);
    // Walks the names of both maps, a class missing from one counting as 0 there: {QTimer: 3}
    // before and {QLabel: 2} after give "QLabel +2, QTimer -3".
    for (const QString& name : names) {
        const auto was = before.find(name);
        const auto now = after.find(name);
        const int change = (now == after.end() ? 0 : now->second) - (was == before.end() ? 0 : was->second);
        if (change != 0)
            parts << QStringLiteral("%1 %2%3").arg(name, change > 0 ? QStringLiteral("+") : QString()).arg(change);
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// Every loss logs each stream's end and stop; the run counts the warnings and keeps the first
// distinct ones for the report instead of printing thousands of lines.
struct Log
{
    // Qt may call this on any thread, which is why the count is atomic. Debug and info messages
    // are dropped, warnings are counted without their text, and critical and fatal ones go on to
    // the handler that was installed before.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        if (type == QtWarningMsg) {
            ++warnings;
            return;
        }
        previous(type, context, message);
    }

    static inline std::atomic_int warnings{0};
    static inline QtMessageHandler previous = nullptr;
};

// Holds the state of one run. It is used once, since run() moves the report out at the end. Apart
// from callsOut and lastCallCode, which a pool thread also writes, its members are touched on the
// GUI thread, so the counters need no lock.
class Runner
{
public:
    explicit Runner(const Options& options)
        : options(options)
    {
        report.statusRateHz = options.statusRateHz;
        // A warm-up that was asked for wins. Otherwise it is a tenth of the run but at least 20 s:
        // 60 s for a run of 600 s, 20 s for one of 100 s.
        const auto warmUp =
            options.warmUp.count() > 0 ? options.warmUp : std::max(std::chrono::seconds(20), options.duration / 10);
        report.warmUpSeconds = double(warmUp.count());
    }

    // The message handler and the object hooks go in before setUp(), so that the window's own
    // objects are counted, and come out after tearDown(), so that its warnings are counted too.
    Report run()
    {
        Log::warnings = 0;
        Log::previous = qInstallMessageHandler(&Log::handler);
        LiveObjects::install();
        if (setUp()) {
            runCycles();
            // Closes the series with the state at the very end, unless the last sample is less
            // than a second old and a new one would measure its rates over too short a time.
            if (clock.elapsed() - lastSampleMs >= 1000)
                takeSample();
            // This and the object counts have to be read before tearDown(), which destroys the
            // window and its threads with it.
            report.threadsAtEnd = threadsByName();
            // A run that ended before a sample passed the warm-up has no warm-up counts and is
            // compared with the state after the first login.
            report.objectsGrown =
                objectGrowth(objectsWarm.empty() ? objectsStart : objectsWarm, LiveObjects::byClass());
        }
        // Runs after a failed setUp() as well, and so has to cope with a controller or window that
        // was never made.
        tearDown();
        LiveObjects::uninstall();
        qInstallMessageHandler(Log::previous);
        report.warningsLogged = Log::warnings;
        return std::move(report);
    }

private:
    void say(const QString& line) const
    {
        if (options.progress)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }

    bool setUp()
    {
        if (!settings.isValid() || !directory.isValid()) {
            report.error = QStringLiteral("no temporary directory");
            return false;
        }
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
        QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
        // Has to come before the window is made: setPath() does not affect QSettings objects that
        // exist already. From here the client's settings land in the temporary directory and the
        // user's own stay as they are.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

        controller = std::make_unique<ControllerProcess>();
        // launch() starts the program and start() makes it serve, so the second is tried only
        // after the first. Without a message from either, the report gets a general one.
        if (!controller->launch(directory.path()) || !controller->start()) {
            report.error = controller->error().isEmpty() ? QStringLiteral("the controller double did not start")
                                                         : controller->error();
            return false;
        }
        // Read once and used for each later connect, which relies on the double serving at the
        // same address after its restarts.
        target = QString::fromStdString(controller->target());
        controller->runAntenna(options.statusRateHz);

        // The channel reads the controller's authority from the working directory at each connect,
        // so the run stays in the controller's directory until it ends.
        home = QDir::currentPath();
        QDir::setCurrent(directory.path());
        window = std::make_unique<MainWindow>();
        // The model takes what arrived in one turn at once and counts it.
        const StatusModel& model = window->appData().statusModel;
        QObject::connect(&model, &StatusModel::statusReceived, window.get(), [this, &model] {
            // receivedCount() is a running total, and one signal may stand for several statuses. A
            // total going from 120 to 137 adds 17 here.
            const qint64 taken = model.receivedCount() - modelCounted;
            modelCounted = model.receivedCount();
            statuses += taken;
            if (operating)
                operatingStatuses += taken;
        });
        // What the stream handed over, on the road the model takes (the batches, those dropped
        // counted): the service lives as long as the window.
        if (const auto service = getClientService<StatusClientService>(
                &window->appData().serviceManager, QString::fromLatin1(ClientServiceIds::Status.id)))
            QObject::connect(service.data(), &StatusClientService::statusesReceived, window.get(),
                             [this](const QList<Norvex::Status::Status>& batch, qint64 dropped) {
                                 // Dropped statuses count as carried, so carried minus `statuses`
                                 // is what never reached the model. A batch of 40 with 3 dropped
                                 // adds 43.
                                 carried += batch.size() + dropped;
                             });
        window->show();

        if (!firstLogin())
            return false;
        report.threadsAtStart = threadsByName();
        objectsStart = LiveObjects::byClass();
        // From here times and samples count. pump() takes no sample while this clock is not
        // running, which keeps the first login out of the series.
        clock.start();
        lastSampleMs = 0;
        // The marks start at the present counts, or the first rate would include statuses that
        // came during the login.
        lastSampleStatuses = statuses;
        lastSampleCarried = carried;
        setOperating(true);
        takeSample();
        say(QStringLiteral("logged in; %1 streams open; %2 cycles over %3 s")
                .arg(report.expectedStreams)
                .arg(options.cycles)
                .arg(options.duration.count()));
        return true;
    }

    // The operator picks the controller and logs in; the streams that login opens are the ones
    // every later login must open again.
    bool firstLogin()
    {
        if (!pumpUntil([this] { return visibleSelection() != nullptr; }, NoticeTimeoutMs)) {
            report.error = QStringLiteral("server selection did not show");
            return false;
        }
        visibleSelection()->onConnectRequested(target);
        if (!pumpUntil([this] { return visibleLogin() != nullptr; }, RecoveryTimeoutMs)) {
            report.error = QStringLiteral("the login dialog did not show");
            return false;
        }
        submitLogin(visibleLogin());
        // A login submitted is not yet a login accepted; an open stream at the double is the first
        // proof of it.
        if (!pumpUntil([this] { return controller->openStreams({}) > 0; }, NoticeTimeoutMs)) {
            report.error = QStringLiteral("no stream opened after the login");
            return false;
        }
        // Settled once the count has not moved for a second.
        QElapsedTimer still;
        still.start();
        std::map<std::string, int> open = controller->openStreamsByMethod();
        // The result is not looked at: if the counts still move after ten seconds, the last ones
        // seen become the baseline.
        pumpUntil(
            [&] {
                std::map<std::string, int> now = controller->openStreamsByMethod();
                if (now != open) {
                    open = std::move(now);
                    still.restart();
                }
                return still.elapsed() >= 1000;
            },
            NoticeTimeoutMs);
        // Kept by method, so that bringBack() can tell a missing stream from another one opened
        // twice. The report gets the sum: counts of 1 and 2 make 3 expected streams.
        baseline = open;
        for (const auto& [method, count] : baseline)
            report.expectedStreams += count;
        // An open stream may still be silent, so the first login counts only once statuses reach
        // the model.
        if (!statusesFlow(NoticeTimeoutMs)) {
            report.error = QStringLiteral("no status reached the model after the first login");
            return false;
        }
        return true;
    }

    void runCycles()
    {
        // Splits the run into equal slots: 20 cycles in 600 s get 30000 ms each. The lower bound
        // of 1 avoids a division by zero when no cycle is asked for.
        const qint64 slotMs = qint64(options.duration.count()) * 1000 / std::max(1, options.cycles);
        for (int index = 0; index < options.cycles; ++index) {
            // Each fault falls in the middle of its slot, at 15 s, 45 s, 75 s with slots of 30 s,
            // leaving quiet time around it for samples. When a recovery has run past the next
            // middle, the next fault follows at once.
            pumpUntil([&] { return clock.elapsed() >= index * slotMs + slotMs / 2; }, int(slotMs) + 1000);
            // A cycle's unseen statuses are counted from just before its fault to just before the
            // next one, so late effects are charged to the cycle that caused them. A gap of 3
            // before it and 10 now make 7.
            if (!report.cycles.empty())
                report.cycles.back().unseen = (carried - statuses) - unseenBefore;
            unseenBefore = carried - statuses;
            Cycle cycle;
            cycle.index = index + 1;
            cycle.fault = Rotation[index % std::size(Rotation)];
            runCycle(cycle);
            say(QStringLiteral("cycle %1 %2: %3 streams, %4 ms, %5")
                    .arg(cycle.index)
                    .arg(faultName(cycle.fault))
                    .arg(cycle.streamsOpen)
                    .arg(cycle.recoveryMs)
                    .arg(held(cycle) ? QStringLiteral("held") : QStringLiteral("FAILED: ") + cycle.note));
            report.cycles.push_back(cycle);
        }
        const qint64 endMs = qint64(options.duration.count()) * 1000;
        // Waits out the rest of the run after the last fault. If the cycles have used up the time
        // already, the condition holds at once.
        pumpUntil([&] { return clock.elapsed() >= endMs; }, int(std::max<qint64>(0, endMs - clock.elapsed())) + 1000);
        // Those still on their way to the model are not lost.
        pump(100);
        if (!report.cycles.empty())
            report.cycles.back().unseen = (carried - statuses) - unseenBefore;
    }

    static bool held(const Cycle& cycle) { return cycle.streamsResumed && cycle.statusesFlowed && cycle.faultHandled; }

    void runCycle(Cycle& cycle)
    {
        // Started before the fault, so the recovery time includes the outage itself. After
        // NoAnswer it is therefore at least the three seconds the calls are left hanging.
        QElapsedTimer sinceFault;
        sinceFault.start();
        // Stops sampling and the operating clock until the client is back.
        setOperating(false);
        switch (cycle.fault) {
        case Fault::Restart:
            controller->stop();
            // Restart brings the double back only after the client has noticed the loss, or after
            // the wait for that has run out. That is what sets it apart from QuickDrop.
            if (!waitForLoss())
                cycle.note += QStringLiteral("the client did not see the controller go; ");
            if (!restartController())
                cycle.note += QStringLiteral("the controller did not come back; ");
            break;
        case Fault::CutStreams:
            controller->cutStreams();
            break;
        case Fault::QuickDrop:
            controller->stop();
            // No wait for the loss here: the first attempt to start follows the stop directly, so
            // the client may find the controller back before its next look at the channel.
            if (!restartController())
                cycle.note += QStringLiteral("the controller did not come back; ");
            break;
        case Fault::RefusedLogin:
            refusedLogin(cycle);
            break;
        case Fault::NoAnswer:
            noAnswer(cycle);
            break;
        }
        // The time is recorded only for a full recovery. A failed one leaves the field as it was.
        if (bringBack(cycle))
            cycle.recoveryMs = sinceFault.elapsed();
        // The worker's call shares callsOut and lastCallCode with later cycles, so it has to be
        // back before another NoAnswer can begin.
        if (cycle.fault == Fault::NoAnswer && !pumpUntil([this] { return callsOut == 0; }, RecoveryTimeoutMs)) {
            cycle.faultHandled = false;
            cycle.note += QStringLiteral("the unanswered call never came back; ");
        }
        // Hanging calls that were ordered but not used up must not spill over into the next cycle.
        controller->clearScripts();
        controller->clearCalls();
        // A command the double's program refused or did not answer fails the cycle even if the
        // client itself recovered, because the fault may not have happened as meant.
        if (!controller->error().isEmpty()) {
            cycle.faultHandled = false;
            cycle.note += controller->error() + QStringLiteral("; ");
        }
        setOperating(true);
    }

    // Adds a stretch to the total when it ends and starts the clock when one begins; setting the
    // same state twice changes nothing. On for 12 s, off for 3 s and on for 5 s make
    // operatingElapsed() 17 s.
    void setOperating(bool now)
    {
        if (operating && !now)
            operatingMs += operatingSince.elapsed();
        if (now && !operating)
            operatingSince.start();
        operating = now;
    }

    qint64 operatingElapsed() const { return operatingMs + (operating ? operatingSince.elapsed() : 0); }

    void refusedLogin(Cycle& cycle)
    {
        // Ordered before the stop, so that the returning double refuses from its first login on.
        controller->setRefuseLogins(true);
        controller->stop();
        waitForLoss();
        restartController();
        if (!pumpUntil([this] { return visibleLogin() != nullptr; }, RecoveryTimeoutMs)) {
            cycle.faultHandled = false;
            cycle.note += QStringLiteral("no login dialog to refuse; ");
        } else {
            LoginDialog* dialog = visibleLogin();
            // Submitted once and counted among the cycle's logins; bringBack() makes the next
            // attempt after the refusal has been lifted.
            submitLogin(dialog);
            ++cycle.logins;
            pump(20);
            // The refusal counts as shown when the same dialog is still open and its error label
            // has text. The label is found by object name, so renaming it in the dialog makes this
            // check fail.
            const QLabel* error = dialog->findChild<QLabel*>(QStringLiteral("labelError"));
            if (visibleLogin() != dialog || !error || error->text().isEmpty()) {
                cycle.faultHandled = false;
                cycle.note += QStringLiteral("the refused login was not shown; ");
            }
        }
        // Lifted whether or not the dialog was seen, or bringBack() could not log in.
        controller->setRefuseLogins(false);
    }

    // The calls that may go unanswered are the ones made off the GUI thread: the keep-alive on the
    // queue thread, which has its own deadline, and a worker's call, which ends at its deadline as
    // "not answering" (code 8; shortened here). The statuses go on meanwhile, so the controller is
    // not taken as silent.
    void noAnswer(Cycle& cycle)
    {
        ClientChannel& channel = window->appData().clientChannel;
        const CallLimits limits = channel.limits();
        CallLimits shortened = limits;
        // Shorter than the three seconds pumped below, so the hanging call should reach its
        // deadline while this method is still watching.
        shortened.unaryDeadline = std::chrono::milliseconds(2000);
        channel.watch()->setLimits(shortened);
        controller->neverAnswer(KeepAlivePath, 3);
        controller->neverAnswer(UdpPortPath, 1);
        const auto service = getClientService<StatusClientService>(&window->appData().serviceManager,
                                                                   QString::fromLatin1(ClientServiceIds::Status.id));
        if (service) {
            // Raised before the worker starts, so a wait for zero cannot pass while the call is
            // still queued. The code -1 stands for a call that has not ended.
            ++callsOut;
            lastCallCode = -1;
            QThreadPool::globalInstance()->start([this, service] {
                int port = 0;
                // The code is stored before the count goes down: whoever sees callsOut at 0 also
                // sees the final code.
                lastCallCode = service->getUdpPort(port).code();
                --callsOut;
            });
        }
        const qint64 before = statuses;
        pump(3000);
        // The normal limits return before the restart, so the login that follows runs under the
        // usual deadlines.
        channel.watch()->setLimits(limits);
        // Compares with FlowCount and not with the full rate: at 500 Hz about 1500 statuses are
        // due in these three seconds, and 50 are enough to show that the stream did not stall.
        if (statuses - before < FlowCount) {
            cycle.faultHandled = false;
            cycle.note += QStringLiteral("statuses stalled while calls hung; ");
        }
        // A read sent and not answered in time.
        if (service && (callsOut != 0 || lastCallCode != CallOutcome::ReadRanOutCode)) {
            cycle.faultHandled = false;
            cycle.note += QStringLiteral("the unanswered call did not end at its deadline (code %1); ")
                              .arg(lastCallCode.load());
        }
        // Ends the fault with a real loss, so this cycle too has to come back through a login.
        controller->stop();
        waitForLoss();
        restartController();
    }

    bool waitForLoss()
    {
        return pumpUntil([this] { return !window->appData().clientChannel.isConnected(); }, NoticeTimeoutMs);
    }

    // Tries up to 50 times with 100 ms between attempts, about five seconds plus what the attempts
    // take. Events run in the pauses, so the client goes on noticing and reconnecting.
    bool restartController()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (controller->start())
                return true;
            pump(100);
        }
        return false;
    }

    // Plays the operator until every stream of the first login is open again and statuses reach
    // the model: logs in whenever the login dialog shows, picks the controller again if server
    // selection comes back.
    bool bringBack(Cycle& cycle)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < RecoveryTimeoutMs) {
            // The dialogs are looked for first because they wait for the operator; the streams are
            // compared only when neither is showing.
            if (LoginDialog* dialog = visibleLogin()) {
                submitLogin(dialog);
                // Counts submissions, not accepted logins: a dialog still visible on the next turn
                // is submitted and counted again.
                ++cycle.logins;
            } else if (ServerSelectionDialog* selection = visibleSelection()) {
                cycle.note += QStringLiteral("server selection came back; ");
                selection->onConnectRequested(target);
            } else if (window->appData().clientChannel.isConnected() && controller->openStreamsByMethod() == baseline) {
                // Compares method by method. Two streams of one method and none of another do not
                // pass for one of each, although the sums agree.
                cycle.streamsResumed = true;
                break;
            }
            pump(5);
        }
        cycle.streamsOpen = controller->openStreams({});
        if (!cycle.streamsResumed) {
            cycle.note += QStringLiteral("%1 of %2 streams open; ").arg(cycle.streamsOpen).arg(report.expectedStreams);
            return false;
        }
        // Needs new statuses counted from this moment, so those that arrived before the streams
        // were back prove nothing.
        cycle.statusesFlowed = statusesFlow(NoticeTimeoutMs);
        if (!cycle.statusesFlowed)
            cycle.note += QStringLiteral("no status reached the model; ");
        // A login that opened a stream twice shows only now.
        cycle.streamsOpen = controller->openStreams({});
        if (cycle.streamsOpen != report.expectedStreams) {
            // Takes back the success noted above, so the cycle fails and its recovery time is not
            // recorded.
            cycle.streamsResumed = false;
            cycle.note +=
                QStringLiteral("%1 streams open, %2 expected; ").arg(cycle.streamsOpen).arg(report.expectedStreams);
        }
        // Cut streams open again by themselves, and a quick drop may pass unseen by the state poll;
        // after the others the channel went, and with it the login.
        const bool loginDue = cycle.fault != Fault::CutStreams && cycle.fault != Fault::QuickDrop;
        // Goes into the note alone and does not fail the cycle.
        if (loginDue && cycle.logins == 0)
            cycle.note += QStringLiteral("back without a login; ");
        return cycle.streamsResumed && cycle.statusesFlowed;
    }

    // Waits for FlowCount more statuses than there are now, which takes about 0.1 s at 500 Hz and
    // 1 s at 50 Hz.
    bool statusesFlow(int timeoutMs)
    {
        const qint64 start = statuses;
        return pumpUntil([&] { return statuses >= start + FlowCount; }, timeoutMs);
    }

    // Fills in and clicks as a person would, so the dialog's own code runs. The fields are found
    // by object name and used unchecked, so the names here must follow the dialog's. The account
    // is the one the double's program is set up with.
    void submitLogin(LoginDialog* dialog)
    {
        dialog->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("operator"));
        dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
        dialog->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
    }

    // Searches the window's children at any depth and skips hidden dialogs, since a closed one may
    // stay alive for reuse or until its deletion. The pointer is not owned here and should not be
    // kept across a pump().
    template <class Dialog>
    Dialog* visibleDialog() const
    {
        for (Dialog* dialog : window->findChildren<Dialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    LoginDialog* visibleLogin() const { return visibleDialog<LoginDialog>(); }
    ServerSelectionDialog* visibleSelection() const { return visibleDialog<ServerSelectionDialog>(); }

    // Runs the GUI thread's events for `ms`, then releases what was let go meanwhile.
    void pump(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        // Objects released with deleteLater() could otherwise wait for a later loop and look like
        // growth in the object and heap figures.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (operating && clock.isValid() && clock.elapsed() >= nextSampleMs)
            takeSample();
    }

    // Checks the condition before the time, so one that holds already returns true without running
    // any event, and a timeout of 0 still gets one check. Conditions are tried about every 5 ms,
    // so they should be cheap and free of lasting effects.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() >= timeoutMs)
                return false;
            pump(5);
        }
        return true;
    }

    // Taken only while the client operates, so no sample catches a reconnection half-way.
    void takeSample()
    {
        const qint64 now = clock.elapsed();
        Sample sample;
        sample.seconds = double(now) / 1000.0;
        sample.cyclesDone = int(report.cycles.size());
        sample.residentKb = residentKb();
        sample.heapKb = heapKb();
        // The count is optional, and -1 from it is passed on as "not kept" instead of being
        // divided.
        if (options.liveHeapBytes) {
            const std::int64_t live = options.liveHeapBytes();
            sample.liveKb = live < 0 ? -1 : qint64(live / 1024);
        }
        const Arenas held = arenas();
        sample.allocatorKb = held.systemKb;
        sample.freeHeldKb = held.freeKb;
        sample.arenas = held.count;
        sample.threads = threadCount();
        sample.descriptors = descriptorCount();
        // Asks the double's process and blocks the GUI thread until it answers, so a slow answer
        // delays the client as well.
        sample.streamsOpen = controller->openStreams({});
        const qint64 carriedNow = carried;
        // The very first sample may fall on the clock's start, where there is no time to divide
        // by. Later, 2500 statuses in 5000 ms make 500 per second.
        if (now > lastSampleMs) {
            sample.statusesPerSecond = double(statuses - lastSampleStatuses) * 1000.0 / double(now - lastSampleMs);
            sample.carriedPerSecond = double(carriedNow - lastSampleCarried) * 1000.0 / double(now - lastSampleMs);
        }
        lastSampleCarried = carriedNow;
        const qint64 operatingNow = operatingElapsed();
        // Too short a stretch says nothing of the rate.
        if (operatingNow - lastOperatingMs >= 1000)
            sample.operatingStatusesPerSecond =
                double(operatingStatuses - lastOperatingStatuses) * 1000.0 / double(operatingNow - lastOperatingMs);
        // The marks move on even when the operating stretch was too short for a rate, so its
        // statuses are left out and not added to the next sample.
        lastSampleMs = now;
        lastSampleStatuses = statuses;
        lastOperatingMs = operatingNow;
        lastOperatingStatuses = operatingStatuses;
        report.samples.push_back(sample);
        // Set once, by the first sample at or past the warm-up, which is also the one warmedUp()
        // picks.
        if (objectsWarm.empty() && sample.seconds >= report.warmUpSeconds)
            objectsWarm = LiveObjects::byClass();
        const qint64 interval = qint64(options.sampleInterval.count()) * 1000;
        // Moves on to the next multiple of the interval: with 5 s and a sample at 17.2 s, the next
        // is due at 20 s. Samples missed during a recovery are not made up for. The interval has
        // to be above zero for this loop to end.
        while (nextSampleMs <= now)
            nextSampleMs += interval;
    }

    void tearDown()
    {
        setOperating(false);
        // Lets go of calls the double was told to leave hanging, so they do not hold up the
        // disconnect.
        if (controller)
            controller->clearScripts();
        if (window) {
            window->appData().clientChannel.disconnectFromHost();
            // The stop hands the model what was still under way; nothing is in flight now.
            if (clock.isValid()) {
                report.unseenAtEnd = carried - statuses;
                report.skippedAtEnd = window->appData().statusModel.skippedCount();
            }
            // A worker may still be using the service and this runner, so the pool has to be idle
            // before the window goes.
            QThreadPool::globalInstance()->waitForDone(RecoveryTimeoutMs);
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (controller)
            controller->stopAntenna();
        controller.reset();
        // Leaves the temporary directory before it is removed along with this object. `home` is
        // empty when setUp() failed before changing directory.
        if (!home.isEmpty())
            QDir::setCurrent(home);
    }

    const Options options;
    Report report;
    // Both temporary directories are declared before the controller and the window and so are
    // removed after them.
    QTemporaryDir settings;
    QTemporaryDir directory;
    std::unique_ptr<ControllerProcess> controller;
    std::unique_ptr<MainWindow> window;
    QString target;
    QString home; // the working directory before the run
    // Open streams by method after the first login, the state bringBack() waits for.
    std::map<std::string, int> baseline;
    std::map<QString, int> objectsStart; // live Qt objects by class after the first login
    std::map<QString, int> objectsWarm;  // and after the warm-up
    qint64 statuses = 0; // reaching the status model, counted on the GUI thread
    // The model's running total at its last signal, from which the next difference is taken.
    qint64 modelCounted = 0;
    // Worker calls started and not yet back; with lastCallCode it is shared with the pool's
    // thread.
    std::atomic_int callsOut{0};
    std::atomic_int lastCallCode{-1};
    // Statuses the stream handed over, dropped ones included.
    qint64 carried = 0;
    qint64 lastSampleCarried = 0;
    // carried minus `statuses` just before the present cycle's fault.
    qint64 unseenBefore = 0;
    QElapsedTimer clock; // from the first login
    bool operating = false;
    QElapsedTimer operatingSince;
    qint64 operatingMs = 0; // operating time before `operatingSince`
    qint64 operatingStatuses = 0;
    qint64 lastOperatingMs = 0;
    qint64 lastOperatingStatuses = 0;
    qint64 nextSampleMs = 0;
    qint64 lastSampleMs = 0;
    qint64 lastSampleStatuses = 0;
};

// Takes KB and gives one decimal: 1536 becomes "1.5".
QString megabytes(qint64 kb)
{
    return QString::number(double(kb) / 1024.0, 'f', 1);
}

QString percent(double share)
{
    return QStringLiteral("%1%2 %").arg(share >= 0 ? QStringLiteral("+") : QString()).arg(share * 100.0, 0, 'f', 1);
}

} // namespace

QString faultName(Fault fault)
{
    switch (fault) {
    case Fault::Restart:
        return QStringLiteral("restart");
    case Fault::CutStreams:
        return QStringLiteral("cut streams");
    case Fault::QuickDrop:
        return QStringLiteral("drop inside the poll");
    case Fault::RefusedLogin:
        return QStringLiteral("refused login");
    case Fault::NoAnswer:
        return QStringLiteral("no answer");
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // when a new fault is added without a name.
    return QString();
}

// The first sample at or past the warm-up, or the last one when the run was too short to get
// there, or null when there is none. The pointer leads into `samples` and is void once that list
// changes.
const Sample* Report::warmedUp() const
{
    for (const Sample& sample : samples)
        if (sample.seconds >= warmUpSeconds)
            return &sample;
    return samples.empty() ? nullptr : &samples.back();
}

// A run without cycles passes as long as it started, since there is none that failed.
bool Report::everyCycleHeld() const
{
    return error.isEmpty() && std::all_of(cycles.begin(), cycles.end(), [](const Cycle& cycle) {
               return cycle.streamsResumed && cycle.statusesFlowed && cycle.faultHandled;
           });
}

QString Report::table() const
{
    QString text;
    text += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14\n")
                .arg(QStringLiteral("time s"), 8)
                .arg(QStringLiteral("cycles"), 7)
                .arg(QStringLiteral("RSS MB"), 8)
                .arg(QStringLiteral("live MB"), 8)
                .arg(QStringLiteral("heap MB"), 8)
                .arg(QStringLiteral("alloc MB"), 9)
                .arg(QStringLiteral("free MB"), 8)
                .arg(QStringLiteral("arenas"), 7)
                .arg(QStringLiteral("threads"), 8)
                .arg(QStringLiteral("fds"), 5)
                .arg(QStringLiteral("streams"), 8)
                .arg(QStringLiteral("stream/s"), 9)
                .arg(QStringLiteral("statuses/s"), 11)
                .arg(QStringLiteral("operating/s"), 12);
    // The widths repeat those of the heading above, so a column changed in one place has to be
    // changed in the other. A dash marks a figure the sample does not have.
    for (const Sample& sample : samples)
        text += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14\n")
                    .arg(sample.seconds, 8, 'f', 1)
                    .arg(sample.cyclesDone, 7)
                    .arg(megabytes(sample.residentKb), 8)
                    .arg(sample.liveKb < 0 ? QStringLiteral("-") : megabytes(sample.liveKb), 8)
                    .arg(megabytes(sample.heapKb), 8)
                    .arg(megabytes(sample.allocatorKb), 9)
                    .arg(megabytes(sample.freeHeldKb), 8)
                    .arg(sample.arenas, 7)
                    .arg(sample.threads, 8)
                    .arg(sample.descriptors, 5)
                    .arg(sample.streamsOpen, 8)
                    .arg(sample.carriedPerSecond, 9, 'f', 1)
                    .arg(sample.statusesPerSecond, 11, 'f', 1)
                    .arg(sample.operatingStatusesPerSecond < 0.0
                             ? QStringLiteral("-")
                             : QString::number(sample.operatingStatusesPerSecond, 'f', 1),
                         12);
    text += QStringLiteral("\n%1 %2 %3 %4 %5 %6  %7\n")
                .arg(QStringLiteral("cycle"), 5)
                .arg(QStringLiteral("fault"), -21)
                .arg(QStringLiteral("logins"), 6)
                .arg(QStringLiteral("streams"), 8)
                .arg(QStringLiteral("back in ms"), 10)
                .arg(QStringLiteral("unseen"), 7)
                .arg(QStringLiteral("result"));
    // A negative width, as for the fault, aligns to the left. Streams read as open/expected, such
    // as 3/4.
    for (const Cycle& cycle : cycles) {
        const bool held = cycle.streamsResumed && cycle.statusesFlowed && cycle.faultHandled;
        text += QStringLiteral("%1 %2 %3 %4 %5 %6  %7\n")
                    .arg(cycle.index, 5)
                    .arg(faultName(cycle.fault), -21)
                    .arg(cycle.logins, 6)
                    .arg(QStringLiteral("%1/%2").arg(cycle.streamsOpen).arg(expectedStreams), 8)
                    .arg(cycle.recoveryMs, 10)
                    .arg(cycle.unseen, 7)
                    .arg(held ? QStringLiteral("held") : QStringLiteral("FAILED: ") + cycle.note.trimmed());
    }
    return text;
}

QStringList Report::verdicts() const
{
    // A run that failed to start or took no sample gets this single line, so callers cannot count
    // on a fixed number of lines.
    if (!error.isEmpty())
        return {QStringLiteral("run: did not start: %1").arg(error)};
    QStringList lines;
    const Sample* warm = warmedUp();
    if (!warm)
        return {QStringLiteral("run: no sample taken")};
    const Sample& start = samples.front();
    const Sample& end = samples.back();
    // Includes the warm-up sample itself, so the result is never below it. When that sample is the
    // last one, for want of a later one, the growth comes out as 0.
    const auto highestAfterWarmUp = [&](auto field) {
        auto highest = field(*warm);
        for (const Sample& sample : samples)
            if (sample.seconds >= warm->seconds)
                highest = std::max(highest, field(sample));
        return highest;
    };
    // A memory figure's rise from the warm-up to its highest after it, as a share of the warm-up's.
    const auto growthAfterWarmUp = [&](auto field) {
        // 200 MB after the warm-up and a later high of 208 MB give 0.04. The divisor is at least
        // 1, so a figure of zero does not divide by zero.
        return double(highestAfterWarmUp(field) - field(*warm)) / double(std::max<qint64>(1, field(*warm)));
    };
    const auto flatOrGrows = [](double growth) {
        return growth <= FlatShare ? QStringLiteral("flat") : QStringLiteral("GROWS");
    };

    const auto resident = [](const Sample& sample) { return sample.residentKb; };
    const qint64 memory = highestAfterWarmUp(resident);
    const double memoryGrowth = growthAfterWarmUp(resident);
    lines << QStringLiteral(
                 "memory: start %1 MB, after warm-up (%2 s) %3 MB, end %4 MB, highest after warm-up %5 MB (%6): %7")
                 .arg(megabytes(start.residentKb))
                 .arg(warm->seconds, 0, 'f', 0)
                 .arg(megabytes(warm->residentKb))
                 .arg(megabytes(end.residentKb))
                 .arg(megabytes(memory))
                 .arg(percent(memoryGrowth))
                 .arg(flatOrGrows(memoryGrowth));

    // What the program holds in live allocations: a leak shows here first. Where the program counts
    // its allocations the verdict is on that count; the allocator's own figure also counts the
    // chunks each thread keeps cached, so it rises while the threads fill their caches.
    const Sample& middle = *std::find_if(samples.begin(), samples.end(),
                                         [&](const Sample& sample) { return sample.seconds >= end.seconds / 2; });
    const bool counted = warm->liveKb >= 0;
    const auto heapLine = [&](const QString& name, auto field) {
        // The sanitizers replace glibc's allocator, whose figures then read zero.
        if (field(*warm) <= 0)
            return QStringLiteral("%1: not counted in this build").arg(name);
        // Reached only with a warm-up figure above zero, so the share has a real base.
        const double growth = growthAfterWarmUp(field);
        return QStringLiteral("%1: start %2 MB, after warm-up %3 MB, half-way (%4 s) %5 MB, end %6 MB, highest after "
                              "warm-up %7 MB (%8): %9")
            .arg(name)
            .arg(megabytes(field(start)))
            .arg(megabytes(field(*warm)))
            .arg(middle.seconds, 0, 'f', 0)
            .arg(megabytes(field(middle)))
            .arg(megabytes(field(end)))
            .arg(megabytes(highestAfterWarmUp(field)))
            .arg(percent(growth))
            .arg(flatOrGrows(growth));
    };
    if (counted)
        lines << heapLine(QStringLiteral("heap in use"), [](const Sample& sample) { return sample.liveKb; });
    lines << heapLine(counted ? QStringLiteral("heap in use as the allocator counts it (thread caches included)")
                              : QStringLiteral("heap in use (thread caches included)"),
                      [](const Sample& sample) { return sample.heapKb; });

    // Resident memory that is neither live nor code: what the arenas keep free. Each thread that
    // allocates while another does gets an arena of its own and keeps its free chunks resident.
    lines << QStringLiteral("allocator: after warm-up %1 MB in %2 arenas (%3 MB of it free), end %4 MB in %5 arenas "
                            "(%6 MB free)")
                 .arg(megabytes(warm->allocatorKb))
                 .arg(warm->arenas)
                 .arg(megabytes(warm->freeHeldKb))
                 .arg(megabytes(end.allocatorKb))
                 .arg(end.arenas)
                 .arg(megabytes(end.freeHeldKb));

    const int descriptors = highestAfterWarmUp([](const Sample& sample) { return sample.descriptors; });
    // The share is for reading; the verdict uses the difference. It allows 5 %, cut to a whole
    // number but at least 1: from 50 descriptors 2 more are flat, from 12 just one.
    const double descriptorGrowth = double(descriptors - warm->descriptors) / double(std::max(1, warm->descriptors));
    // A count this small moves by one while a connection is replaced.
    lines << QStringLiteral("descriptors: start %1, after warm-up %2, end %3, highest after warm-up %4 (%5): %6")
                 .arg(start.descriptors)
                 .arg(warm->descriptors)
                 .arg(end.descriptors)
                 .arg(descriptors)
                 .arg(percent(descriptorGrowth))
                 .arg(descriptors - warm->descriptors <= std::max(1, int(warm->descriptors * FlatShare))
                          ? QStringLiteral("flat")
                          : QStringLiteral("GROWS"));

    // gRPC's thread pools grow on demand up to their caps and stay; a leak keeps rising to the end.
    const int threads = highestAfterWarmUp([](const Sample& sample) { return sample.threads; });
    // The time of the last new high, counted from the first sample, so threads that end and are
    // replaced below that high do not move it.
    double lastRise = 0.0;
    int highestSoFar = start.threads;
    for (const Sample& sample : samples) {
        if (sample.threads > highestSoFar) {
            highestSoFar = sample.threads;
            lastRise = sample.seconds;
        }
    }
    // Either reason is enough: a small rise, or no new high in the second half. From 40 threads to
    // 45 in a run of 600 s, a last rise at 200 s is flat and one at 400 s grows.
    const bool threadsFlat =
        threads - warm->threads <= std::max(2, int(warm->threads * FlatShare)) || lastRise < end.seconds / 2;
    lines << QStringLiteral(
                 "threads: start %1, after warm-up %2, end %3, highest after warm-up %4, last rise at %5 s: %6")
                 .arg(start.threads)
                 .arg(warm->threads)
                 .arg(end.threads)
                 .arg(threads)
                 .arg(lastRise, 0, 'f', 0)
                 .arg(threadsFlat ? QStringLiteral("flat") : QStringLiteral("GROWS"));

    // Recovery and the handling of the fault are counted apart, so the line shows which of the two
    // failed; the verdict needs both in each cycle.
    const auto resumed = std::count_if(cycles.begin(), cycles.end(),
                                       [](const Cycle& cycle) { return cycle.streamsResumed && cycle.statusesFlowed; });
    const auto handled =
        std::count_if(cycles.begin(), cycles.end(), [](const Cycle& cycle) { return cycle.faultHandled; });
    qint64 slowest = 0;
    for (const Cycle& cycle : cycles)
        slowest = std::max(slowest, cycle.recoveryMs);
    lines << QStringLiteral("streams: all %1 open again with statuses flowing after %2 of %3 cycles (slowest %4 ms), "
                            "fault seen through in %5: %6")
                 .arg(expectedStreams)
                 .arg(resumed)
                 .arg(cycles.size())
                 .arg(slowest)
                 .arg(handled)
                 .arg(everyCycleHeld() ? QStringLiteral("holds") : QStringLiteral("FAILS"));

    // Over the whole of each sample, outages included, and over the time the client operated.
    struct Spread
    {
        // Negative until a value is added, which rates themselves cannot be, so it also marks an
        // empty spread.
        double lowest = -1.0;
        double sum = 0.0;
        int counted = 0;
        void add(double value)
        {
            lowest = lowest < 0 ? value : std::min(lowest, value);
            sum += value;
            ++counted;
        }
        // Each sample weighs the same, however long the time it covers.
        double mean() const { return counted ? sum / counted : 0.0; }
    };
    Spread overall;
    Spread operatingRate;
    for (const Sample& sample : samples) {
        if (&sample == &start)
            continue; // nothing before it to measure against
        overall.add(sample.statusesPerSecond);
        // A negative rate means that the client operated too briefly within that sample to judge.
        if (sample.operatingStatusesPerSecond >= 0.0)
            operatingRate.add(sample.operatingStatusesPerSecond);
    }
    // Between faults the model keeps up with the antenna, and no sample goes without statuses.
    const bool flows = overall.counted > 0 && overall.lowest > 0.0 && operatingRate.lowest >= 0.8 * statusRateHz;
    // With the antenna at 500 Hz, the lowest operating rate has to reach 400 per second. Over the
    // whole run, outages included, it only has to stay above zero. Without a single operating rate
    // the lowest is -1 and the verdict is STALLS.
    lines << QStringLiteral("statuses/s: while operating lowest %1, mean %2; whole run lowest %3, mean %4; "
                            "antenna at %5 Hz: %6")
                 .arg(operatingRate.lowest, 0, 'f', 1)
                 .arg(operatingRate.mean(), 0, 'f', 1)
                 .arg(overall.lowest, 0, 'f', 1)
                 .arg(overall.mean(), 0, 'f', 1)
                 .arg(statusRateHz, 0, 'f', 0)
                 .arg(flows ? QStringLiteral("flows") : QStringLiteral("STALLS"));
    lines << QStringLiteral("statuses the stream carried that never reached the model: %1, of them counted as skipped "
                            "while the GUI thread fell behind: %2")
                 .arg(unseenAtEnd)
                 .arg(skippedAtEnd);
    lines << QStringLiteral("log: %1 warnings (each loss logs every stream's end)").arg(warningsLogged);
    lines << QStringLiteral("threads at start: %1").arg(threadsAtStart);
    lines << QStringLiteral("threads at end: %1").arg(threadsAtEnd);
    lines << QStringLiteral("live Qt objects, end against warm-up: %1").arg(objectsGrown);
    return lines;
}

// Blocks until the run is over and has to be called on the GUI thread with an application object
// in place, since it creates widgets and runs event loops.
Report run(const Options& options)
{
    Runner runner(options);
    return runner.run();
}

} // namespace Zelvorin::Soak
