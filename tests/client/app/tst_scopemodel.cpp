#include "app/ScopeModel.h"
#include "app/ChoiceSlots.h"
#include "services/ScopeClientService.h"

#include "LogCapture.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string ScopeService = "/Zelvorin.Norvex.Scope.GrpcService/";

void serveChannels(ControllerDouble& controller, const QStringList& names)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int id = 0; id < names.size(); ++id) {
        auto item = std::make_shared<Norvex::Scope::GetChannelsReply>();
        item->set_id(id);
        item->set_name(names[id].toStdString());
        items.push_back(item);
    }
    controller.setStreamItems(ScopeService + "GetChannels", items, grpc::Status::OK);
}

// Channels chosen one after another while the first is out, from channel 0; the controller takes
// the first `taken` calls and refuses the rest. What reaches it, where the column ends and how
// many refusals are told.
struct ChannelChoiceRow
{
    const char* tag;
    QList<int> choices;
    int taken;
    QStringList sent;
    int endsOn;
    int refusals;
};

// clang-format off
const std::vector<ChannelChoiceRow> channelChoiceRows = {
    {"one, taken",                {1},       1, {"SetActiveChannel id: 1"},                           1, 0},
    {"two, taken",                {1, 2},    2, {"SetActiveChannel id: 1", "SetActiveChannel id: 2"}, 2, 0},
    {"three, taken",              {2, 0, 1}, 2, {"SetActiveChannel id: 2", "SetActiveChannel id: 1"}, 1, 0},
    {"two, refused",              {1, 2},    0, {"SetActiveChannel id: 1", "SetActiveChannel id: 2"}, 0, 2},
    {"three, refused",            {2, 0, 1}, 0, {"SetActiveChannel id: 2", "SetActiveChannel id: 1"}, 0, 2},
    {"first taken, last refused", {2, 0, 1}, 1, {"SetActiveChannel id: 2", "SetActiveChannel id: 1"}, 2, 1},
};
// clang-format on

} // namespace

class TestScopeModel : public QObject
{
    Q_OBJECT

public:
    explicit TestScopeModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
        bench->addService<ScopeClientService>();
        serveChannels(*bench->controller, {"Receiver 1", "Receiver 2", "Receiver 3"});
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
        bench->data->clientChannel.startAsyncStreams();
        QVERIFY(bench->settle());
        QCOMPARE(bench->data->scopeModel.channels().size(), 3);
    }
    void cleanup() { bench.reset(); }

    void editTable()
    {
        struct Row
        {
            int row;
            int column;
            QVariant value;
            int role;
            bool accepted;
            QVariant shownAfter; // invalid: unchanged
            int channelCommands;
        };
        // clang-format off
        const Row rows[] = {
            {0, 0, 1, Qt::EditRole, true, 1, 1},          // sent; the choice shows while it is out
            {0, 0, 3, Qt::EditRole, false, 0, 0},         // past the last channel
            {0, 0, -1, Qt::EditRole, false, 0, 0},
            {0, 0, QStringLiteral("x"), Qt::EditRole, true, 0, 1}, // no number: channel 0
            {0, 1, 0.01, Qt::EditRole, true, 0.01, 0},
            {0, 1, -0.001, Qt::EditRole, false, 0.0, 0},
            {0, 1, QStringLiteral("soon"), Qt::EditRole, false, 0.0, 0},
            {0, 1, qQNaN(), Qt::EditRole, false, 0.0, 0},
            {0, 1, 0.0, Qt::EditRole, true, 0.0, 0},
            {0, 2, 5.0, Qt::EditRole, false, 1.0, 0},
            {0, 18, true, Qt::EditRole, false, false, 0},
            {0, 4, false, Qt::EditRole, true, false, 0},
            {0, 9, 2.5, Qt::EditRole, true, 2.5, 0},
            {0, 14, QStringLiteral("-1.5"), Qt::EditRole, true, -1.5, 0},
            {0, 10, QStringLiteral("big"), Qt::EditRole, false, 1.0, 0},
            {1, 4, false, Qt::EditRole, false, QVariant(), 0},
            {0, 9, 3.0, Qt::DisplayRole, false, 1.0, 0},
        };
        // clang-format on
        for (const Row& row : rows) {
            // A fresh controller and model a row; the last one goes first.
            cleanup();
            init();
            ScopeModel& model = bench->data->scopeModel;
            const std::size_t before = bench->controller->calls(ScopeService + "SetActiveChannel").size();
            QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
            const QModelIndex index = model.index(row.row, row.column);
            QCOMPARE(model.setData(index, row.value, row.role), row.accepted);
            if (row.shownAfter.isValid())
                QCOMPARE(index.data(Qt::EditRole), row.shownAfter);
            QCOMPARE(changed.size(), row.accepted ? 1 : 0);
            // A channel goes out off the GUI thread; taken, it is what the controller holds.
            QVERIFY(bench->settle());
            QCOMPARE(int(bench->controller->calls(ScopeService + "SetActiveChannel").size() - before),
                     row.channelCommands);
            if (row.shownAfter.isValid())
                QCOMPARE(index.data(Qt::EditRole), row.shownAfter);
        }
    }

    void lastChannelChoiceGoesOut_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(channelChoiceRows.size()); ++row)
            QTest::addRow("%s", channelChoiceRows[size_t(row)].tag) << row;
    }

    // Choices made while the first is out are not lost: the newest goes out once the one before
    // landed (one still waiting is replaced), the column shows each choice at once and, after the
    // last answer, what the controller holds (a channel taken before a refused one included);
    // every answer is told to the view, a refusal under the command's name.
    void lastChannelChoiceGoesOut()
    {
        QFETCH(int, row);
        const ChannelChoiceRow& entry = channelChoiceRows[size_t(row)];
        ControllerDouble& controller = *bench->controller;
        CallScript late;
        late.delay = std::chrono::milliseconds(400);
        if (entry.taken > 0) {
            late.times = entry.taken;
            controller.script(ScopeService + "SetActiveChannel", late);
        }
        late.times = -1;
        late.statusCode = 10;
        late.description = "busy";
        controller.script(ScopeService + "SetActiveChannel", late);
        controller.clearCalls();

        ScopeModel& model = bench->data->scopeModel;
        QList<CommandLines> answers;
        connect(&model.choices(), &ChoiceSlots::answered, this,
                [&answers](const QString&, const CommandLines& lines) { answers << lines; });
        const QModelIndex channel = model.index(0, ScopeModel::ChannelColumn);
        for (const int choice : entry.choices) {
            QVERIFY(model.setData(channel, choice));
            QCOMPARE(channel.data().toInt(), choice);
        }
        QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(controller, ScopeService), entry.sent, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), entry.sent.size(), 20000);
        QVERIFY(bench->settle());
        QCOMPARE(recordedCommands(controller, ScopeService), entry.sent);
        QCOMPARE(channel.data().toInt(), entry.endsOn);
        int refusals = 0;
        for (const CommandLines& lines : std::as_const(answers)) {
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.at(0).first, QStringLiteral("Channel -"));
            if (lines.at(0).second) {
                ++refusals;
                QCOMPARE(lines.at(0).second.code(), 10);
                QCOMPARE(lines.at(0).second.message(), QStringLiteral("busy"));
            }
        }
        QCOMPARE(refusals, entry.refusals);
    }

    // A change of server while a choice is out and another waits: neither reaches the next
    // controller, the waiting one is named in the log, nothing is answered, the column shows what
    // the controller held, and the next choice goes out at once there.
    void channelChoicesEndWithTheirConnection()
    {
        ControllerDouble& controller = *bench->controller;
        CallScript late;
        late.delay = std::chrono::milliseconds(1500);
        controller.script(ScopeService + "SetActiveChannel", late);
        controller.clearCalls();
        QTemporaryDir where;
        QVERIFY(where.isValid());
        const std::unique_ptr<ControllerDouble> next = bench->anotherController(where);
        serveChannels(*next, {"Receiver 1", "Receiver 2", "Receiver 3"});
        QVERIFY(next->start());

        ScopeModel& model = bench->data->scopeModel;
        int answered = 0;
        connect(&model.choices(), &ChoiceSlots::answered, this, [&answered] { ++answered; });
        const QModelIndex channel = model.index(0, ScopeModel::ChannelColumn);
        QVERIFY(model.setData(channel, 1));
        QVERIFY(model.setData(channel, 2));
        QCOMPARE(channel.data().toInt(), 2);
        QVERIFY(controller.waitForRequests(ScopeService + "SetActiveChannel", 1, ModelBench::Timeout));
        LogCapture::install();
        LogCapture::clear();
        const bool changed = bench->changeTo(*next);
        const int said = LogCapture::count(QStringLiteral("Not sent, the connection to %1 ended: Channel")
                                               .arg(QString::fromStdString(controller.target())));
        LogCapture::uninstall();
        QVERIFY(changed);
        QCOMPARE(said, 1);
        QCOMPARE(channel.data().toInt(), 0);
        QVERIFY(bench->settle());

        QVERIFY(model.setData(channel, 2));
        QVERIFY(next->waitForRequests(ScopeService + "SetActiveChannel", 1, ModelBench::Timeout));
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
        QVERIFY(bench->settle());
        QCOMPARE(channel.data().toInt(), 2);
        QCOMPARE(recordedCommands(*next, ScopeService), QStringList({"SetActiveChannel id: 2"}));
        QCOMPARE(recordedCommands(controller, ScopeService), QStringList({"SetActiveChannel id: 1"}));
    }

    void samplesFillTheTrace()
    {
        ScopeModel& model = bench->data->scopeModel;
        QList<double> samples(1000, 0.25);
        model.onChannelData(2, 100000, samples);
        const auto& trace = *model.traceData(2);
        QCOMPARE(trace.size(), 1000);
        QCOMPARE(trace.constBegin()->key, 0.0);
        QVERIFY(qFuzzyCompare((trace.constEnd() - 1)->key, 0.00999));
        QCOMPARE(model.index(0, ScopeModel::TimeMaxColumn).data().toDouble(), 0.01);
    }

    void scaleAndOffsetApplyOnArrival()
    {
        ScopeModel& model = bench->data->scopeModel;
        QVERIFY(model.setData(model.index(0, ScopeModel::ScaleColumn + 1), 2.0));
        QVERIFY(model.setData(model.index(0, ScopeModel::OffsetColumn + 1), -1.0));
        model.onChannelData(1, 10, {0.5, 1.0});
        QCOMPARE(model.traceData(1)->constBegin()->value, 0.0);
        QCOMPARE((model.traceData(1)->constBegin() + 1)->value, 1.0);
        // A later scale leaves the stored points as they came.
        QVERIFY(model.setData(model.index(0, ScopeModel::ScaleColumn + 1), 10.0));
        QCOMPARE(model.traceData(1)->constBegin()->value, 0.0);
    }

    void tracesOutsideTheFiveChangeNothing()
    {
        ScopeModel& model = bench->data->scopeModel;
        for (int trace : {5, -1}) {
            model.onChannelData(trace, 1000, {1, 2, 3});
            QCOMPARE(model.index(0, ScopeModel::TimeMaxColumn).data().toDouble(), 1.0);
        }
        // A rate that is not positive and finite would make keys of infinity.
        model.onChannelData(0, 0, {1, 2});
        QVERIFY(model.traceData(0)->isEmpty());
    }

    // The controller's stream: events move the channel and running flag; data blocks replace traces;
    // after the streams stop the running flag keeps its last value.
    void followsTheController()
    {
        ScopeModel& model = bench->data->scopeModel;
        QVERIFY(bench->controller->waitForOpenStreams(ScopeService + "GetData", 1, ModelBench::Timeout));
        Norvex::Scope::Event started;
        started.set_type(Norvex::Scope::Event::Started);
        QCOMPARE(bench->controller->push(ScopeService + "GetEvents", started), 1);
        QTRY_VERIFY(model.index(0, ScopeModel::RunningColumn).data().toBool());

        Norvex::Scope::Event channel;
        channel.set_type(Norvex::Scope::Event::ChannelChanged);
        channel.mutable_activechannel()->set_id(2);
        QCOMPARE(bench->controller->push(ScopeService + "GetEvents", channel), 1);
        QTRY_COMPARE(model.index(0, ScopeModel::ChannelColumn).data().toInt(), 2);

        Norvex::Scope::GetDataReply block;
        for (int trace = 0; trace < 5; ++trace) {
            auto* data = block.add_channel();
            data->set_id(trace);
            data->set_rate(1000);
            for (int i = 0; i < 20; ++i)
                data->add_samples(trace + i * 0.01);
        }
        QCOMPARE(bench->controller->push(ScopeService + "GetData", block), 1);
        QTRY_COMPARE(model.traceData(4)->size(), 20);
        QCOMPARE(model.index(0, ScopeModel::TimeMaxColumn).data().toDouble(), 0.02);

        bench->stopStreams();
        QVERIFY(model.index(0, ScopeModel::RunningColumn).data().toBool());
    }

    // The running state and the active channel refused at a start keep what the model held,
    // marked unread, and are tried again; the controller's report of either makes it read, and a
    // try failing after that marks nothing.
    void unreadUntilReadOrReported()
    {
        ScopeModel& model = bench->data->scopeModel;
        model.onRunningChanged(true);
        model.onChannelChanged(1);
        QSignalSpy unread(&model, &ScopeModel::unreadChanged);
        CallScript refused;
        refused.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
        bench->controller->script(ScopeService + "IsRunning", refused);
        bench->controller->script(ScopeService + "GetActiveChannel", refused);
        bench->controller->clearCalls();
        emit bench->data->clientChannel.streamsStarted();
        QTRY_VERIFY_WITH_TIMEOUT(model.isUnread(ScopeModel::RunningColumn) && model.isUnread(ScopeModel::ChannelColumn),
                                 10000);
        QCOMPARE(unread.size(), 2);
        QVERIFY(!model.isUnread(ScopeModel::TimeSpanColumn));
        QVERIFY(model.index(0, ScopeModel::RunningColumn).data().toBool());
        QCOMPARE(model.index(0, ScopeModel::ChannelColumn).data().toInt(), 1);

        Norvex::Scope::Event stopped;
        stopped.set_type(Norvex::Scope::Event::Stopped);
        QCOMPARE(bench->controller->push(ScopeService + "GetEvents", stopped), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUnread(ScopeModel::RunningColumn), 10000);
        QVERIFY(!model.index(0, ScopeModel::RunningColumn).data().toBool());
        QVERIFY(model.isUnread(ScopeModel::ChannelColumn));
        // The running state's tries go on and fail; the report stays the controller's.
        QTRY_COMPARE_WITH_TIMEOUT(int(bench->controller->calls(ScopeService + "IsRunning").size()),
                                  bench->data->clientChannel.limits().listTries, 15000);
        QVERIFY(bench->settle());
        QVERIFY(!model.isUnread(ScopeModel::RunningColumn));

        // Answered again: the next start reads it.
        bench->controller->clearScripts();
        auto active = std::make_shared<Norvex::Scope::GetActiveChannelReply>();
        active->set_id(2);
        CallScript answered;
        answered.reply = active;
        bench->controller->script(ScopeService + "GetActiveChannel", answered);
        emit bench->data->clientChannel.streamsStarted();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUnread(ScopeModel::ChannelColumn), 10000);
        QCOMPARE(model.index(0, ScopeModel::ChannelColumn).data().toInt(), 2);
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestScopeModel)

#include "tst_scopemodel.moc"
