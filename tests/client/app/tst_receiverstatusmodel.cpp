/*
 * Checks ReceiverStatusModel, a 15-column table filled by status messages from a stream, with one
 * row per receiver id. Each test gets a fresh bench and service from init; follow connects, logs
 * in and opens the stream, and pushAndWait then sends one message and returns once the model has
 * had its queued calls delivered. The tests cover cell formatting, replacement of a row by id, and
 * what happens to rows when the channel is lost or the host changes.
 */
#include "app/ReceiverStatusModel.h"
#include "services/ReceiverClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using ReceiverStatus = Zelvorin::Norvex::Receiver::Status;

namespace {

// The same path is used to open the stream, to push messages and to wait for the stream on a
// second controller.
const std::string ReceiverStatusStream = "/Zelvorin.Norvex.Receiver.GrpcService/GetStatus";

// A receiver with `channels` channel entries, the n-th reading 2200 + n MHz, -50 - n dB, n / 10.
ReceiverStatus status(const std::string& id, const std::string& name, int channels)
{
    ReceiverStatus result;
    result.set_id(id);
    result.set_name(name);
    result.set_location("<i>mast</i>");
    result.set_model("RX-2");
    result.set_address("10.0.0.7");
    result.set_serial("S/N 42");
    for (int n = 0; n < channels; ++n) {
        auto* channel = result.add_channel();
        // The odd fractions make rounding to one decimal visible: the first channel's 2200.31 must
        // show as 2200.3 and its -50.06 as -50.1, where cutting off digits would give -50.0.
        channel->set_frequency(2200.0 + n + 0.31);
        channel->set_rssi(-50.0 - n - 0.06);
        channel->set_dqm(n / 10.0);
    }
    return result;
}

// One cell query and its answer; an invalid QVariant as the answer means that the cell has nothing
// for that role.
struct ReceiverStatusCellRow
{
    const char* tag;
    int row;
    int column;
    int role;
    QVariant expected;
};

// Asked of the model after "a" with three channels and "b" with one.
const std::vector<ReceiverStatusCellRow>& receiverStatusCellRows()
{
    // Channel n, counted from 0, starts at column 6 + 3 * n with frequency, RSSI and DQM. The
    // third channel of "a" (n = 2) therefore fills the combiner columns 12 to 14 with 2202.3,
    // -52.1 and 0.2, while "b", with one channel, leaves columns 9 to 14 empty.
    static const std::vector<ReceiverStatusCellRow> rows = {
        {"id", 0, 0, Qt::DisplayRole, QStringLiteral("a")},
        {"name", 0, 1, Qt::EditRole, QStringLiteral("first")},
        {"location as sent", 0, 2, Qt::DisplayRole, QStringLiteral("<i>mast</i>")},
        {"model", 0, 3, Qt::DisplayRole, QStringLiteral("RX-2")},
        {"address", 0, 4, Qt::DisplayRole, QStringLiteral("10.0.0.7")},
        {"serial", 0, 5, Qt::DisplayRole, QStringLiteral("S/N 42")},
        {"ch 1 frequency, one decimal", 0, 6, Qt::DisplayRole, QStringLiteral("2200.3")},
        {"ch 1 rssi", 0, 7, Qt::DisplayRole, QStringLiteral("-50.1")},
        {"ch 1 dqm", 0, 8, Qt::DisplayRole, QStringLiteral("0.0")},
        {"ch 2 frequency", 0, 9, Qt::DisplayRole, QStringLiteral("2201.3")},
        {"ch 2 dqm", 0, 11, Qt::EditRole, QStringLiteral("0.1")},
        {"combiner frequency", 0, 12, Qt::DisplayRole, QStringLiteral("2202.3")},
        {"combiner rssi", 0, 13, Qt::DisplayRole, QStringLiteral("-52.1")},
        {"combiner dqm", 0, 14, Qt::DisplayRole, QStringLiteral("0.2")},
        {"one channel: ch 1 shown", 1, 7, Qt::DisplayRole, QStringLiteral("-50.1")},
        {"one channel: ch 2 empty", 1, 9, Qt::DisplayRole, QVariant()},
        {"one channel: combiner empty", 1, 14, Qt::DisplayRole, QVariant()},
        {"alignment", 1, 3, Qt::TextAlignmentRole,
         QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter))},
        {"tool tip role", 0, 0, Qt::ToolTipRole, QVariant()},
        {"column 15", 0, 15, Qt::DisplayRole, QVariant()},
        {"row past the end", 2, 0, Qt::DisplayRole, QVariant()},
    };
    return rows;
}

} // namespace

class TestReceiverStatusModel : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverStatusModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around every data row too, so each entry of the cell table has
    // its own connection and an empty model.
    void init();
    void cleanup();
    void cells_data();
    void cells();
    void headers();
    void sameIdReplacesItsRow();
    void lostChannelKeepsRowsAndUpdatesInPlace();
    void anotherHostStartsEmpty();

private:
    bool follow();
    // Handles one message at a time and needs the stream to be open already. The controller is a
    // parameter because anotherHostStartsEmpty pushes from a second one.
    bool pushAndWait(ControllerDouble& controller, const ReceiverStatus& message);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Obtained from the current bench and not deleted here; cleanup clears it together with that
    // bench.
    ReceiverClientService* service = nullptr;
};

void TestReceiverStatusModel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestReceiverStatusModel::init()
{
    bench = std::make_unique<ModelBench>();
    service = bench->addService<ReceiverClientService>();
    QVERIFY(service);
}

void TestReceiverStatusModel::cleanup()
{
    bench.reset();
    service = nullptr;
}

bool TestReceiverStatusModel::follow()
{
    // The streams are started only if the login succeeded, so a false result can come from either
    // step.
    return bench->connectAndLogin() && bench->startStreams(ReceiverStatusStream);
}

bool TestReceiverStatusModel::pushAndWait(ControllerDouble& controller, const ReceiverStatus& message)
{
    // Declared before the receiver object, so the connection is gone before the counter is. Each
    // call counts from zero, and earlier calls leave no connection behind.
    std::atomic<int> seen{0};
    QObject counting;
    // Connected before the push, so that a quick reply cannot be missed. The lambda runs in the
    // thread that emits the signal, which is why the counter is atomic.
    connect(
        service, &ReceiverClientService::statusReady, &counting, [&seen] { ++seen; }, Qt::DirectConnection);
    // Any result other than 1 ends the call at once instead of waiting for the timeout.
    if (controller.push(ReceiverStatusStream, message) != 1)
        return false;
    const bool arrived = QTest::qWaitFor([&seen] { return seen.load() == 1; }, int(ModelBench::Timeout.count()));
    // statusReady may be seen before the model has handled its own queued call; delivering it here
    // lets callers read the model straight away.
    QCoreApplication::sendPostedEvents(&bench->data->receiverStatusModel);
    return arrived;
}

void TestReceiverStatusModel::cells_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(receiverStatusCellRows().size()); ++i)
        QTest::addRow("%s", receiverStatusCellRows()[size_t(i)].tag) << i;
}

void TestReceiverStatusModel::cells()
{
    QFETCH(int, index);
    const ReceiverStatusCellRow& cell = receiverStatusCellRows()[size_t(index)];
    QVERIFY(follow());
    // The order matters: "a" becomes row 0 and "b" row 1, as the cell table assumes.
    QVERIFY(pushAndWait(*bench->controller, status("a", "first", 3)));
    QVERIFY(pushAndWait(*bench->controller, status("b", "second", 1)));
    const ReceiverStatusModel& model = bench->data->receiverStatusModel;
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 15);
    QCOMPARE(model.data(model.index(cell.row, cell.column), cell.role), cell.expected);
}

void TestReceiverStatusModel::headers()
{
    const ReceiverStatusModel& model = bench->data->receiverStatusModel;
    const QStringList expected = {
        "Id",        "Name",           "Location",           "Model",         "Address",
        "Serial",    "Ch 1 Frequency", "Ch 1 RSSI",          "Ch 1 DQM",      "Ch 2 Frequency",
        "Ch 2 RSSI", "Ch 2 DQM",       "Combiner Frequency", "Combiner RSSI", "Combiner DQM"};
    for (int section = 0; section < expected.size(); ++section)
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), expected.at(section));
    QCOMPARE(model.headerData(15, Qt::Horizontal), QVariant());
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    // Header texts are given for the display role only, unlike the cells, which also answer the
    // edit role.
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::EditRole), QVariant());
    // Nothing is read when the streams start: only the stream fills it.
    QVERIFY(follow());
    QCOMPARE(model.rowCount(), 0);
}

void TestReceiverStatusModel::sameIdReplacesItsRow()
{
    QVERIFY(follow());
    const ReceiverStatusModel& model = bench->data->receiverStatusModel;
    QVERIFY(pushAndWait(*bench->controller, status("a", "first", 3)));
    QVERIFY(pushAndWait(*bench->controller, status("b", "second", 3)));
    // Both spies start after the two inserts, so they see only the third message.
    QSignalSpy changed(&model, &ReceiverStatusModel::dataChanged);
    QSignalSpy inserted(&model, &ReceiverStatusModel::rowsInserted);
    // Sent without channels to show that the new message replaces the old one as a whole: column 6
    // had a frequency before and must be empty afterwards.
    QVERIFY(pushAndWait(*bench->controller, status("b", "renamed", 0)));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 1);
    // One signal has to span the entire row, from column 0 to 14, since a message can change any
    // cell.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 14));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("renamed"));
    QCOMPARE(model.data(model.index(1, 6)), QVariant());
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("first"));
}

void TestReceiverStatusModel::lostChannelKeepsRowsAndUpdatesInPlace()
{
    QVERIFY(follow());
    const ReceiverStatusModel& model = bench->data->receiverStatusModel;
    QVERIFY(pushAndWait(*bench->controller, status("a", "first", 3)));
    QVERIFY(bench->loseController());
    QCOMPARE(model.rowCount(), 1);

    QVERIFY(bench->resume());
    QVERIFY(
        QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())));
    // Logs in again on the restored channel before the stream is reopened.
    QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")), 0);
    QVERIFY(bench->startStreams(ReceiverStatusStream));
    QCOMPARE(model.rowCount(), 1);
    // The same id after the reconnect must update the kept row, not add a second one.
    QVERIFY(pushAndWait(*bench->controller, status("a", "again", 1)));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("again"));
}

// Another controller's receivers never sit beside the first one's.
void TestReceiverStatusModel::anotherHostStartsEmpty()
{
    QVERIFY(follow());
    const ReceiverStatusModel& model = bench->data->receiverStatusModel;
    QVERIFY(pushAndWait(*bench->controller, status("a", "first", 3)));

    // Declared before the controller that uses it, so the directory is removed only after that
    // controller is destroyed.
    QTemporaryDir otherDirectory;
    ControllerDouble::Options options;
    options.directory = otherDirectory.path().toStdString();
    options.accounts = {{"operator", "secret", 2}};
    ControllerDouble other(options);
    QVERIFY(other.start());
    bench->data->clientChannel.connectToHost(QString::fromStdString(other.target()));
    QVERIFY(
        QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())));
    QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")), 0);
    bench->data->clientChannel.startAsyncStreams();
    // Waits for the second controller to have the stream open, since pushAndWait gives up at once
    // if the push does not return 1.
    QVERIFY(other.waitForOpenStreams(ReceiverStatusStream, 1, ModelBench::Timeout));
    // Checked before anything is pushed, so it is the change of host that emptied the model and
    // not the first new message.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(pushAndWait(other, status("z", "other", 1)));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("z"));
    // The bench outlives the local controller, so the client leaves it before it is destroyed.
    bench->data->clientChannel.disconnectFromHost();
}

NORVEX_TEST_ENTRY(TestReceiverStatusModel)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestReceiverStatusModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receiverstatusmodel.moc"
