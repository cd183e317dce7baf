#include "ui/views/ScopeView.h"
#include "services/ScopeClientService.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/UnreadMark.h"

#include "ErrorWatch.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <qcustomplot.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string Scope = "/Zelvorin.Norvex.Scope.GrpcService/";
const std::string SetActiveChannel = Scope + "SetActiveChannel";

void serveChannels(ModelBench& bench, int count)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int id = 0; id < count; ++id) {
        auto item = std::make_shared<Norvex::Scope::GetChannelsReply>();
        item->set_id(id);
        item->set_name("Channel " + std::to_string(id + 1));
        items.push_back(item);
    }
    bench.controller->setStreamItems(Scope + "GetChannels", items, grpc::Status::OK);
}

Norvex::Scope::Event scopeEvent(Norvex::Scope::Event::Type type, int channel = 0)
{
    Norvex::Scope::Event message;
    message.set_type(type);
    if (type == Norvex::Scope::Event::ChannelChanged)
        message.mutable_activechannel()->set_id(channel);
    return message;
}

} // namespace

class TestScopeView : public QObject
{
    Q_OBJECT

public:
    explicit TestScopeView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
        scope = bench->addService<ScopeClientService>();
        serveChannels(*bench, 3);
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(Scope + "GetEvents"));
    }
    void cleanup() { bench.reset(); }

    // The axis shows the chosen span, or the whole trace when it is shorter, never under 50 us.
    void timeRange()
    {
        struct Row
        {
            const char* span;
            int samples; // at 1 MHz; 0: no trace yet
            double upper;
        };
        // clang-format off
        const Row rows[] = {
            {" 10 ms", 4000, 0.004}, {" 10 ms", 40000, 0.01}, {" 10 ms", 0, 0.01},
            {"AUTO", 40000, 0.04},   {"AUTO", 20, 0.00005},  {" 50 us", 1000, 0.00005},
        };
        // clang-format on
        for (const Row& row : rows) {
            ScopeView view(*bench->data);
            view.show();
            auto* span = view.findChild<QComboBox*>(QStringLiteral("timeSpan"));
            span->setCurrentIndex(span->findText(QString::fromLatin1(row.span)));
            if (row.samples)
                bench->data->scopeModel.onChannelData(0, 1e6, QList<double>(row.samples, 0.0));
            view.onPlotTimeout();
            const QCPRange range = view.findChild<QCustomPlot*>()->xAxis->range();
            QCOMPARE(range.lower, 0.0);
            QVERIFY2(qFuzzyCompare(range.upper, row.upper), qPrintable(QString::number(range.upper)));
        }
    }

    // Opening the view, a reload of the channels and the controller's channel events send
    // nothing back; only the operator's choice sends, once.
    void onlyTheOperatorChoosesTheChannel()
    {
        const auto sent = [this] { return bench->controller->calls(SetActiveChannel).size(); };
        ScopeView view(*bench->data);
        auto* channel = view.findChild<QComboBox*>(QStringLiteral("channel"));
        QCOMPARE(channel->count(), 3);
        bench->data->scopeModel.load();
        QCOMPARE(bench->controller->push(Scope + "GetEvents", scopeEvent(Norvex::Scope::Event::ChannelChanged, 2)), 1);
        QTRY_COMPARE(channel->currentIndex(), 2);
        QCOMPARE(sent(), std::size_t(0));

        channel->setCurrentIndex(1);
        QTRY_COMPARE(sent(), std::size_t(1));
        Norvex::Scope::SetActiveChannelRequest expected;
        expected.set_id(1);
        QCOMPARE(bench->controller->calls(SetActiveChannel).front().rawRequests.at(0), expected.SerializeAsString());
    }

    // The channel box is a choice of the model's: it shows the operator's pick while it is out, a
    // refusal is reported by the view under its heading and the command's name, and the box goes
    // back to the channel the controller holds.
    void refusedChannelIsReported()
    {
        CallScript refused;
        refused.delay = std::chrono::milliseconds(300);
        refused.statusCode = 10;
        refused.description = "busy";
        bench->controller->script(SetActiveChannel, refused);
        ScopeView view(*bench->data);
        auto* channel = view.findChild<QComboBox*>(QStringLiteral("channel"));
        QCOMPARE(channel->currentIndex(), 0);
        ErrorWatch watch;
        channel->setCurrentIndex(2);
        QCOMPARE(bench->data->scopeModel.index(0, ScopeModel::ChannelColumn).data().toInt(), 2);
        QCOMPARE(channel->currentIndex(), 2);
        QCOMPARE(channel->cursor().shape(), Qt::BusyCursor);
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen.shown, 1, 20000);
        QCOMPARE(watch.seen.message,
                 QStringLiteral("Failed to set the scope channel. The following errors occurred: <br>"));
        QCOMPARE(watch.seen.errors, QStringLiteral("Channel - busy"));
        QCOMPARE(channel->currentIndex(), 0);
        QVERIFY(!channel->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(bench->controller->calls(SetActiveChannel).size(), std::size_t(1));
    }

    void enableHidesAndShowsAGraph()
    {
        ScopeView view(*bench->data);
        auto* plot = view.findChild<QCustomPlot*>();
        auto* enable = view.findChild<QGroupBox*>(QStringLiteral("trace3"))->findChild<QCheckBox*>();
        enable->click();
        QVERIFY(!plot->graph(3)->visible());
        QVERIFY(!bench->data->scopeModel.index(0, ScopeModel::EnableColumn + 3).data().toBool());
        enable->click();
        QVERIFY(plot->graph(3)->visible());
    }

    // The plot is redrawn on the tick after something it shows changed, once however many blocks
    // came in between, and not at all while the scope is quiet.
    void replotsOnlyWhatChanged()
    {
        struct Step
        {
            const char* what;
            int blocks;
            int switchedOff;  // trace whose enable is clicked, or -1
            const char* span; // chosen time span, or none
            int replots;
        };
        const Step steps[] = {
            {"quiet", 0, -1, nullptr, 0},
            {"one block", 1, -1, nullptr, 1},
            {"twenty blocks between two ticks", 20, -1, nullptr, 1},
            {"quiet again", 0, -1, nullptr, 0},
            {"a trace switched off", 0, 2, nullptr, 1},
            {"another time span", 0, -1, " 10 ms", 1},
        };
        QVERIFY(bench->controller->waitForOpenStreams(Scope + "GetData", 1, ModelBench::Timeout));
        // Counted on the stream's own thread, so the test knows every block is waiting for the GUI
        // thread however slowly a loaded machine delivers them.
        std::atomic_int delivered{0};
        connect(scope, &ScopeClientService::onChannelData, this, [&] { ++delivered; }, Qt::DirectConnection);
        ScopeView view(*bench->data);
        view.show();
        auto* plot = view.findChild<QCustomPlot*>();
        QSignalSpy replots(plot, &QCustomPlot::afterReplot);
        // The first ticks draw what the view was built with.
        QTRY_VERIFY(!replots.isEmpty());
        QTest::qWait(150);
        for (const Step& step : steps) {
            replots.clear();
            if (step.blocks > 0) {
                // The blocks come from the controller while the GUI thread is busy, so they are all
                // waiting when it next looks.
                for (int block = 0; block < step.blocks; ++block) {
                    Norvex::Scope::GetDataReply reply;
                    auto* channel = reply.add_channel();
                    channel->set_id(block % ScopeView::TraceCount);
                    channel->set_rate(1e3);
                    for (int sample = 0; sample < 100; ++sample)
                        channel->add_samples(block);
                    QCOMPARE(bench->controller->push(Scope + "GetData", reply), 1);
                }
                QElapsedTimer waiting;
                waiting.start();
                while (delivered < step.blocks && waiting.elapsed() < ModelBench::Timeout.count())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                QCOMPARE(delivered.exchange(0), step.blocks);
            }
            if (step.switchedOff >= 0)
                view.findChild<QGroupBox*>(QStringLiteral("trace%1").arg(step.switchedOff))
                    ->findChild<QCheckBox*>()
                    ->click();
            if (step.span) {
                auto* span = view.findChild<QComboBox*>(QStringLiteral("timeSpan"));
                const int index = span->findText(QString::fromLatin1(step.span));
                QVERIFY(index >= 0);
                span->setCurrentIndex(index);
            }
            // The redraw comes on a tick; then five ticks or so go by without another.
            if (step.replots > 0)
                QTRY_VERIFY(!replots.isEmpty());
            QTest::qWait(150);
            QVERIFY2(replots.size() == step.replots,
                     qPrintable(QStringLiteral("%1: %2 replots").arg(QLatin1String(step.what)).arg(replots.size())));
        }
    }

    void colourKeptForLaterViews()
    {
        {
            ScopeView view(*bench->data);
            auto* button = view.findChild<QGroupBox*>(QStringLiteral("trace2"))->findChild<ColorButton*>();
            button->setColor(QColor(10, 20, 30));
            QCOMPARE(view.findChild<QCustomPlot*>()->graph(2)->pen().color(), QColor(10, 20, 30));
        }
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("Client/scope/trace/2/color")).value<QColor>(), QColor(10, 20, 30));
        ScopeView later(*bench->data);
        QCOMPARE(later.findChild<QCustomPlot*>()->graph(2)->pen().color(), QColor(10, 20, 30));
        QCOMPARE(later.findChild<QCustomPlot*>()->graph(1)->pen().color(), QColor(245, 182, 66));
    }

    void startAndStopFollowTheController()
    {
        ScopeView view(*bench->data);
        auto* start = view.findChild<QPushButton*>(QStringLiteral("startButton"));
        auto* stop = view.findChild<QPushButton*>(QStringLiteral("stopButton"));
        QVERIFY(start->isEnabled());
        QVERIFY(!stop->isEnabled());
        start->click();
        QTRY_COMPARE(bench->controller->calls(Scope + "StartSampling").size(), std::size_t(1));
        QVERIFY(start->isEnabled()); // until the controller says it runs
        QCOMPARE(bench->controller->push(Scope + "GetEvents", scopeEvent(Norvex::Scope::Event::Started)), 1);
        QTRY_VERIFY(!start->isEnabled());
        QVERIFY(stop->isEnabled());
        QCOMPARE(bench->controller->push(Scope + "GetEvents", scopeEvent(Norvex::Scope::Event::Stopped)), 1);
        QTRY_VERIFY(start->isEnabled());
    }

    // The running state and the channel refused when the streams start again: the buttons do not
    // follow a state the client guessed (both may be pressed) and the channel box is marked; the
    // controller's next report puts them right.
    void unreadStateOpensBothButtons()
    {
        ScopeView view(*bench->data);
        auto* start = view.findChild<QPushButton*>(QStringLiteral("startButton"));
        auto* stop = view.findChild<QPushButton*>(QStringLiteral("stopButton"));
        auto* channel = view.findChild<QComboBox*>(QStringLiteral("channel"));
        QVERIFY(start && stop && channel);
        CallScript refused;
        refused.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
        bench->controller->script(Scope + "IsRunning", refused);
        bench->controller->script(Scope + "GetActiveChannel", refused);
        emit bench->data->clientChannel.streamsStarted();
        QTRY_VERIFY_WITH_TIMEOUT(isMarkedUnread(start) && isMarkedUnread(channel), 10000);
        QVERIFY(start->isEnabled() && stop->isEnabled());
        QVERIFY(isMarkedUnread(stop));

        QCOMPARE(bench->controller->push(Scope + "GetEvents", scopeEvent(Norvex::Scope::Event::Started)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!isMarkedUnread(start), 10000);
        QVERIFY(!start->isEnabled() && stop->isEnabled() && !isMarkedUnread(stop));
        QVERIFY(isMarkedUnread(channel));
        QCOMPARE(bench->controller->push(Scope + "GetEvents", scopeEvent(Norvex::Scope::Event::ChannelChanged, 2)), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!isMarkedUnread(channel), 10000);
        QCOMPARE(channel->currentData().toInt(), 2);
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    ScopeClientService* scope = nullptr;
};

NORVEX_ISOLATED_TEST_MAIN(TestScopeView)

#include "tst_scopeview.moc"
