/*
 * Tests the search model from the controller's side: patterns and the active uid are scripted as
 * replies, a login and a stream start make the model load them, and pushed events then change or
 * announce rows. Each test function gets a bench of its own, so rows and scripts do not carry
 * over. Cells, headers and events are driven by case tables, with only the index of a case passed
 * as test data. The order matters: replies are served first, then comes the connection and login,
 * then the streams, and only then are rows expected.
 */
#include "app/SearchModel.h"
#include "services/SearchClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using SearchEvent = Zelvorin::Norvex::Search::Event;
using Zelvorin::Norvex::Search::Search;

namespace {

// Has to stand before the three names built from it, as constants in one file are initialised from
// top to bottom.
const std::string SearchService = "/Zelvorin.Norvex.Search.GrpcService/";
const std::string SearchEvents = SearchService + "GetEvents";
const std::string AllSearches = SearchService + "GetAllSearches";
const std::string ActiveSearch = SearchService + "GetActiveSearch";

// A pattern whose numbers all derive from `base`, so each column reads a value of its own.
Search pattern(const std::string& uid, const std::string& name, double base)
{
    Search search;
    search.set_uid(uid);
    search.set_name(name);
    search.mutable_center()->set_az(base + 1);
    search.mutable_center()->set_el(base + 2);
    search.mutable_position()->set_az(base + 3);
    search.mutable_position()->set_el(base + 4);
    search.mutable_radius()->set_az(base + 5);
    search.mutable_radius()->set_el(base + 6);
    search.mutable_velocity()->set_az(base + 7);
    search.mutable_velocity()->set_el(base + 8);
    search.mutable_steps()->set_az(base + 9);
    search.mutable_steps()->set_el(base + 10);
    return search;
}

template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedSearch(const Message& message)
{
    return std::make_shared<Message>(message);
}

// Sets what the next load will find: the listed patterns in this order, and the uid reported as
// active. It can be called again in mid-test to change the answers for a later start.
void serve(ControllerDouble& controller, const std::vector<Search>& searches, const std::string& active)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const Search& search : searches)
        items.push_back(sharedSearch(search));
    controller.setStreamItems(AllSearches, items);
    Norvex::Search::SearchReply reply;
    reply.mutable_search()->set_uid(active);
    CallScript script;
    script.reply = sharedSearch(reply);
    // Answers without limit, so later starts get the same active uid until serve() is called
    // again.
    script.times = -1;
    // The earlier reply never runs out, so it has to be cleared before the new one is scripted.
    controller.clearScripts();
    controller.script(ActiveSearch, script);
}

QStringList names(const SearchModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.get(row).name().c_str();
    return result;
}

// One cell asked of the model holding "alpha" (base 0) and "beta" (base 100, NaN el radius,
// rich-text name).
struct SearchCellCase
{
    const char* tag;
    int row;
    int column;
    int role;
    QVariant expected;
};

const std::vector<SearchCellCase>& searchCellCases()
{
    // Custom roles begin at 257 (Qt::UserRole + 1), one per column, and take precedence over the
    // column of the index: role 262 on column 0 gives column 262 - 257 = 5, the az radius. Role
    // 267 is the last, for column 10, so 268 has to give nothing. The rows and columns out of
    // range end in an invalid index.
    static const std::vector<SearchCellCase> cases = {
        {"name", 0, 0, Qt::DisplayRole, QStringLiteral("alpha")},
        {"name, edit role", 0, 0, Qt::EditRole, QStringLiteral("alpha")},
        {"name by role", 0, 7, 257, QStringLiteral("alpha")},
        {"rich-text name kept as text", 1, 0, Qt::DisplayRole, QStringLiteral("<b>beta</b> \u00e9")},
        {"az center", 0, 1, Qt::DisplayRole, 1.0},
        {"el center", 0, 2, Qt::DisplayRole, 2.0},
        {"az position", 0, 3, Qt::DisplayRole, 3.0},
        {"el position", 0, 4, Qt::DisplayRole, 4.0},
        {"az radius", 0, 5, Qt::DisplayRole, 5.0},
        {"az radius by role", 0, 0, 262, 5.0},
        {"el radius", 0, 6, Qt::DisplayRole, 6.0},
        {"az velocity", 1, 7, Qt::DisplayRole, 107.0},
        {"el velocity", 1, 8, Qt::DisplayRole, 108.0},
        {"az steps", 1, 9, Qt::EditRole, 109.0},
        {"el steps", 1, 10, Qt::DisplayRole, 110.0},
        {"el steps by role", 1, 3, 267, 110.0},
        {"alignment", 1, 10, Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(Qt::AlignCenter))},
        {"role past the columns", 0, 0, 268, QVariant()},
        {"tool tip", 0, 0, Qt::ToolTipRole, QVariant()},
        {"row -1", -1, 0, Qt::DisplayRole, QVariant()},
        {"row past the end", 2, 0, Qt::DisplayRole, QVariant()},
        {"column past the end", 0, 11, Qt::DisplayRole, QVariant()},
    };
    return cases;
}

// An invalid expected value stands for a section without a header text.
struct SearchHeaderCase
{
    const char* tag;
    int section;
    Qt::Orientation orientation;
    int role;
    QVariant expected;
};

const std::vector<SearchHeaderCase>& searchHeaderCases()
{
    // Only section 0, horizontal, in the display role has a text. Section 1 is a real column and
    // still gives nothing.
    static const std::vector<SearchHeaderCase> cases = {
        {"name", 0, Qt::Horizontal, Qt::DisplayRole, QStringLiteral("Name")},
        {"second column", 1, Qt::Horizontal, Qt::DisplayRole, QVariant()},
        {"edit role", 0, Qt::Horizontal, Qt::EditRole, QVariant()},
        {"vertical", 0, Qt::Vertical, Qt::DisplayRole, QVariant()},
        {"negative", -1, Qt::Horizontal, Qt::DisplayRole, QVariant()},
    };
    return cases;
}

// An event on the search model loaded with "a", "b", "a" (a duplicate key): which rows
// change and which rows are announced active.
struct SearchEventCase
{
    const char* tag;
    SearchEvent::Type type;
    std::string uid;
    QList<int> changed;
    QList<int> active;
};

const std::vector<SearchEventCase>& searchEventCases()
{
    // The key "a" sits in rows 0 and 2, so an event for it touches both. An unknown key neither
    // adds a row nor emits a signal.
    static const std::vector<SearchEventCase> cases = {
        {"update of a listed key", SearchEvent::SearchRadiusChanged, "b", {1}, {}},
        {"update of a duplicate key replaces both", SearchEvent::SearchVelocityChanged, "a", {0, 2}, {}},
        {"center change", SearchEvent::SearchCenterChanged, "b", {1}, {}},
        {"steps change", SearchEvent::SearchStepsChanged, "b", {1}, {}},
        {"update of an unknown key", SearchEvent::SearchRadiusChanged, "zz", {}, {}},
        {"active listed", SearchEvent::ActiveSearchChanged, "b", {}, {1}},
        {"active duplicate, second row last", SearchEvent::ActiveSearchChanged, "a", {}, {0, 2}},
        {"active unknown", SearchEvent::ActiveSearchChanged, "zz", {}, {}},
    };
    return cases;
}

} // namespace

class TestSearchModel : public QObject
{
    Q_OBJECT

public:
    explicit TestSearchModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shape();
    void cells_data();
    void cells();
    void headers_data();
    void headers();
    void events_data();
    void events();
    void reloadsOnEveryStart();
    void changeOfControllerEmpties();
    void withoutServiceNothingLoads();

private:
    bool loadOver(const std::vector<Search>& searches, const std::string& active = {});
    bool reconnect();

    QString isolationError;
    // Rebuilt by init() and destroyed by cleanup() around each test function.
    std::unique_ptr<ModelBench> bench;
    // Valid only as long as the bench; cleanup() clears it along with the bench.
    SearchClientService* service = nullptr;
};

void TestSearchModel::initTestCase()
{
    // A skip in initTestCase() passes over the whole class, so init() needs no check of its own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestSearchModel::init()
{
    bench = std::make_unique<ModelBench>();
    service = bench->addService<SearchClientService>();
    QVERIFY(service);
}

void TestSearchModel::cleanup()
{
    bench.reset();
    service = nullptr;
}

// The replies are served before connecting, because the stream start is what makes the model read
// them. The first step that fails ends the chain with false.
bool TestSearchModel::loadOver(const std::vector<Search>& searches, const std::string& active)
{
    serve(*bench->controller, searches, active);
    return bench->connectAndLogin() && bench->startStreams(SearchEvents);
}

// The channel comes back after a loss and the streams start again, as after a re-login.
bool TestSearchModel::reconnect()
{
    // The same controller double is started again, so whatever serve() set since the loss is what
    // the model reads next.
    if (!bench->loseController() || !bench->controller->start())
        return false;
    // The channel reconnects by itself after the restart; logging in has to wait until it has.
    if (!QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())))
        return false;
    return bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")) == 0
           && bench->startStreams(SearchEvents);
}

// Works on a model that never connected, so columns and roles must not depend on loaded data.
void TestSearchModel::shape()
{
    SearchModel& model = bench->data->searchModel;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 11);
    const QHash<int, QByteArray> roles = model.roleNames();
    QCOMPARE(roles.size(), 11);
    QCOMPARE(roles.value(257), QByteArray("name"));
    QCOMPARE(roles.value(262), QByteArray("Az Radius"));
    QCOMPARE(roles.value(267), QByteArray("El Steps"));
    QVERIFY(!roles.contains(Qt::DisplayRole));
    // A row that does not exist gives a default pattern with no uid.
    QCOMPARE(model.get(0).uid(), std::string());
}

void TestSearchModel::cells_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(searchCellCases().size()); ++i)
        QTest::addRow("%s", searchCellCases()[size_t(i)].tag) << i;
}

void TestSearchModel::cells()
{
    QFETCH(int, index);
    const SearchCellCase& cell = searchCellCases()[size_t(index)];
    Search beta = pattern("b", "<b>beta</b> \u00e9", 100);
    // Replaces the 106 that base 100 would give in row 1, column 6. No case in the table asks for
    // that cell, since NaN does not compare equal to itself; std::isnan checks it below, once per
    // case.
    beta.mutable_radius()->set_el(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(loadOver({pattern("a", "alpha", 0), beta}));

    SearchModel& model = bench->data->searchModel;
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(cell.row, cell.column), cell.role), cell.expected);
    // The NaN from the controller comes through as it is, for the editors to show.
    QVERIFY(std::isnan(model.data(model.index(1, 6)).toDouble()));
}

void TestSearchModel::headers_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(searchHeaderCases().size()); ++i)
        QTest::addRow("%s", searchHeaderCases()[size_t(i)].tag) << i;
}

void TestSearchModel::headers()
{
    QFETCH(int, index);
    const SearchHeaderCase& header = searchHeaderCases()[size_t(index)];
    // Needs no connection: the header is the same for an empty model.
    QCOMPARE(bench->data->searchModel.headerData(header.section, header.orientation, header.role), header.expected);
}

void TestSearchModel::events_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(searchEventCases().size()); ++i)
        QTest::addRow("%s", searchEventCases()[size_t(i)].tag) << i;
}

// Events pushed by the controller reach the model; rows are matched by uid.
void TestSearchModel::events()
{
    QFETCH(int, index);
    const SearchEventCase& found = searchEventCases()[size_t(index)];
    QVERIFY(loadOver({pattern("a", "first a", 0), pattern("b", "b", 10), pattern("a", "second a", 20)}));
    SearchModel& model = bench->data->searchModel;
    // The spies are made after the load, so the signals of the load itself are not counted.
    QSignalSpy changed(&model, &SearchModel::dataChanged);
    QSignalSpy active(&model, &SearchModel::activeSearchChanged);
    // Watches the service, not the model, because some cases expect the model to stay silent. Its
    // signal is the one sure sign that the event has come through.
    QSignalSpy arrived(service, found.type == SearchEvent::ActiveSearchChanged
                                    ? &SearchClientService::onActiveSearchChanged
                                    : &SearchClientService::onSearchChanged);

    SearchEvent event;
    // The event carries a whole pattern in each case. For a change of the active search, its name
    // "renamed" must not reach any row, which the comparison of names below would show.
    event.set_type(found.type);
    *event.mutable_search() = pattern(found.uid, "renamed", 50);
    QCOMPARE(bench->controller->push(SearchEvents, event), 1);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, int(ModelBench::Timeout.count()));
    // Runs whatever is still queued for the model, so that a case expecting no change cannot pass
    // merely because the change was pending.
    QCoreApplication::sendPostedEvents(&model);

    QList<int> changedRows;
    for (const QList<QVariant>& arguments : std::as_const(changed)) {
        const auto from = arguments.at(0).value<QModelIndex>();
        const auto to = arguments.at(1).value<QModelIndex>();
        // One signal covers one whole row, columns 0 to 10, and an empty role list means all roles
        // in Qt. A duplicate key thus gives two signals, not one range that would take in row 1.
        QCOMPARE(from.column(), 0);
        QCOMPARE(to.column(), 10);
        QCOMPARE(to.row(), from.row());
        QVERIFY(arguments.at(2).value<QList<int>>().isEmpty());
        changedRows << from.row();
    }
    QCOMPARE(changedRows, found.changed);
    QList<int> activeRows;
    for (const QList<QVariant>& arguments : std::as_const(active))
        activeRows << arguments.at(0).toInt();
    QCOMPARE(activeRows, found.active);

    QCOMPARE(model.rowCount(), 3);
    QStringList expected{"first a", "b", "second a"};
    for (const int row : found.changed)
        expected[row] = QStringLiteral("renamed");
    QCOMPARE(names(model), expected);
    // Column 5 is the az radius, 50 + 5 = 55 in the pushed pattern: the numbers are replaced along
    // with the name.
    for (const int row : found.changed)
        QCOMPARE(model.data(model.index(row, 5)).toDouble(), 55.0);
}

// Each start reads the list anew, in the controller's order, and announces the active search;
// a lost channel keeps the rows and stops the events.
void TestSearchModel::reloadsOnEveryStart()
{
    SearchModel& model = bench->data->searchModel;
    // Made before the first load and kept to the end, so its count runs over both starts: one
    // announcement for "b" in row 1, then one for "c" in row 0.
    QSignalSpy active(&model, &SearchModel::activeSearchChanged);
    QVERIFY(loadOver({pattern("a", "alpha", 0), pattern("b", "beta", 10)}, "b"));
    QCOMPARE(names(model), QStringList({"alpha", "beta"}));
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.at(0).at(0).toInt(), 1);
    QCOMPARE(model.activeSearchRow(), 1);

    // Served before the loss, so the new list is ready when the streams start again. Until then
    // the model must go on showing the old one.
    serve(*bench->controller, {pattern("c", "gamma", 0)}, "c");
    QVERIFY(bench->loseController());
    QCOMPARE(names(model), QStringList({"alpha", "beta"}));
    // Nothing follows the service while the streams are down.
    emit service->onSearchChanged(pattern("a", "stale", 0));
    // Without this, a queued delivery of the stale pattern would still be waiting and the check
    // below would prove nothing.
    QCoreApplication::sendPostedEvents(&model);
    QCOMPARE(names(model), QStringList({"alpha", "beta"}));

    QSignalSpy removed(&model, &SearchModel::rowsRemoved);
    QSignalSpy inserted(&model, &SearchModel::rowsInserted);
    QVERIFY(reconnect());
    QCOMPARE(names(model), QStringList({"gamma"}));
    QCOMPARE(removed.count(), 1);
    // Argument 2 of rowsRemoved is the last row: both old rows, 0 and 1, go in a single removal
    // before "gamma" is inserted.
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(active.count(), 2);
    QCOMPARE(active.at(1).at(0).toInt(), 0);
    QCOMPARE(model.activeSearchRow(), 0);
}

// The patterns stay over a return to server selection until the next load; another controller
// starts without them and without their active pattern.
void TestSearchModel::changeOfControllerEmpties()
{
    SearchModel& model = bench->data->searchModel;
    QVERIFY(loadOver({pattern("a", "alpha", 0), pattern("b", "beta", 10)}, "a"));
    QCOMPARE(model.activeSearchRow(), 0);
    QSignalSpy removed(&model, &SearchModel::rowsRemoved);
    bench->data->clientChannel.disconnectFromHost();
    QCOMPARE(names(model), QStringList({"alpha", "beta"}));
    QCOMPARE(removed.count(), 0);

    // Declared before the controller that uses it, so the directory is removed only after that
    // controller is gone.
    QTemporaryDir elsewhere;
    const auto other = bench->anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench->changeTo(*other));
    // Nothing was served on the other controller, so the rows must go and none replace them.
    QCOMPARE(model.rowCount(), 0);
    // -1 stands for no active row; the 0 from the first controller must not linger.
    QCOMPARE(model.activeSearchRow(), -1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.get(0).uid(), std::string());
    // The bench lives until cleanup(), but the other controller ends with this function, so the
    // channel lets go of it first.
    bench->data->clientChannel.disconnectFromHost();
}

void TestSearchModel::withoutServiceNothingLoads()
{
    // Drops the bench that init() made with the service. QtTest calls cleanup() again afterwards,
    // which does no harm on an empty pointer.
    cleanup();
    ModelBench bare;
    QSignalSpy inserted(&bare.data->searchModel, &SearchModel::rowsInserted);
    QVERIFY(bare.connectAndLogin());
    bare.data->clientChannel.startAsyncStreams();
    // Called directly as well, so the test does not rest on the stream start alone: with no
    // service, load() must neither insert rows nor ask the controller for the list.
    bare.data->searchModel.load();
    QCOMPARE(inserted.count(), 0);
    QVERIFY(bare.controller->calls(AllSearches).empty());
}

NORVEX_TEST_ENTRY(TestSearchModel)
{
    // Runs before the application object exists. A non-empty result is the reason for which
    // initTestCase() skips the class.
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestSearchModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchmodel.moc"
