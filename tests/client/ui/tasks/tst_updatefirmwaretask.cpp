/*
 * Uploads firmware images through the client's task pool to a controller double, and checks both
 * the signals the task emits and the requests the double receives. Each test gets a new bench that
 * is serving and logged in, sets the double's script and then starts the task, since a script set
 * later could miss the first chunk. Recorded signals become text lines in one list, so a run is
 * compared as a whole, order included, down to its closing "finished".
 */
#include "ui/tasks/UpdateFirmwareTask.h"
#include "services/SystemClientService.h"

#include "LogCapture.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::System::UpdateFirmwareReply;
using Zelvorin::Norvex::System::UpdateFirmwareRequest;

namespace {

const std::string FirmwareUpload = "/Zelvorin.Norvex.System.GrpcService/UpdateFirmware";

// WriteOnly truncates, so a name used again gets exactly the new size: fw.img goes from 32768 to
// 20000 bytes between two rows. The file is closed on return, before a task reads it.
QString image(const QTemporaryDir& directory, const char* name, int size)
{
    const QString path = QDir(directory.path()).filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'i'));
    return path;
}

std::shared_ptr<UpdateFirmwareReply> taskReply(int number, const char* name, int complete)
{
    auto reply = std::make_shared<UpdateFirmwareReply>();
    reply->mutable_task()->set_number(number);
    reply->mutable_task()->set_name(name);
    reply->mutable_task()->set_complete(complete);
    return reply;
}

std::shared_ptr<UpdateFirmwareReply> logReply(const char* message)
{
    auto reply = std::make_shared<UpdateFirmwareReply>();
    reply->mutable_log()->set_message(message);
    return reply;
}

} // namespace

class TestUpdateFirmwareTask : public QObject
{
    Q_OBJECT

public:
    explicit TestUpdateFirmwareTask(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void chunksAndReplies();
    void failuresEndWithErrorThenFinished();
    void exitDuringSilentUpdateEndsPromptly();
    void sessionsEndStopsTheUpdate();

private:
    QStringList run(const QString& path);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    QTemporaryDir directory;
};

void TestUpdateFirmwareTask::init()
{
    // Comes before the bench is built, so a skipped test starts no server.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestUpdateFirmwareTask::cleanup()
{
    bench.reset();
}

namespace {

// Every signal of the task as a line, in the order they came.
struct FirmwareSignals
{
    // Runs in whichever thread emits the signal, while lines() is called from the test's thread;
    // hence the lock in both.
    void add(const QString& line)
    {
        QMutexLocker lock(&mutex);
        seen << line;
    }
    QStringList lines()
    {
        QMutexLocker lock(&mutex);
        return seen;
    }

    QMutex mutex;
    QStringList seen;
};

// Direct connections run the lambda inside the emit, so a line is stored before the task goes on.
// Queued ones would still be waiting for an event loop when run() reads the list. A step 3 named
// "Load" at 100 is stored as "progress 3 Load 100".
void recordFirmware(UpdateFirmwareTask* task, FirmwareSignals& to)
{
    const auto add = [&to](const QString& line) { to.add(line); };
    // clang-format off
    QObject::connect(task, &UpdateFirmwareTask::onProgress, task,
                     [add](int n, const QString& name, int p) { add(QStringLiteral("progress %1 %2 %3").arg(n).arg(name).arg(p)); },
                     Qt::DirectConnection);
    QObject::connect(task, &UpdateFirmwareTask::onLogMessage, task,
                     [add](const QString& m) { add(QStringLiteral("log ") + m); }, Qt::DirectConnection);
    QObject::connect(task, &UpdateFirmwareTask::error, task,
                     [add](int code, const QString& m) { add(QStringLiteral("error %1 %2").arg(code).arg(m)); },
                     Qt::DirectConnection);
    QObject::connect(task, &UpdateFirmwareTask::finished, task, [add] { add(QStringLiteral("finished")); },
                     Qt::DirectConnection);
    // clang-format on
}

} // namespace

// Connects the signals before start(), because the pool may run the task at once. If the task is
// not done within the bench's timeout, the marker returned matches nothing the callers expect, so
// their comparison fails.
QStringList TestUpdateFirmwareTask::run(const QString& path)
{
    auto* task = new UpdateFirmwareTask(*bench->data, path);
    FirmwareSignals seen;
    recordFirmware(task, seen);
    bench->data->tasks.start(task);
    if (!bench->data->tasks.waitForDone(int(ModelBench::Timeout.count())))
        return {QStringLiteral("<timed out>")};
    return seen.lines();
}

void TestUpdateFirmwareTask::chunksAndReplies()
{
    struct Row
    {
        int size;
        QList<qint64> numbers;
        qint64 total;
    };
    // Both sizes go out as requests 0 and 1, yet total is 2 for 32768 bytes and 1 for 20000, so
    // total is not the count of requests.
    for (const Row& row : QList<Row>{{32768, {0, 1}, 2}, {20000, {0, 1}, 1}}) {
        bench->controller->clearCalls();
        bench->controller->clearScripts();
        bench->controller->setFirmwareChunks(row.numbers.size());
        // Each chunk is answered with a step; after the last one a log line, an empty reply and a
        // finished step.
        CallScript script;
        script.reply = taskReply(1, "Transfer <b>image</b>", 50);
        bench->controller->script(FirmwareUpload, script);
        bench->controller->setFirmwareEpilogue(
            {logReply("Decrypting"), std::make_shared<UpdateFirmwareReply>(), taskReply(3, "Load", 100)});
        const QStringList seen = run(image(directory, "fw.img", row.size));
        // Two chunks give two equal progress lines, and the empty reply gives no line. The markup
        // in the name must arrive unchanged.
        QCOMPARE(seen, (QStringList{"progress 1 Transfer <b>image</b> 50", "progress 1 Transfer <b>image</b> 50",
                                    "log Decrypting", "progress 3 Load 100", "finished"}));
        const auto calls = bench->controller->calls(FirmwareUpload);
        QCOMPARE(calls.size(), std::size_t(1));
        QCOMPARE(calls.at(0).requests.size(), std::size_t(row.numbers.size()));
        qint64 bytes = 0;
        // Numbers must follow the order of arrival, and the data sizes must add up to the file
        // size, 20000 in the second row. The content itself is not compared.
        for (int i = 0; i < row.numbers.size(); ++i) {
            const auto* chunk = dynamic_cast<const UpdateFirmwareRequest*>(calls.at(0).requests.at(i).get());
            QCOMPARE(chunk->number(), row.numbers.at(i));
            QCOMPARE(chunk->total(), row.total);
            bytes += qint64(chunk->data().size());
        }
        QCOMPARE(bytes, qint64(row.size));
    }
}

void TestUpdateFirmwareTask::failuresEndWithErrorThenFinished()
{
    // A file that cannot be opened.
    const QString missing = QDir(directory.path()).filePath(QStringLiteral("missing.img"));
    QCOMPARE(run(missing), (QStringList{QStringLiteral("error 2 File %1 not found!").arg(missing), "finished"}));
    // The controller refuses the image in its last reply.
    bench->controller->setFirmwareChunks(1);
    bench->controller->setFirmwareEpilogue({});
    CallScript refused;
    refused.statusCode = 7;
    refused.description = "bad signature";
    bench->controller->script(FirmwareUpload, refused);
    QCOMPARE(run(image(directory, "bad.img", 100)), (QStringList{"error 7 bad signature", "finished"}));
    // No system service at all: said, not passed over as a success.
    bench.reset();
    // The reset above ends the old bench first; assignment alone would have both alive at once.
    // This one gets neither the system service nor a login.
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->startServing());
    const QStringList seen = run(image(directory, "any.img", 100));
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.at(0).startsWith(QStringLiteral("error ")));
    QCOMPARE(seen.at(1), QStringLiteral("finished"));
}

void TestUpdateFirmwareTask::exitDuringSilentUpdateEndsPromptly()
{
    CallScript silent;
    silent.neverAnswer = true;
    bench->controller->script(FirmwareUpload, silent);
    auto* task = new UpdateFirmwareTask(*bench->data, image(directory, "slow.img", 40000));
    bench->data->tasks.start(task);
    // Makes sure the reset below meets an upload in flight and not a task still queued.
    QVERIFY(bench->controller->waitForRequests(FirmwareUpload, 1, ModelBench::Timeout));
    // Times only the destruction of the client data, which has to end an upload that gets no
    // answer. bench->data is null from then on.
    QElapsedTimer clock;
    clock.start();
    bench->data.reset();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

// The host goes (a change of server, or a disconnect) while the controller holds the first
// chunk: the transfer is cancelled on the wire, the task reports once that the connection ended
// and then finishes, the log names it once, and nothing of it reaches the next server.
void TestUpdateFirmwareTask::sessionsEndStopsTheUpdate()
{
    for (const bool anotherServer : {true, false}) {
        CallScript silent;
        silent.neverAnswer = true;
        bench->controller->script(FirmwareUpload, silent);
        // Read before the session ends, because the expected message names the server on which the
        // upload began.
        const QString host = bench->data->clientChannel.host();
        // 32768 bytes already take two chunks, so with 40000 part of the image is still unsent
        // while the first chunk is held.
        auto* task = new UpdateFirmwareTask(*bench->data, image(directory, "held.img", 40000));
        FirmwareSignals seen;
        recordFirmware(task, seen);
        LogCapture::install();
        LogCapture::clear();
        bench->data->tasks.start(task);
        QVERIFY(bench->controller->waitForRequests(FirmwareUpload, 1, ModelBench::Timeout));

        QTemporaryDir elsewhere;
        std::unique_ptr<ControllerDouble> other;
        QVERIFY(bench->endSession(anotherServer, elsewhere, other));
        QVERIFY(bench->data->tasks.waitForDone(int(ModelBench::Timeout.count())));
        const QStringList log = LogCapture::all();
        LogCapture::uninstall();
        QCOMPARE(seen.lines(), (QStringList{QStringLiteral("error 8 Stopped: the connection to %1 ended").arg(host),
                                            QStringLiteral("finished")}));
        QCOMPARE(log.filter(QStringLiteral("held.img")).size(), 1);
        // The double notices the cancel on its own side, possibly after the task has finished, so
        // this polls.
        QTRY_VERIFY_WITH_TIMEOUT(bench->controller->calls(FirmwareUpload).front().ended.has_value(), 5000);
        if (other)
            QVERIFY(other->calls(FirmwareUpload).empty());
        // The next pass reads front() as its own call and needs a live session again.
        bench->controller->clearScripts();
        bench->controller->clearCalls();
        QVERIFY(bench->connectAndLogin());
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestUpdateFirmwareTask)
#include "tst_updatefirmwaretask.moc"
