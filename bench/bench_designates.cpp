// GUI-thread time of the designate list: a full load of 100, 1,000 and 10,000 designates from the
// controller double on loopback (what every reload event and stream start costs), with the
// designates panel showing the list or without a view, and one paint of the list at 10,000 rows.
#include "NetworkNamespace.h"

#include "ModelBench.h"

#include "services/DesignateClientService.h"
#include "services/MotionClientService.h"
#include "ui/panels/DesignatesPanel.h"

#include <QApplication>
#include <QImage>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Designate::Designate;

namespace {

const std::string List = "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates";

std::unique_ptr<ModelBench> bench;
int served = -1;

bool ready()
{
    if (bench)
        return true;
    bench = std::make_unique<ModelBench>();
    bench->addService<DesignateClientService>();
    bench->addService<MotionClientService>();
    return bench->connectAndLogin();
}

// Designates as an operator stores them: a name, a direction and one kind of coordinates.
void serve(int count)
{
    if (served == count)
        return;
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    items.reserve(size_t(count));
    for (int index = 0; index < count; ++index) {
        auto designate = std::make_shared<Designate>();
        designate->set_guid("{" + std::to_string(100000 + index) + "-designate}");
        designate->set_name("Target " + std::to_string(index));
        designate->set_desc("stored for the benchmark");
        const double az = (index * 7) % 360 + 0.125;
        const double el = (index * 3) % 90 + 0.5;
        designate->mutable_hcs()->set_az(az);
        designate->mutable_hcs()->set_el(el);
        designate->mutable_look()->set_az(az);
        designate->mutable_look()->set_el(el);
        items.push_back(std::move(designate));
    }
    bench->controller->setStreamItems(List, items);
    served = count;
}

// range(0): designates; range(1): 1 with the designates panel showing the list.
void load(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    serve(int(state.range(0)));
    std::unique_ptr<DesignatesPanel> panel;
    if (state.range(1)) {
        panel = std::make_unique<DesignatesPanel>(*bench->data, false);
        panel->resize(450, 600);
        panel->show();
    }
    DesignateModel& model = bench->data->designateModel;
    for (auto _ : state) {
        model.load();
        if (panel)
            QCoreApplication::processEvents();
    }
    if (model.rowCount() != state.range(0))
        state.SkipWithError("the list did not load whole");
    state.counters["rows"] = model.rowCount();
}

// One paint of the list's visible rows, scrolled to the middle of 10,000.
void paint(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no controller double");
        return;
    }
    serve(10000);
    DesignatesPanel panel(*bench->data, false);
    panel.resize(450, 600);
    panel.show();
    bench->data->designateModel.load();
    QListView* list = panel.list();
    list->scrollTo(bench->data->designateModel.index(5000, 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        list->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = bench->data->designateModel.rowCount();
}

BENCHMARK(load)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paint)->Unit(benchmark::kMicrosecond);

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
