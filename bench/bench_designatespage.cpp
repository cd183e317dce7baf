// GUI-thread time of the designates page while it is shown: a list of 5,000 designates read into
// the model (the stream read, the model and the table's layout and paint), and a burst of 1,000
// created events from the controller double taken off the queue by the model and the table.
#include "NetworkNamespace.h"

#include "ModelBench.h"

#include "services/DesignateClientService.h"
#include "ui/settings/DesignatesSettingsPanel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string Events = "/Zelvorin.Norvex.Designate.GrpcService/GetEvents";
const std::string List = "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates";

std::unique_ptr<ModelBench> bench;
DesignateClientService* designates = nullptr;

Norvex::Designate::Designate designate(int number)
{
    Norvex::Designate::Designate result;
    result.set_guid("guid-" + std::to_string(number));
    result.set_name("Target " + std::to_string(number));
    result.mutable_hcs()->set_az(number % 360);
    result.mutable_hcs()->set_el(number % 90);
    result.mutable_look()->set_az(number % 360);
    result.mutable_look()->set_el(number % 90);
    return result;
}

void serve(int count)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int number = 0; number < count; ++number)
        items.push_back(std::make_shared<Norvex::Designate::Designate>(designate(number)));
    bench->controller->setStreamItems(List, items);
}

bool ready()
{
    if (bench)
        return true;
    bench = std::make_unique<ModelBench>();
    designates = bench->addService<DesignateClientService>();
    return designates && bench->connectAndLogin() && bench->startStreams(Events);
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// One read of the whole list with the page shown: the call, the rows and the table's update.
void listLoaded(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    serve(int(state.range(0)));
    DesignatesSettingsPanel page(*bench->data);
    page.resize(900, 600);
    page.show();
    settle();
    for (auto _ : state) {
        bench->data->designateModel.load();
        settle();
    }
    state.counters["rows"] = bench->data->designateModel.rowCount();
}

// A burst of created events, already queued for the GUI thread, taken in by the model and the table.
void createdBurst(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    const int burst = int(state.range(0));
    serve(0);
    DesignatesSettingsPanel page(*bench->data);
    page.resize(900, 600);
    page.show();
    std::atomic<int> arrived{0};
    QObject counting;
    QObject::connect(
        designates, &DesignateClientService::onCreated, &counting, [&arrived] { ++arrived; }, Qt::DirectConnection);
    for (auto _ : state) {
        state.PauseTiming();
        bench->data->designateModel.load();
        settle();
        arrived = 0;
        for (int number = 0; number < burst; ++number) {
            Norvex::Designate::Event event;
            *event.mutable_created() = designate(number);
            bench->controller->push(Events, event);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (arrived.load() < burst && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        settle();
        if (bench->data->designateModel.rowCount() != burst) {
            state.SkipWithError("the burst did not arrive whole");
            break;
        }
    }
}

BENCHMARK(listLoaded)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(createdBurst)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench.reset();
    return 0;
}
