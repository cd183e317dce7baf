/*
 * Tests the designate model of the bench's application data against a scripted controller that
 * serves the list and pushes events. A test usually sets the list first, then logs in and starts
 * the streams, which makes the client read it, and then compares rows, cells or signals. Cells and
 * events are table driven: the data slots pass an index into a static table and the test looks the
 * case up. Other tests slow the list down, cut it short, or change the controller, to show when
 * the model may replace its rows and when it must keep them.
 */
#include "app/DesignateModel.h"
#include "connection/ControllerWatch.h"
#include "services/DesignateClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Designate::Designate;
using DesignateEvent = Zelvorin::Norvex::Designate::Event;

namespace {

const std::string DesignateService = "/Zelvorin.Norvex.Designate.GrpcService/";
const std::string DesignateEvents = DesignateService + "GetEvents";
// The list itself comes as a stream of single designates, which is why it can arrive slowly or
// stop halfway. The recorded calls to this path tell how often the client has read it.
const std::string DesignateList = DesignateService + "GetDesignates";

// Sets no coordinates of any kind. The model shows such a designate as type "System", which the
// tests for flags and cells rely on.
Designate designate(const std::string& guid, const std::string& name)
{
    Designate result;
    result.set_guid(guid);
    result.set_name(name);
    return result;
}

// Writes the same angles twice: the Azimuth and Elevation columns are expected to show the look
// angles, while the Details text describes the hcs position.
Designate hcs(const std::string& guid, const std::string& name, double az, double el)
{
    Designate result = designate(guid, name);
    result.mutable_hcs()->set_az(az);
    result.mutable_hcs()->set_el(el);
    result.mutable_look()->set_az(az);
    result.mutable_look()->set_el(el);
    return result;
}

// Copies the designates into shared messages, so the caller can pass a temporary list. A later
// call sets a new list for the reads that follow, as reloadEvent() needs.
void serve(ControllerDouble& controller, const std::vector<Designate>& designates)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const Designate& item : designates)
        items.push_back(std::make_shared<Designate>(item));
    controller.setStreamItems(DesignateList, items);
}

// Reads the names through data() in column 0, so a comparison covers the number of rows, their
// order and what a view would show.
QStringList names(const DesignateModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row, 0)).toString();
    return result;
}

struct DesignateCellCase
{
    const char* tag;
    int row;
    int column;
    int role;
    // An invalid QVariant means that the model must return nothing for this cell and role.
    QVariant expected;
};

// Asked of the model holding the rows of `kinds()`.
std::vector<Designate> kinds()
{
    // Has a position but no look angles, so its Azimuth cell must show 0 and not a value worked
    // out from the coordinates.
    Designate gps = designate("g", "gps");
    gps.mutable_gps()->set_lat(47.123456789);
    gps.mutable_gps()->set_lon(-8.5);
    gps.mutable_gps()->set_alt(412.25);
    Designate ecef = designate("e", "ecef");
    ecef.mutable_ecef()->set_x(1.0);
    ecef.mutable_ecef()->set_y(-2.5);
    ecef.mutable_ecef()->set_z(3.14159);
    // The order fixes the row numbers used by the cell table: hcs is 0, gps 1, ecef 2 and sun 3.
    // The angle brackets in the first name must come back unchanged.
    return {hcs("h", "<b>hcs</b>", 123.456, 45.0), gps, ecef, designate("s", "sun")};
}

const std::vector<DesignateCellCase>& designateCellCases()
{
    // The angle columns give the plain number while Details rounds it: 123.456 stays as it is in
    // column 1 and becomes 123.46 in column 4. Latitude keeps six decimals, so 47.123456789 reads
    // 47.123457, and metres keep three, so 3.14159 reads 3.142. Row 4 and column 5 lie just past
    // the four rows and five columns.
    static const std::vector<DesignateCellCase> cases = {
        {"name as text", 0, 0, Qt::DisplayRole, QStringLiteral("<b>hcs</b>")},
        {"look azimuth", 0, 1, Qt::DisplayRole, 123.456},
        {"look elevation", 0, 2, Qt::DisplayRole, 45.0},
        {"no look is 0", 1, 1, Qt::DisplayRole, 0.0},
        {"hcs type", 0, 3, Qt::DisplayRole, QStringLiteral("Azimuth-Elevation")},
        {"hcs details", 0, 4, Qt::DisplayRole, QStringLiteral("Az = 123.46; El = 45.00;")},
        {"gps type", 1, 3, Qt::DisplayRole, QStringLiteral("GPS")},
        {"gps details", 1, 4, Qt::DisplayRole,
         QStringLiteral("Lat = 47.123457\u00B0; Lon = -8.500000\u00B0; Alt = 412.250 m")},
        {"ecef type", 2, 3, Qt::DisplayRole, QStringLiteral("ECEF")},
        {"ecef details", 2, 4, Qt::DisplayRole, QStringLiteral("X = 1.000 m; Y = -2.500 m; Z = 3.142 m")},
        {"system type", 3, 3, Qt::DisplayRole, QStringLiteral("System")},
        {"system details", 3, 4, Qt::DisplayRole, QVariant()},
        {"alignment", 3, 4, Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(Qt::AlignCenter))},
        {"edit role", 0, 0, Qt::EditRole, QVariant()},
        {"column 5", 0, 5, Qt::DisplayRole, QVariant()},
        {"row past the end", 4, 0, Qt::DisplayRole, QVariant()},
    };
    return cases;
}

// An event on the model loaded with "a", "b", "c".
struct DesignateEventRow
{
    const char* tag;
    int kind; // 0 created, 1 updated, 2 removed
    std::string guid;
    // The names expected in the model after the event, in row order.
    QStringList names;
};

const std::vector<DesignateEventRow>& designateEventRows()
{
    // The event's designate is named "new", so that name marks the row it touched. Creation does
    // not look for a row with the same guid: "b" stays and a fourth row is added. Updates and
    // removals go by guid and leave the list alone when no row has it.
    static const std::vector<DesignateEventRow> rows = {
        {"created", 0, "d", {"a", "b", "c", "new"}},
        {"created with a listed guid adds a row", 0, "b", {"a", "b", "c", "new"}},
        {"updated", 1, "b", {"a", "new", "c"}},
        {"updated, unknown guid", 1, "x", {"a", "b", "c"}},
        {"removed", 2, "c", {"a", "b"}},
        {"removed, unknown guid", 2, "x", {"a", "b", "c"}},
    };
    return rows;
}

} // namespace

class TestDesignateModel : public QObject
{
    Q_OBJECT

public:
    explicit TestDesignateModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cells_data();
    void cells();
    void headersFlagsAndGet();
    void events_data();
    void events();
    void reloadEvent();
    void lostChannelKeepsChangeOfControllerEmpties();
    void slowListLeavesTheWindowAndTheLogin_data();
    void slowListLeavesTheWindowAndTheLogin();
    void listCutShortKeepsTheRowsItHadAndTriesAgain();

private:
    // Returns false as soon as the login or the start of the streams fails, so callers wrap it in
    // QVERIFY.
    bool loadOver(const std::vector<Designate>& designates);
    // Returns once the event has passed through the service and the model. A check that fails
    // inside it leaves this helper alone, and the calling test still runs on.
    void pushAndWait(const DesignateEvent& event);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    DesignateClientService* service = nullptr;
};

void TestDesignateModel::initTestCase()
{
    // A skip here skips the whole class, with the isolation error as the reason.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestDesignateModel::init()
{
    bench = std::make_unique<ModelBench>();
    // The tests need the pointer to see when an event has come out of the service, which
    // pushAndWait() counts.
    service = bench->addService<DesignateClientService>();
    QVERIFY(service);
}

void TestDesignateModel::cleanup()
{
    bench.reset();
    service = nullptr;
}

bool TestDesignateModel::loadOver(const std::vector<Designate>& designates)
{
    // The list is set before the streams start, because the start triggers the read. Waiting for
    // the events stream lets the caller push an event straight away.
    serve(*bench->controller, designates);
    return bench->connectAndLogin() && bench->startStreams(DesignateEvents);
}

void TestDesignateModel::pushAndWait(const DesignateEvent& event)
{
    // Atomic because the direct connections below run the counter on whichever thread emits the
    // signal, while this thread reads it.
    std::atomic<int> events{0};
    // Serves as the context of the connections. It is declared after the counter and so destroyed
    // before it, which ends the connections while the counter they refer to still exists.
    QObject counting;
    // clang-format off
    for (auto signal : {&DesignateClientService::onCreated, &DesignateClientService::onUpdate,
                        &DesignateClientService::onRemoved})
        connect(service, signal, &counting, [&events] { ++events; }, Qt::DirectConnection);
    // Connected apart from the loop, whose list of signals must share one pointer type.
    connect(service, &DesignateClientService::onReloaded, &counting, [&events] { ++events; },
            Qt::DirectConnection);
    // clang-format on
    QCOMPARE(bench->controller->push(DesignateEvents, event), 1);
    // The count reaching 1 says that the service has signalled, not that the model has acted. The
    // posted events are therefore delivered to the model before the caller looks at its rows.
    QTRY_COMPARE_WITH_TIMEOUT(events.load(), 1, int(ModelBench::Timeout.count()));
    QCoreApplication::sendPostedEvents(&bench->data->designateModel);
    // An event that reloads runs its read in the background: wait for it to land.
    QVERIFY(bench->settle());
}

void TestDesignateModel::slowListLeavesTheWindowAndTheLogin_data()
{
    // True means the list is finished with an OK status; false means it stops without any status
    // and the client has to give up by itself.
    QTest::addColumn<bool>("ends");
    QTest::newRow("a list that trickles") << true;
    QTest::newRow("a list that goes silent") << false;
}

// The designates come one every 300 ms, or stop after three: the streams start at once, the
// window's loop keeps running, the keep-alive goes on, and the model shows its rows in one update
// once the list is in (all of it, or what came before the silence ran out the idle limit).
void TestDesignateModel::slowListLeavesTheWindowAndTheLogin()
{
    QFETCH(bool, ends);
    const std::string keepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // Eight designates 300 ms apart take about 2.4 seconds, long enough for several keep-alives.
    // The silent list sends three and then nothing.
    for (int i = 0; i < (ends ? 8 : 3); ++i)
        items.push_back(std::make_shared<Designate>(hcs("d" + std::to_string(i), "slow", i, 10)));
    bench->controller->setStreamItems(DesignateList, items,
                                      ends ? std::optional<grpc::Status>(grpc::Status::OK) : std::nullopt,
                                      std::chrono::milliseconds(300));
    // The limit of 1500 ms is five times the gap between two designates, so the trickling list
    // passes and a real silence runs it out.
    bench->data->clientChannel.watch()->setLimits({std::chrono::seconds(10), std::chrono::milliseconds(1500)});
    QVERIFY(bench->connectAndLogin());
    const DesignateModel& model = bench->data->designateModel;
    // Both kinds of signal are watched, as the test does not care whether the rows arrive by a
    // reset or by an insertion, just that it happens once.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    bench->data->clientChannel.startAsyncStreams();
    // Back at once, with the read still out.
    QTRY_COMPARE(int(bench->controller->calls(DesignateList).size()), 1);
    // The read has reached the controller but is not finished, so no row may be shown yet.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(bench->settle());
    // What came before the silence is not the list: nothing is shown as if it were.
    QTRY_COMPARE(model.isIncomplete(), !ends);
    QCOMPARE(model.rowCount(), ends ? 8 : 0);
    // The login was kept alive while the list came: at least two keep-alives inside its 2.4 s.
    // A list the client gave up is over for the double once it saw the cancel.
    QTRY_VERIFY(bench->controller->calls(DesignateList).front().ended.has_value());
    // Taken once the end of the call is recorded, because the loop below reads that time without
    // checking for it again.
    const RecordedCall list = bench->controller->calls(DesignateList).front();
    int during = 0;
    // Counts the keep-alives that arrived strictly between the start and the end of the list call.
    // Those of the login before it or the time after it would not show that the slow list left
    // them running.
    for (const RecordedCall& call : bench->controller->calls(keepAlive))
        during += call.arrived > list.arrived && call.arrived < *list.ended ? 1 : 0;
    QVERIFY2(during >= 2, qPrintable(QString::number(during)));
    // One signal for eight rows shows that they were not added one by one. The broken list must
    // cause no signal at all.
    QCOMPARE(resets.count() + inserted.count(), ends ? 1 : 0);
    QVERIFY(!bench->auth->accessToken().token().empty());
}

// The controller stops sending after 5 of 30 designates: the model keeps the two rows it had, says
// the list could not be read completely, and reads it again after a back-off; answered in full
// the second time, it shows all 30.
void TestDesignateModel::listCutShortKeepsTheRowsItHadAndTriesAgain()
{
    // The cut list is given up after one second of silence, and the first new try follows after
    // 300 ms.
    CallLimits limits;
    limits.streamIdle = std::chrono::milliseconds(1000);
    limits.streamRetryFirst = std::chrono::milliseconds(300);
    bench->data->clientChannel.watch()->setLimits(limits);
    QVERIFY(loadOver({hcs("a", "Alpha", 1, 2), hcs("b", "Beta", 3, 4)}));
    QVERIFY(bench->settle());
    DesignateModel& model = bench->data->designateModel;
    QCOMPARE(names(model), QStringList({"Alpha", "Beta"}));
    QVERIFY(!model.isIncomplete());

    // None of the 30 guids matches the two rows already shown, so a mix of old and new would be
    // visible in the names.
    std::vector<std::shared_ptr<const google::protobuf::Message>> all;
    for (int i = 0; i < 30; ++i)
        all.push_back(std::make_shared<Designate>(hcs("n" + std::to_string(i), "New " + std::to_string(i), i, 5)));
    bench->controller->setStreamItems(DesignateList, all);
    // Applies to one call: it gets the first five designates and no closing status. The read after
    // it gets the full list set above.
    bench->controller->setStreamItemsFor(1, DesignateList, {all.begin(), all.begin() + 5}, std::nullopt);
    QSignalSpy incomplete(&model, &ServiceListModel::incompleteChanged);
    // The first load has already made its own calls, so the check at the end counts from here.
    const size_t callsBefore = bench->controller->calls(DesignateList).size();
    bench->data->clientChannel.restartAsyncStreams();

    // The first change of the flag marks the broken read. The two old rows must still stand at
    // that moment, not the five that came.
    QTRY_COMPARE_WITH_TIMEOUT(incomplete.count(), 1, 15000);
    QVERIFY(model.isIncomplete());
    QCOMPARE(names(model), QStringList({"Alpha", "Beta"}));
    QCOMPARE(model.incompleteText(), QStringLiteral("The list of designates could not be read completely."));

    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 30, 15000);
    QVERIFY(!model.isIncomplete());
    // The flag changed twice, once when the read broke off and once when the full list came.
    QCOMPARE(incomplete.count(), 2);
    QCOMPARE(model.data(model.index(29, 0)).toString(), QStringLiteral("New 29"));
    // One broken read and one complete read: after the success the list is not fetched again.
    QCOMPARE(bench->controller->calls(DesignateList).size(), callsBefore + 2);
}

void TestDesignateModel::cells_data()
{
    QTest::addColumn<int>("index");
    // The tag goes through "%s" because addRow() treats its first argument as a printf format.
    for (int i = 0; i < int(designateCellCases().size()); ++i)
        QTest::addRow("%s", designateCellCases()[size_t(i)].tag) << i;
}

void TestDesignateModel::cells()
{
    QFETCH(int, index);
    // The table is a static object, so this reference stays valid for the whole test.
    const DesignateCellCase& cell = designateCellCases()[size_t(index)];
    QVERIFY(loadOver(kinds()));
    const DesignateModel& model = bench->data->designateModel;
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(cell.row, cell.column), cell.role), cell.expected);
}

void TestDesignateModel::headersFlagsAndGet()
{
    QVERIFY(loadOver(kinds()));
    const DesignateModel& model = bench->data->designateModel;
    const QStringList headers = {"Name", "Azimuth", "Elevation", "Type", "Details"};
    for (int section = 0; section < headers.size(); ++section)
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
    // The five columns are 0 to 4, so section 5 has no title. Vertical headers and roles other
    // than display give an invalid QVariant as well.
    QCOMPARE(model.headerData(5, Qt::Horizontal), QVariant());
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::EditRole), QVariant());

    // A system designate is shown but cannot be picked.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model.flags(model.index(row, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Row 3 is "sun", the designate without coordinates.
    QCOMPARE(model.flags(model.index(3, 0)), Qt::ItemIsEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    // Row 1 is the gps designate. Rows outside 0 to 3 give an empty designate instead of failing,
    // so a caller must look at the guid to tell whether anything was found.
    QCOMPARE(model.get(1).guid(), std::string("g"));
    QCOMPARE(model.get(-1).guid(), std::string());
    QCOMPARE(model.get(4).guid(), std::string());
    QVERIFY(!model.get(4).has_look());
}

void TestDesignateModel::events_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(designateEventRows().size()); ++i)
        QTest::addRow("%s", designateEventRows()[size_t(i)].tag) << i;
}

void TestDesignateModel::events()
{
    QFETCH(int, index);
    const DesignateEventRow& found = designateEventRows()[size_t(index)];
    // Names equal guids at first, so the list of names shows which rows were kept and which one
    // changed.
    QVERIFY(loadOver({designate("a", "a"), designate("b", "b"), designate("c", "c")}));
    const DesignateModel& model = bench->data->designateModel;
    QSignalSpy changed(&model, &DesignateModel::dataChanged);

    DesignateEvent event;
    // Used for all three kinds of event. For a removal the name "new" differs from that of the
    // listed row, which shows that the guid alone selects it.
    const Designate des = designate(found.guid, "new");
    if (found.kind == 0)
        *event.mutable_created() = des;
    else if (found.kind == 1)
        *event.mutable_updated() = des;
    else
        *event.mutable_removed() = des;
    pushAndWait(event);

    QCOMPARE(names(model), found.names);
    // An update with an unknown guid leaves the names as they were, so this is false for it and no
    // dataChanged is expected.
    const bool updatedARow = found.kind == 1 && found.names != QStringList({"a", "b", "c"});
    QCOMPARE(changed.count(), updatedARow ? 1 : 0);
    if (updatedARow) {
        // The signal must span columns 0 to 4, because an update can change the angles, the type
        // and the details as well as the name.
        QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 4);
    }
}

// A reload event reads the list again from scratch.
void TestDesignateModel::reloadEvent()
{
    QVERIFY(loadOver({designate("a", "a"), designate("b", "b")}));
    // The new list is set before the event is pushed, so the read that the event triggers finds
    // it. The old rows "a" and "b" must be gone, not merged with it.
    serve(*bench->controller, {designate("x", "x")});
    DesignateEvent event;
    // Called for its side effect: taking the mutable pointer is what marks the field as present in
    // the event.
    event.mutable_reloaded();
    pushAndWait(event);
    QCOMPARE(names(bench->data->designateModel), QStringList({"x"}));
}

// A lost channel to the same controller and a return to server selection keep the rows until the
// next load; the streams of another controller start without them.
void TestDesignateModel::lostChannelKeepsChangeOfControllerEmpties()
{
    const DesignateModel& model = bench->data->designateModel;
    QVERIFY(loadOver({designate("a", "a"), designate("b", "b")}));
    QVERIFY(bench->loseController());
    QCOMPARE(names(model), QStringList({"a", "b"}));
    // Created while both rows are shown, so it would record their removal at the disconnect and
    // does record it at the change of controller.
    QSignalSpy removed(&model, &DesignateModel::rowsRemoved);
    bench->data->clientChannel.disconnectFromHost();
    QCOMPARE(names(model), QStringList({"a", "b"}));
    QCOMPARE(removed.count(), 0);

    // Declared before the controller that uses the folder, so the folder is removed after that
    // controller is gone.
    QTemporaryDir elsewhere;
    const auto other = bench->anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench->changeTo(*other));
    QCOMPARE(model.rowCount(), 0);
    // Both rows leave in a single removal.
    QCOMPARE(removed.count(), 1);
    // The other controller is a local of this test, so the client lets go of it before it is
    // destroyed.
    bench->data->clientChannel.disconnectFromHost();
}

NORVEX_TEST_ENTRY(TestDesignateModel)
{
    // The isolation runs before the application object exists, and its result goes to the test
    // object, which skips everything if the text is not empty. The test object is created last and
    // so is destroyed before the application.
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestDesignateModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designatemodel.moc"
