/*
 * Checks SystemClientService against a controller double. Plain calls are table rows whose results
 * are flattened to one text, so a single comparison covers all outputs of a method. Events are
 * sent through the stream, and the signals they raise are logged as texts. The firmware tests
 * write an image file, upload it with updateFirmware() and compare the requests the double
 * received, the replies passed to the callback and the final status. Rows start connected, and a
 * script for the double has to be in place before the call that should meet it.
 */
#include "services/SystemClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "system.pb.h"

#include <QFile>
#include <QTest>

#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace SystemRpc = Norvex::System;

namespace {

using SystemCall = TextCall<SystemClientService>;
constexpr int Chunk = 16384;

QString render(const SystemVersion& version)
{
    // Empty parts keep their separators, so a reply with only the FPGA build reads as "|fpga 7||"
    // and a text in the wrong field is noticed.
    return QStringList{text(version.kmcSoftware), version.kmcFpgaBuild, version.kmcCpldBuild, version.kmmCpldBuild}
        .join('|');
}

Version sampleVersion()
{
    Version version;
    version.set_imajor(3);
    version.set_iminor(14);
    version.set_ipatch(2);
    version.set_commit("a1b2c3d");
    version.set_candidate(VersionCandidate(1));
    version.set_candidatenumber(4);
    return version;
}

Core::Status readVersion(SystemClientService& s, QString& out)
{
    SystemVersion version;
    // The struct starts with old content. A reply without a software version must clear the 99, as
    // that row expects "|fpga 7||", while the row's last text, "iMajor: 99|old||", is this
    // starting state unchanged.
    version.kmcSoftware.set_imajor(99);
    version.kmcFpgaBuild = "old";
    const Core::Status result = s.getVersion(version);
    out = render(version);
    return result;
}

// Each row runs one method through a function that starts its output with a value other than the
// reply's. The two closing texts are that output with the reply taken over and as it was before
// the call; methods without output have both empty.
const std::vector<SystemCall>& systemCalls()
{
    // clang-format off
    static const std::vector<SystemCall> table = {
        {"getVersion", "GetVersion", readVersion, nullptr,
         shared<SystemRpc::GetVersionReply>([](auto& r) {
             *r.mutable_kmcsoftware() = sampleVersion();
             r.set_kmcfpgabuild("fpga 7");
             r.set_kmccpldbuild("cpld 2");
             r.set_kmmcpldbuild("kmm µ1");
         }),
         text(sampleVersion()) + "|fpga 7|cpld 2|kmm µ1", "iMajor: 99|old||"},
        {"getVersion without software version", "GetVersion", readVersion, nullptr,
         shared<SystemRpc::GetVersionReply>([](auto& r) { r.set_kmcfpgabuild("fpga 7"); }), "|fpga 7||",
         "iMajor: 99|old||"},
        {"getSystemName", "GetSystemName",
         [](SystemClientService& s, QString& out) {
             out = "old";
             return s.getSystemName(out);
         },
         nullptr, shared<SystemRpc::GetSystemNameReply>([](auto& r) { r.set_name("Mast Ø2"); }), "Mast Ø2", "old"},
        {"setSystemName", "SetSystemName", [](SystemClientService& s, QString&) { return s.setSystemName("Mast Ø2"); },
         shared<SystemRpc::SetSystemNameRequest>([](auto& r) { r.set_name("Mast Ø2"); }), nullptr, "", ""},
        {"getSystemType", "GetSystemType",
         [](SystemClientService& s, QString& out) {
             SystemRpc::SystemType type = SystemRpc::ST_AutoTracking;
             const Core::Status result = s.getSystemType(type);
             out = QString::number(type);
             return result;
         },
         nullptr, shared<SystemRpc::GetSystemTypeReply>([](auto& r) { r.set_type(SystemRpc::ST_Pointer); }), "1", "0"},
        {"setSystemType", "SetSystemType",
         [](SystemClientService& s, QString&) { return s.setSystemType(SystemRpc::ST_Pointer); },
         shared<SystemRpc::SetSystemTypeRequest>([](auto& r) { r.set_type(SystemRpc::ST_Pointer); }), nullptr, "", ""},
        {"getAperture", "GetAperture",
         [](SystemClientService& s, QString& out) {
             // Protobuf's default for a number is 0, so a start of -1 tells an untouched variable
             // from one filled from an empty reply.
             double aperture = -1;
             const Core::Status result = s.getAperture(aperture);
             out = QString::number(aperture);
             return result;
         },
         nullptr, shared<SystemRpc::GetApertureReply>([](auto& r) { r.set_aperture(3.75); }), "3.75", "-1"},
        {"setAperture", "SetAperture", [](SystemClientService& s, QString&) { return s.setAperture(3.75); },
         shared<SystemRpc::SetApertureRequest>([](auto& r) { r.set_aperture(3.75); }), nullptr, "", ""},
        {"getNetworkConfig of the servo network", "GetNetworkConfig",
         [](SystemClientService& s, QString& out) {
             QStringList texts(4, "old");
             const Core::Status result =
                 s.getNetworkConfig(SystemRpc::SN_Servo, texts[0], texts[1], texts[2], texts[3]);
             out = texts.join('|');
             return result;
         },
         shared<SystemRpc::GetNetworkConfigRequest>([](auto& r) { r.set_network(SystemRpc::SN_Servo); }),
         shared<SystemRpc::GetNetworkConfigReply>([](auto& r) {
             // The reply names another network than the request. The getter has no output for it,
             // and the row expects the four texts to be taken over all the same.
             r.set_network(SystemRpc::SN_Wanlan);
             r.set_mac("00:11:22:33:44:55");
             r.set_ip("192.168.1.20");
             r.set_netmask("255.255.255.0");
             r.set_gateway("192.168.1.1");
         }),
         "00:11:22:33:44:55|192.168.1.20|255.255.255.0|192.168.1.1", "old|old|old|old"},
        {"setNetworkConfig with an empty gateway", "SetNetworkConfig",
         [](SystemClientService& s, QString&) {
             return s.setNetworkConfig(SystemRpc::SN_Servo, "192.168.1.20", "255.255.255.0", "");
         },
         shared<SystemRpc::SetNetworkConfigRequest>([](auto& r) {
             r.set_network(SystemRpc::SN_Servo);
             r.set_ip("192.168.1.20");
             r.set_netmask("255.255.255.0");
             r.set_gateway("");
         }),
         nullptr, "", ""},
        {"setNetworkConfig with every text empty", "SetNetworkConfig",
         [](SystemClientService& s, QString&) { return s.setNetworkConfig(SystemRpc::SN_Wanlan, "", "", ""); },
         shared<SystemRpc::SetNetworkConfigRequest>([](auto& r) {
             // No network is set although the call passes SN_Wanlan: the row counts on that value
             // being the field's default, which leaves the same message.
             r.set_ip("");
             r.set_netmask("");
             r.set_gateway("");
         }),
         nullptr, "", ""},
        {"applyNetworkChanges", "ApplyNetworkChanges",
         [](SystemClientService& s, QString&) { return s.applyNetworkChanges(); }, nullptr, nullptr, "", ""},
        {"restart", "Restart", [](SystemClientService& s, QString&) { return s.restart(); }, nullptr, nullptr, "", ""},
        {"shutdown", "Shutdown", [](SystemClientService& s, QString&) { return s.shutdown(); }, nullptr, nullptr, "",
         ""},
    };
    // clang-format on
    return table;
}

std::shared_ptr<const google::protobuf::Message> systemEvent(std::function<void(SystemRpc::Event&)> fill)
{
    return shared<SystemRpc::Event>(std::move(fill));
}

// Pairs an event with the signals it must raise, written as the texts that events() logs. The
// restart and shutdown events and the event without a member have an empty list: they must raise
// none.
const std::vector<EventCase>& systemEventCases()
{
    // clang-format off
    static const std::vector<EventCase> table = {
        {"systemName", systemEvent([](SystemRpc::Event& e) { e.mutable_systemname()->set_name("Mast Ø2"); }),
         {"systemNameChanged(Mast Ø2)"}},
        {"systemType",
         systemEvent([](SystemRpc::Event& e) { e.mutable_systemtype()->set_type(SystemRpc::ST_Pointer); }),
         {"systemTypeChanged(1)"}},
        {"aperture, status inside not looked at",
         systemEvent([](SystemRpc::Event& e) {
             // Both calls of mutable_aperture() return the same submessage, so the error code sits
             // next to the value; the signal is expected regardless of it.
             e.mutable_aperture()->set_aperture(2.5);
             e.mutable_aperture()->mutable_status()->set_code(ErrorFaultActive);
         }),
         {"apertureChanged(2.5)"}},
        {"networkConfig in order",
         systemEvent([](SystemRpc::Event& e) {
             SystemRpc::GetNetworkConfigReply* config = e.mutable_networkconfig();
             config->set_network(SystemRpc::SN_Servo);
             config->set_mac("mac");
             config->set_ip("ip");
             config->set_netmask("nm");
             config->set_gateway("gw");
         }),
         {"networkConfigChanged(1,mac,ip,nm,gw)"}},
        {"restart", systemEvent([](SystemRpc::Event& e) { e.mutable_restart(); }), {}},
        {"shutdown", systemEvent([](SystemRpc::Event& e) { e.mutable_shutdown(); }), {}},
        {"no member set", systemEvent([](SystemRpc::Event&) {}), {}},
    };
    // clang-format on
    return table;
}

QByteArray image(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 repeats every 256 bytes and a chunk is 64 times 256, so without i / Chunk every chunk
    // would hold the same bytes. With it, byte 0 is 0 and byte 16384 is 1, which makes a swapped
    // or repeated chunk visible.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / Chunk) & 0xff);
    return bytes;
}

} // namespace

class TestSystemClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void calls_data();
    void calls();
    void events_data();
    void events();
    void firmwareChunks_data();
    void firmwareChunks();
    void firmwareWaitsForEachReply();
    void firmwareResult_data();
    void firmwareResult();
    void firmwareFileRefused_data();
    void firmwareFileRefused();
    void firmwareReadErrorEndsTheUpdate();
    void firmwareWithoutChannel();

private:
    QString writeImage(const QByteArray& bytes);
    // Full path for calls on the controller double such as script() and waitForRequests();
    // subject.sent() and subject.rowCalls() take the bare method name.
    std::string firmwarePath() const { return subject.path("UpdateFirmware"); }

    ServiceUnderTest<SystemClientService> subject{"Zelvorin.Norvex.System.GrpcService", RowStart::Connected};
};

// Returns an empty name when the file could not be written in full, which callers check first.
// Each call overwrites the same image.img.
QString TestSystemClientService::writeImage(const QByteArray& bytes)
{
    const QString name = subject.directory.filePath("image.img");
    // QFile buffers its writes; leaving the function destroys the object, which flushes and closes
    // the file before the caller uses the name.
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return name;
}

void TestSystemClientService::identity()
{
    QCOMPARE(subject->id(), QString("{11B55692-82A1-4915-90D9-2C46CD11798C}"));
    QCOMPARE(subject->name(), QString("System Client Service"));
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::System::SystemType").isValid());
}

void TestSystemClientService::calls_data()
{
    addOutcomeRows(outcomeCases(systemCalls()));
}

void TestSystemClientService::calls()
{
    checkOutcomeRow(subject, outcomeCases(systemCalls()));
}

void TestSystemClientService::events_data()
{
    addEventRows(systemEventCases());
}

void TestSystemClientService::events()
{
    QFETCH(int, row);
    SignalLog log;
    SystemClientService* s = subject.get();
    connect(s, &SystemClientService::systemNameChanged,
            [&](const QString& name) { log.add("systemNameChanged(" + name + ")"); });
    connect(s, &SystemClientService::systemTypeChanged,
            [&](SystemRpc::SystemType type) { log.add(QString("systemTypeChanged(%1)").arg(type)); });
    connect(s, &SystemClientService::apertureChanged,
            [&](double aperture) { log.add(QString("apertureChanged(%1)").arg(aperture)); });
    connect(s, &SystemClientService::networkConfigChanged,
            [&](SystemRpc::SystemNetwork network, const QString& mac, const QString& ip, const QString& nm,
                const QString& gw) {
                // The four texts go in with one arg() call, which replaces their markers in a
                // single pass; chained calls would also replace a marker that came in with a text.
                log.add(QString("networkConfigChanged(%1,%2,%3,%4,%5)").arg(network).arg(mac, ip, nm, gw));
            });
    subject->startAsyncStreams(subject.queue());
    // Some events must raise no signal, which cannot be waited for. The marker event has a signal
    // with a text of its own, so its arrival shows how far the stream has been handled.
    SystemRpc::Event marker;
    marker.mutable_systemname()->set_name("marker");
    checkEvent(subject, log, systemEventCases()[size_t(row)], marker, "systemNameChanged(marker)");
}

void TestSystemClientService::firmwareChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunks");
    QTest::addColumn<int>("total");
    // The total is not the number of chunks but size / Chunk rounded down: 40000 bytes go out as
    // 16384 + 16384 + 7232, three requests with total 2. For 32768 bytes it is 2 as well, with two
    // requests, and for a single byte it is 0.
    QTest::newRow("40000 bytes") << 40000 << QList<int>{Chunk, Chunk, 7232} << 2;
    QTest::newRow("32768 bytes, no empty third") << 32768 << QList<int>{Chunk, Chunk} << 2;
    QTest::newRow("one whole chunk") << Chunk << QList<int>{Chunk} << 1;
    QTest::newRow("one byte") << 1 << QList<int>{1} << 0;
    QTest::newRow("one byte over a chunk") << Chunk + 1 << QList<int>{Chunk, 1} << 1;
}

// The controller answers each chunk and waits for the client to end its side: the upload
// ends only when the client says it has sent everything.
void TestSystemClientService::firmwareChunks()
{
    QFETCH(int, size);
    QFETCH(QList<int>, chunks);
    QFETCH(int, total);
    const QByteArray bytes = image(size);
    const QString name = writeImage(bytes);
    QVERIFY(!name.isEmpty());

    // At each reply the number of requests seen so far is noted. If the next chunk waits for the
    // reply to the one before, three chunks give 1, 2, 3; sending ahead could give a higher
    // number.
    QList<int> sentAtReply;
    const Core::Status result = subject->updateFirmware(name, [&](const SystemRpc::UpdateFirmwareReply&) {
        sentAtReply << int(subject.sent("UpdateFirmware").size());
    });

    QCOMPARE(result.code(), 0);
    QCOMPARE(result.message(), QString());
    QList<int> oneMoreEachTime;
    for (int i = 1; i <= chunks.size(); ++i)
        oneMoreEachTime << i;
    QCOMPARE(sentAtReply, oneMoreEachTime);
    const std::vector<std::string> sent = subject.sent("UpdateFirmware");
    QCOMPARE(int(sent.size()), chunks.size());
    QByteArray received;
    for (int i = 0; i < int(sent.size()); ++i) {
        SystemRpc::UpdateFirmwareRequest request;
        QVERIFY(request.ParseFromString(sent[size_t(i)]));
        // Numbers count from 0, so the last of three chunks is 2, while total stays the same in
        // every request.
        QCOMPARE(request.number(), qint64(i));
        QCOMPARE(request.total(), qint64(total));
        QCOMPARE(int(request.data().size()), chunks[i]);
        received += QByteArray::fromStdString(request.data());
    }
    QCOMPARE(received, bytes);
}

// The double keeps back its reply to the first chunk: the second never comes until the
// call ends, and the cut call ends the update with a transport failure.
void TestSystemClientService::firmwareWaitsForEachReply()
{
    const QString name = writeImage(image(40000));
    QVERIFY(!name.isEmpty());
    CallScript withheld;
    withheld.neverAnswer = true;
    withheld.times = 1;
    subject.controller->script(firmwarePath(), withheld);

    int replies = 0;
    Core::Status result;
    // The update blocks until the call ends, so it runs on its own thread while this one watches
    // the requests arrive.
    std::thread worker(
        [&] { result = subject->updateFirmware(name, [&](const SystemRpc::UpdateFirmwareReply&) { ++replies; }); });
    // The outcomes are stored and checked only after join(): a failed QVERIFY returns at once, and
    // destroying a std::thread that is still joinable ends the program.
    const bool first = subject.controller->waitForRequests(firmwarePath(), 1, 5s);
    const bool second = subject.controller->waitForRequests(firmwarePath(), 2, 300ms);
    // Has to come before join(), as the worker would otherwise wait on for the withheld reply.
    subject.controller->cutStreams();
    worker.join();

    QVERIFY(first);
    QVERIFY2(!second, "a chunk went out before the reply to the one before");
    QCOMPARE(int(subject.sent("UpdateFirmware").size()), 1);
    QCOMPARE(replies, 0);
    QCOMPARE(transportCode(result), 8);
}

void TestSystemClientService::firmwareResult_data()
{
    QTest::addColumn<int>("replyCode");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("endAfter");
    QTest::addColumn<QList<int>>("epilogue"); // codes of the replies after the last chunk
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<int>("expectedReplies");
    const int denied = int(grpc::StatusCode::PERMISSION_DENIED);
    const int unavailable = int(grpc::StatusCode::UNAVAILABLE);
    // The image of these rows has three chunks, so three replies arrive; the last one's code and
    // description become the result.
    QTest::newRow("controller's code in the last reply") << 13 << 0 << 0 << QList<int>{} << 13 << "update failed" << 3;
    // Three chunk replies with 13, then 0 and 6: five replies, and the last one supplies both the
    // code and the text "flash step 6".
    QTest::newRow("two replies after the chunks, the last decides")
        << 13 << 0 << 0 << QList<int>{0, 6} << 6 << "flash step 6" << 5;
    QTest::newRow("a good last reply after failed chunks") << 13 << 0 << 0 << QList<int>{0} << 0 << "" << 4;
    // Denied calls get a fixed text, while the next row keeps the gRPC text, "controller gone",
    // inside the message. In neither row does a reply reach the callback.
    QTest::newRow("permission denied") << 0 << denied << 0 << QList<int>{} << 9 << "Permission Denied!" << 0;
    QTest::newRow("call failed") << 0 << unavailable << 0 << QList<int>{} << 8
                                 << "The connection to the controller was lost (controller gone)" << 0;
    QTest::newRow("controller ends after the first chunk") << 0 << 0 << 1 << QList<int>{} << 0 << "" << 1;
}

void TestSystemClientService::firmwareResult()
{
    QFETCH(int, replyCode);
    QFETCH(int, grpcCode);
    QFETCH(int, endAfter);
    QFETCH(QList<int>, epilogue);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    QFETCH(int, expectedReplies);
    subject.controller->setFirmwareChunks(endAfter);
    std::vector<std::shared_ptr<const google::protobuf::Message>> after;
    for (int code : epilogue) {
        SystemRpc::UpdateFirmwareReply reply;
        // Replies after the last chunk carry another state and a task, but no log, so the loop at
        // the end can tell them from the chunk replies.
        reply.mutable_status()->set_code(StatusCode(code));
        reply.mutable_status()->set_description(code ? "flash step " + std::to_string(code) : "");
        reply.set_state(SystemRpc::UpdateFirmwareReply::UpdateRunning);
        reply.mutable_task()->set_name("Flash");
        reply.mutable_task()->set_complete(50);
        after.push_back(shared(reply));
    }
    subject.controller->setFirmwareEpilogue(after);
    const QString name = writeImage(image(40000));
    QVERIFY(!name.isEmpty());
    CallScript script;
    auto reply = std::make_shared<SystemRpc::UpdateFirmwareReply>();
    reply->set_state(SystemRpc::UpdateFirmwareReply::ImageTransfer);
    reply->mutable_log()->set_message("chunk taken");
    script.reply = reply;
    script.statusCode = replyCode;
    script.description = replyCode ? "update failed" : "";
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "controller gone" : "");
    subject.controller->script(firmwarePath(), script);

    QList<SystemRpc::UpdateFirmwareReply> replies;
    const Core::Status result =
        subject->updateFirmware(name, [&](const SystemRpc::UpdateFirmwareReply& item) { replies << item; });

    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    QCOMPARE(replies.size(), expectedReplies);
    for (int i = 0; i < replies.size(); ++i) {
        // The replies after the chunks come last: with five replies and two of them in the
        // epilogue, indexes 0 to 2 belong to chunks. The size check above makes sure of the total
        // first.
        const bool chunkReply = i < replies.size() - epilogue.size();
        const auto state =
            chunkReply ? SystemRpc::UpdateFirmwareReply::ImageTransfer : SystemRpc::UpdateFirmwareReply::UpdateRunning;
        QCOMPARE(replies[i].state(), state);
        QCOMPARE(replies[i].log().message(), std::string(chunkReply ? "chunk taken" : ""));
        QCOMPARE(replies[i].task().name(), std::string(chunkReply ? "" : "Flash"));
    }
}

void TestSystemClientService::firmwareFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::newRow("missing file") << "missing" << 2 << "File %s not found!";
    QTest::newRow("a directory") << "directory" << 2 << "File %s not found!";
    QTest::newRow("empty file") << "empty" << 10 << "File %s is empty!";
}

void TestSystemClientService::firmwareFileRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    QString name;
    // The %1 is part of the file name: it must come back untouched in the message and not be taken
    // for a placeholder.
    if (kind == "missing")
        name = subject.directory.filePath("no %1 such.img");
    else if (kind == "directory")
        name = subject.directory.path();
    else
        name = writeImage(QByteArray());
    QVERIFY(!name.isEmpty());

    int replies = 0;
    const Core::Status result =
        subject->updateFirmware(name, [&](const SystemRpc::UpdateFirmwareReply&) { ++replies; });

    QCOMPARE(result.code(), expectedCode);
    QCOMPARE(result.message(), QString(expectedMessage).replace("%s", name));
    QCOMPARE(replies, 0);
    // Refused files are found out before the call: not even one without requests was opened.
    QCOMPARE(int(subject.rowCalls("UpdateFirmware").size()), 0);
}

// A file that claims a size but fails to read: the update stops with an error, cancelled
// before anything that could pass for a whole image.
void TestSystemClientService::firmwareReadErrorEndsTheUpdate()
{
    const QString name = "/sys/devices/system/cpu/power/autosuspend_delay_ms";
    QFile probe(name);
    char byte = 0;
    // Goes on only if the file opens, claims a size above zero and returns -1 for a read. A
    // missing file, an empty one or one that reads normally, which depends on the system, skips
    // the test.
    if (!probe.open(QIODevice::ReadOnly) || probe.size() <= 0 || probe.read(&byte, 1) >= 0)
        QSKIP("no file here that fails to read");
    probe.close();

    int replies = 0;
    const Core::Status result =
        subject->updateFirmware(name, [&](const SystemRpc::UpdateFirmwareReply&) { ++replies; });

    QCOMPARE(result.code(), 1);
    QCOMPARE(result.message(), "Failed to read file " + name + "!");
    QCOMPARE(replies, 0);
    // Counts requests, not calls: a call may have been opened by then, but no chunk was sent on
    // it.
    QCOMPARE(int(subject.sent("UpdateFirmware").size()), 0);
}

void TestSystemClientService::firmwareWithoutChannel()
{
    subject->setChannel(nullptr);
    int replies = 0;
    // The file is missing as well, yet the expected result is code 1 with no message and not the 2
    // for a missing file, so the channel is looked at before the file.
    const QString missing = subject.directory.filePath("missing.img");
    const Core::Status result =
        subject->updateFirmware(missing, [&](const SystemRpc::UpdateFirmwareReply&) { ++replies; });
    QCOMPARE(result.code(), 1);
    QCOMPARE(result.message(), QString());
    QCOMPARE(replies, 0);
    QCOMPARE(int(subject.rowCalls("UpdateFirmware").size()), 0);
}

NORVEX_GUILESS_TEST_MAIN(TestSystemClientService)
#include "tst_systemclientservice.moc"
