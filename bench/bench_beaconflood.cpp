// A beacon flood at the server dialog: 20,000 well-formed beacons with distinct ports at
// 2,000 a second, from one sender (arg 1) or spread over 1,000 sender addresses (arg 1000).
// Reports the resident memory at the start, at its highest, and once the beacons have
// expired; the longest and the 99th-percentile wait of a click on the dialog while the
// flood runs; and the most controllers listed at once. Runs in a network namespace of its
// own, on its loopback.
#include "BenchMain.h"
#include "ResidentMemory.h"
#include "BeaconSender.h"
#include "NetworkNamespace.h"

#include "app/AppData.h"
#include "app/ServerModel.h"
#include "ui/dialogs/ServerSelectionDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

using namespace Zelvorin;
using namespace std::chrono_literals;
using Zelvorin::Testing::residentMb;

namespace {

// Sent at PerSecond, these take 20000 / 2000 = 10 seconds, and a click every 50 ms gives roughly
// 200 waits to rank.
constexpr int Beacons = 20000;
constexpr int PerSecond = 2000;
constexpr auto ClickInterval = 50ms;

// Times each click from its posting to its handling.
class ClickClock : public QObject
{
public:
    // Clicks are matched first in, first out: Qt delivers equally prioritised posted events in
    // order, so the oldest entry in `posted` belongs to the release seen now. The press is
    // ignored, making one wait per click. The base class returns false, so the list still handles
    // the event and its work stays part of the load.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !posted.empty()) {
            waits.push_back(double(clock.nsecsElapsed() - posted.front()) / 1e6);
            posted.erase(posted.begin());
        }
        return QObject::eventFilter(watched, event);
    }

    void click(QWidget* target)
    {
        const QPointF at(5, 5);
        // The time is taken before either event is queued, so the wait covers everything ahead of
        // the press as well. `clock` must already be running. The event queue takes ownership of
        // both events.
        posted.push_back(clock.nsecsElapsed());
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, target->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    QElapsedTimer clock;
    // Nanosecond readings of `clock` for clicks not yet handled, oldest first; `waits` holds
    // milliseconds.
    std::vector<qint64> posted;
    std::vector<double> waits;
};

void BM_BeaconFlood(benchmark::State& state)
{
    const int senders = int(state.range(0));
    for (auto _ : state) {
        AppData data;
        ServerSelectionDialog dialog(data);
        dialog.show();
        QCoreApplication::processEvents();
        // The list is picked by its position among the dialog's child lists, so a list added or
        // moved there changes what is clicked. With fewer than two, value(1) yields null.
        auto* list = dialog.findChildren<QListWidget*>().value(1);
        if (!list) {
            state.SkipWithError("no list of detected controllers");
            return;
        }
        QWidget* target = list->viewport();
        ClickClock clicks;
        clicks.clock.start();
        target->installEventFilter(&clicks);
        long long added = 0;
        long long removed = 0;
        QObject::connect(&data.serverModel, &ServerModel::beaconAdded, &dialog, [&added] { ++added; });
        QObject::connect(&data.serverModel, &ServerModel::beaconRemoved, &dialog, [&removed] { ++removed; });
        const double start = residentMb();
        double highest = start;
        int listed = 0;

        std::atomic_bool done{false};
        // Sending has its own thread so that the GUI thread spends its time only on receiving and
        // clicks. The sockets are created there too, since a QUdpSocket belongs to the thread that
        // made it.
        std::thread flood([&] {
            std::vector<std::unique_ptr<QUdpSocket>> sockets;
            for (int index = 0; index < senders; ++index) {
                auto socket = std::make_unique<QUdpSocket>();
                const QString address = QStringLiteral("127.0.%1.%2").arg(1 + index / 250).arg(1 + index % 250);
                if (socket->bind(QHostAddress(address), 0))
                    sockets.push_back(std::move(socket));
            }
            auto next = std::chrono::steady_clock::now();
            for (int index = 0; index < Beacons && !sockets.empty(); ++index) {
                // Ports run from 1024 to 21023; the modulus does not wrap while Beacons stays at
                // or below 60000, which keeps them distinct.
                const QByteArray datagram =
                    Testing::BeaconSender::datagram({"flood", "HW-FLOOD", quint32(1024 + index % 60000)});
                sockets[std::size_t(index) % sockets.size()]->writeDatagram(datagram, QHostAddress::LocalHost,
                                                                            ServerModel::BeaconPort);
                // Each deadline is 500 microseconds after the previous one, not after the send, so
                // a late wake-up is caught up and the average rate holds.
                next += std::chrono::microseconds(1000000 / PerSecond);
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        QElapsedTimer sinceClick;
        sinceClick.start();
        while (!done) {
            // The 5 ms limit brings control back often enough to post clicks on time and to sample
            // memory and list size between passes.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (sinceClick.elapsed() >= ClickInterval.count()) {
                clicks.click(target);
                sinceClick.restart();
            }
            highest = std::max(highest, residentMb());
            listed = std::max(listed, int(data.serverModel.beacons().size()));
        }
        flood.join();
        // Every beacon is silent for more than its lifetime by the next check.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < (ServerModel::BeaconLifetimeSecs + 1) * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        data.serverModel.onBeaconCheck();
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone, so they are sent explicitly; otherwise
        // objects released with deleteLater() would still count in the expired figure.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double expired = residentMb();

        std::sort(clicks.waits.begin(), clicks.waits.end());
        // Needs `waits` sorted. With 150 waits, 0.99 gives 148.5, cut to index 148, the second
        // longest; the min() keeps a share of 1 inside the vector. No waits at all reports -1.
        const auto at = [&](double share) {
            return clicks.waits.empty() ? -1.0
                                        : clicks.waits[std::min(clicks.waits.size() - 1,
                                                                std::size_t(share * double(clicks.waits.size())))];
        };
        state.counters["rss_start_mb"] = start;
        state.counters["rss_highest_mb"] = highest;
        state.counters["rss_expired_mb"] = expired;
        state.counters["click_p99_ms"] = at(0.99);
        state.counters["click_max_ms"] = clicks.waits.empty() ? -1.0 : clicks.waits.back();
        state.counters["clicks_answered"] = double(clicks.waits.size());
        // Entries left in `posted` are clicks never handled, so a gap to clicks_answered shows
        // them.
        state.counters["clicks_posted"] = double(clicks.waits.size() + clicks.posted.size());
        state.counters["listed_most"] = listed;
        state.counters["added"] = double(added);
        state.counters["removed"] = double(removed);
        state.counters["listed_after"] = double(data.serverModel.beacons().size());
        target->removeEventFilter(&clicks);
    }
}

// One iteration already lasts the flood plus the expiry wait, so the library is kept from
// repeating it.
BENCHMARK(BM_BeaconFlood)->Arg(1)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    if (!isolation.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(isolation));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return Zelvorin::Testing::runBenchmarks(argc, argv);
}
