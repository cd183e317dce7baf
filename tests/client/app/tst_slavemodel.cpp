/*
 * Runs SlaveModel against a controller double that answers calls for providers, sources and the
 * active source. A fresh ModelBench for each test supplies the channel, login and service;
 * loadOver() sets the answers, then connects and starts the streams, which fills the model. From
 * there the tests push events, break the channel or change to another controller, and compare the
 * names in row order and the active row. Events arrive on another thread, so the event test waits
 * for the service's signal before it looks at the model.
 */
#include "app/SlaveModel.h"
#include "services/SlaveClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using SlaveEvent = Zelvorin::Norvex::Slave::Event;
using Zelvorin::Norvex::Slave::Provider;
using Zelvorin::Norvex::Slave::Source;

namespace {

// Paths of the gRPC methods, in the form /package.Service/Method. The double finds its answers by
// them, so they must match the service exactly. This prefix has to be defined before the strings
// built from it.
const std::string SlaveService = "/Zelvorin.Norvex.Slave.GrpcService/";
const std::string SlaveEvents = SlaveService + "GetEvents";
const std::string Providers = SlaveService + "GetProviders";
const std::string Sources = SlaveService + "GetSources";
const std::string ActiveSource = SlaveService + "GetActiveSource";

// The default provider is the one that serve() announces, so such a source shows a provider name
// unless a test asks for another.
Source source(const std::string& id, const std::string& name, const std::string& provider = "eth",
              const std::string& desc = {})
{
    Source result;
    result.set_id(id);
    result.set_name(name);
    result.set_providerid(provider);
    result.set_desc(desc);
    return result;
}

// Copies the message, so the caller can fill its local reply and let it go while the double keeps
// the copy.
template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedSlave(const Message& message)
{
    return std::make_shared<Message>(message);
}

// The controller's providers, sources and active source; an empty active id refuses the read.
void serve(ControllerDouble& controller, const std::vector<Source>& sources, const std::string& active)
{
    // The only provider is "eth". Its name contains markup, so the tests can see that the model
    // passes it on as plain text.
    Norvex::Slave::GetProvidersReply provider;
    provider.mutable_provider()->set_id("eth");
    provider.mutable_provider()->set_name("Ethernet <i>UDP</i>");
    controller.setStreamItems(Providers, {sharedSlave(provider)});
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const Source& item : sources) {
        Norvex::Slave::GetSourcesReply reply;
        *reply.mutable_source() = item;
        items.push_back(sharedSlave(reply));
    }
    controller.setStreamItems(Sources, items);
    // A test may call serve() twice; the answer set by the first call must not be left for the
    // second load.
    controller.clearScripts();
    CallScript script;
    // The refusal carries an error status and no reply, which is how a test gets a model without
    // an active source.
    if (active.empty()) {
        script.statusCode = 2;
        script.description = "no active source";
    } else {
        Norvex::Slave::GetActiveSourceReply reply;
        reply.mutable_source()->set_id(active);
        script.reply = sharedSlave(reply);
    }
    controller.script(ActiveSource, script);
}

// Reads the first column from top to bottom, so comparing the result checks the order of the rows
// as well as their content.
QStringList names(const SlaveModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row, 0)).toString();
    return result;
}

struct SlaveCellCase
{
    const char* tag;
    int row;
    int column;
    int role;
    // An invalid QVariant and one holding an empty string are different results: the first is
    // expected for a position or role without data, the second for a source whose provider is
    // unknown.
    QVariant expected;
};

// Asked of the model holding "one" (provider eth) and "two" (an unknown provider).
const std::vector<SlaveCellCase>& slaveCellCases()
{
    static const std::vector<SlaveCellCase> cases = {
        {"name", 0, 0, Qt::DisplayRole, QStringLiteral("one")},
        {"provider name, as text", 0, 1, Qt::DisplayRole, QStringLiteral("Ethernet <i>UDP</i>")},
        {"description", 0, 2, Qt::EditRole, QStringLiteral("first")},
        {"unknown provider is empty", 1, 1, Qt::DisplayRole, QString()},
        {"alignment", 1, 2, Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(Qt::AlignCenter))},
        {"other role", 0, 0, Qt::ToolTipRole, QVariant()},
        {"column 3", 0, 3, Qt::DisplayRole, QVariant()},
        {"row past the end", 2, 0, Qt::DisplayRole, QVariant()},
        {"row -1", -1, 0, Qt::DisplayRole, QVariant()},
    };
    return cases;
}

// An event on the model loaded with "a", "b", "c" and "b" active.
struct SlaveEventCase
{
    const char* tag;
    SlaveEvent::Type type;
    // The id of the source in the event. Its name is "new" each time, so the list of names shows
    // whether the event replaced a row.
    std::string id;
    QStringList names;
    // The active row after the event; -1 means that no source is active.
    int activeRow;
    // The rows expected from activeSourceChanged, in order; empty when the signal must not be
    // emitted.
    QList<int> announced;
};

const std::vector<SlaveEventCase>& slaveEventCases()
{
    // The active source is followed by id and not by row: when "a" is deleted, "b" moves from row
    // 1 to row 0 and stays active. Deleting "b" itself leaves -1. Neither is announced; only a
    // change to a listed source is, as with "c" and row 2.
    static const std::vector<SlaveEventCase> cases = {
        {"created", SlaveEvent::SourceCreated, "d", {"a", "b", "c", "new"}, 1, {}},
        {"created with a listed id", SlaveEvent::SourceCreated, "c", {"a", "b", "c"}, 1, {}},
        {"updated", SlaveEvent::SourceUpdated, "c", {"a", "b", "new"}, 1, {}},
        {"updated, unknown id", SlaveEvent::SourceUpdated, "x", {"a", "b", "c"}, 1, {}},
        {"started", SlaveEvent::SourceStarted, "a", {"new", "b", "c"}, 1, {}},
        {"stopped", SlaveEvent::SourceStopped, "a", {"new", "b", "c"}, 1, {}},
        {"deleted before the active one", SlaveEvent::SourceDeleted, "a", {"b", "c"}, 0, {}},
        {"deleted after the active one", SlaveEvent::SourceDeleted, "c", {"a", "b"}, 1, {}},
        {"deleted, the active one", SlaveEvent::SourceDeleted, "b", {"a", "c"}, -1, {}},
        {"deleted, unknown id", SlaveEvent::SourceDeleted, "x", {"a", "b", "c"}, 1, {}},
        {"active changed", SlaveEvent::ActiveSourceChanged, "c", {"a", "b", "c"}, 2, {2}},
        {"active changed, unknown id", SlaveEvent::ActiveSourceChanged, "x", {"a", "b", "c"}, 1, {}},
    };
    return cases;
}

} // namespace

class TestSlaveModel : public QObject
{
    Q_OBJECT

public:
    explicit TestSlaveModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cells_data();
    void cells();
    void headers();
    void events_data();
    void events();
    void reloadForgetsTheActiveSource();
    void lostChannelKeepsChangeOfControllerEmpties();

private:
    bool loadOver(const std::vector<Source>& sources, const std::string& active);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Points to the service added to the bench, so it is usable only between init() and cleanup().
    SlaveClientService* service = nullptr;
};

void TestSlaveModel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestSlaveModel::init()
{
    // A new bench for each test and each table row, so no rows, scripts or connections carry over.
    bench = std::make_unique<ModelBench>();
    service = bench->addService<SlaveClientService>();
    QVERIFY(service);
}

void TestSlaveModel::cleanup()
{
    bench.reset();
    service = nullptr;
}

bool TestSlaveModel::loadOver(const std::vector<Source>& sources, const std::string& active)
{
    // The answers are set before connecting, so they are ready when the streams ask for them. The
    // streams start only if the login succeeded.
    serve(*bench->controller, sources, active);
    return bench->connectAndLogin() && bench->startStreams(SlaveEvents);
}

void TestSlaveModel::cells_data()
{
    // The row carries just the position in the list of cases, so the struct need not be made known
    // to the meta type system.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(slaveCellCases().size()); ++i)
        QTest::addRow("%s", slaveCellCases()[size_t(i)].tag) << i;
}

void TestSlaveModel::cells()
{
    QFETCH(int, index);
    const SlaveCellCase& cell = slaveCellCases()[size_t(index)];
    // No provider "serial" is served, which makes the second source the one with an unknown
    // provider.
    QVERIFY(loadOver({source("1", "one", "eth", "first"), source("2", "two", "serial")}, "1"));
    const SlaveModel& model = bench->data->slaveModel;
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.data(model.index(cell.row, cell.column), cell.role), cell.expected);
}

void TestSlaveModel::headers()
{
    // Nothing has been loaded here, so row 0 is already past the end and get() returns a source
    // with an empty id.
    const SlaveModel& model = bench->data->slaveModel;
    QCOMPARE(model.headerData(0, Qt::Horizontal), QVariant(QStringLiteral("Name")));
    QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("Provider")));
    QCOMPARE(model.headerData(2, Qt::Horizontal), QVariant(QStringLiteral("Description")));
    QCOMPARE(model.headerData(3, Qt::Horizontal), QVariant());
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::EditRole), QVariant());
    QCOMPARE(model.get(-1).id(), std::string());
    QCOMPARE(model.get(0).id(), std::string());
    QCOMPARE(model.activeSourceRow(), -1);
}

void TestSlaveModel::events_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(slaveEventCases().size()); ++i)
        QTest::addRow("%s", slaveEventCases()[size_t(i)].tag) << i;
}

// Events pushed by the controller, matched by id; the active source stays the source it named.
void TestSlaveModel::events()
{
    QFETCH(int, index);
    const SlaveEventCase& found = slaveEventCases()[size_t(index)];
    QVERIFY(loadOver({source("a", "a"), source("b", "b"), source("c", "c")}, "b"));
    SlaveModel& model = bench->data->slaveModel;
    QCOMPARE(model.activeSourceRow(), 1);
    // Attached after the load, so an announcement made while loading is not counted.
    QSignalSpy announced(&model, &SlaveModel::activeSourceChanged);
    // The service emits on the completion-queue thread.
    std::atomic<int> events{0};
    // The context of the connections below. It is declared after the counter and so destroyed
    // before it, which ends the connections while the counter still exists. They are direct, so
    // the count rises on the emitting thread without this thread's event loop.
    QObject counting;
    // clang-format off
    for (auto signal : {&SlaveClientService::activeSourceChanged, &SlaveClientService::sourceCreated,
                        &SlaveClientService::sourceUpdated, &SlaveClientService::sourceDeleted,
                        &SlaveClientService::sourceStarted, &SlaveClientService::sourceStopped})
        connect(service, signal, &counting, [&events] { ++events; }, Qt::DirectConnection);
    // clang-format on

    SlaveEvent event;
    event.set_type(found.type);
    *event.mutable_source() = source(found.id, "new");
    QCOMPARE(bench->controller->push(SlaveEvents, event), 1);
    // Events with an unknown id change nothing in the model, so the test waits for the signal and
    // not for a change in the rows.
    QTRY_COMPARE_WITH_TIMEOUT(events.load(), 1, int(ModelBench::Timeout.count()));
    // Delivers the calls queued for the model from the other thread now, so the checks below see
    // the event handled.
    QCoreApplication::sendPostedEvents(&model);

    QCOMPARE(names(model), found.names);
    QCOMPARE(model.activeSourceRow(), found.activeRow);
    QList<int> rows;
    for (const QList<QVariant>& arguments : std::as_const(announced))
        rows << arguments.at(0).toInt();
    QCOMPARE(rows, found.announced);
}

// A reload starts without an active source: a refused read leaves none rather than the row
// number of the previous list.
void TestSlaveModel::reloadForgetsTheActiveSource()
{
    SlaveModel& model = bench->data->slaveModel;
    QVERIFY(loadOver({source("a", "a"), source("b", "b")}, "b"));
    QCOMPARE(model.activeSourceRow(), 1);

    // Set before the channel is lost, so the restarted controller answers with the new list and
    // refuses to name an active source.
    serve(*bench->controller, {source("x", "x"), source("y", "y"), source("z", "z")}, {});
    QSignalSpy announced(&model, &SlaveModel::activeSourceChanged);
    QVERIFY(bench->loseController());
    // Losing the channel alone does not reset the active row; only the reload does.
    QCOMPARE(model.activeSourceRow(), 1);
    QVERIFY(bench->controller->start());
    QVERIFY(
        QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())));
    QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")), 0);
    QVERIFY(bench->startStreams(SlaveEvents));

    QCOMPARE(names(model), QStringList({"x", "y", "z"}));
    // The new list has a row 1 as well, so a row number left from before would mark "y" as active.
    QCOMPARE(model.activeSourceRow(), -1);
    // The active source is forgotten without a signal.
    QCOMPARE(announced.count(), 0);
}

// A lost channel to the same controller and a return to server selection keep the sources until
// the next load; the streams of another controller start without them.
void TestSlaveModel::lostChannelKeepsChangeOfControllerEmpties()
{
    SlaveModel& model = bench->data->slaveModel;
    QVERIFY(loadOver({source("a", "a"), source("b", "b")}, "a"));
    QVERIFY(bench->loseController());
    QCOMPARE(names(model), QStringList({"a", "b"}));
    // The provider names are kept along with the sources.
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Ethernet <i>UDP</i>"));
    QCOMPARE(model.activeSourceRow(), 0);

    QSignalSpy removed(&model, &SlaveModel::rowsRemoved);
    bench->data->clientChannel.disconnectFromHost();
    QCOMPARE(names(model), QStringList({"a", "b"}));
    QCOMPARE(removed.count(), 0);

    // Declared before the controller that uses it, so the directory is deleted only after that
    // controller is gone.
    QTemporaryDir elsewhere;
    const auto other = bench->anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench->changeTo(*other));
    QCOMPARE(model.rowCount(), 0);
    // Both rows go in a single removal.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.activeSourceRow(), -1);
    // Ends the connection while the other controller still exists; it is destroyed at the end of
    // this test, before the bench.
    bench->data->clientChannel.disconnectFromHost();

    // A source announced again without a reload names no provider: the old ones went too.
    model.onSourceCreated(source("a", "a"));
    // The source names "eth" again, but that provider was dropped with the old list, so the cell
    // is empty.
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString());
    // "a" was active on the first controller, and appearing again under the same id does not make
    // it active.
    QCOMPARE(model.activeSourceRow(), -1);
}

NORVEX_TEST_ENTRY(TestSlaveModel)
{
    // Comes before the application object, so whatever is opened afterwards belongs to the
    // isolated process. The returned text is empty on success; otherwise initTestCase() shows it
    // as the reason for skipping.
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestSlaveModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slavemodel.moc"
