/*
 * Runs a LogClientService against a scripted controller and checks requests, returned codes,
 * output arguments, signals and the file that a download leaves on disk. Most tests plant a reply,
 * a list of stream items or an error for one RPC path, make the client call and compare. Output
 * arguments are filled with old values first, which shows whether a call replaces them, adds to
 * them or leaves them alone. Downloads write into the row's own directory, where an earlier file
 * must survive any failure. Event rows push one message through the stream, followed by a marker
 * that tells when it has been handled.
 */
#include "services/LogClientService.h"

#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "log.grpc.pb.h"

#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace LogRpc = Norvex::Log;

namespace {

// The chunk number is part of the bytes, so a lost, repeated or reordered chunk changes the file.
// Number 2 gives "chunk 2" and a line feed.
QByteArray chunkData(qint64 number)
{
    return QByteArray("chunk ") + QByteArray::number(number) + '\n';
}

// Lifts a limit on the size of files this process may write, and puts it back.
class FileSizeLimit
{
public:
    // Changes the soft limit and keeps the hard one, since a process without privileges could not
    // raise a lowered hard limit again. The limit holds for the whole process, so an object of
    // this class should live no longer than the write it is meant to stop.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the client can report. This has to be
        // in place before the limit is.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse: the limit goes first, so that no write can meet it once the old
    // signal handler is back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

class TestLogClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void withoutChannelNothingIsSent();
    void settingsTravel_data();
    void settingsTravel();
    void actions_data();
    void actions();
    void supportedRates_data();
    void supportedRates();
    void dataItems_data();
    void dataItems();
    void setDataItemsSendsOneItemPerEntry();
    void setDataItemsSendsOnlyTheListedIds();
    void files_data();
    void files();
    void download_data();
    void download();
    void downloadIntoUnwritablePlaceSendsNothing();
    void downloadThatCannotBeWrittenKeepsTheOldFile();
    void events_data();
    void events();

private:
    // Lies in the directory of the current row, so a file left by one row cannot be taken for the
    // result of another.
    QString target() const { return subject.file(QStringLiteral("log.csv")); }
    void writeOldFile();

    ServiceUnderTest<LogClientService> subject{"Zelvorin.Norvex.Log.GrpcService", RowStart::Connected};
};

// Puts a known file where the download will go. The file is closed, and so flushed, when the local
// QFile goes out of scope. A failed QVERIFY leaves just this helper: the row is marked as failed,
// but its caller goes on.
void TestLogClientService::writeOldFile()
{
    QFile old(target());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
}

void TestLogClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{5F13466D-F6B1-43F9-9579-32FF5DF82AA0}"));
    QCOMPARE(subject->name(), QStringLiteral("Log Client Service"));
}

// Without a channel the calls made here return code 1, and the outputs keep what the caller put
// in. This differs from a call that fails on the way: supportedRates and dataItems show that such
// a failure empties or resets the list.
void TestLogClientService::withoutChannelNothingIsSent()
{
    subject->setChannel(nullptr);
    int rate = 7;
    QList<int32_t> rates{1};
    QList<bool> items{true};
    QList<LogRpc::GetFilesReply> files(1);
    bool called = false;
    QCOMPARE(subject->getRate(rate).code(), 1);
    QCOMPARE(subject->getSupportedRates(rates).code(), 1);
    QCOMPARE(subject->getDataItems(items).code(), 1);
    QCOMPARE(subject->getFiles(files).code(), 1);
    const Core::Status download = subject->downloadFile("1", target(), [&](int) { called = true; });
    QCOMPARE(download.code(), 1);
    QVERIFY(download.message().isEmpty());
    QCOMPARE(rate, 7);
    QCOMPARE(rates, QList<int32_t>{1});
    QCOMPARE(items, QList<bool>{true});
    QCOMPARE(files.size(), 1);
    // The missing channel is noticed before the target file is created, and the progress callback
    // is never run.
    QVERIFY(!QFile::exists(target()));
    QVERIFY(!called);
    // Without a path the count covers every RPC, so this one check stands for all the calls above.
    QCOMPARE(subject.callCount(), 0);
}

void TestLogClientService::settingsTravel_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("rate") << "rate" << QVariant(25);
    QTest::newRow("enable") << "enable" << QVariant(true);
}

void TestLogClientService::settingsTravel()
{
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    if (setting == QLatin1String("rate")) {
        QCOMPARE(subject->setRate(value.toInt()).code(), 0);
        // Checked on the controller's side first, then read back through getRate. Nothing is
        // scripted for that call, so the value it returns is the one the controller kept from
        // setRate.
        QCOMPARE(subject.lastRequest<LogRpc::SetRateRequest>(subject.path("SetRate"))->rate(), value.toInt());
        int32_t rate = -1;
        QCOMPARE(subject->getRate(rate).code(), 0);
        QCOMPARE(QVariant(rate), value);
    } else {
        // The client never sets the enable; the controller's value is planted.
        LogRpc::SetEnableRequest stored;
        stored.set_enable(value.toBool());
        QVERIFY(subject.controller->setValues(subject.path("SetEnable"), stored));
        // Starts as the opposite of the planted value; a getter that wrote nothing would fail the
        // comparison.
        bool enable = !value.toBool();
        QCOMPARE(subject->getEnable(enable).code(), 0);
        QCOMPARE(QVariant(enable), value);
    }
}

void TestLogClientService::actions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("method");
    // clang-format off
    QTest::newRow("start") << "start" << "Start";
    QTest::newRow("stop") << "stop" << "Stop";
    QTest::newRow("delete") << "delete" << "DeleteLogFile";
    // clang-format on
}

void TestLogClientService::actions()
{
    QFETCH(QString, action);
    QFETCH(QString, method);
    const std::string rpc = subject.path(method.toLatin1().constData());
    CallScript refused;
    // The refusal sits in the reply's own status, while the RPC itself succeeds. The code and the
    // text must come back to the caller unchanged.
    refused.statusCode = 11;
    refused.description = "not now";
    subject.controller->script(rpc, refused);
    Core::Status result;
    // Every action is refused, but its request must have been sent with the right content all the
    // same.
    if (action == QLatin1String("start"))
        result = subject->startLogging(QStringLiteral("Pass 3 ü"), QStringLiteral("low pass"));
    else if (action == QLatin1String("stop"))
        result = subject->stopLogging();
    else
        result = subject->deleteLogFile(QStringLiteral("file-9"));
    QCOMPARE(result.code(), 11);
    QCOMPARE(result.message(), QStringLiteral("not now"));
    QCOMPARE(subject.callCount(rpc), 1);
    // Stop has no branch here, as it takes no arguments; for it the call count above is the whole
    // check.
    if (action == QLatin1String("start")) {
        const auto request = subject.lastRequest<LogRpc::StartRequest>(rpc);
        QCOMPARE(QString::fromStdString(request->name()), QStringLiteral("Pass 3 ü"));
        QCOMPARE(request->description(), std::string("low pass"));
    } else if (action == QLatin1String("delete")) {
        QCOMPARE(subject.lastRequest<LogRpc::DeleteLogFileRequest>(rpc)->id(), std::string("file-9"));
    }
}

void TestLogClientService::supportedRates_data()
{
    QTest::addColumn<QList<int>>("reply");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("three rates") << QList<int>{1, 10, 50} << 0 << QList<int>{1, 10, 50};
    QTest::newRow("none") << QList<int>{} << 0 << QList<int>{};
    // The reply is planted along with the error, but none of its rates may reach the caller. The
    // old entries go as well, so the list ends up empty.
    QTest::newRow("failed call empties the list")
        << QList<int>{1} << int(grpc::StatusCode::UNAVAILABLE) << QList<int>{};
}

void TestLogClientService::supportedRates()
{
    QFETCH(QList<int>, reply);
    QFETCH(int, grpcCode);
    QFETCH(QList<int>, expected);
    auto message = std::make_shared<LogRpc::GetSupportedRatesReply>();
    for (int rate : reply)
        message->add_rate(rate);
    CallScript script;
    script.reply = message;
    // With code 0 this is an OK status with an empty text, so the rows that succeed and the one
    // that fails share the same script.
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "gone" : "");
    subject.controller->script(subject.path("GetSupportedRates"), script);
    // Old entries that must be gone in every row: the list is replaced, not extended. With
    // appending, the first row would end as 99, 98, 1, 10, 50.
    QList<int32_t> rates{99, 98};
    QCOMPARE(transportCode(subject->getSupportedRates(rates)), grpcCode ? 8 : 0);
    QCOMPARE(rates, expected);
}

// The ids a row names are sent as enabled, in the given order. The result is a list of 37 bools in
// which the position is the id, so expectedTrue names the positions that must be true. It has to
// be in ascending order, because the test also compares it with the keys of a map.
void TestLogClientService::dataItems_data()
{
    QTest::addColumn<QList<int>>("enabledIds");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<QList<int>>("expectedTrue");
    const QList<int> all = [] {
        QList<int> ids;
        for (int i = 0; i < 37; ++i)
            ids << i;
        return ids;
    }();
    QTest::newRow("fewer than all: the rest stay false") << QList<int>{0, 1, 2} << 0 << 0 << QList<int>{0, 1, 2};
    QTest::newRow("all") << all << 0 << 0 << all;
    QTest::newRow("reordered: placed by id") << QList<int>{36, 16, 3} << 0 << 0 << QList<int>{3, 16, 36};
    // Valid ids run from 0 to 36. Both 40 and -1 fall outside and must neither stretch the list
    // nor disturb the entry for 5.
    QTest::newRow("unknown ids are skipped") << QList<int>{40, -1, 5} << 0 << 0 << QList<int>{5};
    // A code in the reply's status is passed on, but the items that came with it are still used.
    // In the next row the RPC itself fails, and nothing from the reply is used.
    QTest::newRow("server code still fills the list") << QList<int>{34, 35} << 0 << 12 << QList<int>{34, 35};
    QTest::newRow("refused: all false") << QList<int>{1, 2} << int(grpc::StatusCode::PERMISSION_DENIED) << 0
                                        << QList<int>{};
}

void TestLogClientService::dataItems()
{
    QFETCH(QList<int>, enabledIds);
    QFETCH(int, grpcCode);
    QFETCH(int, serverCode);
    QFETCH(QList<int>, expectedTrue);
    // Every reply item is enabled; the list follows the items' ids, not their order.
    auto message = std::make_shared<LogRpc::GetDataItemsReply>();
    for (int id : enabledIds) {
        auto* item = message->add_items();
        item->set_id(LogRpc::DataItem(id));
        item->set_enable(true);
    }
    CallScript script;
    script.reply = message;
    script.statusCode = serverCode;
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "no" : "");
    subject.controller->script(subject.path("GetDataItems"), script);
    // Too short and all true. The call has to bring the list to 37 entries and also reset the
    // first two: in the reordered row, for example, 0 and 1 must come out false.
    QList<bool> items{true, true};
    const Core::Status result = subject->getDataItems(items);
    // A refused RPC gives 9; otherwise the code from the reply's status comes through as it is,
    // such as 12.
    QCOMPARE(result.code(), grpcCode ? 9 : serverCode);
    QCOMPARE(items.size(), 37);
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items[i], expectedTrue.contains(i));
    // The same reply by id: only what the controller listed, nothing after a refusal.
    QMap<int, bool> listed{{3, false}};
    QCOMPARE(subject->getDataItems(listed).code(), grpcCode ? 9 : serverCode);
    // The keys of a QMap come sorted, so ids sent as 36, 16, 3 are compared as 3, 16, 36.
    QCOMPARE(listed.keys(), expectedTrue);
    for (bool enable : std::as_const(listed))
        QVERIFY(enable);
}

void TestLogClientService::setDataItemsSendsOnlyTheListedIds()
{
    // Written out of order on purpose. The map sorts by key, so the request carries 2, 16, 36, and
    // the ids that are not in the map are not sent as false.
    QCOMPARE(subject->setDataItems(QMap<int, bool>{{36, true}, {2, false}, {16, true}}).code(), 0);
    const auto request = subject.lastRequest<LogRpc::SetDataItemsRequest>(subject.path("SetDataItems"));
    // Stops the test here when no request was recorded, before the pointer is used.
    QVERIFY(request);
    QCOMPARE(request->items_size(), 3);
    const QList<QPair<int, bool>> expected{{2, false}, {16, true}, {36, true}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(request->items(i).id()), expected.at(i).first);
        QCOMPARE(request->items(i).enable(), expected.at(i).second);
    }
}

void TestLogClientService::setDataItemsSendsOneItemPerEntry()
{
    QList<bool> items;
    // The list is sized by the enum, while the checks below use the number 37. A change to the
    // number of data items makes this test fail and points to the other places that count on 37.
    for (int i = 0; i < LogRpc::NumOfDataItems; ++i)
        items.append(i % 3 == 0);
    QCOMPARE(subject->setDataItems(items).code(), 0);
    const auto request = subject.lastRequest<LogRpc::SetDataItemsRequest>(subject.path("SetDataItems"));
    QVERIFY(request);
    QCOMPARE(request->items_size(), 37);
    for (int i = 0; i < 37; ++i) {
        // The position in the list becomes the id of the item, so the order of the caller's list
        // carries meaning.
        QCOMPARE(int(request->items(i).id()), i);
        QCOMPARE(request->items(i).enable(), i % 3 == 0);
    }
}

void TestLogClientService::files_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("expectedCode");
    QTest::newRow("no files") << 0 << 0 << 0;
    QTest::newRow("three files") << 3 << 0 << 0;
    // The two files that arrived before the break remain in the list, although the call returns
    // the transport code 8.
    QTest::newRow("cut after two: those stay") << 2 << int(grpc::StatusCode::UNAVAILABLE) << 8;
}

void TestLogClientService::files()
{
    QFETCH(int, count);
    QFETCH(int, grpcCode);
    QFETCH(int, expectedCode);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (int i = 0; i < count; ++i) {
        auto file = std::make_shared<LogRpc::GetFilesReply>();
        file->set_id("f" + std::to_string(i));
        // Size and time depend on the index, so entries that were swapped or sent twice would be
        // noticed. For the first file the size is 0.
        file->set_size(100 * i);
        file->set_name("pass");
        file->set_datetime(1700000000 + i);
        items.push_back(file);
    }
    subject.controller->setStreamItems(subject.path("GetFiles"), items,
                                       grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "cut" : ""));
    LogRpc::GetFilesReply earlier;
    earlier.set_id("kept");
    // The list already has one entry when the call is made. It must stay at the front, which shows
    // that getFiles appends.
    QList<LogRpc::GetFilesReply> files{earlier};
    const Core::Status result = subject->getFiles(files);
    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(files.size(), count + 1);
    QCOMPARE(files[0].id(), std::string("kept"));
    for (int i = 0; i < count; ++i) {
        // Shifted by one because of the entry that was there before the call.
        QCOMPARE(files[i + 1].id(), "f" + std::to_string(i));
        QCOMPARE(files[i + 1].size(), 100 * i);
        QCOMPARE(files[i + 1].datetime(), 1700000000 + i);
    }
}

// A download can fail in two ways: through the status in the last chunk (lastCode) or through the
// way the stream ends (endCode). The progress column lists the percentage reported for each chunk.
// The replaced column tells whether the target must hold the new content; if not, it is either the
// old file or nothing.
void TestLogClientService::download_data()
{
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("lastCode");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<bool>("replaced");
    const int ok = 0;
    const int cut = int(grpc::StatusCode::UNAVAILABLE);
    const int denied = int(grpc::StatusCode::PERMISSION_DENIED);
    // clang-format off
    QTest::newRow("1-4 of 4") << QList<qint64>{1, 2, 3, 4} << qint64(4) << 0 << ok << false
                              << QList<int>{25, 50, 75, 100} << 0 << "" << true;
    // Percentages are cut, not rounded: two of three is 66.67 and is reported as 66.
    QTest::newRow("1-3 of 3") << QList<qint64>{1, 2, 3} << qint64(3) << 0 << ok << false << QList<int>{33, 66, 100}
                              << 0 << "" << true;
    // The quotient 29 / 100 has no exact binary form. Multiplied by 100 it comes to just under 29
    // and is cut to 28. Integer arithmetic, 29 * 100 / 100, would give 29 and break this row.
    QTest::newRow("29 of 100 truncates") << QList<qint64>{29} << qint64(100) << 0 << ok << false << QList<int>{28}
                                         << 0 << "" << true;
    // A stream with no chunks that ends well is a valid download: it leaves an empty file and
    // reports no progress.
    QTest::newRow("empty download") << QList<qint64>{} << qint64(0) << 0 << ok << false << QList<int>{} << 0 << ""
                                    << true;
    QTest::newRow("existing file replaced on success") << QList<qint64>{1, 2} << qint64(2) << 0 << ok << true
                                                       << QList<int>{50, 100} << 0 << "" << true;
    // Half of the chunks arrive and are reported, yet the old file must still hold its old
    // content. New data may replace it only after the stream has ended well.
    QTest::newRow("transport failure part way keeps the old file")
        << QList<qint64>{1, 2} << qint64(4) << 0 << cut << true << QList<int>{25, 50} << 8
        << "The connection to the controller was lost (link lost)" << false;
    // The same break with no earlier file: the part that was received must not stay behind under
    // the target name.
    QTest::newRow("transport failure part way leaves no file")
        << QList<qint64>{1} << qint64(4) << 0 << cut << false << QList<int>{25} << 8
        << "The connection to the controller was lost (link lost)" << false;
    // All bytes have arrived and 100 percent was reported, but the status in the last chunk
    // refuses the file. Progress is therefore no sign of success.
    QTest::newRow("last chunk's code") << QList<qint64>{1, 2} << qint64(2) << 2 << ok << true << QList<int>{50, 100}
                                       << 2 << "no such log" << false;
    QTest::newRow("refused") << QList<qint64>{} << qint64(0) << 0 << denied << true << QList<int>{} << 9
                             << "Permission Denied!" << false;
    // A total of 0 gives no meaningful quotient. Both chunks report 0 percent, and the file is
    // still written.
    QTest::newRow("total 0") << QList<qint64>{1, 2} << qint64(0) << 0 << ok << false << QList<int>{0, 0} << 0 << ""
                             << true;
    // Chunk 5 of 4 would be 125 percent; the report stops at 100.
    QTest::newRow("number beyond total") << QList<qint64>{5} << qint64(4) << 0 << ok << false << QList<int>{100} << 0
                                         << "" << true;
    // clang-format on
}

void TestLogClientService::download()
{
    QFETCH(QList<qint64>, numbers);
    QFETCH(qint64, total);
    QFETCH(int, lastCode);
    QFETCH(int, endCode);
    QFETCH(bool, oldFile);
    QFETCH(QList<int>, progress);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    QFETCH(bool, replaced);

    std::vector<std::shared_ptr<const google::protobuf::Message>> chunks;
    QByteArray content;
    for (const qint64 number : numbers) {
        auto chunk = std::make_shared<LogRpc::DownloadFileReply>();
        chunk->set_number(number);
        chunk->set_total(total);
        chunk->set_data(chunkData(number).toStdString());
        // The numbers within a row are distinct, so just the final chunk carries the failing
        // status. Calling last() is fine here, as the loop body does not run for an empty list.
        if (number == numbers.last() && lastCode) {
            chunk->mutable_status()->set_code(StatusCode(lastCode));
            chunk->mutable_status()->set_description("no such log");
        }
        chunks.push_back(chunk);
        // Collects the same bytes in sending order; this is what the target must hold after a good
        // download.
        content += chunkData(number);
    }
    subject.controller->setStreamItems(subject.path("DownloadFile"), chunks,
                                       grpc::Status(grpc::StatusCode(endCode), endCode ? "link lost" : ""));
    // The old file has to be in place before the call, since the row is about what the download
    // does to it.
    if (oldFile)
        writeOldFile();

    QList<int> reported;
    const Core::Status result =
        subject->downloadFile(QStringLiteral("log-7"), target(), [&](int percent) { reported.append(percent); });
    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    QCOMPARE(reported, progress);
    QCOMPARE(subject.lastRequest<LogRpc::DownloadFileRequest>(subject.path("DownloadFile"))->id(),
             std::string("log-7"));
    // No temporary file is left behind, and the target exists only when it did or the download succeeded.
    const bool exists = replaced || oldFile;
    // The pattern also matches names that continue after log.csv, and hidden files are included,
    // so a temporary file named after the target would show up as an extra entry.
    QCOMPARE(QDir(subject.rowDirectory()).entryList({QStringLiteral("log.csv*")}, QDir::Files | QDir::Hidden),
             exists ? QStringList{QStringLiteral("log.csv")} : QStringList{});
    if (!exists)
        return;
    QFile file(target());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), replaced ? content : QByteArray("old content"));
}

// The target's directory does not exist. The client finds this out before it contacts the
// controller, so there is no DownloadFile call, and the error names the path that could not be
// opened.
void TestLogClientService::downloadIntoUnwritablePlaceSendsNothing()
{
    const QString missing = subject.file(QStringLiteral("missing/log.csv"));
    const Core::Status result = subject->downloadFile(QStringLiteral("1"), missing, [](int) {});
    QCOMPARE(result.code(), 1);
    QVERIFY(result.message().contains(missing));
    QCOMPARE(subject.callCount(subject.path("DownloadFile")), 0);
}

void TestLogClientService::downloadThatCannotBeWrittenKeepsTheOldFile()
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> chunks;
    for (int number = 1; number <= 4; ++number) {
        auto chunk = std::make_shared<LogRpc::DownloadFileReply>();
        chunk->set_number(number);
        chunk->set_total(4);
        // Four chunks of 64 KiB make 256 KiB, while the limit set below is 16 KiB. The first chunk
        // alone is four times too large, so the write must fail however the data is buffered.
        chunk->set_data(std::string(64 * 1024, char('a' + number)));
        chunks.push_back(chunk);
    }
    subject.controller->setStreamItems(subject.path("DownloadFile"), chunks);
    writeOldFile();
    Core::Status result;
    {
        // A full disk, as far as this process can tell.
        FileSizeLimit limit(16 * 1024);
        result = subject->downloadFile(QStringLiteral("big"), target(), [](int) {});
    }
    // The controller's stream ends well, so this code comes from the client's own failure to write
    // the file.
    QCOMPARE(result.code(), 1);
    QVERIFY(!result.message().isEmpty());
    QFile file(target());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old content"));
}

// Each row pairs one event with the lines that the connected signals must log. The events are
// stored as serialized bytes, because QByteArray is a type that test columns accept as it is.
void TestLogClientService::events_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QStringList>("expected");
    const auto bytes = [](const LogRpc::Event& event) { return QByteArray::fromStdString(event.SerializeAsString()); };
    LogRpc::Event started;
    started.set_type(LogRpc::Event::LogStarted);
    started.mutable_file()->set_id("f1");
    started.mutable_file()->set_name("pass");
    QTest::newRow("log started") << bytes(started) << QStringList{"started f1 pass"};
    // A copy of the first event with another type. The file data is the same in all three, so only
    // the type can lead to a different signal.
    LogRpc::Event stopped = started;
    stopped.set_type(LogRpc::Event::LogStopped);
    QTest::newRow("log stopped") << bytes(stopped) << QStringList{"stopped f1 pass"};
    LogRpc::Event deleted = started;
    deleted.set_type(LogRpc::Event::FileDeleted);
    QTest::newRow("file deleted") << bytes(deleted) << QStringList{"deleted f1 pass"};
    LogRpc::Event items;
    items.set_type(LogRpc::Event::DataItemsChanged);
    auto* first = items.mutable_dataitems()->add_items();
    first->set_id(LogRpc::DI_POS_ACT_AZ);
    first->set_enable(true);
    auto* second = items.mutable_dataitems()->add_items();
    second->set_id(LogRpc::DI_STABILIZATION);
    // One event leads to one signal per item, in the order of the message. The second item never
    // had its enable set, so it reads as false.
    QTest::newRow("data items, in order") << bytes(items) << QStringList{"item 4 true", "item 36 false"};
    LogRpc::Event noItems;
    noItems.set_type(LogRpc::Event::DataItemsChanged);
    QTest::newRow("data items without items") << bytes(noItems) << QStringList{};
    LogRpc::Event enable;
    enable.set_type(LogRpc::Event::EnableChanged);
    enable.mutable_enable()->set_enable(true);
    QTest::newRow("enable") << bytes(enable) << QStringList{"enable true"};
    LogRpc::Event enableWithRate;
    enableWithRate.set_type(LogRpc::Event::EnableChanged);
    // The type says enable, but the content is a rate. The type decides: the missing enable reads
    // as false, and no rate signal may appear.
    enableWithRate.mutable_rate()->set_rate(5);
    QTest::newRow("enable carrying a rate") << bytes(enableWithRate) << QStringList{"enable false"};
    LogRpc::Event rate;
    rate.set_type(LogRpc::Event::RateChagned);
    rate.mutable_rate()->set_rate(50);
    QTest::newRow("rate") << bytes(rate) << QStringList{"rate 50"};
    LogRpc::Event unknown;
    // A number outside the types used above. The event is dropped without a signal, even though it
    // carries a rate.
    unknown.set_type(LogRpc::Event::Type(7));
    unknown.mutable_rate()->set_rate(50);
    QTest::newRow("unknown type") << bytes(unknown) << QStringList{};
}

void TestLogClientService::events()
{
    QFETCH(QByteArray, event);
    QFETCH(QStringList, expected);
    SignalLog log;
    const auto note = [&log](const QString& line) { log.add(line); };
    // clang-format off
    const auto file = [](const LogRpc::GetFilesReply& f) {
        return QString::fromStdString(f.id() + " " + f.name());
    };
    // With a direct connection the lambda runs during the emission, in the emitting thread. A
    // queued one would need this thread's event loop and could log later than the check expects.
    // The lambda refers to locals of this function, so it must not run after the function has
    // returned.
    connect(subject.get(), &LogClientService::onLoggingStarted, this,
            [&](LogRpc::GetFilesReply f) { note("started " + file(f)); }, Qt::DirectConnection);
    connect(subject.get(), &LogClientService::onLoggingStopped, this,
            [&](LogRpc::GetFilesReply f) { note("stopped " + file(f)); }, Qt::DirectConnection);
    connect(subject.get(), &LogClientService::onFileDeleted, this,
            [&](LogRpc::GetFilesReply f) { note("deleted " + file(f)); }, Qt::DirectConnection);
    connect(subject.get(), &LogClientService::onEnableChanged, this,
            [&](bool on) { note("enable " + SignalLog::flag(on)); }, Qt::DirectConnection);
    connect(subject.get(), &LogClientService::onRateChanged, this,
            [&](int32_t r) { note(QStringLiteral("rate %1").arg(r)); }, Qt::DirectConnection);
    connect(subject.get(), &LogClientService::onDataItemChanged, this,
            [&](int id, bool on) { note(QStringLiteral("item %1 ").arg(id) + SignalLog::flag(on)); },
            Qt::DirectConnection);
    // clang-format on

    subject->startAsyncStreams(subject.queue());
    LogRpc::Event pushed;
    QVERIFY(pushed.ParseFromString(event.toStdString()));
    // A rate event behind the one under test shows when it has been handled.
    LogRpc::Event marker;
    marker.set_type(LogRpc::Event::RateChagned);
    // No other row uses a rate of -1, so the marker's line cannot be mistaken for a result. It is
    // needed most where the expected list is empty, as nothing else would tell when to stop
    // waiting.
    marker.mutable_rate()->set_rate(-1);
    checkPushed(subject, "GetEvents", log, pushed, expected, marker, "rate -1");
}

NORVEX_GUILESS_TEST_MAIN(TestLogClientService)
#include "tst_logclientservice.moc"
