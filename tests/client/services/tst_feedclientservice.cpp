/*
 * Checks the feed client service against a scripted controller: the request each operation sends,
 * what the caller's values hold after success or failure, and the signal each pushed event raises.
 * Bands and output values are turned into text by describe() and compared as strings. bandReply(i)
 * and band(i) give the wire side and the client side of the same numbered band, so the expected
 * values follow from the number. Simple calls run from the feedOperations() table, while adding
 * and listing bands have tests of their own. The add, list and event tests connect the fixture
 * themselves before they use the service.
 */
#include "services/FeedClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "StreamChecks.h"
#include "feed.pb.h"

#include <QTest>

#include <google/protobuf/util/message_differencer.h>

#include <map>
#include <atomic>
#include <chrono>
#include <thread>

using namespace Zelvorin;
namespace FeedRpc = Norvex::Feed;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using google::protobuf::util::MessageDifferencer;
using FeedMessagePtr = std::shared_ptr<const google::protobuf::Message>;

namespace {

// The field order is spelled out again in the expected lines of events_data() and
// identityAndTypes(), so a change here must be made there too. Each arg() fills the lowest marker
// left, so the order of the calls decides the order of the fields, and no value may itself contain
// a marker such as %5.
QString describe(const FrequencyBand& band)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
        .arg(band.id)
        .arg(band.feed)
        .arg(band.channel)
        .arg(band.name)
        .arg(band.min)
        .arg(band.max)
        .arg(band.beamwidth)
        .arg(band.detectorGainAz)
        .arg(band.detectorGainEl)
        .arg(band.alignmentAngle)
        .arg(band.shearAngle);
}

// Band `i` as the controller sends it: every field its own value, so a field read into the
// wrong place shows.
FeedRpc::GetFrequencyBandsReply bandReply(int i, int statusCode = 0)
{
    FeedRpc::GetFrequencyBandsReply reply;
    // Code 0 leaves the status unset, so a reply without any status has to count as success. A
    // failed reply still carries a complete band: bandReply(1, 2) has code 2, the text "band 1
    // failed" and all fields of band 1, so a client that stored it anyway would be noticed.
    if (statusCode) {
        reply.mutable_status()->set_code(StatusCode(statusCode));
        reply.mutable_status()->set_description("band " + std::to_string(i) + " failed");
    }
    reply.set_feed(F_Feed2);
    reply.set_id("band-" + std::to_string(i));
    // The two bytes are one letter, U+00E4, in UTF-8. The second escape ends at the n, which is
    // not a hex digit.
    reply.set_name("B\xc3\xa4nd " + std::to_string(i)); // UTF-8 on the wire
    // For i = 3 this gives min 2203, max 2303, gains 6.25 and -7.5, alignment 48 and shear -10.5.
    // The negative values move away from zero as i grows, so their signs never flip.
    reply.set_min(2200.0 + i);
    reply.set_max(2300.0 + i);
    reply.set_detectorgainaz(3.25 + i);
    reply.set_detectorgainel(-4.5 - i);
    reply.set_alignmentangle(45.0 + i);
    reply.set_shearangle(-7.5 - i);
    reply.set_channel(10 + i);
    reply.set_beamwidth(1.5 + i);
    return reply;
}

// The same band as the client must keep it.
FrequencyBand band(int i)
{
    // Has to mirror bandReply() field by field with the same bases and offsets; if one side
    // changes alone, the list and event tests fail.
    FrequencyBand result;
    result.id = QStringLiteral("band-%1").arg(i);
    result.feed = F_Feed2;
    result.channel = 10 + i;
    // Equal to the name in bandReply() only if the client decoded the bytes as UTF-8.
    result.name = QStringLiteral("B\u00e4nd %1").arg(i);
    result.min = 2200.0 + i;
    result.max = 2300.0 + i;
    result.beamwidth = 1.5 + i;
    result.detectorGainAz = 3.25 + i;
    result.detectorGainEl = -4.5 - i;
    result.alignmentAngle = 45.0 + i;
    result.shearAngle = -7.5 - i;
    return result;
}

// One line per band in list order, so a missing, extra or misplaced band changes the text. An
// empty list gives an empty string, unlike a list with one default band, whose line still has its
// separators.
QString describe(const QList<FrequencyBand>& bands)
{
    QStringList lines;
    for (const FrequencyBand& each : bands)
        lines << describe(each);
    return lines.join('\n');
}

// Every value an operation may write, first holding values that no reply of the tests carries.
struct FeedOuts
{
    bool flag = false;
    FeedType type = FT_Unused;
    FeedRpc::Mode mode = FeedRpc::M_FreezeCw;
    quint32 frequency = 7;
    // The leading :: is needed because the member band hides the function of that name inside the
    // struct.
    FrequencyBand band = ::band(0);
    // Starting with two bands shows whether a call appends to the list or replaces it.
    QList<FrequencyBand> bands{::band(90), ::band(91)};

    // Covers all the values at once, so an operation that writes an output it has no business with
    // also changes the text. The free functions need the :: here because this member hides them.
    QString describe() const
    {
        return QStringLiteral("flag=%1 type=%2 mode=%3 frequency=%4 band=%5 bands=[%6]")
            .arg(flag)
            .arg(type)
            .arg(mode)
            .arg(frequency)
            .arg(::describe(band))
            .arg(::describe(bands));
    }
};

using FeedOperation = OperationCase<FeedClientService, FeedOuts>;

// Each entry holds the RPC name, the call, the request it must send, the scripted reply, and a
// function that makes the same change to a FeedOuts as a successful call would. Setters have no
// such function, as they write no output. The map is ordered by key, not by the order written
// here.
const std::map<QString, FeedOperation>& feedOperations()
{
    // clang-format off
    static const std::map<QString, FeedOperation> operations{
        {"getEnable",
         {"GetEnable", [](auto& s, FeedOuts& o) { return s.getEnable(F_Feed3, o.flag); },
          shared<FeedRpc::GetEnableRequest>([](auto& m) { m.set_feed(F_Feed3); }),
          shared<FeedRpc::GetEnableReply>([](auto& m) {
              // Names another feed than the one asked for. getEnable() returns only the flag, so
              // this must make no difference.
              m.set_feed(F_Feed4);
              m.set_enable(true);
          }),
          [](FeedOuts& o) { o.flag = true; }}},
        {"setEnable",
         {"SetEnable", [](auto& s, FeedOuts&) { return s.setEnable(F_Feed3, true); },
          shared<FeedRpc::SetEnableRequest>([](auto& m) {
              m.set_feed(F_Feed3);
              m.set_enable(true);
          }),
          nullptr}},
        {"getType",
         {"GetType", [](auto& s, FeedOuts& o) { return s.getType(F_Feed2, o.type); },
          shared<FeedRpc::GetTypeRequest>([](auto& m) { m.set_feed(F_Feed2); }),
          shared<FeedRpc::GetTypeReply>([](auto& m) { m.set_type(FT_Conical_Scan); }),
          [](FeedOuts& o) { o.type = FT_Conical_Scan; }}},
        {"setType",
         {"SetType", [](auto& s, FeedOuts&) { return s.setType(F_Feed2, FT_Standard_Escan); },
          shared<FeedRpc::SetTypeRequest>([](auto& m) {
              m.set_feed(F_Feed2);
              m.set_type(FT_Standard_Escan);
          }),
          nullptr}},
        {"getMode",
         {"GetMode", [](auto& s, FeedOuts& o) { return s.getMode(F_Feed4, o.mode); },
          shared<FeedRpc::GetModeRequest>([](auto& m) { m.set_feed(F_Feed4); }),
          shared<FeedRpc::GetModeReply>([](auto& m) { m.set_mode(FeedRpc::M_FreezeAz); }),
          [](FeedOuts& o) { o.mode = FeedRpc::M_FreezeAz; }}},
        {"setMode",
         {"SetMode", [](auto& s, FeedOuts&) { return s.setMode(F_Feed4, FeedRpc::M_FreezeEl); },
          shared<FeedRpc::SetModeRequest>([](auto& m) {
              m.set_feed(F_Feed4);
              m.set_mode(FeedRpc::M_FreezeEl);
          }),
          nullptr}},
        {"getScanFrequency",
         {"GetScanFrequency", [](auto& s, FeedOuts& o) { return s.getScanFrequency(F_Feed2, o.frequency); },
          shared<FeedRpc::GetScanFrequencyRequest>([](auto& m) { m.set_feed(F_Feed2); }),
          shared<FeedRpc::GetScanFrequencyReply>([](auto& m) { m.set_frequency(1250); }),
          [](FeedOuts& o) { o.frequency = 1250; }}},
        {"setScanFrequency",
         {"SetScanFrequency", [](auto& s, FeedOuts&) { return s.setScanFrequency(F_Feed2, 2000); },
          shared<FeedRpc::SetScanFrequencyRequest>([](auto& m) {
              m.set_feed(F_Feed2);
              m.set_frequency(2000);
          }),
          nullptr}},
        {"getLinesSwap",
         {"GetLinesSwap", [](auto& s, FeedOuts& o) { return s.getLinesSwap(F_Feed3, o.flag); },
          shared<FeedRpc::GetLinesSwapRequest>([](auto& m) { m.set_feed(F_Feed3); }),
          shared<FeedRpc::GetLinesSwapReply>([](auto& m) { m.set_swap(true); }), [](FeedOuts& o) { o.flag = true; }}},
        {"setLinesSwap",
         {"SetLinesSwap", [](auto& s, FeedOuts&) { return s.setLinesSwap(F_Feed3, true); },
          shared<FeedRpc::SetLinesSwapRequest>([](auto& m) {
              m.set_feed(F_Feed3);
              m.set_swap(true);
          }),
          nullptr}},
        {"getLineInvert",
         {"GetLineInvert", [](auto& s, FeedOuts& o) { return s.getLineInvert(F_Feed2, 1, o.flag); },
          shared<FeedRpc::GetLineInvertRequest>([](auto& m) {
              m.set_feed(F_Feed2);
              m.set_line(1);
          }),
          shared<FeedRpc::GetLineInvertReply>([](auto& m) {
              // Differs from the line asked for; only the invert flag reaches the caller.
              m.set_line(0);
              m.set_invert(true);
          }),
          [](FeedOuts& o) { o.flag = true; }}},
        {"setLineInvert",
         {"SetLineInvert", [](auto& s, FeedOuts&) { return s.setLineInvert(F_Feed2, 1, true); },
          shared<FeedRpc::SetLineInvertRequest>([](auto& m) {
              m.set_feed(F_Feed2);
              m.set_line(1);
              m.set_invert(true);
          }),
          nullptr}},
        // Every value of the band goes out under the update request's own names, the id among them.
        {"updateFrequencyBand",
         {"UpdateFrequencyBand", [](auto& s, FeedOuts&) { return s.updateFrequencyBand(band(3)); },
          shared<FeedRpc::UpdateFrequencyBandRequest>([](auto& m) {
              // Band 3 written out by hand: 2200 + 3 = 2203, 3.25 + 3 = 6.25, -4.5 - 3 = -7.5, 1.5
              // + 3 = 4.5.
              m.set_feed(F_Feed2);
              m.set_id("band-3");
              m.set_name("B\xc3\xa4nd 3");
              m.set_min(2203.0);
              m.set_max(2303.0);
              // The gains are called detgainaz and detgainel in requests but detectorgainaz and
              // detectorgainel in the reply.
              m.set_detgainaz(6.25);
              m.set_detgainel(-7.5);
              m.set_alignmentangle(48.0);
              m.set_shearangle(-10.5);
              m.set_channel(13);
              m.set_beamwidth(4.5);
          }),
          nullptr}},
        {"deleteFrequencyBand",
         {"DeleteFrequencyBand", [](auto& s, FeedOuts&) { return s.deleteFrequencyBand("band-3"); },
          shared<FeedRpc::DeleteFrequencyBandRequest>([](auto& m) { m.set_id("band-3"); }), nullptr}},
    };
    // clang-format on
    return operations;
}

// Serves the two operations that are not in feedOperations(). Any name other than
// getFrequencyBands runs the add, so a further operation needs a branch of its own.
Core::Status runFeedOperation(FeedClientService& service, const QString& operation, FeedOuts& outs)
{
    if (operation == "getFrequencyBands")
        return service.getFrequencyBands(F_FeedAll, outs.bands);
    return service.addFrequencyBand(outs.band);
}

// Which member of the event's oneof a row sets; each carries feed F_Feed3.
enum class FeedMember { None, Enable, Mode, FeedType, ScanFrequency, LinesSwap, LineInvert, Band };

// The type and the member are chosen separately, so a row can combine a type with a member that
// does not belong to it, or with none. The type is a plain int so that rows can also use numbers
// for which no signal is expected.
FeedRpc::Event makeFeedEvent(int type, FeedMember member)
{
    FeedRpc::Event result;
    result.set_type(FeedRpc::Event::Type(type));
    switch (member) {
    case FeedMember::None:
        break;
    case FeedMember::Enable:
        result.mutable_enable()->set_feed(F_Feed3);
        result.mutable_enable()->set_enable(true);
        break;
    case FeedMember::Mode:
        result.mutable_mode()->set_feed(F_Feed3);
        result.mutable_mode()->set_mode(FeedRpc::M_FreezeAz);
        break;
    case FeedMember::FeedType:
        result.mutable_feedtype()->set_feed(F_Feed3);
        result.mutable_feedtype()->set_type(FT_Conical_Scan);
        break;
    case FeedMember::ScanFrequency:
        result.mutable_scanfrequency()->set_feed(F_Feed3);
        result.mutable_scanfrequency()->set_frequency(1250);
        break;
    case FeedMember::LinesSwap:
        result.mutable_linesswap()->set_feed(F_Feed3);
        result.mutable_linesswap()->set_swap(true);
        break;
    case FeedMember::LineInvert:
        result.mutable_lineinvert()->set_feed(F_Feed3);
        result.mutable_lineinvert()->set_line(1);
        result.mutable_lineinvert()->set_invert(true);
        break;
    // The band carries status 13 as well, yet the rows in events_data() expect it to be signalled
    // in full: a status inside an event does not hold the band back.
    case FeedMember::Band:
        *result.mutable_freqband() = bandReply(4, 13);
        // Replaces the F_Feed2 set by bandReply(), so that the band names the same feed as the
        // other members.
        result.mutable_freqband()->set_feed(F_Feed3);
        break;
    }
    return result;
}

// The service's signals as text lines, received on the test's thread.
class FeedSignalLog : public QObject, public SignalLog
{
public:
    // Passing this as the context object makes Qt deliver each signal on the thread the log
    // belongs to, even if the service emits from another one; such queued calls arrive only while
    // that thread processes events. The connections end when the log is destroyed. Enums are
    // written as numbers, which is why the expected lines contain numbers for feeds, types and
    // modes.
    explicit FeedSignalLog(FeedClientService* service)
    {
        connect(service, &FeedClientService::enableChanged, this, [this](Zelvorin::Feed feed, bool enable) {
            add(QStringLiteral("enableChanged(%1, %2)").arg(feed).arg(flag(enable)));
        });
        connect(service, &FeedClientService::typeChanged, this, [this](Zelvorin::Feed feed, FeedType type) {
            add(QStringLiteral("typeChanged(%1, %2)").arg(feed).arg(type));
        });
        connect(service, &FeedClientService::modeChanged, this, [this](Zelvorin::Feed feed, FeedRpc::Mode mode) {
            add(QStringLiteral("modeChanged(%1, %2)").arg(feed).arg(mode));
        });
        connect(service, &FeedClientService::scanFrequencyChanged, this, [this](Zelvorin::Feed feed, unsigned rate) {
            add(QStringLiteral("scanFrequencyChanged(%1, %2)").arg(feed).arg(rate));
        });
        connect(service, &FeedClientService::linesSwapChanged, this, [this](Zelvorin::Feed feed, bool swap) {
            add(QStringLiteral("linesSwapChanged(%1, %2)").arg(feed).arg(flag(swap)));
        });
        connect(service, &FeedClientService::lineInvertChanged, this,
                [this](Zelvorin::Feed feed, int line, bool invert) {
                    add(QStringLiteral("lineInvertChanged(%1, %2, %3)").arg(feed).arg(line).arg(flag(invert)));
                });
        // The three band signals log the whole band through describe(), so a signal that filled in
        // only some of the fields would not match.
        connect(service, &FeedClientService::frequencyBandAdded, this,
                [this](FrequencyBand band) { add("frequencyBandAdded(" + describe(band) + ")"); });
        connect(service, &FeedClientService::frequencyBandUpdated, this,
                [this](FrequencyBand band) { add("frequencyBandUpdated(" + describe(band) + ")"); });
        connect(service, &FeedClientService::frequencyBandDeleted, this,
                [this](FrequencyBand band) { add("frequencyBandDeleted(" + describe(band) + ")"); });
    }
};

// An event that always emits: its line shows that whatever was pushed before has been handled.
FeedRpc::Event endOfFeedEvents()
{
    // The type keeps its default 0, the number events_data() pairs with enableChanged.
    FeedRpc::Event end;
    end.mutable_enable()->set_feed(F_Feed4);
    end.mutable_enable()->set_enable(true);
    return end;
}

// Must stay in step with endOfFeedEvents(): F_Feed4 prints as 3. The table rows use F_Feed3, which
// prints as 2, so none of their lines can be taken for this one.
const QString FeedEndLine = QStringLiteral("enableChanged(3, true)");

} // namespace

// Lets FeedMember be a column of test data. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace and before the first use as a column.
Q_DECLARE_METATYPE(FeedMember)

class TestFeedClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    // Qt Test runs slots in the order they are declared, so this one has to stay at the top.
    void identityAndTypes();
    void operationsWithoutChannel_data();
    void operationsWithoutChannel();
    void unaryCalls_data();
    void unaryCalls();
    void addFrequencyBand_data();
    void addFrequencyBand();
    void getFrequencyBands_data();
    void getFrequencyBands();
    void failedBandEndsAnOpenStream();
    void events_data();
    void events();
    void streamFollowsStartAndStop_data();
    void streamFollowsStartAndStop();

private:
    ServiceUnderTest<FeedClientService> subject{"Zelvorin.Norvex.Feed.GrpcService"};
    // Computed from subject, so it must be declared after it: members are initialised in
    // declaration order.
    const std::string bandsPath = subject.path("GetFrequencyBands");
};

// Runs first, before any other test has made the service register its types.
void TestFeedClientService::identityAndTypes()
{
    for (const char* type :
         {"Zelvorin::Norvex::Feed::Event", "Zelvorin::Feed", "Zelvorin::FeedType", "Zelvorin::FrequencyBand"})
        QVERIFY2(QMetaType::fromName(type).isValid(), type);
    QCOMPARE(subject->id(), QStringLiteral("{0F2B47BF-EE09-4101-A812-B7A546920F8D}"));
    QCOMPARE(subject->name(), QStringLiteral("Feed Client Service"));
    QVERIFY(subject->dependencies().isEmpty());
    QCOMPARE(subject->startupType(), Common::Service::Automatic);
    QVERIFY(!subject->isRunning());
    // A default band must have every number set to zero rather than left uninitialised. The text
    // below reads as empty id, feed 0, channel 0, empty name and seven zeros.
    const FrequencyBand empty;
    QCOMPARE(describe(empty), QStringLiteral("|0|0||0|0|0|0|0|0|0"));
}

void TestFeedClientService::operationsWithoutChannel_data()
{
    QTest::addColumn<QString>("operation");
    // The strings are the names runFeedOperation() compares against, so they must be spelled the
    // same there.
    QTest::newRow("getFrequencyBands") << QStringLiteral("getFrequencyBands");
    QTest::newRow("addFrequencyBand") << QStringLiteral("addFrequencyBand");
}

void TestFeedClientService::operationsWithoutChannel()
{
    QFETCH(QString, operation);
    checkWithoutChannel<FeedOuts>(
        subject, [&](FeedClientService& s, FeedOuts& outs) { return runFeedOperation(s, operation, outs); });
}

// The rows and the check in unaryCalls() must be built from the same map, so that each row finds
// its own case.
void TestFeedClientService::unaryCalls_data()
{
    addOutcomeRows(outcomeCases(feedOperations()));
}

void TestFeedClientService::unaryCalls()
{
    checkOutcomeRow(subject, outcomeCases(feedOperations()));
}

void TestFeedClientService::addFrequencyBand_data()
{
    // serverCode is the status inside the reply and transportCode the gRPC status of the call; no
    // row sets both. The last three columns are what the caller must see: the code, the message
    // and the id left in the band.
    QTest::addColumn<QString>("initialId");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("transportCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("id");

    // The client reports its own codes, not the gRPC numbers: UNAVAILABLE, 14 in gRPC, becomes 8,
    // and PERMISSION_DENIED, 7 in gRPC, becomes 9. The first keeps the controller's text in
    // brackets, the second replaces it.
    const int unavailable = int(grpc::StatusCode::UNAVAILABLE);
    const int denied = int(grpc::StatusCode::PERMISSION_DENIED);
    // clang-format off
    QTest::newRow("stored") << "" << 0 << 0 << 0 << "" << "band-new";
    QTest::newRow("overlaps another band") << "" << 6 << 0 << 6 << "overlaps" << "";
    QTest::newRow("controller away") << "" << 0 << unavailable << 8
                                     << "The connection to the controller was lost (controller away)" << "";
    QTest::newRow("permission denied") << "" << 0 << denied << 9 << "Permission Denied!" << "";
    QTest::newRow("refused, previous id kept") << "old" << 6 << 0 << 6 << "overlaps" << "old";
    QTest::newRow("stored, previous id replaced") << "old" << 0 << 0 << 0 << "" << "band-new";
    // clang-format on
}

// The id is the controller's only when the band was stored; the request never carries one.
void TestFeedClientService::addFrequencyBand()
{
    QFETCH(QString, initialId);
    QFETCH(int, serverCode);
    QFETCH(int, transportCode);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, id);

    CallScript script;
    // The script holds this id in the refused rows too, so a client that took it without looking
    // at the status would fail them.
    script.reply = shared<FeedRpc::AddFrequencyBandReply>([](auto& m) { m.set_id("band-new"); });
    script.statusCode = serverCode;
    script.description = serverCode ? "overlaps" : "";
    if (transportCode)
        script.error = grpc::Status(grpc::StatusCode(transportCode), "controller away");
    subject.controller->script(subject.path("AddFrequencyBand"), script);
    subject.connect();

    FrequencyBand stored = band(5);
    stored.id = initialId;
    const Core::Status result = subject->addFrequencyBand(stored);
    // Written with its namespace because the fetched variable transportCode hides the function
    // here.
    QCOMPARE(Zelvorin::Testing::transportCode(result), code);
    QCOMPARE(result.message(), message);
    FrequencyBand expected = band(5);
    expected.id = id;
    QCOMPARE(describe(stored), describe(expected));

    const std::vector<RecordedCall> calls = subject.controller->calls(subject.path("AddFrequencyBand"));
    // One call exactly, so a failed add is not sent again. It also guards the front() below, which
    // must not be used on an empty vector.
    QCOMPARE(int(calls.size()), 1);
    // Band 5 under the request's own names: 2200 + 5 = 2205, -4.5 - 5 = -9.5, 1.5 + 5 = 6.5. The
    // failing rows are compared as well, because the answer has no influence on what was sent.
    FeedRpc::AddFrequencyBandRequest request;
    request.set_feed(F_Feed2);
    request.set_name("B\xc3\xa4nd 5");
    request.set_min(2205.0);
    request.set_max(2305.0);
    request.set_detgainaz(8.25);
    request.set_detgainel(-9.5);
    request.set_alignmentangle(50.0);
    request.set_shearangle(-12.5);
    request.set_channel(15);
    request.set_beamwidth(6.5);
    QVERIFY2(MessageDifferencer::Equals(*calls.front().requests.front(), request),
             calls.front().requests.front()->ShortDebugString().c_str());
}

void TestFeedClientService::getFrequencyBands_data()
{
    // The position in statuses is the band number and the value its status code. endCode is the
    // gRPC status that closes the stream, and appended the number of bands expected after the two
    // already held.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const int unavailable = int(grpc::StatusCode::UNAVAILABLE);
    const int denied = int(grpc::StatusCode::PERMISSION_DENIED);
    QTest::newRow("three after the kept ones") << QList<int>{0, 0, 0} << 0 << 3 << 0 << "";
    QTest::newRow("none") << QList<int>{} << 0 << 0 << 0 << "";
    // The failed band is reported, and neither it nor any band after it is read.
    QTest::newRow("second band failed") << QList<int>{0, 2, 0} << 0 << 1 << 2 << "band 1 failed";
    QTest::newRow("first band failed") << QList<int>{5, 0} << 0 << 0 << 5 << "band 0 failed";
    // Both bands that arrived before the cut stay in the list, although the call as a whole
    // reports a failure.
    QTest::newRow("cut after two") << QList<int>{0, 0} << unavailable << 2 << 8
                                   << "The connection to the controller was lost (stream cut)";
    QTest::newRow("refused") << QList<int>{} << denied << 0 << 9 << "Permission Denied!";
}

void TestFeedClientService::getFrequencyBands()
{
    QFETCH(QList<int>, statuses);
    QFETCH(int, endCode);
    QFETCH(int, appended);
    QFETCH(int, code);
    QFETCH(QString, message);

    std::vector<FeedMessagePtr> streamed;
    for (int i = 0; i < statuses.size(); ++i)
        streamed.push_back(std::make_shared<FeedRpc::GetFrequencyBandsReply>(bandReply(i, statuses[i])));
    // The text is passed for rows that end with code 0 too; those expect an empty message, so it
    // must not leak into a success.
    subject.controller->setStreamItems(bandsPath, streamed, grpc::Status(grpc::StatusCode(endCode), "stream cut"));
    subject.connect();

    // With one band appended, the expected list is 90, 91, 0: the held bands come first and are
    // unchanged, even when the call fails.
    QList<FrequencyBand> bands{band(90), band(91)};
    QList<FrequencyBand> expected = bands;
    for (int i = 0; i < appended; ++i)
        expected << band(i);
    const Core::Status result = subject->getFrequencyBands(F_FeedAll, bands);
    QCOMPARE(transportCode(result), code);
    QCOMPARE(result.message(), message);
    QCOMPARE(describe(bands), describe(expected));

    const std::vector<RecordedCall> calls = subject.controller->calls(bandsPath);
    QCOMPARE(int(calls.size()), 1);
    // The cast gives null if the recorded message has another type, so it is checked before it is
    // used.
    const auto* request = dynamic_cast<const FeedRpc::GetFrequencyBandsRequest*>(calls.front().requests.front().get());
    QVERIFY(request);
    QCOMPARE(request->feed(), F_FeedAll);
    // getFrequencyBands() takes no channel, so the request must leave it at 0.
    QCOMPARE(request->channel(), 0);
}

// A stream that stays open after a failed band: the reader must not wait for its end.
void TestFeedClientService::failedBandEndsAnOpenStream()
{
    subject.replaceController(); // without the items of the list tests, so the stream stays open
    subject.connect();
    // The list stays open for the pushed replies instead of ending empty at once.
    CallScript hold;
    hold.neverAnswer = true;
    subject.controller->script(bandsPath, hold);
    // Set on the controller thread and read on this one. It is declared before the thread starts
    // and read after the join, so the reference the thread holds stays valid.
    std::atomic_bool leftOpen{false};
    // getFrequencyBands() blocks this thread while it reads, so the replies have to be pushed from
    // another one.
    std::thread controllerSide([this, &leftOpen] {
        if (!subject.controller->waitForOpenStreams(bandsPath, 1, 10s))
            return;
        subject.controller->push(bandsPath, bandReply(0));
        subject.controller->push(bandsPath, bandReply(1, 2));
        // A reader that does not end the call itself is let go, so the test fails instead of hanging.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        // Waits for the client to end the call after the failed band; the count drops to zero when
        // it does.
        while (subject.controller->openStreams(bandsPath) > 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        // Asked again because the loop also ends when the time is up.
        if (subject.controller->openStreams(bandsPath) > 0) {
            leftOpen = true;
            subject.controller->endStreams(bandsPath);
        }
    });
    QList<FrequencyBand> bands;
    const Core::Status result = subject->getFrequencyBands(F_Feed2, bands);
    // Must come before the checks: a failed one returns from the function, and destroying a thread
    // that was not joined terminates the program.
    controllerSide.join();
    QVERIFY(!leftOpen);
    QCOMPARE(result.code(), 2);
    QCOMPARE(result.message(), QStringLiteral("band 1 failed"));
    QCOMPARE(describe(bands), describe(band(0)));
}

void TestFeedClientService::events_data()
{
    // The number alone picks the signal, and the member only supplies its values. An empty line
    // means that nothing may be emitted.
    QTest::addColumn<int>("type");
    QTest::addColumn<FeedMember>("member");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("enable changed") << 0 << FeedMember::Enable << "enableChanged(2, true)";
    // Only the mode is set, so the enable part reads as its defaults, feed 0 and false; the mode's
    // own feed is not used instead.
    QTest::newRow("enable changed, mode member") << 0 << FeedMember::Mode << "enableChanged(0, false)";
    QTest::newRow("mode changed") << 1 << FeedMember::Mode << "modeChanged(2, 2)";
    QTest::newRow("mode changed, no member") << 1 << FeedMember::None << "modeChanged(0, 0)";
    QTest::newRow("type changed") << 2 << FeedMember::FeedType << "typeChanged(2, 3)";
    QTest::newRow("scan frequency changed") << 3 << FeedMember::ScanFrequency << "scanFrequencyChanged(2, 1250)";
    QTest::newRow("lines swapped") << 4 << FeedMember::LinesSwap << "linesSwapChanged(2, true)";
    QTest::newRow("line inverted") << 5 << FeedMember::LineInvert << "lineInvertChanged(2, 1, true)";
    // The numbers follow from band 4: channel 10 + 4 = 14, min 2200 + 4 = 2204, beamwidth 1.5 + 4
    // = 5.5, gains 7.25 and -8.5, alignment 49, shear -11.5. The feed is the 2 put in by
    // makeFeedEvent().
    QTest::newRow("band added") << 10 << FeedMember::Band
                                << QStringLiteral("frequencyBandAdded(band-4|2|14|B\u00e4nd 4|2204|2304|5.5|7.25|-8.5|49|-11.5)");
    QTest::newRow("band updated") << 11 << FeedMember::Band
                                  << QStringLiteral("frequencyBandUpdated(band-4|2|14|B\u00e4nd 4|2204|2304|5.5|7.25|-8.5|49|-11.5)");
    // The whole band as sent, not only its id.
    QTest::newRow("band deleted") << 12 << FeedMember::Band
                                  << QStringLiteral("frequencyBandDeleted(band-4|2|14|B\u00e4nd 4|2204|2304|5.5|7.25|-8.5|49|-11.5)");
    // Reading an unset message gives default values, so the signal still comes, with the same text
    // as the empty band in identityAndTypes().
    QTest::newRow("band deleted, no member") << 12 << FeedMember::None << "frequencyBandDeleted(|0|0||0|0|0|0|0|0|0)";
    // These rows fill a member that would give a signal under its own number, so silence can only
    // come from the type.
    QTest::newRow("type 6") << 6 << FeedMember::Enable << "";
    QTest::newRow("type 7") << 7 << FeedMember::Band << "";
    QTest::newRow("type 8") << 8 << FeedMember::Mode << "";
    QTest::newRow("type 9") << 9 << FeedMember::LineInvert << "";
    QTest::newRow("type 13") << 13 << FeedMember::Band << "";
    // clang-format on
}

void TestFeedClientService::events()
{
    QFETCH(int, type);
    QFETCH(FeedMember, member);
    QFETCH(QString, line);

    subject.connect();
    // Connected before the streams start, so that the first event is already heard.
    FeedSignalLog log(subject.get());
    subject->startAsyncStreams(subject.queue());
    // An empty line must become an empty list; a list holding one empty string would wait for a
    // signal with no text.
    const QStringList expected = line.isEmpty() ? QStringList() : QStringList{line};
    checkPushed(subject, "GetEvents", log, makeFeedEvent(type, member), expected, endOfFeedEvents(), FeedEndLine);
}

void TestFeedClientService::streamFollowsStartAndStop_data()
{
    addStreamRows();
}

void TestFeedClientService::streamFollowsStartAndStop()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    // Both functions ignore their index: each event is the same, and so is its line. The number 3
    // is the scan frequency change, which prints feed 2 and 1250.
    const auto event = [](int) { return shared(makeFeedEvent(3, FeedMember::ScanFrequency)); };
    const auto line = [](int) { return QStringLiteral("scanFrequencyChanged(2, 1250)"); };
    FeedSignalLog log(subject.get());
    checkStreamRestart(subject, {{"GetEvents", shared(endOfFeedEvents())}}, channel, queue, log,
                       {event, line, shared(endOfFeedEvents()), FeedEndLine});
}

// The test class with its Q_OBJECT is defined in a source file rather than a header, so its moc
// output has to be included here, after the class.
NORVEX_GUILESS_TEST_MAIN(TestFeedClientService)
#include "tst_feedclientservice.moc"
