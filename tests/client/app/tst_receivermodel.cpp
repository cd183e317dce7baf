/*
 * Checks ReceiverModel, a table of receivers with id, name and address, in two ways. One test
 * calls the model's methods directly and looks at cells, refused edits and out-of-range lookups.
 * The others add a ReceiverClientService, so that a list or event goes from the controller double
 * through the service to the model. The list has to be set on the double before the streams start,
 * and the event cases come from a static table handed on by index.
 */
#include "app/ReceiverModel.h"
#include "services/ReceiverClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Receiver::GetReceiversReply;

namespace {

GetReceiversReply listedReceiver(const std::string& id, const std::string& name, const std::string& ip = "10.0.0.1")
{
    GetReceiversReply result;
    result.set_id(id);
    result.set_name(name);
    result.set_ip(ip);
    return result;
}

// Objects at namespace scope are initialised in the order written here, so ReceiverService has to
// stay above the two paths built from it.
const std::string ReceiverService = "/Zelvorin.Norvex.Receiver.GrpcService/";
const std::string ReceiverEvents = ReceiverService + "GetEvents";
const std::string ReceiverList = ReceiverService + "GetReceivers";

using ReceiverEvent = Norvex::Receiver::Event;

// Copies each reply into its own shared message, so the caller may pass a temporary vector.
void serve(ControllerDouble& controller, const std::vector<GetReceiversReply>& receivers)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const GetReceiversReply& item : receivers)
        items.push_back(std::make_shared<GetReceiversReply>(item));
    controller.setStreamItems(ReceiverList, items);
}

QStringList rows(const ReceiverModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row, 0)).toString() + ' ' + model.data(model.index(row, 1)).toString() + ' '
                      + model.data(model.index(row, 2)).toString();
    return result;
}

// An event on the model loaded with r1 "one", r2 "two".
struct ReceiverEventRow
{
    const char* tag;
    ReceiverEvent::Type type;
    // Goes into the event only for the receiver types; the two detected types carry just an
    // address.
    std::string id;
    // The whole table expected afterwards, in the form rows() makes, so neighbouring rows are
    // checked too.
    QStringList rows;
};

const std::vector<ReceiverEventRow>& receiverEventRows()
{
    // clang-format off
    static const std::vector<ReceiverEventRow> rows = {
        {"added", ReceiverEvent::ReceiverAdded, "r3", {"r1 one 10.0.0.1", "r2 two 10.0.0.2", "r3 new 10.9.9.9"}},
        {"added again keeps one row", ReceiverEvent::ReceiverAdded, "r2", {"r1 one 10.0.0.1", "r2 two 10.0.0.2"}},
        {"updated", ReceiverEvent::ReceiverUpdated, "r1", {"r1 new 10.9.9.9", "r2 two 10.0.0.2"}},
        {"updated, unknown id", ReceiverEvent::ReceiverUpdated, "x", {"r1 one 10.0.0.1", "r2 two 10.0.0.2"}},
        {"removed", ReceiverEvent::ReceiverRemoved, "r1", {"r2 two 10.0.0.2"}},
        {"removed, unknown id", ReceiverEvent::ReceiverRemoved, "x", {"r1 one 10.0.0.1", "r2 two 10.0.0.2"}},
        {"detected is not listed", ReceiverEvent::DetectedReceiverAdded, "r9", {"r1 one 10.0.0.1", "r2 two 10.0.0.2"}},
        {"detected gone changes nothing", ReceiverEvent::DetectedReceiverRemoved, "r1",
         {"r1 one 10.0.0.1", "r2 two 10.0.0.2"}},
    };
    // clang-format on
    return rows;
}

} // namespace

class TestReceiverModel : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void eventsByIdAndCells();
    void loadsFromTheController();
    void events_data();
    void events();

private:
    QString isolationError;
};

void TestReceiverModel::initTestCase()
{
    // A skip in initTestCase makes Qt Test pass over all test functions of the class.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// A second add of a listed receiver keeps one row; unknown ids change nothing; nothing is editable.
void TestReceiverModel::eventsByIdAndCells()
{
    ModelBench bench;
    ReceiverModel& model = bench.data->receiverModel;
    model.onReceiverAdded(listedReceiver("r1", "one"));
    // The second r1 is dropped, not merged: the name stays "one" and the count ends at 2 with r2.
    model.onReceiverAdded(listedReceiver("r1", "again"));
    model.onReceiverAdded(listedReceiver("r2", "two", "10.0.0.2"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("one"));

    model.onReceiverUpdated(listedReceiver("x", "ghost"));
    model.onReceiverRemoved(listedReceiver("x", "ghost"));
    QCOMPARE(model.rowCount(), 2);
    // r2 sits in row 1. The update rewrites name and address there and leaves id and position
    // alone.
    model.onReceiverUpdated(listedReceiver("r2", "renamed", "10.0.0.9"));
    QCOMPARE(model.data(model.index(1, 1), Qt::EditRole).toString(), QStringLiteral("renamed"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("10.0.0.9"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("r2"));
    QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole),
             QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Address"));

    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("edited")));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("one"));
    // With two rows, 2 is one past the end and -1 lies before the start; get answers both with an
    // empty reply.
    QCOMPARE(model.get(2).id(), std::string());
    QCOMPARE(model.get(-1).name(), std::string());

    // The empty name shows that removal goes by id alone. r2 then moves up from row 1 to row 0.
    model.onReceiverRemoved(listedReceiver("r1", ""));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.get(0).id(), std::string("r2"));

    // Kept over a return to server selection; another controller never sees these rows.
    QVERIFY(bench.connectAndLogin());
    bench.data->clientChannel.startAsyncStreams();
    QCOMPARE(model.rowCount(), 1);
    bench.data->clientChannel.disconnectFromHost();
    QCOMPARE(model.rowCount(), 1);
    // Declared before the second controller, so it is destroyed after it and the directory
    // outlasts its user.
    QTemporaryDir elsewhere;
    const auto other = bench.anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench.changeTo(*other));
    QCOMPARE(model.rowCount(), 0);
    bench.data->clientChannel.disconnectFromHost();
}

void TestReceiverModel::loadsFromTheController()
{
    ModelBench bench;
    QVERIFY(bench.addService<ReceiverClientService>());
    // Set before the streams start, because that is when the list is read. The tags in the first
    // name must come out exactly as sent.
    serve(*bench.controller, {listedReceiver("r1", "<b>one</b>"), listedReceiver("r2", "two", "10.0.0.2")});
    QVERIFY(bench.connectAndLogin());
    QVERIFY(bench.startStreams(ReceiverEvents));
    const ReceiverModel& model = bench.data->receiverModel;
    QCOMPARE(rows(model), QStringList({"r1 <b>one</b> 10.0.0.1", "r2 two 10.0.0.2"}));
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Section 3 is one past the last column; it must give an invalid QVariant, not an empty
    // string.
    QCOMPARE(model.headerData(3, Qt::Horizontal), QVariant());
    QCOMPARE(model.headerData(1, Qt::Vertical), QVariant());
    QCOMPARE(model.data(model.index(0, 3)), QVariant());
    QCOMPARE(model.data(model.index(1, 2), Qt::ToolTipRole), QVariant());
    // Compares the full set of flags, so an added Qt::ItemIsEditable would fail here.
    QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);

    // A lost channel keeps them; the next start reads the list anew.
    QVERIFY(bench.loseController());
    QCOMPARE(model.rowCount(), 2);
    serve(*bench.controller, {listedReceiver("r5", "five")});
    QVERIFY(bench.resume());
    QTRY_COMPARE_WITH_TIMEOUT(bench.data->clientChannel.isConnected(), true, int(ModelBench::Timeout.count()));
    bench.data->clientChannel.startAsyncStreams();
    // The list arrives after startAsyncStreams has returned, hence the retry. r5 must replace r1
    // and r2, not join them.
    QTRY_COMPARE_WITH_TIMEOUT(rows(model), QStringList({"r5 five 10.0.0.1"}), int(ModelBench::Timeout.count()));
}

void TestReceiverModel::events_data()
{
    // Only the index passes through QFETCH, which needs types known to Qt's meta-type system;
    // events() looks up the row itself.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(receiverEventRows().size()); ++i)
        QTest::addRow("%s", receiverEventRows()[size_t(i)].tag) << i;
}

void TestReceiverModel::events()
{
    QFETCH(int, index);
    const ReceiverEventRow& found = receiverEventRows()[size_t(index)];
    ModelBench bench;
    auto* service = bench.addService<ReceiverClientService>();
    QVERIFY(service);
    serve(*bench.controller, {listedReceiver("r1", "one"), listedReceiver("r2", "two", "10.0.0.2")});
    QVERIFY(bench.connectAndLogin());
    QVERIFY(bench.startStreams(ReceiverEvents));
    const ReceiverModel& model = bench.data->receiverModel;
    QCOMPARE(model.rowCount(), 2);
    // Created after the load, so it counts only what the pushed event causes.
    QSignalSpy changed(&model, &ReceiverModel::dataChanged);

    // Direct connections run the lambda in the emitting thread, so the counter is atomic. The
    // receiver object comes after it and is destroyed first, which cuts the connections while the
    // counter still exists.
    std::atomic<int> events{0};
    QObject counting;
    const auto count = [&events] { ++events; };
    connect(service, &ReceiverClientService::receiverAdded, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::receiverUpdated, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::receiverRemoved, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::detectedReceiverAdded, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::detectedReceiverRemoved, &counting, count, Qt::DirectConnection);

    ReceiverEvent event;
    event.set_type(found.type);
    if (found.type == ReceiverEvent::DetectedReceiverAdded || found.type == ReceiverEvent::DetectedReceiverRemoved)
        event.mutable_detectedreceiver()->set_ip("10.9.9.9");
    else
        *event.mutable_receiver() = listedReceiver(found.id, "new", "10.9.9.9");
    QCOMPARE(bench.controller->push(ReceiverEvents, event), 1);
    QTRY_COMPARE_WITH_TIMEOUT(events.load(), 1, int(ModelBench::Timeout.count()));
    // The counter proves only that the service has emitted. This delivers calls still queued for
    // the model; without it, the cases that expect no change could pass before the event was
    // handled.
    QCoreApplication::sendPostedEvents(&bench.data->receiverModel);

    QCOMPARE(rows(model), found.rows);
    const bool updatedARow = found.type == ReceiverEvent::ReceiverUpdated && found.id == "r1";
    // The update of r1 must raise dataChanged once, reaching to column 2, the last one. Other
    // cases, including the update of unknown id x, must raise none.
    QCOMPARE(changed.count(), updatedARow ? 1 : 0);
    if (updatedARow)
        QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 2);
}

NORVEX_TEST_ENTRY(TestReceiverModel)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestReceiverModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receivermodel.moc"
