/*
 * Runs the scope recorder client against a scripted controller and checks the returned status, the
 * output arguments, the requests sent and the signals emitted. Most tests are tables: a _data slot
 * defines rows, and the slot with the same base name runs once for each of them. A row first
 * scripts a reply, or stream items with a closing status, under the path of the rpc, then calls
 * the client, then compares. Qt runs init and cleanup around each row, so a row has to script
 * whatever it needs before its call.
 */
#include "services/ScopeRecorderClientService.h"

#include "Accessors.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "scoperecorder.grpc.pb.h"

#include <QFile>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace ScopeRecorderRpc = Norvex::ScopeRecorder;

namespace {

// The keys are the texts that triggerTimes_data puts in its setting column. Each entry ties a pair
// of rpc names to the client methods expected to use them, so a swapped name or method shows up in
// the row for that key. The table is a local static, built on the first call, and the returned
// reference stays valid for the whole run.
const std::map<QString, Accessor<ScopeRecorderClientService>>& scopeRecorderAccessors()
{
    using S = ScopeRecorderClientService;
    // clang-format off
    static const std::map<QString, Accessor<S>> table{
        {"pre-trigger", accessor<S, int>("SetPreTriggerTime", "GetPreTriggerTime", &S::setPreTriggerTime,
                                         &S::getPreTriggerTime)},
        {"post-trigger", accessor<S, int>("SetPostTriggerTime", "GetPostTriggerTime",
                                          &S::setPostTriggerTime, &S::getPostTriggerTime)},
    };
    // clang-format on
    return table;
}

} // namespace

// All slots share one subject: started once in initTestCase, renewed before each row and finished
// after it. Values set on it by a row, such as the null channel in withoutChannelNothingIsSent,
// must not be counted on by another row.
class TestScopeRecorderClientService : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, Qt Test skips the test slots, so no row runs on a subject that did
    // not start.
    void initTestCase() { QVERIFY(subject.start()); }
    // Rows rely on counts that start afresh: states() uses IsRunning in two rows and expects
    // exactly one call in both.
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void withoutChannelNothingIsSent();
    void triggerTimes_data();
    void triggerTimes();
    void states_data();
    void states();
    void actions_data();
    void actions();
    void channels_data();
    void channels();
    void snapshots_data();
    void snapshots();
    void download_data();
    void download();
    void events_data();
    void events();

private:
    // Gives a path only and creates nothing. withoutChannelNothingIsSent needs the file to be
    // absent at its start, while download() writes an old version there itself.
    QString target() const { return subject.file(QStringLiteral("snapshot.cdf")); }

    ServiceUnderTest<ScopeRecorderClientService> subject{"Zelvorin.Norvex.ScopeRecorder.GrpcService",
                                                         RowStart::Connected};
};

void TestScopeRecorderClientService::identity()
{
    // Both values are written out as literals, so a change to the id or the name inside the
    // service fails here.
    QCOMPARE(subject->id(), QStringLiteral("{5D95C0B3-DD8C-4279-97B4-E131B313BB97}"));
    QCOMPARE(subject->name(), QStringLiteral("Scope Recorder Client Service"));
}

// Without a channel each of these calls has to return code 1 before it has any effect: no rpc, no
// change to the caller's lists, no target file and no progress report. The four calls cover a
// setter, two list readers and the download.
void TestScopeRecorderClientService::withoutChannelNothingIsSent()
{
    subject->setChannel(nullptr);
    // The lists are filled beforehand so that a call which clears its output before looking at the
    // channel is caught; with empty lists that would go unnoticed.
    QList<ScopeRecorderRpc::GetSnapshotsReply> snapshots(2);
    QList<QString> channels{"kept"};
    bool called = false;
    QCOMPARE(subject->setPreTriggerTime(5).code(), 1);
    QCOMPARE(subject->getSnapshots(snapshots).code(), 1);
    QCOMPARE(subject->getChannels(channels).code(), 1);
    QCOMPARE(subject->downloadSnapshot("s1", target(), [&](int) { called = true; }).code(), 1);
    QCOMPARE(snapshots.size(), 2);
    QCOMPARE(channels, QList<QString>{"kept"});
    // Opening the target for writing would create it even with no data written, so its absence
    // shows that the download stopped earlier than that.
    QVERIFY(!QFile::exists(target()));
    QVERIFY(!called);
    // With no path given, the count is not bound to one rpc and so covers all four calls above.
    QCOMPARE(subject.callCount(), 0);
}

void TestScopeRecorderClientService::triggerTimes_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("seconds");
    QTest::newRow("pre-trigger") << "pre-trigger" << 12;
    QTest::newRow("post-trigger") << "post-trigger" << 40;
}

// Runs the same two checks for either setting: a value that is accepted and read back, then one
// the controller refuses with code 12 and the text "too long". The second uses 9999 in both rows,
// whatever the row's own value is.
void TestScopeRecorderClientService::triggerTimes()
{
    QFETCH(QString, setting);
    QFETCH(int, seconds);
    // A key that is missing from the table makes at() throw, so a mistyped row cannot pass with an
    // empty accessor.
    const Accessor<ScopeRecorderClientService>& pair = scopeRecorderAccessors().at(setting);
    checkRoundTrip(subject, pair, seconds, -1);
    checkSetRefused(subject, pair, 9999, 12, "too long");
}

void TestScopeRecorderClientService::states_data()
{
    QTest::addColumn<QString>("state");
    // This is the result of the transport, not of the recorder: 0 lets the scripted reply through,
    // any other value ends the call with that gRPC error. The status inside the reply is the same
    // in all rows and is set in states().
    QTest::addColumn<int>("grpcCode");
    QTest::newRow("running") << "IsRunning" << 0;
    QTest::newRow("trigger ready") << "IsTriggerReady" << 0;
    QTest::newRow("active channel") << "GetActiveChannel" << 0;
    QTest::newRow("running, refused") << "IsRunning" << int(grpc::StatusCode::PERMISSION_DENIED);
    QTest::newRow("active channel, refused") << "GetActiveChannel" << int(grpc::StatusCode::PERMISSION_DENIED);
}

// Separates two kinds of failure. If the transport fails, the outputs must keep their starting
// values; if the call gets through, they are written even though the reply carries a non-zero
// status of its own.
void TestScopeRecorderClientService::states()
{
    QFETCH(QString, state);
    QFETCH(int, grpcCode);
    // The temporary byte array lives until the end of this full expression, so the pointer is
    // valid while path() uses it.
    const std::string rpc = subject.path(state.toLatin1().constData());
    CallScript script;
    script.error = grpc::Status(grpc::StatusCode(grpcCode), "");
    // Deliberately not zero in the rows that succeed in transport too: the outputs are still
    // expected to be filled, so the client may not make them depend on this code.
    script.statusCode = 13;
    // Held through the common message base so that three different reply types can go into the one
    // reply field of the script.
    std::shared_ptr<google::protobuf::Message> reply;
    if (state == QLatin1String("IsRunning")) {
        auto running = std::make_shared<ScopeRecorderRpc::IsRunningReply>();
        running->set_running(true);
        reply = running;
    } else if (state == QLatin1String("IsTriggerReady")) {
        auto ready = std::make_shared<ScopeRecorderRpc::IsTriggerReadyReply>();
        ready->set_ready(true);
        reply = ready;
    } else {
        auto active = std::make_shared<ScopeRecorderRpc::GetActiveChannelReply>();
        active->set_id(2);
        active->set_name("Elevation error");
        reply = active;
    }
    script.reply = reply;
    subject.controller->script(rpc, script);
    // The starting values differ from the scripted ones, false against true, -1 against 2 and
    // empty against a name, so a written output can be told from one left alone.
    bool flag = false;
    int32_t id = -1;
    QString name;
    Core::Status result;
    if (state == QLatin1String("IsRunning"))
        result = subject->isRecorderRunning(flag);
    else if (state == QLatin1String("IsTriggerReady"))
        result = subject->isTriggerReady(flag);
    else
        result = subject->getActiveChannel(id, name);
    // With grpcCode 0 the reply's own 13 comes back; with PERMISSION_DENIED the transport error
    // takes precedence and the client reports 9.
    QCOMPARE(result.code(), grpcCode ? 9 : 13);
    const bool written = grpcCode == 0;
    if (state == QLatin1String("GetActiveChannel")) {
        QCOMPARE(id, written ? 2 : -1);
        QCOMPARE(name, written ? QStringLiteral("Elevation error") : QString());
    } else {
        QCOMPARE(flag, written);
    }
    // This holds for the refused rows as well, so a client that tried again after the error would
    // fail with a count of 2.
    QCOMPARE(subject.callCount(rpc), 1);
}

void TestScopeRecorderClientService::actions_data()
{
    // Holds rpc names, which differ from the client's method names: "Start" is reached through
    // startRecorder().
    QTest::addColumn<QString>("method");
    QTest::newRow("start") << "Start";
    QTest::newRow("stop") << "Stop";
    QTest::newRow("trigger") << "Trigger";
    QTest::newRow("active channel") << "SetActiveChannel";
    QTest::newRow("delete snapshot") << "DeleteSnapshot";
}

// Each action is answered with a refusal, and the code and text of that reply have to reach the
// caller unchanged. A success would prove less, since a default result could look the same.
void TestScopeRecorderClientService::actions()
{
    QFETCH(QString, method);
    const std::string rpc = subject.path(method.toLatin1().constData());
    CallScript script;
    script.statusCode = 11;
    script.description = "not allowed";
    subject.controller->script(rpc, script);
    Core::Status result;
    // The last branch takes every name not listed, so a new row without a branch of its own would
    // call deleteSnapshot() and then fail on the count for its rpc.
    if (method == QLatin1String("Start"))
        result = subject->startRecorder();
    else if (method == QLatin1String("Stop"))
        result = subject->stopRecorder();
    else if (method == QLatin1String("Trigger"))
        result = subject->trigger();
    else if (method == QLatin1String("SetActiveChannel"))
        result = subject->setActiveChannel(3);
    else
        result = subject->deleteSnapshot(QStringLiteral("snap-4"));
    QCOMPARE(result.code(), 11);
    QCOMPARE(result.message(), QStringLiteral("not allowed"));
    QCOMPARE(subject.callCount(rpc), 1);
    // Together with the line above this rules out extra traffic: the action is the one rpc sent,
    // with no query before or after it.
    QCOMPARE(subject.callCount(), 1);
    // Only the last two actions take an argument, so only their requests are looked into.
    if (method == QLatin1String("SetActiveChannel"))
        QCOMPARE(subject.lastRequest<ScopeRecorderRpc::SetActiveChannelRequest>(rpc)->id(), 3);
    if (method == QLatin1String("DeleteSnapshot"))
        QCOMPARE(subject.lastRequest<ScopeRecorderRpc::DeleteSnapshotRequest>(rpc)->id(), std::string("snap-4"));
}

void TestScopeRecorderClientService::channels_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ids 0 and 1") << QList<int>{0, 1} << QStringList{"c0", "c1"};
    QTest::newRow("none") << QList<int>{} << QStringList{};
    // The replies are (4, "c0") and (0, "c1"), and the result is c1, c0. Id 4 has no index in a
    // list of two, yet its name is kept, behind the one with id 0, and no gap is filled with empty
    // names.
    QTest::newRow("id beyond the list") << QList<int>{4, 0} << QStringList{"c1", "c0"};
}

void TestScopeRecorderClientService::channels()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, expected);
    std::vector<std::shared_ptr<const google::protobuf::Message>> replies;
    for (int i = 0; i < ids.size(); ++i) {
        auto reply = std::make_shared<ScopeRecorderRpc::GetChannelsReply>();
        reply->set_id(ids[i]);
        // Named after the position of arrival and not after the id, so the result shows where each
        // reply was placed.
        reply->set_name("c" + std::to_string(i));
        replies.push_back(reply);
    }
    subject.controller->setStreamItems(subject.path("GetChannels"), replies);
    QList<QString> channels;
    const Core::Status result = subject->getChannels(channels);
    QCOMPARE(result.code(), 0);
    QVERIFY(result.message().isEmpty());
    QCOMPARE(channels, expected);
}

void TestScopeRecorderClientService::snapshots_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("two") << 2 << 0 << 0;
    // count is both the number of items served and the number expected in the list, so this row
    // demands that the one snapshot received before the cut stays there while the call reports 8.
    QTest::newRow("cut after one") << 1 << int(grpc::StatusCode::UNAVAILABLE) << 8;
}

void TestScopeRecorderClientService::snapshots()
{
    QFETCH(int, count);
    QFETCH(int, grpcCode);
    QFETCH(int, expectedCode);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int i = 0; i < count; ++i) {
        auto snapshot = std::make_shared<ScopeRecorderRpc::GetSnapshotsReply>();
        snapshot->set_id("s" + std::to_string(i));
        snapshot->set_status(ScopeRecorderRpc::GetSnapshotsReply::SS_Finished);
        // The size differs per item, as the id does, so items that are mixed up or repeated do not
        // match.
        snapshot->set_size(4096 + i);
        items.push_back(snapshot);
    }
    subject.controller->setStreamItems(subject.path("GetSnapshots"), items,
                                       grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "cut" : ""));
    QList<ScopeRecorderRpc::GetSnapshotsReply> snapshots;
    QCOMPARE(transportCode(subject->getSnapshots(snapshots)), expectedCode);
    QCOMPARE(snapshots.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(snapshots[i].id(), "s" + std::to_string(i));
        QCOMPARE(snapshots[i].status(), ScopeRecorderRpc::GetSnapshotsReply::SS_Finished);
        QCOMPARE(snapshots[i].size(), 4096 + i);
    }
}

// progress lists the percentages expected from the callback in order, and replaced tells whether
// the target ends up with the new content or still has the old.
void TestScopeRecorderClientService::download_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<bool>("replaced");
    // clang-format off
    QTest::newRow("1-2 of 2") << 2 << 0 << QList<int>{50, 100} << 0 << true;
    // A stream that ends well with no chunks is a success: the old file gives way to an empty one
    // and the callback is not called.
    QTest::newRow("empty") << 0 << 0 << QList<int>{} << 0 << true;
    // Chunk 1 of 2 arrives and 50 is reported, then the stream ends with an error. The old content
    // must survive, so the client may replace the target only once the stream has ended well.
    QTest::newRow("cut part way keeps the old file") << 1 << int(grpc::StatusCode::UNAVAILABLE) << QList<int>{50} << 8
                                                     << false;
    // clang-format on
}

// The target exists before the call, so every row shows either a replacement or an untouched file,
// never just a newly made one.
void TestScopeRecorderClientService::download()
{
    QFETCH(int, chunks);
    QFETCH(int, endCode);
    QFETCH(QList<int>, progress);
    QFETCH(int, expectedCode);
    QFETCH(bool, replaced);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    QByteArray content;
    for (int number = 1; number <= chunks; ++number) {
        auto chunk = std::make_shared<ScopeRecorderRpc::DownloadSnapshotReply>();
        chunk->set_number(number);
        // The total stays 2 even if only one chunk is served, as in the cut row. Chunk 1 gives 1
        // of 2, or 50 percent, and chunk 2 gives 100.
        chunk->set_total(2);
        // The explicit length 6 is needed because the data begins with a zero byte; without it the
        // string would end there and be empty. The chunks differ in their last character, so a
        // wrong order is seen too.
        chunk->set_data(std::string("\0block", 6) + char('0' + number));
        content += QByteArray::fromStdString(chunk->data());
        items.push_back(chunk);
    }
    subject.controller->setStreamItems(subject.path("DownloadSnapshot"), items,
                                       grpc::Status(grpc::StatusCode(endCode), endCode ? "cut" : ""));
    {
        // The inner block closes this file before the download starts, so the old bytes are
        // written out and the test holds no open handle on the target.
        QFile old(target());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old snapshot");
    }
    QList<int> reported;
    const Core::Status result = subject->downloadSnapshot("snap-2", target(), [&](int p) { reported.append(p); });
    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(reported, progress);
    QCOMPARE(subject.lastRequest<ScopeRecorderRpc::DownloadSnapshotRequest>(subject.path("DownloadSnapshot"))->id(),
             std::string("snap-2"));
    QFile file(target());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // In the empty row content is an empty array, which still differs from "old snapshot", so a
    // file left alone would be noticed.
    QCOMPARE(file.readAll(), replaced ? content : QByteArray("old snapshot"));
}

void TestScopeRecorderClientService::events_data()
{
    QTest::addColumn<int>("type");
    // Names the part of the event that is filled in; with an empty text none is. Several rows pair
    // a type with a part that does not belong to it, to show that the type alone selects the
    // signal.
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("expected");
    using Event = ScopeRecorderRpc::Event;
    // clang-format off
    QTest::newRow("started") << int(Event::Started) << "" << QStringList{"running true"};
    QTest::newRow("stopped") << int(Event::Stopped) << "" << QStringList{"running false"};
    // The event carries ready true, yet no "ready true" line may appear, because its type is not
    // the one for a change of readiness.
    QTest::newRow("triggered") << int(Event::Triggered) << "trigger" << QStringList{};
    QTest::newRow("trigger ready") << int(Event::TriggerReadyChanged) << "trigger" << QStringList{"ready true"};
    // The event has no trigger part, so reading it gives the protobuf default, false. The signal
    // is still expected and is not dropped.
    QTest::newRow("trigger ready carrying a channel") << int(Event::TriggerReadyChanged) << "channel"
                                                      << QStringList{"ready false"};
    QTest::newRow("channel") << int(Event::ChannelChanged) << "channel" << QStringList{"channel 6"};
    // This type and the next two are expected to raise no signal. Channel 6 is filled in as bait:
    // a client that went by the parts present would log "channel 6".
    QTest::newRow("pre-trigger time") << int(Event::PreTriggerTimeChanged) << "channel" << QStringList{};
    QTest::newRow("post-trigger time") << int(Event::PostTriggerTimeChanged) << "channel" << QStringList{};
    QTest::newRow("max snapshots") << int(Event::MaxSnapshotsChanged) << "channel" << QStringList{};
    // The 2 is the number of SS_Finished, which events() sets in every snapshot it sends, so it
    // stays the same for created and deleted.
    QTest::newRow("snapshot created") << int(Event::SnapshotCreated) << "snapshot" << QStringList{"created s9 2"};
    QTest::newRow("snapshot finished") << int(Event::SnapshotFinished) << "snapshot" << QStringList{"finished s9 2"};
    QTest::newRow("snapshot deleted") << int(Event::SnapshotDeleted) << "snapshot" << QStringList{"deleted s9 2"};
    QTest::newRow("type 11") << 11 << "snapshot" << QStringList{};
    // clang-format on
}

// Logs one line per signal and compares the lines with the row. The connections have to be made
// before the streams start, or an event could arrive with nobody listening. They are direct, so a
// line is logged while the signal is being emitted, in the emitting thread, and needs no event
// loop.
void TestScopeRecorderClientService::events()
{
    QFETCH(int, type);
    QFETCH(QString, member);
    QFETCH(QStringList, expected);
    SignalLog log;
    const auto note = [&log](const QString& line) { log.add(line); };
    const auto snap = [](const ScopeRecorderRpc::GetSnapshotsReply& s) {
        return QStringLiteral("%1 %2").arg(QString::fromStdString(s.id())).arg(int(s.status()));
    };
    using S = ScopeRecorderClientService;
    // clang-format off
    connect(subject.get(), &S::onRunningChanged, this,
            [&](bool on) { note("running " + SignalLog::flag(on)); }, Qt::DirectConnection);
    connect(subject.get(), &S::onTriggerReadyChanged, this,
            [&](bool on) { note("ready " + SignalLog::flag(on)); }, Qt::DirectConnection);
    connect(subject.get(), &S::onChannelChanged, this,
            [&](int id) { note(QStringLiteral("channel %1").arg(id)); }, Qt::DirectConnection);
    connect(subject.get(), &S::onSnapshotCreated, this,
            [&](const ScopeRecorderRpc::GetSnapshotsReply& s) { note("created " + snap(s)); }, Qt::DirectConnection);
    connect(subject.get(), &S::onSnapshotFinished, this,
            [&](const ScopeRecorderRpc::GetSnapshotsReply& s) { note("finished " + snap(s)); }, Qt::DirectConnection);
    connect(subject.get(), &S::onSnapshotDeleted, this,
            [&](const ScopeRecorderRpc::GetSnapshotsReply& s) { note("deleted " + snap(s)); }, Qt::DirectConnection);
    // clang-format on

    subject->startAsyncStreams(subject.queue());
    ScopeRecorderRpc::Event event;
    event.set_type(ScopeRecorderRpc::Event::Type(type));
    if (member == QLatin1String("trigger"))
        event.mutable_trigger()->set_ready(true);
    else if (member == QLatin1String("channel"))
        event.mutable_activechannel()->set_id(6);
    else if (member == QLatin1String("snapshot")) {
        event.mutable_snapshot()->set_id("s9");
        event.mutable_snapshot()->set_status(ScopeRecorderRpc::GetSnapshotsReply::SS_Finished);
    }
    // A channel change with id -1, which no row uses, so its line cannot be confused with the
    // "channel 6" of a row. It gives rows that expect no signal a known line that follows the
    // event.
    ScopeRecorderRpc::Event marker;
    marker.set_type(ScopeRecorderRpc::Event::ChannelChanged);
    marker.mutable_activechannel()->set_id(-1);
    checkPushed(subject, "GetEvents", log, event, expected, marker, "channel -1");
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
NORVEX_GUILESS_TEST_MAIN(TestScopeRecorderClientService)
#include "tst_scoperecorderclientservice.moc"
