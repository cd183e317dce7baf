/*
 * Tests the table that maps tracking channels to receivers and their channels, from the first load
 * through edits, events, refusals and changes of connection. A scripted controller serves
 * receivers and mappings; the model joins them by receiver id into names. An edit shows at once,
 * goes out as a whole mapping, and ends in the stored mapping or, if refused, in the one shown
 * before. While one mapping is out a later edit waits, and a newer one replaces it. Most tests
 * begin with loadStandard(), whose five rows give the expected values in the tables their meaning.
 * Scripts for edits are set after that load and before the first edit.
 */
#include "app/ReceiverChannelModel.h"
#include "app/ChoiceSlots.h"
#include "services/ReceiverClientService.h"

#include "LogCapture.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "RecordedCommands.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using ChannelEvent = Zelvorin::Norvex::Receiver::Event;
using Zelvorin::Norvex::Receiver::GetChannelMappingReply;
using Zelvorin::Norvex::Receiver::GetReceiversReply;
using Zelvorin::Norvex::Receiver::SetChannelMappingRequest;

namespace {

const std::string ChannelService = "/Zelvorin.Norvex.Receiver.GrpcService/";
const std::string ChannelEvents = ChannelService + "GetEvents";
const std::string Receivers = ChannelService + "GetReceivers";
const std::string Mappings = ChannelService + "GetAllChannelMappings";
const std::string SetMapping = ChannelService + "SetChannelMapping";

GetReceiversReply mappedReceiver(const std::string& id, const std::string& name, const std::string& ip)
{
    GetReceiversReply result;
    result.set_id(id);
    result.set_name(name);
    result.set_ip(ip);
    return result;
}

// Takes the receiver channel as a plain number so that tests can store values without a name, such
// as 7. As the tests below show, 0 reads "Channel 1", 1 "Channel 2", 2 "Combiner" and 255 "None".
GetChannelMappingReply mapping(int channel, const std::string& id, int receiverChannel)
{
    GetChannelMappingReply result;
    result.set_channel(channel);
    result.set_receiverid(id);
    result.set_receiverchannel(Norvex::Receiver::Channel(receiverChannel));
    return result;
}

// Copies each message into its own shared object and keeps the order, which becomes the order of
// the rows.
template <class Message>
std::vector<std::shared_ptr<const google::protobuf::Message>> streamItems(const std::vector<Message>& messages)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> result;
    for (const Message& message : messages)
        result.push_back(std::make_shared<Message>(message));
    return result;
}

// Sets what the next load reads. A model that is already loaded does not change until its streams
// start again.
void serve(ControllerDouble& controller, const std::vector<GetReceiversReply>& receivers,
           const std::vector<GetChannelMappingReply>& mappings)
{
    controller.setStreamItems(Receivers, streamItems(receivers));
    controller.setStreamItems(Mappings, streamItems(mappings));
}

// Two receivers and five channels: mapped, unmapped, unknown receiver, odd channel, none.
void serveStandard(ControllerDouble& controller)
{
    // Row and channel number agree here, and the names column reads one, None, None, two, two. The
    // edit, event and reconnection tests compare against these rows, so a change here moves their
    // expected values too.
    serve(controller, {mappedReceiver("r1", "one", "10.0.0.1"), mappedReceiver("r2", "two", "10.0.0.2")},
          {mapping(0, "r1", 1), mapping(1, "", 0), mapping(2, "ghost", 2), mapping(3, "r2", 7), mapping(4, "r2", 255)});
}

// The display texts of one column from top to bottom; a cell without a value gives an empty
// string.
QStringList column(const ReceiverChannelModel& model, int col)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row, col)).toString();
    return result;
}

struct ChannelCellRow
{
    const char* tag;
    int row;
    int column;
    int role;
    // An invalid QVariant means that the model must have no answer for this cell and role.
    QVariant expected;
};

// Built on the first call and kept for the whole run, so a test may hold a reference to an entry.
// The data function passes only the index.
const std::vector<ChannelCellRow>& channelCellRows()
{
    // Channel numbers are stored from 0 and shown from 1, so the stored 1 of row 0 reads "Channel
    // 2". Row 2 stores channel 2 but reads "None", because its receiver "ghost" is not listed:
    // without a known receiver no channel is shown.
    static const std::vector<ChannelCellRow> rows = {
        {"channel counted from 1", 0, 0, Qt::DisplayRole, 1},
        {"last channel", 4, 0, Qt::EditRole, 5},
        {"receiver text", 0, 1, Qt::DisplayRole, QStringLiteral("one (10.0.0.1)")},
        {"receiver channel", 0, 2, Qt::EditRole, QStringLiteral("Channel 2")},
        {"no receiver", 1, 1, Qt::DisplayRole, QStringLiteral("None")},
        {"no receiver, channel", 1, 2, Qt::DisplayRole, QStringLiteral("None")},
        {"unknown receiver", 2, 1, Qt::DisplayRole, QStringLiteral("None")},
        {"unknown receiver, channel", 2, 2, Qt::DisplayRole, QStringLiteral("None")},
        {"out-of-range channel", 3, 2, Qt::DisplayRole, QStringLiteral("Unknown")},
        {"channel None", 4, 2, Qt::DisplayRole, QStringLiteral("None")},
        {"alignment", 0, 1, Qt::TextAlignmentRole,
         QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter))},
        {"tool tip", 0, 1, Qt::ToolTipRole, QVariant()},
        {"column 3", 0, 3, Qt::DisplayRole, QVariant()},
        {"row past the end", 5, 0, Qt::DisplayRole, QVariant()},
    };
    return rows;
}

// An edit of row 0 (channel 0, receiver r1, its channel 2).
struct ChannelEditRow
{
    const char* tag;
    int column;
    QVariant value;
    // Both the expected result of setData() and whether a call may reach the controller at all.
    bool sent;
    // Together with the next field, the full mapping that the request must carry, including the
    // half that was not edited.
    std::string receiverId;
    int receiverChannel;
    // The text of the receiver column, even when the edit was made in the channel column. It is
    // compared right after the edit and again after the event.
    QString shownAfterEvent;
};

const std::vector<ChannelEditRow>& channelEditRows()
{
    // Row 0 starts as r1 with channel 1. Choosing r2 sends r2 with 1, and choosing channel 2 sends
    // r1 with 2. The null string sends an empty id but still carries the 1, while the row reads
    // "None".
    static const std::vector<ChannelEditRow> rows = {
        {"receiver keeps the channel", 1, QStringLiteral("r2"), true, "r2", 1, QStringLiteral("two (10.0.0.2)")},
        {"channel keeps the receiver", 2, 2, true, "r1", 2, QStringLiteral("one (10.0.0.1)")},
        {"empty receiver unmaps", 1, QString(), true, "", 1, QStringLiteral("None")},
        {"column 0 sends nothing", 0, 9, false, "", 0, QString()},
    };
    return rows;
}

// Edits of row 0 (channel 0, receiver r1, its channel 2) one after another while the first is
// out; the controller takes the first `taken` calls and refuses the rest. What each edit shows at
// once, what reaches the controller, what the row ends showing (receiver, channel) and how many
// refusals are told.
struct MappingEdit
{
    int column;
    QVariant value;
    // The text of the edited column straight after setData(), before an answer is awaited.
    const char* shown;
};

struct MappingChoiceRow
{
    const char* tag;
    std::vector<MappingEdit> edits;
    int taken;
    // What the controller records, in order, including the calls it refuses. An edit that was
    // replaced while waiting does not appear.
    QStringList sent;
    // The texts of columns 1 and 2 of row 0 once nothing is out any more.
    QStringList endsOn;
    int refusals;
};

const std::vector<MappingChoiceRow>& mappingChoiceRows()
{
    const MappingEdit toR2{1, QStringLiteral("r2"), "two (10.0.0.2)"};
    const MappingEdit toCombiner{2, int(Norvex::Receiver::Combiner), "Combiner"};
    const MappingEdit toChannel1{2, int(Norvex::Receiver::Channel1), "Channel 1"};
    const QString r1Combiner = QStringLiteral("SetChannelMapping receiverId: \"r1\" receiverChannel: Combiner");
    const QString r2Channel2 = QStringLiteral("SetChannelMapping receiverId: \"r2\" receiverChannel: Channel2");
    const QString r2Combiner = QStringLiteral("SetChannelMapping receiverId: \"r2\" receiverChannel: Combiner");
    // Fields holding zero are left out of the recorded text. Channel1 is 0, so only the receiver
    // is printed, and the tracking channel, also 0, is missing from all four texts.
    const QString r2Channel1 = QStringLiteral("SetChannelMapping receiverId: \"r2\"");
    // clang-format off
    static const std::vector<MappingChoiceRow> rows = {
        {"one, taken",                   {toCombiner},                     1, {r1Combiner},
         {"one (10.0.0.1)", "Combiner"}, 0},
        // The second edit keeps the receiver of the first, still out.
        {"receiver then channel, taken", {toR2, toCombiner},               2, {r2Channel2, r2Combiner},
         {"two (10.0.0.2)", "Combiner"}, 0},
        // The third replaces the second, waiting, and keeps its channel.
        {"three, taken",                 {toCombiner, toChannel1, toR2},   2, {r1Combiner, r2Channel1},
         {"two (10.0.0.2)", "Channel 1"}, 0},
        {"receiver then channel, refused", {toR2, toCombiner},             0, {r2Channel2, r2Combiner},
         {"one (10.0.0.1)", "Channel 2"}, 2},
        {"first taken, last refused",    {toCombiner, toChannel1, toR2},   1, {r1Combiner, r2Channel1},
         {"one (10.0.0.1)", "Combiner"}, 1},
    };
    // clang-format on
    return rows;
}

struct ChannelEventRow
{
    // The event carries either `rcvr` or `map`, chosen by `type`; the other stays empty and is not
    // sent.
    const char* tag;
    ChannelEvent::Type type;
    GetReceiversReply rcvr;
    GetChannelMappingReply map;
    // The whole receiver column after the event, so a change in a row that should have been left
    // alone shows as well.
    QStringList names;
};

// Names follow the receiver list and not only the mappings. Adding "ghost" gives row 2 a name
// although its mapping did not change, renaming r2 changes both rows that use it, and removing r1
// leaves its row in place with "None". A receiver added twice keeps its first name, and an update
// does not add an unknown one.
const std::vector<ChannelEventRow>& channelEventRows()
{
    // clang-format off
    static const std::vector<ChannelEventRow> rows = {
        {"mapping of a listed channel", ChannelEvent::ChannelMappingChanged, {}, mapping(1, "r1", 0),
         {"one (10.0.0.1)", "one (10.0.0.1)", "None", "two (10.0.0.2)", "two (10.0.0.2)"}},
        {"mapping of an unlisted channel", ChannelEvent::ChannelMappingChanged, {}, mapping(9, "r1", 0),
         {"one (10.0.0.1)", "None", "None", "two (10.0.0.2)", "two (10.0.0.2)"}},
        {"receiver added", ChannelEvent::ReceiverAdded, mappedReceiver("ghost", "g", "10.0.0.9"), {},
         {"one (10.0.0.1)", "None", "g (10.0.0.9)", "two (10.0.0.2)", "two (10.0.0.2)"}},
        {"known receiver added again", ChannelEvent::ReceiverAdded, mappedReceiver("r1", "again", "10.0.0.9"), {},
         {"one (10.0.0.1)", "None", "None", "two (10.0.0.2)", "two (10.0.0.2)"}},
        {"receiver renamed", ChannelEvent::ReceiverUpdated, mappedReceiver("r2", "deux", "10.0.0.3"), {},
         {"one (10.0.0.1)", "None", "None", "deux (10.0.0.3)", "deux (10.0.0.3)"}},
        {"unknown receiver renamed", ChannelEvent::ReceiverUpdated, mappedReceiver("ghost", "g", "10.0.0.9"), {},
         {"one (10.0.0.1)", "None", "None", "two (10.0.0.2)", "two (10.0.0.2)"}},
        {"receiver removed", ChannelEvent::ReceiverRemoved, mappedReceiver("r1", "", ""), {},
         {"None", "None", "None", "two (10.0.0.2)", "two (10.0.0.2)"}},
    };
    // clang-format on
    return rows;
}

} // namespace

class TestReceiverChannelModel : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverChannelModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cells_data();
    void cells();
    void headersAndFlags();
    void edits_data();
    void edits();
    void refusedMapping();
    void lastMappingChoiceGoesOut_data();
    void lastMappingChoiceGoesOut();
    void mappingChoicesEndWithTheirConnection();
    void events_data();
    void events();
    void reconnectionToTheSameHostRebuildsNames();
    void anotherHostSeesNothingOfTheFirst();

private:
    bool loadStandard();
    // Meant for events that raise exactly one of the service's four signals; returns false if the
    // push fails or the signal does not come in time.
    bool pushAndWait(const ChannelEvent& event);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Obtained from the bench and valid only as long as the bench is.
    ReceiverClientService* service = nullptr;
};

// A skip at this point covers all test functions of the class, so the later ones may assume an
// isolated process.
void TestReceiverChannelModel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Only registers the service. Connecting is left to the tests, because the receivers and mappings
// must be in place before the model loads.
void TestReceiverChannelModel::init()
{
    bench = std::make_unique<ModelBench>();
    service = bench->addService<ReceiverClientService>();
    QVERIFY(service);
}

void TestReceiverChannelModel::cleanup()
{
    bench.reset();
    // Leaves no pointer into the bench that was just destroyed.
    service = nullptr;
}

// The data is served before the streams start, since the load reads it then. The chain stops at
// the first step that fails.
bool TestReceiverChannelModel::loadStandard()
{
    serveStandard(*bench->controller);
    return bench->connectAndLogin() && bench->startStreams(ChannelEvents);
}

bool TestReceiverChannelModel::pushAndWait(const ChannelEvent& event)
{
    // Atomic because the direct connections below run the counter on whichever thread emits the
    // signal, while this thread reads it.
    std::atomic<int> seen{0};
    // The context of the connections. Declared after `seen`, it is destroyed first, which cuts the
    // connections before the counter they write to is gone.
    QObject counting;
    const auto count = [&seen] { ++seen; };
    connect(service, &ReceiverClientService::channelMapChanged, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::receiverAdded, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::receiverUpdated, &counting, count, Qt::DirectConnection);
    connect(service, &ReceiverClientService::receiverRemoved, &counting, count, Qt::DirectConnection);
    // Nothing is waited for if the push did not reach exactly one stream.
    if (bench->controller->push(ChannelEvents, event) != 1)
        return false;
    const bool arrived = QTest::qWaitFor([&seen] { return seen.load() == 1; }, int(ModelBench::Timeout.count()));
    // The signal may have been seen while the model's own handling is still queued. Delivering the
    // queue here lets the caller read the model right away.
    QCoreApplication::sendPostedEvents(&bench->data->receiverChannelModel);
    return arrived;
}

// The tag goes through "%s" so that it is not taken for a format string itself.
void TestReceiverChannelModel::cells_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(channelCellRows().size()); ++i)
        QTest::addRow("%s", channelCellRows()[size_t(i)].tag) << i;
}

// Loads anew for each data row. Cells outside the table, such as column 3 or row 5, are asked for
// on purpose and must give an invalid value.
void TestReceiverChannelModel::cells()
{
    QFETCH(int, index);
    const ChannelCellRow& cell = channelCellRows()[size_t(index)];
    QVERIFY(loadStandard());
    const ReceiverChannelModel& model = bench->data->receiverChannelModel;
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.data(model.index(cell.row, cell.column), cell.role), cell.expected);
}

void TestReceiverChannelModel::headersAndFlags()
{
    QVERIFY(loadStandard());
    const ReceiverChannelModel& model = bench->data->receiverChannelModel;
    const QStringList headers = {"Tracking Channel", "Receiver Name", "Receiver Channel"};
    for (int section = 0; section < headers.size(); ++section)
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
    // Section 3 is one past the last column. Headers answer for the display role only, unlike the
    // cells, which also answer for the edit role.
    QCOMPARE(model.headerData(3, Qt::Horizontal), QVariant());
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::EditRole), QVariant());

    // The tracking channel is the key of a row and cannot be edited. The other two columns can,
    // even in row 2, whose receiver is unknown.
    QCOMPARE(model.flags(model.index(0, 0)), Qt::NoItemFlags);
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    QCOMPARE(model.flags(model.index(2, 1)), editable);
    QCOMPARE(model.flags(model.index(4, 2)), editable);
    QCOMPARE(model.flags(model.index(5, 1)), Qt::NoItemFlags);
    QCOMPARE(model.get(3).receiverid(), std::string("r2"));
    // Past the last row get() returns a default mapping with an empty receiver id.
    QCOMPARE(model.get(5).receiverid(), std::string());
}

void TestReceiverChannelModel::edits_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(channelEditRows().size()); ++i)
        QTest::addRow("%s", channelEditRows()[size_t(i)].tag) << i;
}

// The request carries the edited part and the row's other part; the row shows the choice while it
// is out, and the controller's mapping once its event came.
void TestReceiverChannelModel::edits()
{
    QFETCH(int, index);
    const ChannelEditRow& edit = channelEditRows()[size_t(index)];
    QVERIFY(loadStandard());
    ReceiverChannelModel& model = bench->data->receiverChannelModel;
    // A status reads as true when it is an error, so this counts refusals only. value(0) yields a
    // default pair, and so no refusal, if an answer has no lines.
    int refusals = 0;
    connect(&model.choices(), &ChoiceSlots::answered, this,
            [&refusals](const QString&, const CommandLines& lines) { refusals += lines.value(0).second ? 1 : 0; });
    QSignalSpy changed(&model, &ReceiverChannelModel::dataChanged);
    bench->controller->clearCalls();

    QCOMPARE(model.setData(model.index(0, edit.column), edit.value), edit.sent);
    // One change signal straight from the edit, before the controller has answered; an edit that
    // is not sent must not signal at all.
    QCOMPARE(changed.count(), edit.sent ? 1 : 0);
    QCOMPARE(model.data(model.index(0, 1)).toString(),
             edit.sent ? edit.shownAfterEvent : QStringLiteral("one (10.0.0.1)"));
    if (!edit.sent) {
        // Gives a call made by mistake time to arrive before the count is compared with zero.
        QVERIFY(bench->settle());
        QCOMPARE(int(bench->controller->calls(SetMapping).size()), 0);
        return;
    }
    QVERIFY(bench->controller->waitForCalls(SetMapping, 1, ModelBench::Timeout));
    const auto calls = bench->controller->calls(SetMapping);
    QCOMPARE(int(calls.size()), 1);
    // Recorded requests are held by their base type. The cast gives null for any other message,
    // which the next check catches.
    const auto* request = dynamic_cast<const SetChannelMappingRequest*>(calls.front().requests.front().get());
    QVERIFY(request);
    QCOMPARE(request->channel(), 0);
    QCOMPARE(request->receiverid(), edit.receiverId);
    QCOMPARE(int(request->receiverchannel()), edit.receiverChannel);

    // The double answers a stored mapping with its change event.
    QTRY_VERIFY_WITH_TIMEOUT(model.get(0).receiverid() == edit.receiverId
                                 && int(model.get(0).receiverchannel()) == edit.receiverChannel,
                             int(ModelBench::Timeout.count()));
    // The receiver text is compared a second time once nothing is pending, so it must now hold
    // without the choice that was shown while the call was out.
    QVERIFY(bench->settle());
    QCOMPARE(model.data(model.index(0, 1)).toString(), edit.shownAfterEvent);
    QCOMPARE(refusals, 0);
}

// A refused mapping is told once, under its name with the controller's status, and the row shows
// the controller's mapping again.
void TestReceiverChannelModel::refusedMapping()
{
    QVERIFY(loadStandard());
    ReceiverChannelModel& model = bench->data->receiverChannelModel;
    QList<CommandLines> answers;
    connect(&model.choices(), &ChoiceSlots::answered, this,
            [&answers](const QString&, const CommandLines& lines) { answers << lines; });
    CallScript refusal;
    // The code and the text are arbitrary. What matters is that both arrive unchanged, including
    // the markup characters in the text.
    refusal.statusCode = 10;
    refusal.description = "<b>receiver busy</b>";
    bench->controller->script(SetMapping, refusal);

    // Sent; the choice shows until the refusal lands, off the GUI thread.
    QVERIFY(model.setData(model.index(0, 2), 0));
    // The value 0 is the first receiver channel, shown as "Channel 1".
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Channel 1"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, int(ModelBench::Timeout.count()));
    QCOMPARE(answers.at(0).size(), 1);
    QCOMPARE(answers.at(0).at(0).first, QStringLiteral("Channel Mapping -"));
    const Core::Status status = answers.at(0).at(0).second;
    QCOMPARE(status.code(), 10);
    QCOMPARE(status.message(), QStringLiteral("<b>receiver busy</b>"));
    // Still one call: a refused mapping is not sent again by itself.
    QCOMPARE(int(bench->controller->calls(SetMapping).size()), 1);
    // Back to the stored channel 1, shown as "Channel 2", without an event from the controller.
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Channel 2"));

    // A mapping event for another channel is the next thing delivered, and row 0 is untouched.
    QSignalSpy changed(&model, &ReceiverChannelModel::dataChanged);
    ChannelEvent event;
    event.set_type(ChannelEvent::ChannelMappingChanged);
    *event.mutable_channelmapping() = mapping(4, "r1", 0);
    QVERIFY(pushAndWait(event));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Channel 2"));
    QCOMPARE(model.get(0).receiverchannel(), Norvex::Receiver::Channel2);

    // A row outside the list sends nothing.
    QVERIFY(!model.setData(model.index(7, 1), QStringLiteral("r2")));
    // A call or an answer caused by the rejected edit would have time to show before the two
    // counts below.
    QVERIFY(bench->settle());
    QCOMPARE(int(bench->controller->calls(SetMapping).size()), 1);
    QCOMPARE(answers.size(), 1);
}

void TestReceiverChannelModel::lastMappingChoiceGoesOut_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(mappingChoiceRows().size()); ++i)
        QTest::addRow("%s", mappingChoiceRows()[size_t(i)].tag) << i;
}

// Edits made while the first is out are not lost: the newest mapping goes out once the one
// before landed (one still waiting is replaced), each builds on the mapping the row shows, the row
// shows each at once and, after the last answer, what the controller holds (a mapping taken
// before a refused one included); every answer is told, a refusal under the command's name.
void TestReceiverChannelModel::lastMappingChoiceGoesOut()
{
    QFETCH(int, index);
    const MappingChoiceRow& entry = mappingChoiceRows()[size_t(index)];
    QVERIFY(loadStandard());
    ControllerDouble& controller = *bench->controller;
    CallScript late;
    // Long enough for the loop below to make its remaining edits while the first call is still
    // unanswered.
    late.delay = std::chrono::milliseconds(400);
    // With `taken` at 0 the accepting script is left out, so the very first call meets the
    // refusing one.
    if (entry.taken > 0) {
        late.times = entry.taken;
        controller.script(SetMapping, late);
    }
    // Applies to all calls after the accepted ones, with the same delay.
    late.times = -1;
    late.statusCode = 10;
    late.description = "busy";
    controller.script(SetMapping, late);
    controller.clearCalls();

    ReceiverChannelModel& model = bench->data->receiverChannelModel;
    QList<CommandLines> answers;
    connect(&model.choices(), &ChoiceSlots::answered, this,
            [&answers](const QString&, const CommandLines& lines) { answers << lines; });
    // Example with one call taken: Combiner goes out for r1, Channel 1 has to wait, and choosing
    // r2 replaces it with r2 and Channel 1. The first is stored and the second refused, so the row
    // falls back to r1 with Combiner and not to the mapping it was loaded with.
    for (const MappingEdit& edit : entry.edits) {
        QVERIFY(model.setData(model.index(0, edit.column), edit.value));
        QCOMPARE(model.data(model.index(0, edit.column)).toString(), QString::fromLatin1(edit.shown));
    }
    QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(controller, ChannelService), entry.sent, 20000);
    // There is one answer per call sent, not per edit: three edits of which one was replaced give
    // two answers.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), entry.sent.size(), 20000);
    QVERIFY(bench->settle());
    // Compared again after settling, since the earlier wait ends as soon as the list matches and
    // would miss a further call.
    QCOMPARE(recordedCommands(controller, ChannelService), entry.sent);
    QCOMPARE(QStringList({model.data(model.index(0, 1)).toString(), model.data(model.index(0, 2)).toString()}),
             entry.endsOn);
    int refusals = 0;
    // std::as_const keeps the loop from detaching the Qt container.
    for (const CommandLines& lines : std::as_const(answers)) {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).first, QStringLiteral("Channel Mapping -"));
        if (lines.at(0).second) {
            ++refusals;
            QCOMPARE(lines.at(0).second.message(), QStringLiteral("busy"));
        }
    }
    QCOMPARE(refusals, entry.refusals);
}

// A change of server while a mapping is out and another waits: neither reaches the next
// controller, the waiting one is named in the log, nothing is answered, and an edit there goes out
// at once.
void TestReceiverChannelModel::mappingChoicesEndWithTheirConnection()
{
    QVERIFY(loadStandard());
    ControllerDouble& controller = *bench->controller;
    CallScript late;
    // Keeps the first mapping unanswered until after the change of server.
    late.delay = std::chrono::milliseconds(1500);
    controller.script(SetMapping, late);
    controller.clearCalls();
    // Declared before the second controller, so the directory outlives the controller that uses
    // it.
    QTemporaryDir where;
    QVERIFY(where.isValid());
    const std::unique_ptr<ControllerDouble> next = bench->anotherController(where);
    // The same data as on the first controller: row 0 must read "Channel 2" again, and a choice
    // carried over would show as another text.
    serveStandard(*next);
    QVERIFY(next->start());

    ReceiverChannelModel& model = bench->data->receiverChannelModel;
    // Counts over both connections. The final value of 1 belongs to the edit on the second
    // controller, so the two edits on the first were never answered.
    int answered = 0;
    connect(&model.choices(), &ChoiceSlots::answered, this, [&answered] { ++answered; });
    // This one goes out; the next finds it unanswered and has to wait.
    QVERIFY(model.setData(model.index(0, 2), int(Norvex::Receiver::Combiner)));
    QVERIFY(model.setData(model.index(0, 2), int(Norvex::Receiver::Channel1)));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Channel 1"));
    // Makes sure the first request has reached the old controller before the connection is
    // changed. Otherwise it could end unsent and the recorded commands would differ.
    QVERIFY(controller.waitForRequests(SetMapping, 1, ModelBench::Timeout));
    LogCapture::install();
    LogCapture::clear();
    const bool changed = bench->changeTo(*next);
    const int said = LogCapture::count(QStringLiteral("Not sent, the connection to %1 ended: Channel Mapping")
                                           .arg(QString::fromStdString(controller.target())));
    // Comes before `changed` is checked, because a failed QVERIFY returns at once and would leave
    // the capture installed.
    LogCapture::uninstall();
    QVERIFY(changed);
    // One line for the one waiting mapping. The mapping already sent does not appear as unsent.
    QCOMPARE(said, 1);
    QVERIFY(next->waitForOpenStreams(ChannelEvents, 1, ModelBench::Timeout));
    QVERIFY(bench->settle());
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Channel 2"));

    // A slot still held by the unanswered call of the old connection would keep this edit waiting,
    // and the request would not arrive.
    QVERIFY(model.setData(model.index(0, 2), int(Norvex::Receiver::Combiner)));
    QVERIFY(next->waitForRequests(SetMapping, 1, ModelBench::Timeout));
    QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
    QVERIFY(bench->settle());
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Combiner"));
    QCOMPARE(recordedCommands(*next, ChannelService),
             QStringList({"SetChannelMapping receiverId: \"r1\" receiverChannel: Combiner"}));
    // The old controller saw the first edit only; Channel 1, which was waiting, never reached it.
    QCOMPARE(recordedCommands(controller, ChannelService),
             QStringList({"SetChannelMapping receiverId: \"r1\" receiverChannel: Combiner"}));
    // The second controller is a local and ends with this function, while the client lives on
    // until cleanup(), so the client lets go of it first.
    bench->data->clientChannel.disconnectFromHost();
}

void TestReceiverChannelModel::events_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(channelEventRows().size()); ++i)
        QTest::addRow("%s", channelEventRows()[size_t(i)].tag) << i;
}

void TestReceiverChannelModel::events()
{
    QFETCH(int, index);
    const ChannelEventRow& row = channelEventRows()[size_t(index)];
    QVERIFY(loadStandard());
    const ReceiverChannelModel& model = bench->data->receiverChannelModel;
    ChannelEvent event;
    event.set_type(row.type);
    // Mapping events carry a channel mapping, the three receiver events a receiver.
    if (row.type == ChannelEvent::ChannelMappingChanged)
        *event.mutable_channelmapping() = row.map;
    else
        *event.mutable_receiver() = row.rcvr;
    QVERIFY(pushAndWait(event));
    QCOMPARE(column(model, 1), row.names);
    // Neither a mapping for the unlisted channel 9 nor a removed receiver may change the number of
    // rows.
    QCOMPARE(model.rowCount(), 5);
}

// A lost channel keeps rows and names; the next load reads receivers renamed or removed meanwhile.
void TestReceiverChannelModel::reconnectionToTheSameHostRebuildsNames()
{
    QVERIFY(loadStandard());
    const ReceiverChannelModel& model = bench->data->receiverChannelModel;
    QVERIFY(bench->loseController());
    // Row 3 still has its name while there is no connection, so the table does not go blank when
    // the controller is lost.
    QCOMPARE(column(model, 1).at(3), QStringLiteral("two (10.0.0.2)"));
    QCOMPARE(model.rowCount(), 5);

    // Three changes at once: r1 is gone although channel 0 still names it, r2 has a new name and
    // address, and two channels are left of five.
    serve(*bench->controller, {mappedReceiver("r2", "renamed", "10.0.0.5")},
          {mapping(0, "r1", 1), mapping(1, "r2", 0)});
    QVERIFY(bench->resume());
    QVERIFY(
        QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())));
    // The new connection needs its own login before the streams start; 0 is the result for
    // success.
    QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")), 0);
    // Set up before the streams start, since the load they trigger is what it counts.
    QSignalSpy inserted(&model, &ReceiverChannelModel::rowsInserted);
    QVERIFY(bench->startStreams(ChannelEvents));
    // The load puts both rows in with a single insertion and not row by row.
    QCOMPARE(inserted.count(), 1);
    // Channel 0 reads "None" because r1 is no longer listed. The name it had before the loss must
    // not survive the new load.
    QCOMPARE(column(model, 1), QStringList({"None", "renamed (10.0.0.5)"}));
    QCOMPARE(column(model, 2), QStringList({"None", "Channel 1"}));
}

void TestReceiverChannelModel::anotherHostSeesNothingOfTheFirst()
{
    QVERIFY(loadStandard());
    const ReceiverChannelModel& model = bench->data->receiverChannelModel;
    QCOMPARE(model.rowCount(), 5);

    QTemporaryDir otherDirectory;
    ControllerDouble::Options options;
    options.directory = otherDirectory.path().toStdString();
    // The same account that the login below uses, as this controller has its own list.
    options.accounts = {{"operator", "secret", 2}};
    ControllerDouble other(options);
    // The other controller maps channel 0 to an id the first one knew, but has no such receiver.
    serve(other, {mappedReceiver("r9", "nine", "10.0.0.9")}, {mapping(0, "r1", 1), mapping(1, "r9", 2)});
    QVERIFY(other.start());

    // Watches from before the change of host, so that rows dropped too early would be counted.
    QSignalSpy removed(&model, &ReceiverChannelModel::rowsRemoved);
    bench->data->clientChannel.connectToHost(QString::fromStdString(other.target()));
    // Kept until the other controller's streams start, then dropped before its load.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 5);
    QVERIFY(
        QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())));
    QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")), 0);
    bench->data->clientChannel.startAsyncStreams();
    QVERIFY(other.waitForOpenStreams(ChannelEvents, 1, ModelBench::Timeout));
    QVERIFY(bench->settle());
    // The rows of the first host must really be removed, not just overwritten by the new ones.
    QVERIFY(removed.count() >= 1);
    // r1 had a name on the first host but reads "None" here, which shows that the receiver list
    // was dropped together with the rows.
    QCOMPARE(column(model, 1), QStringList({"None", "nine (10.0.0.9)"}));
    QCOMPARE(column(model, 2), QStringList({"None", "Combiner"}));
    // `other` is destroyed when this function returns, before cleanup() drops the bench, so the
    // client disconnects from it here.
    bench->data->clientChannel.disconnectFromHost();
}

NORVEX_TEST_ENTRY(TestReceiverChannelModel)
{
    // Runs before the application object exists. The text it returns goes to the test class, where
    // anything but an empty string skips the tests.
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestReceiverChannelModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receiverchannelmodel.moc"
