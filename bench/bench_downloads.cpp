/*
 * Measures bulk transfers between a client and the controller double in one process. The downloads
 * stream the same prepared chunks, once through the bare stub and once through the download task,
 * so the gap between the two is what the application adds. The upload sends a generated image
 * through the system service. Each benchmark builds its own controller, and a service must be
 * given its channel before the timed loop uses it. Throughput comes from the bytes summed over all
 * iterations.
 */
#include "NetworkNamespace.h"
#include "StatusBench.h"

#include "app/AppData.h"
#include "services/LogClientService.h"
#include "services/SystemClientService.h"
#include "ui/tasks/DownloadFileTask.h"

#include "log.grpc.pb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <grpcpp/client_context.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string DownloadPath = "/Zelvorin.Norvex.Log.GrpcService/DownloadFile";
constexpr int ChunkBytes = 64 * 1024;
constexpr int Chunks = 1024; // 64 MB

void serveLog(ControllerDouble& controller)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    const std::string data(ChunkBytes, 'L');
    // Chunks are numbered from 1, so the last one's number equals the total of 1024.
    for (int i = 1; i <= Chunks; ++i) {
        auto chunk = std::make_shared<Norvex::Log::DownloadFileReply>();
        chunk->set_number(i);
        chunk->set_total(Chunks);
        chunk->set_data(data);
        items.push_back(chunk);
    }
    controller.setStreamItems(DownloadPath, items);
}

// The same stream read straight off the stub, bytes counted and dropped: the ceiling.
void BM_RawDownloadRead(benchmark::State& state)
{
    BenchController controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    serveLog(*controller.double_);
    auto stub = Norvex::Log::GrpcService::NewStub(controller.channel);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A ClientContext serves a single call, so every iteration makes a new one.
        grpc::ClientContext context;
        Norvex::Log::DownloadFileRequest request;
        request.set_id("bench");
        auto reader = stub->DownloadFile(&context, request);
        Norvex::Log::DownloadFileReply reply;
        while (reader->Read(&reply))
            bytes += std::int64_t(reply.data().size());
        // Read() returns false both at the normal end and on a broken stream; only the status from
        // Finish() tells them apart.
        if (!reader->Finish().ok()) {
            state.SkipWithError("the raw read failed");
            return;
        }
    }
    state.SetBytesProcessed(bytes);
}

// A whole log download as the operator starts it: task on the pool, file written and committed.
void BM_LogFileDownloadTask(benchmark::State& state)
{
    BenchController controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    serveLog(*controller.double_);
    AppData data;
    auto* log = new LogClientService(&data.serviceManager);
    data.serviceManager.registerService(log);
    log->setChannel(controller.channel);
    QTemporaryDir directory;
    const QString path = QDir(directory.path()).filePath(QStringLiteral("bench.csv"));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        bool failed = false;
        auto* task = new LogFileDownloadTask(data, QStringLiteral("bench"), path);
        // The direct connection runs the lambda in the emitting thread, so `failed` is set before
        // waitForDone() returns. A queued call would need the event loop, which does not run here,
        // and the failure would go unnoticed. Waiting also keeps the captured local alive for as
        // long as the task may use it.
        QObject::connect(
            task, &DownloadFileTask::failed, task, [&failed] { failed = true; }, Qt::DirectConnection);
        data.tasks.start(task);
        data.tasks.waitForDone();
        if (failed) {
            state.SkipWithError("the download failed");
            return;
        }
        // The size is read from the file on disk, so the throughput reflects what was written
        // there. Every iteration uses the same path.
        bytes += QFileInfo(path).size();
    }
    state.SetBytesProcessed(bytes);
    log->setChannel(nullptr);
}

// A firmware image through the lock-step upload: one chunk, one reply.
void BM_FirmwareUpload(benchmark::State& state)
{
    BenchController controller;
    if (!controller.started) {
        state.SkipWithError("the controller double did not start");
        return;
    }
    AppData data;
    auto* system = new SystemClientService(&data.serviceManager);
    data.serviceManager.registerService(system);
    system->setChannel(controller.channel);
    QTemporaryDir directory;
    const QString image = QDir(directory.path()).filePath(QStringLiteral("bench.img"));
    // The argument is in MiB: 4 gives 4,194,304 bytes. The cast to int below limits it to 2047.
    const qint64 size = state.range(0) * 1024 * 1024;
    {
        // The inner scope closes the file, flushing its buffered data before the upload reads the
        // image.
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(size), 'F')) != size) {
            state.SkipWithError("could not write the image");
            return;
        }
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A result that tests true means failure here, the reverse of the usual reading.
        if (system->updateFirmware(image, {})) {
            state.SkipWithError("the upload failed");
            return;
        }
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
    system->setChannel(nullptr);
}

BENCHMARK(BM_RawDownloadRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFileDownloadTask)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirmwareUpload)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons; keep that off the machine's interfaces.
    const QString isolation = NetworkNamespace::isolateProcess();
    // An empty string means the isolation succeeded; otherwise it holds the message to print, and
    // nothing is measured.
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    // A platform already set in the environment wins, so the run can be moved to a real display;
    // the default needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
