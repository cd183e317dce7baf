/*
 * Tests the frequency band table model at two levels: by calling its slots directly on a bench
 * that never connects, and end to end against a controller double that serves band lists and
 * pushes events. loaded() puts the list in place, logs in and opens the event stream, so the model
 * fills itself; pushAndWait() then sends an event and returns once the model has taken it in. The
 * rows are read back through the model's own data(). Expected cells, headers and event results sit
 * in tables near the top. The service pointer is shared state and follows the bench loaded last.
 */
#include "app/FrequencyBandModel.h"
#include "services/FeedClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// For direct slot calls. The fixed min gives column 4 a known value, and the feed is left as the
// type sets it.
FrequencyBand band(const QString& id, int channel, const QString& name)
{
    FrequencyBand result;
    result.id = id;
    result.channel = channel;
    result.name = name;
    result.min = 2200.5;
    return result;
}

// Reads the name column (3) top to bottom, so one list comparison checks row count, order and
// content together.
QStringList names(const FrequencyBandModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row, 3)).toString();
    return result;
}

const std::string BandService = "/Zelvorin.Norvex.Feed.GrpcService/";
const std::string BandEvents = BandService + "GetEvents";
const std::string BandList = BandService + "GetFrequencyBands";

using Norvex::Feed::GetFrequencyBandsReply;

// The status is left unset, which the model takes as a good reply; a test that wants an error sets
// the code itself.
GetFrequencyBandsReply reply(const std::string& id, int channel, const std::string& name, Feed feed = F_Feed1)
{
    GetFrequencyBandsReply result;
    result.set_id(id);
    result.set_channel(channel);
    result.set_name(name);
    result.set_feed(feed);
    return result;
}

// Sets what the next GetFrequencyBands call streams back. Calling it again after loaded() changes
// only later reads, which typeChangedReloads() uses to tell a reload from the first load.
void serve(ControllerDouble& controller, const std::vector<GetFrequencyBandsReply>& bands)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const GetFrequencyBandsReply& item : bands)
        items.push_back(std::make_shared<GetFrequencyBandsReply>(item));
    controller.setStreamItems(BandList, items);
}

// A full band as the controller lists it, every number distinct.
GetFrequencyBandsReply fullBand()
{
    // The markup in the name must come back as plain characters. All the fractions are exact in
    // binary, so they survive the trip through the message and can be compared without a
    // tolerance.
    GetFrequencyBandsReply result = reply("band-7", 0, "<i>S band</i>", F_Feed2);
    result.set_min(2200.25);
    result.set_max(2400.75);
    result.set_beamwidth(1.5);
    result.set_detectorgainaz(0.125);
    result.set_detectorgainel(-0.25);
    result.set_alignmentangle(12.5);
    result.set_shearangle(-3.75);
    return result;
}

// One cell question and its answer. An invalid QVariant in expected means that the model has
// nothing to say for that cell or role.
struct BandCellCase
{
    const char* tag;
    int row;
    int column;
    int role;
    QVariant expected;
};

// Asked of the model loaded with fullBand() and then reply("b", 3, "fourth").
const std::vector<BandCellCase>& bandCellCases()
{
    // Built on first use and kept for the whole run, so the reference that cells() takes into it
    // stays valid.
    static const std::vector<BandCellCase> cases = {
        {"id", 0, 0, Qt::DisplayRole, QStringLiteral("band-7")},
        {"feed as an integer", 0, 1, Qt::DisplayRole, 1},
        {"channel 0 shows 1", 0, 2, Qt::DisplayRole, 1},
        {"channel 3 shows 4", 1, 2, Qt::DisplayRole, 4},
        {"name as text", 0, 3, Qt::DisplayRole, QStringLiteral("<i>S band</i>")},
        {"min", 0, 4, Qt::DisplayRole, 2200.25},
        {"max", 0, 5, Qt::DisplayRole, 2400.75},
        {"beamwidth", 0, 6, Qt::DisplayRole, 1.5},
        {"gain az", 0, 7, Qt::DisplayRole, 0.125},
        {"gain el", 0, 8, Qt::DisplayRole, -0.25},
        {"alignment", 0, 9, Qt::DisplayRole, 12.5},
        {"shear", 0, 10, Qt::DisplayRole, -3.75},
        {"column 11", 0, 11, Qt::DisplayRole, QVariant()},
        {"edit role", 0, 3, Qt::EditRole, QVariant()},
        {"alignment role", 1, 0, Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(Qt::AlignCenter))},
        {"row past the end", 2, 0, Qt::DisplayRole, QVariant()},
    };
    return cases;
}

struct BandHeaderCase
{
    int section;
    const char* text;
};

// The degree signs are held as UTF-8 bytes, so headersAndGet() decodes the texts with fromUtf8()
// before comparing.
const BandHeaderCase bandHeaderCases[] = {
    {0, "Id"},
    {1, "Feed"},
    {2, "Channel"},
    {3, "Name"},
    {4, "Min Freq. [MHz]"},
    {5, "Max Freq. [MHz]"},
    {6, "3 dB Beamwidth [\u00B0]"},
    {7, "Det. Gain Az [\u00B0/V]"},
    {8, "Det. Gain El [\u00B0/V]"},
    {9, "Alignment Angle [\u00B0]"},
    {10, "El Shear Angle [\u00B0]"},
};

// An event on the model loaded with ("a", 0) "a0", ("a", 1) "a1", ("b", 0) "b0".
struct BandEventRow
{
    // Here names is the whole list expected after the event, not just the changed row. The pushed
    // band is named "new", so its place in the list shows what the event did.
    const char* tag;
    Norvex::Feed::Event::Type type;
    std::string id;
    int channel;
    QStringList names;
};

const std::vector<BandEventRow>& bandEventRows()
{
    using Type = Norvex::Feed::Event;
    // A row matches only when id and channel both match: an update of ("a", 1) turns a1 into new
    // in place, while ("b", 1) finds nothing because b is listed on channel 0 only. Adding does
    // not look for a match and appends even a listed key.
    static const std::vector<BandEventRow> rows = {
        {"added", Type::FrequencyBandAdded, "c", 0, {"a0", "a1", "b0", "new"}},
        {"added with a listed key adds a row", Type::FrequencyBandAdded, "a", 1, {"a0", "a1", "b0", "new"}},
        {"updated on its channel only", Type::FrequencyBandUpdated, "a", 1, {"a0", "new", "b0"}},
        {"updated, unlisted channel", Type::FrequencyBandUpdated, "b", 1, {"a0", "a1", "b0"}},
        {"updated, unknown id", Type::FrequencyBandUpdated, "x", 0, {"a0", "a1", "b0"}},
        {"deleted on its channel only", Type::FrequencyBandDeleted, "a", 0, {"a1", "b0"}},
        {"deleted, unlisted channel", Type::FrequencyBandDeleted, "b", 2, {"a0", "a1", "b0"}},
        {"deleted, unknown id", Type::FrequencyBandDeleted, "x", 1, {"a0", "a1", "b0"}},
    };
    return rows;
}

std::vector<GetFrequencyBandsReply> threeBands()
{
    // Two bands share the id "a", so a model that matched by id alone would touch the wrong row or
    // both.
    return {reply("a", 0, "a0"), reply("a", 1, "a1"), reply("b", 0, "b0")};
}

} // namespace

class TestFrequencyBandModel : public QObject
{
    Q_OBJECT

public:
    // An empty isolationError means that the process got its own network namespace; otherwise it
    // holds the reason why not.
    explicit TestFrequencyBandModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void rowsKeyedByIdAndChannel();
    void cells_data();
    void cells();
    void headersAndGet();
    void readsEveryFeed();
    void events_data();
    void events();
    void typeChangedReloads();
    void builtWhileConnectedLoadsAtOnce();
    void lostChannelKeepsChangeOfControllerEmpties();

private:
    // A bench whose feed service lists these bands, logged in with the streams open.
    std::unique_ptr<ModelBench> loaded(const std::vector<GetFrequencyBandsReply>& bands);
    void pushAndWait(ModelBench& bench, const Norvex::Feed::Event& event);

    QString isolationError;
    // Set anew by each loaded() call. pushAndWait() connects to it, so the bench passed there must
    // be the one loaded last.
    FeedClientService* service = nullptr;
};

// The service is added and the bands are served before the login, so the model's first load
// already finds them. Gives nullptr when a step fails, and callers must check that before using
// the bench.
std::unique_ptr<ModelBench> TestFrequencyBandModel::loaded(const std::vector<GetFrequencyBandsReply>& bands)
{
    auto bench = std::make_unique<ModelBench>();
    service = bench->addService<FeedClientService>();
    serve(*bench->controller, bands);
    if (!service || !bench->connectAndLogin() || !bench->startStreams(BandEvents))
        return nullptr;
    return bench;
}

void TestFrequencyBandModel::pushAndWait(ModelBench& bench, const Norvex::Feed::Event& event)
{
    // Atomic because the direct connections below run the lambda in whichever thread emits the
    // signal, while this thread polls the count.
    std::atomic<int> events{0};
    // Context object for the connections. Declared after the counter, it is destroyed first and
    // cuts them, so no late signal can write to a counter that is gone.
    QObject counting;
    // clang-format off
    for (auto signal : {&FeedClientService::frequencyBandAdded, &FeedClientService::frequencyBandUpdated,
                        &FeedClientService::frequencyBandDeleted})
        connect(service, signal, &counting, [&events] { ++events; }, Qt::DirectConnection);
    connect(service, &FeedClientService::typeChanged, &counting, [&events] { ++events; }, Qt::DirectConnection);
    // clang-format on
    QCOMPARE(bench.controller->push(BandEvents, event), 1);
    // Exactly one of the four signals must come from the pushed event; an event that raises none
    // of them would wait here until the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(events.load(), 1, int(ModelBench::Timeout.count()));
    // Delivers calls queued for the model right now, so the caller can check the rows as soon as
    // this returns.
    QCoreApplication::sendPostedEvents(&bench.data->frequencyBandModel);
    // An event that reloads runs its read in the background: wait for it to land.
    QVERIFY(bench.settle());
}

void TestFrequencyBandModel::initTestCase()
{
    // A skip in initTestCase() skips every test of the class, so none of them runs on the shared
    // network.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Bands differing only by channel are separate rows; events act on the matching channel only.
void TestFrequencyBandModel::rowsKeyedByIdAndChannel()
{
    // No service and no login: the slots are called directly, so only the row handling is under
    // test.
    ModelBench bench;
    FrequencyBandModel& model = bench.data->frequencyBandModel;
    QCOMPARE(model.columnCount(), 11);
    model.onBandAdded(band("b", 0, "first"));
    model.onBandAdded(band("b", 1, "second"));
    // Channels count from 0 inside and from 1 on screen: channel 0 shows 1, channel 1 shows 2.
    QCOMPARE(model.data(model.index(0, 2)).toInt(), 1);
    QCOMPARE(model.data(model.index(1, 2)).toInt(), 2);
    QCOMPARE(model.data(model.index(0, 4)), QVariant(2200.5));
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("3 dB Beamwidth [\u00B0]"));

    model.onBandUpdated(band("b", 1, "changed"));
    QCOMPARE(names(model), QStringList({"first", "changed"}));
    // Neither a known id on an unlisted channel nor an unknown id finds a row. An update that
    // finds none must not add one either.
    model.onBandUpdated(band("b", 2, "ghost"));
    model.onBandDeleted(band("b", 3, ""));
    model.onBandDeleted(band("x", 0, ""));
    QCOMPARE(names(model), QStringList({"first", "changed"}));
    model.onBandDeleted(band("b", 0, ""));
    QCOMPARE(names(model), QStringList({"changed"}));

    // One row is left, so 5 is out of range; get() answers with an empty band instead of failing.
    const FrequencyBand outside = model.get(5);
    QVERIFY(outside.id.isEmpty() && outside.name.isEmpty());
    QCOMPARE(outside.min, 0.0);
    QCOMPARE(outside.channel, 0);
}

void TestFrequencyBandModel::cells_data()
{
    // Only the index goes through the test data; the case itself is looked up in the table, and
    // its tag names the row in the output.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(bandCellCases().size()); ++i)
        QTest::addRow("%s", bandCellCases()[size_t(i)].tag) << i;
}

void TestFrequencyBandModel::cells()
{
    QFETCH(int, index);
    const BandCellCase& cell = bandCellCases()[size_t(index)];
    // Row 0 is the full band and row 1 is on channel 3, the two rows that the case table refers
    // to.
    const auto bench = loaded({fullBand(), reply("b", 3, "fourth")});
    QVERIFY(bench);
    const FrequencyBandModel& model = bench->data->frequencyBandModel;
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(cell.row, cell.column), cell.role), cell.expected);
}

void TestFrequencyBandModel::headersAndGet()
{
    const auto bench = loaded({fullBand()});
    QVERIFY(bench);
    const FrequencyBandModel& model = bench->data->frequencyBandModel;
    for (const BandHeaderCase& header : bandHeaderCases)
        QCOMPARE(model.headerData(header.section, Qt::Horizontal).toString(), QString::fromUtf8(header.text));
    // Column 10 is the last, so 11 is the first section without a title. Vertical headers and
    // other roles get no text.
    QCOMPARE(model.headerData(11, Qt::Horizontal), QVariant());
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());

    const FrequencyBand band = model.get(0);
    QCOMPARE(band.id, QStringLiteral("band-7"));
    QCOMPARE(band.feed, F_Feed2);
    QCOMPARE(band.channel, 0);
    QCOMPARE(band.shearAngle, -3.75);
    // The nearest rows on either side of a one-row model, to catch a bounds check that is off by
    // one.
    for (const int row : {-1, 1}) {
        const FrequencyBand outside = model.get(row);
        QVERIFY(outside.id.isEmpty() && outside.name.isEmpty());
        QCOMPARE(outside.max, 0.0);
        QCOMPARE(outside.beamwidth, 0.0);
    }
}

// The list is of every feed; a reply that reports an error ends it with the bands before it.
void TestFrequencyBandModel::readsEveryFeed()
{
    // The error reply stands between two good ones: a0 before it is kept, while the refused band
    // and b0 after it must not show up.
    GetFrequencyBandsReply refused = reply("r", 0, "refused");
    refused.mutable_status()->set_code(StatusCode(10));
    const auto bench = loaded({reply("a", 0, "a0"), refused, reply("b", 0, "b0")});
    QVERIFY(bench);
    const auto calls = bench->controller->calls(BandList);
    // A single call covers all feeds, rather than one call for each.
    QCOMPARE(calls.size(), size_t(1));
    const auto* request =
        dynamic_cast<const Norvex::Feed::GetFrequencyBandsRequest*>(calls.front().requests.at(0).get());
    QVERIFY(request);
    QCOMPARE(int(request->feed()), int(F_FeedAll));
    QCOMPARE(names(bench->data->frequencyBandModel), QStringList({"a0"}));
}

void TestFrequencyBandModel::events_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(bandEventRows().size()); ++i)
        QTest::addRow("%s", bandEventRows()[size_t(i)].tag) << i;
}

void TestFrequencyBandModel::events()
{
    QFETCH(int, index);
    const BandEventRow& found = bandEventRows()[size_t(index)];
    const auto bench = loaded(threeBands());
    QVERIFY(bench);
    const FrequencyBandModel& model = bench->data->frequencyBandModel;
    QCOMPARE(names(model), QStringList({"a0", "a1", "b0"}));
    // Created after the load, so only signals caused by the event are counted.
    QSignalSpy changed(&model, &FrequencyBandModel::dataChanged);

    Norvex::Feed::Event event;
    event.set_type(found.type);
    *event.mutable_freqband() = reply(found.id, found.channel, "new");
    pushAndWait(*bench, event);

    QCOMPARE(names(model), found.names);
    // An update that matched shows as a list different from the loaded one. "updated, unlisted
    // channel" leaves a0, a1, b0 as they were, so no dataChanged is expected.
    const bool updatedARow =
        found.type == Norvex::Feed::Event::FrequencyBandUpdated && found.names != QStringList({"a0", "a1", "b0"});
    QCOMPARE(changed.count(), updatedARow ? 1 : 0);
    if (updatedARow) {
        // The signal must span the whole row, columns 0 to 10, since an update can change any
        // cell.
        QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 10);
    }
}

// Another feed type brings another band table: any type event reloads, once per event.
void TestFrequencyBandModel::typeChangedReloads()
{
    const auto bench = loaded(threeBands());
    QVERIFY(bench);
    QCOMPARE(bench->controller->calls(BandList).size(), size_t(1));
    // From here a read gives z0 alone, so the old rows can vanish only through a reload.
    serve(*bench->controller, {reply("z", 0, "z0")});
    Norvex::Feed::Event event;
    event.set_type(Norvex::Feed::Event::TypeChanged);
    event.mutable_feedtype()->set_feed(F_Feed2);
    pushAndWait(*bench, event);
    QCOMPARE(names(bench->data->frequencyBandModel), QStringList({"z0"}));
    QCOMPARE(bench->controller->calls(BandList).size(), size_t(2));
    pushAndWait(*bench, event);
    // The reload runs in the background: it may reach the controller a moment later.
    QTRY_COMPARE(bench->controller->calls(BandList).size(), size_t(3));

    // Other feed events leave the list alone.
    Norvex::Feed::Event other;
    other.set_type(Norvex::Feed::Event::EnableChanged);
    // Pushed without pushAndWait(), which would wait for a signal that this event does not raise.
    // The marker goes down the same stream after it, so once the marker is handled this event has
    // been too.
    QCOMPARE(bench->controller->push(BandEvents, other), 1);
    Norvex::Feed::Event marker;
    marker.set_type(Norvex::Feed::Event::FrequencyBandAdded);
    *marker.mutable_freqband() = reply("m", 0, "marker");
    pushAndWait(*bench, marker);
    QCOMPARE(bench->controller->calls(BandList).size(), size_t(3));
}

// A band model made after login (a settings page of its own) does not wait for the next start.
void TestFrequencyBandModel::builtWhileConnectedLoadsAtOnce()
{
    const auto bench = loaded(threeBands());
    QVERIFY(bench);
    // The streams are already open and are not started again, so the model has to begin its read
    // when it is built.
    FrequencyBandModel late(*bench->data);
    QVERIFY(bench->settle());
    QCOMPARE(names(late), QStringList({"a0", "a1", "b0"}));
}

// A lost channel to the same controller and a return to server selection keep the rows until the
// next load; the streams of another controller start without them.
void TestFrequencyBandModel::lostChannelKeepsChangeOfControllerEmpties()
{
    const auto bench = loaded(threeBands());
    QVERIFY(bench);
    const FrequencyBandModel& model = bench->data->frequencyBandModel;
    QVERIFY(bench->loseController());
    QCOMPARE(model.rowCount(), 3);
    QSignalSpy removed(&model, &FrequencyBandModel::rowsRemoved);
    bench->data->clientChannel.disconnectFromHost();
    QCOMPARE(model.rowCount(), 3);
    // The count alone could hide rows removed and put back; the spy shows that none were removed
    // in between.
    QCOMPARE(removed.count(), 0);

    // Declared before the controller that uses it, so the directory is removed only after that
    // controller is gone.
    QTemporaryDir elsewhere;
    const auto other = bench->anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench->changeTo(*other));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(removed.count() >= 1);
    // The second controller is destroyed before the bench at the end of the scope, so the channel
    // lets go of it first.
    bench->data->clientChannel.disconnectFromHost();
}

NORVEX_TEST_ENTRY(TestFrequencyBandModel)
{
    // Isolation comes before the application object, and its result is handed to the test, so a
    // failure leads to a skip instead of an abort here.
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestFrequencyBandModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frequencybandmodel.moc"
