/*
 * Runs log and snapshot downloads against a controller double and checks the file on disk, the
 * progress and the signals. A task gets an id and a target path, is connected to a DownloadOutcome
 * by watch(), and is then started on the bench's task pool. The double answers with numbered
 * chunks built by chunks(). A good download ends in finished alone; a failed one gives failed and
 * then finished, and leaves an older file as it was. The last two tests hand the task to a
 * DownloadDialog instead and follow it through the widgets.
 */
#include "ui/tasks/DownloadFileTask.h"
#include "services/LogClientService.h"
#include "services/ScopeRecorderClientService.h"
#include "ui/dialogs/DownloadDialog.h"

#include "LogCapture.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string LogDownload = "/Zelvorin.Norvex.Log.GrpcService/DownloadFile";
const std::string SnapshotDownload = "/Zelvorin.Norvex.ScopeRecorder.GrpcService/DownloadSnapshot";

// The chunks of a file numbered 1..n of n, with an optional failure code in the last.
template <class Reply>
std::vector<std::shared_ptr<const google::protobuf::Message>> chunks(const QList<QByteArray>& parts, int lastCode = 0)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int i = 0; i < parts.size(); ++i) {
        auto reply = std::make_shared<Reply>();
        // Counted from 1, with the total in each chunk, so progress can be worked out before the
        // stream ends: 1, 2 and 3 of 3 give 33, 66 and 100, rounded down.
        reply->set_number(i + 1);
        reply->set_total(parts.size());
        reply->set_data(parts.at(i).toStdString());
        // The earlier chunks look good, so a task meets the failure only after it has already
        // taken in data.
        if (i == parts.size() - 1 && lastCode) {
            reply->mutable_status()->set_code(StatusCode(lastCode));
            reply->mutable_status()->set_description("disk failure");
        }
        items.push_back(reply);
    }
    return items;
}

// A file that cannot be opened gives a marker text, so that a missing file is not mistaken for an
// empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A short write counts as failure. The file is closed when the function returns, so the bytes are
// in place before a task starts.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a task reported, in order.
struct DownloadOutcome
{
    QList<int> progress;
    // Comparing the whole list also proves that each signal came once and that finished came last.
    QStringList signalsSeen;
    int code = 0;
    QString message;
};

// The connections are direct, so the handlers run in the emitting thread and need no event loop;
// queued ones would not be delivered while runTask() blocks. The outcome is therefore written
// without a lock: read it only once the task is done, and let it outlive the task. Call this
// before the start, or early signals are missed.
void watch(DownloadFileTask* task, DownloadOutcome& outcome)
{
    // clang-format off
    QObject::connect(task, &DownloadFileTask::onProgress, task, [&outcome](int p) { outcome.progress << p; },
                     Qt::DirectConnection);
    QObject::connect(task, &DownloadFileTask::failed, task,
                     [&outcome](int code, const QString& message) {
                         outcome.signalsSeen << QStringLiteral("failed");
                         outcome.code = code;
                         outcome.message = message;
                     },
                     Qt::DirectConnection);
    QObject::connect(task, &DownloadFileTask::finished, task,
                     [&outcome] { outcome.signalsSeen << QStringLiteral("finished"); }, Qt::DirectConnection);
    // clang-format on
}

} // namespace

class TestDownloadFileTask : public QObject
{
    Q_OBJECT

public:
    explicit TestDownloadFileTask(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void fileNamesStayInTheDirectory();
    void downloadsWriteTheBytes();
    void failedDownloadKeepsTheOldFileAndReports();
    void missingServiceReports();
    void exitDuringSilentDownloadEndsPromptly();
    void sessionsEndStopsTheDownload();
    void dialogFollowsAndCloses();
    void dialogShowsFailure();

private:
    // Kept out of the slots section, since Qt Test would run a private slot as a test.
    bool runTask(DownloadFileTask* task);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // One directory for the whole run, not emptied between tests, so the tests use different file
    // names.
    QTemporaryDir target;
};

void TestDownloadFileTask::init()
{
    // There is no initTestCase() here, so the skip is met again before each test.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    // Both client services are added before serving starts. missingServiceReports() replaces this
    // bench with one that lacks them.
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->addService<ScopeRecorderClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestDownloadFileTask::cleanup()
{
    bench.reset();
}

// Gives the task to the pool and blocks until it is done, or returns false on a timeout. Callers
// do not use the task pointer afterwards.
bool TestDownloadFileTask::runTask(DownloadFileTask* task)
{
    bench->data->tasks.start(task);
    return bench->data->tasks.waitForDone(int(ModelBench::Timeout.count()));
}

void TestDownloadFileTask::fileNamesStayInTheDirectory()
{
    struct Row
    {
        QString name;
        QString logFile;      // after the stamp and the blank
        QString snapshotFile; // empty: only checked to stay inside
    };
    // Names are put in lower case and lose separators and wildcards: "a/b" gives "ab" and "../x"
    // gives ".x", so neither leads out of the directory. Rows without an expected name go through
    // the general checks alone.
    const QList<Row> rows = {
        {QStringLiteral("Track Run"), QStringLiteral("track run.csv"), QStringLiteral("track run.cdf")},
        {QStringLiteral("../x"), QStringLiteral(".x.csv"), QStringLiteral(".x.cdf")},
        {QStringLiteral("a/b"), QStringLiteral("ab.csv"), QStringLiteral("ab.cdf")},
        {QStringLiteral("C:x"), QStringLiteral("cx.csv"), QStringLiteral("cx.cdf")},
        {QStringLiteral("*?<>|\"\\"), QStringLiteral(".csv"), {}},
        {QStringLiteral("tab\there\nnew"), {}, {}},
        {QStringLiteral(".."), {}, {}},
        {QString(), QStringLiteral(".csv"), {}},
    };
    const QString directory = target.path();
    // In local time, so the expected stamp does not depend on the time zone of the machine.
    const QDateTime stamp = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12), Qt::LocalTime);
    for (const Row& row : rows) {
        const QString log = logDownloadPath(directory, stamp, row.name);
        const QString snapshot = snapshotDownloadPath(directory, row.name);
        for (const QString& path : {log, snapshot}) {
            const QFileInfo info(path);
            // A separator left in the name would show here as a deeper or different directory.
            QVERIFY2(info.absolutePath() == QFileInfo(directory).absoluteFilePath(),
                     qPrintable(row.name + " -> " + path));
            QVERIFY2(!info.fileName().isEmpty() && info.fileName() != QLatin1String(".."), qPrintable(path));
            // Meant for the row with a tab and a line break in its name.
            for (const QChar c : info.fileName())
                QVERIFY2(c.category() != QChar::Other_Control, qPrintable(path));
        }
        QVERIFY2(QFileInfo(log).fileName().startsWith(QLatin1String("20240305-070809-012 ")), qPrintable(log));
        QVERIFY2(log.endsWith(QLatin1String(".csv")) && snapshot.endsWith(QLatin1String(".cdf")), qPrintable(log));
        // Position 20 is where the name starts: 8 digits, a dash, 6 digits, a dash and 3 digits
        // make 19 characters, then comes the blank.
        if (!row.logFile.isEmpty())
            QCOMPARE(QFileInfo(log).fileName().mid(20), row.logFile);
        if (!row.snapshotFile.isEmpty())
            QCOMPARE(QFileInfo(snapshot).fileName(), row.snapshotFile);
    }
    // Nine characters to be dropped in one name, leaving just the ten letters.
    QCOMPARE(cleanDownloadName(QStringLiteral("A\\B/C:D*E?F\"G<H>I|J")), QStringLiteral("abcdefghij"));
}

void TestDownloadFileTask::downloadsWriteTheBytes()
{
    struct Row
    {
        const char* what;
        bool snapshot;
        QList<QByteArray> parts;
        QList<int> progress;
    };
    // Holds each byte value once, zero and line breaks included, so a write in text mode or one
    // that stops at a zero byte would be noticed.
    QByteArray binary(256, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i);
    const QList<Row> rows = {
        {"log, three chunks", false, {"a,b\n", "1,2\n", "3,4\n"}, {33, 66, 100}},
        {"log, one chunk", false, {binary}, {100}},
        {"snapshot, two chunks", true, {binary, "tail"}, {50, 100}},
    };
    for (const Row& row : rows) {
        // The row's description doubles as the file name, so each row writes a file of its own.
        const QString path = QDir(target.path()).filePath(QString::fromLatin1(row.what));
        DownloadFileTask* task = nullptr;
        if (row.snapshot) {
            bench->controller->setStreamItems(SnapshotDownload,
                                              chunks<Norvex::ScopeRecorder::DownloadSnapshotReply>(row.parts));
            task = new SnapshotDownloadTask(*bench->data, QStringLiteral("snap-7"), path);
        } else {
            bench->controller->setStreamItems(LogDownload, chunks<Norvex::Log::DownloadFileReply>(row.parts));
            task = new LogFileDownloadTask(*bench->data, QStringLiteral("log-7"), path);
        }
        DownloadOutcome outcome;
        watch(task, outcome);
        QVERIFY(runTask(task));
        QCOMPARE(contents(path), row.parts.join());
        QCOMPARE(outcome.progress, row.progress);
        QCOMPARE(outcome.signalsSeen, QStringList{QStringLiteral("finished")});
    }
    // Two rows downloaded a log, both as log-7; the last recorded call is looked at.
    const auto logCalls = bench->controller->calls(LogDownload);
    QVERIFY(!logCalls.empty());
    const auto* request = dynamic_cast<const Norvex::Log::DownloadFileRequest*>(logCalls.back().requests.at(0).get());
    QVERIFY(request);
    QCOMPARE(request->id(), std::string("log-7"));
}

void TestDownloadFileTask::failedDownloadKeepsTheOldFileAndReports()
{
    struct Row
    {
        const char* what;
        // Travels inside the last chunk, while end closes the stream itself. Each row fails by one
        // of the two.
        int lastCode;
        grpc::Status end;
        // What the task reports, which is not gRPC's own number: PERMISSION_DENIED is 7 there and
        // arrives here as 9.
        int code;
    };
    const QList<Row> rows = {
        {"status in the last chunk", 13, grpc::Status::OK, 13},
        // A download reads: the link cut it, nothing was changed.
        {"transport cut", 0, grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"), Zelvorin::CallOutcome::ReadLinkLostCode},
        {"refused", 0, grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no"), 9},
    };
    const QString path = QDir(target.path()).filePath(QStringLiteral("kept.csv"));
    for (const Row& row : rows) {
        // Written again for each row. The chunks "new" and "data" arrive before the failure, so a
        // task that wrote straight to the path would have lost this text.
        QVERIFY(writeFile(path, "old contents"));
        bench->controller->setStreamItems(
            LogDownload, chunks<Norvex::Log::DownloadFileReply>({"new", "data"}, row.lastCode), row.end);
        auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("x"), path);
        DownloadOutcome outcome;
        watch(task, outcome);
        QVERIFY(runTask(task));
        QCOMPARE(contents(path), QByteArray("old contents"));
        QCOMPARE(outcome.signalsSeen, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
        QVERIFY2(outcome.code == row.code, row.what);
        // Only the refused row may come without a message.
        QVERIFY2(!outcome.message.isEmpty() || row.code == 9, row.what);
    }
    // A directory that does not exist leaves no file and says so.
    const QString nowhere = QDir(target.path()).filePath(QStringLiteral("missing/dir/file.csv"));
    // The double sends a complete, good file, so the failure can come only from storing it.
    bench->controller->setStreamItems(LogDownload, chunks<Norvex::Log::DownloadFileReply>({"data"}));
    auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("x"), nowhere);
    DownloadOutcome outcome;
    watch(task, outcome);
    QVERIFY(runTask(task));
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(outcome.signalsSeen, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
}

void TestDownloadFileTask::missingServiceReports()
{
    // A bench without the recorder service: the task reports instead of ending as a success.
    bench.reset();
    bench = std::make_unique<ModelBench>();
    // Neither client service is added to this bench, so the task has nothing to call.
    QVERIFY(bench->startServing());
    const QString path = QDir(target.path()).filePath(QStringLiteral("none.cdf"));
    auto* task = new SnapshotDownloadTask(*bench->data, QStringLiteral("s"), path);
    DownloadOutcome outcome;
    watch(task, outcome);
    QVERIFY(runTask(task));
    QCOMPARE(outcome.signalsSeen, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
    QVERIFY(!QFile::exists(path));
}

void TestDownloadFileTask::exitDuringSilentDownloadEndsPromptly()
{
    // The controller opens the download and never sends a chunk.
    const QString path = QDir(target.path()).filePath(QStringLiteral("silent.csv"));
    QVERIFY(writeFile(path, "before"));
    auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("silent"), path);
    DownloadOutcome outcome;
    watch(task, outcome);
    bench->data->tasks.start(task);
    // Waits until the controller has the call open, so that the exit meets a running download and
    // not a task still waiting for its turn.
    QVERIFY(bench->controller->waitForOpenStreams(LogDownload, 1, ModelBench::Timeout));
    QElapsedTimer clock;
    clock.start();
    bench->data.reset(); // the main window's exit: AppData goes with the task in flight
    // Nothing will arrive to end the download, so a quick return shows that the waiting call was
    // cut short.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(contents(path), QByteArray("before"));
    // Read straight after the destruction, so the task has to have reported before AppData was
    // gone.
    QCOMPARE(outcome.signalsSeen, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
}

// The host goes (a change of server, or a disconnect) while a download is half done: the call is
// cancelled on the wire, the task reports once that the connection ended, the file is stored only
// whole (an older one stays as it was, no part is left under any name), the log names it once,
// and nothing of it reaches the next server.
void TestDownloadFileTask::sessionsEndStopsTheDownload()
{
    struct Row
    {
        const char* what;
        bool anotherServer;
        QByteArray before; // empty: no file
    };
    const Row rows[] = {
        {"another server, over an older file", true, "older download"},
        {"disconnect, no file yet", false, {}},
    };
    for (const Row& row : rows) {
        // A directory for each row, so the listing further down shows exactly what this download
        // left behind.
        QTemporaryDir where;
        const QString path = QDir(where.path()).filePath(QStringLiteral("half.csv"));
        if (!row.before.isEmpty())
            QVERIFY(writeFile(path, row.before));
        // Two parts of five, and then nothing: the transfer stays open.
        auto items = chunks<Norvex::Log::DownloadFileReply>({"1,2\n", "3,4\n", "5,6\n", "7,8\n", "9,0\n"});
        // The chunks were numbered for five, so the two that are sent still say "of 5" and give 20
        // and 40 percent.
        items.resize(2);
        bench->controller->setStreamItems(LogDownload, items, std::nullopt);
        // Taken before the session ends, since the channel may name another host by the time the
        // message is compared.
        const QString host = bench->data->clientChannel.host();
        auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("log-half"), path);
        DownloadOutcome outcome;
        watch(task, outcome);
        // Counted in the emitting thread and polled from this one, hence atomic. outcome.progress
        // is a plain list and must not be read while the task runs.
        std::atomic<int> parts{0};
        QObject::connect(
            task, &DownloadFileTask::onProgress, task, [&parts] { ++parts; }, Qt::DirectConnection);
        // In place before the start, so that no log line of the task is missed, and cleared of
        // what came before.
        LogCapture::install();
        LogCapture::clear();
        bench->data->tasks.start(task);
        // Both chunks have to be in before the session is ended; otherwise the progress list below
        // could be shorter.
        QTRY_COMPARE_WITH_TIMEOUT(parts.load(), 2, 10000);

        QTemporaryDir elsewhere;
        std::unique_ptr<ControllerDouble> other;
        QVERIFY(bench->endSession(row.anotherServer, elsewhere, other));
        // The outcome and the log are complete only once the task is done.
        QVERIFY(bench->data->tasks.waitForDone(int(ModelBench::Timeout.count())));
        const QStringList log = LogCapture::all();
        LogCapture::uninstall();
        QCOMPARE(outcome.signalsSeen, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
        QCOMPARE(outcome.code, 8);
        QCOMPARE(outcome.message, QStringLiteral("Stopped: the connection to %1 ended").arg(host));
        QCOMPARE(outcome.progress, (QList<int>{20, 40}));
        // The id differs from the file name half.csv, so lines that mention only the path are not
        // counted.
        QCOMPARE(log.filter(QStringLiteral("log-half")).size(), 1);
        // Hidden and system files are listed too, so a partial file under a temporary name would
        // be found.
        const QStringList left = QDir(where.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (row.before.isEmpty()) {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        } else {
            QCOMPARE(left, QStringList{QStringLiteral("half.csv")});
            QCOMPARE(contents(path), row.before);
        }
        // The controller learns of the cancellation on its own time, possibly after the task is
        // done here, so this is polled.
        QTRY_VERIFY_WITH_TIMEOUT(bench->controller->calls(LogDownload).front().ended.has_value(), 5000);
        QCOMPARE(bench->controller->calls(LogDownload).size(), size_t(1));
        // other is set only when a second server was started; the disconnect row has none to ask.
        if (other)
            QVERIFY(other->calls(LogDownload).empty());
        // Readies the next row: it expects exactly one recorded call and needs a new login, as
        // this session was ended.
        bench->controller->clearCalls();
        QVERIFY(bench->connectAndLogin());
    }
}

void TestDownloadFileTask::dialogFollowsAndCloses()
{
    const QString path = QDir(target.path()).filePath(QStringLiteral("dialog.csv"));
    bench->controller->setStreamItems(LogDownload, chunks<Norvex::Log::DownloadFileReply>({"1", "2", "3", "4"}));
    // The id contains markup on purpose: the label is plain text and has to show the tags as they
    // are.
    auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("log-<b>9</b>"), path);
    // The pointer turns null when the dialog is destroyed, which is how the test sees that it
    // closed by itself.
    QPointer<DownloadDialog> dialog = new DownloadDialog(*bench->data, task);
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("progress"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(bar && label);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Downloading"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("Downloading log-<b>9</b> to %1").arg(QDir::toNativeSeparators(path)));
    // Keeps copies of the values, so they can still be read after the bar has gone with the
    // dialog.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
    QCOMPARE(contents(path), QByteArray("1234"));
    // last() must not be called on an empty list; -1 makes the comparison fail cleanly if the bar
    // never moved.
    QCOMPARE(values.size() > 0 ? values.last().at(0).toInt() : -1, 100);
}

void TestDownloadFileTask::dialogShowsFailure()
{
    const QString path = QDir(target.path()).filePath(QStringLiteral("failing.csv"));
    // The text in the status carries markup, which must reach the label unchanged.
    bench->controller->setStreamItems(LogDownload, chunks<Norvex::Log::DownloadFileReply>({"1"}),
                                      grpc::Status(grpc::StatusCode::UNAVAILABLE, "link <i>down</i>"));
    auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("id"), path);
    QPointer<DownloadDialog> dialog = new DownloadDialog(*bench->data, task);
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->hasFailed(), 10000);
    // Gives a delayed close time to happen, so that a dialog still there afterwards really stays
    // open.
    QTest::qWait(50);
    QVERIFY(!dialog.isNull());
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label->text().contains(QDir::toNativeSeparators(path)));
    QVERIFY(label->text().contains(QStringLiteral("link <i>down</i>")));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(!QFile::exists(path));
    // After a failure the dialog does not delete itself, so the test has to.
    delete dialog;
}

NORVEX_ISOLATED_TEST_MAIN(TestDownloadFileTask)
#include "tst_downloadfiletask.moc"
