/*
 * Drives a ControllerDouble as a client would, over gRPC with TLS, and compares both the answers
 * and the calls the double recorded. A new double is started before each test or data row and
 * destroyed after it, so scripts, tokens and stalls do not leak into the next. Calls run under
 * deadlines and waits are bounded, so a fault ends in a failed check instead of a hang. Some tests
 * use TwoAxisAntenna without a server, and the last ones place a DelayedLink in front of the
 * double or of a bare TCP server.
 */
#include "ControllerDouble.h"
#include "DelayedLink.h"
#include "TestCertificates.h"
#include "TwoAxisAntenna.h"

#include "auth.grpc.pb.h"
#include "dehydrator.grpc.pb.h"
#include "motion.grpc.pb.h"
#include "status.grpc.pb.h"
#include "system.grpc.pb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

// Full gRPC method paths: slash, package and service, slash, method. The double's call records and
// scripts are looked up by this text, so it must match the schema exactly.
constexpr const char* GetUdpPort = "/Zelvorin.Norvex.Status.GrpcService/GetUdpPort";
constexpr const char* SetUdpPort = "/Zelvorin.Norvex.Status.GrpcService/SetUdpPort";

// Keeps a blocking call from hanging a test when something is wrong.
void limit(grpc::ClientContext& context)
{
    // Past the deadline a call returns DEADLINE_EXCEEDED. It has to be set before the call starts,
    // because a context's settings are read then.
    context.set_deadline(std::chrono::system_clock::now() + 10s);
}

// Waits for what another thread does to the double, within a bound that only a broken double reaches.
bool waitUntil(const std::function<bool()>& done)
{
    // The condition is tested before the first sleep, so one that already holds costs no time. It
    // runs on the test's thread, about every 5 ms.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qSleep(5);
    }
    return true;
}

} // namespace

// Lets a gRPC status code travel as a column of test data; checksTheAccessToken_data and its
// QFETCH need it.
Q_DECLARE_METATYPE(grpc::StatusCode)

class TestControllerDouble : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these two around every test function, and around each row of one that has data,
    // so each row meets a double in its starting state.
    void init();
    void cleanup();

    void writesTheCaCertificate();
    void servesTheBuildsCertificates();
    void readsOnlyAWholeSetValidForADay_data();
    void readsOnlyAWholeSetValidForADay();
    void buildKeepsTheSetUntilItIsAboutToExpire_data();
    void buildKeepsTheSetUntilItIsAboutToExpire();
    void clientOfAnotherCaIsNotServed();
    void keptAuthoritySurvivesARestart();
    void checksTheAccessToken_data();
    void checksTheAccessToken();
    void login_data();
    void login();
    void recordsCallsWithMetadataAndRequest();
    void replaysScripts_data();
    void replaysScripts();
    void setIsAnsweredByGetAndAnnounced();
    void listsAccountsAndConfiguredItems();
    void pushesAndEndsOpenStreams();
    void quietStreamsSendAtTheirCadence();
    void sendsItemsSlowlyOrStalls_data();
    void sendsItemsSlowlyOrStalls();
    void forgottenTokens_data();
    void forgottenTokens();
    void loginExpiresWithoutKeepAlives();
    void uploadsFirmwareInLockStep();
    void restartsOnTheSamePort();
    void antennaMovesTowardTheCommand();
    void antennaTrackChannelsOnRequest();
    void antennaReportsTheModeLastSet();
    void stallHoldsCallsUntilReleased();
    void linkDelaysEachWay();
    void linkCutDropsAndRefuses();
    void linkHoldsSomeChunksLongerInOrder();

private:
    // Gets a token straight from the double, without a Login call, so the recorded calls hold only
    // what the test itself sends.
    std::string token() { return controller->issueToken("operator"); }
    // A cheap probe for whether a token is accepted: it makes one call on a channel of its own and
    // gives back only the gRPC code.
    grpc::StatusCode udpPortStatus(const std::string& accessToken)
    {
        grpc::ClientContext context;
        limit(context);
        Norvex::Status::GetUdpPortReply reply;
        return statusStub(accessToken)->GetUdpPort(&context, {}, &reply).error_code();
    }
    std::unique_ptr<Norvex::Status::GrpcService::Stub> statusStub(const std::string& accessToken)
    {
        // The token is captured by value because the channel may ask for it long after this
        // function has returned.
        return Norvex::Status::GrpcService::NewStub(controller->createChannel([accessToken] { return accessToken; }));
    }

    // Declared before the controller so that it is destroyed after it: the folder is still there
    // while the double shuts down.
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
};

void TestControllerDouble::init()
{
    QVERIFY(directory.isValid());
    ControllerDouble::Options options;
    options.directory = directory.path().toStdString();
    // Name, password and role. The tests log in as the operator with role 2, and
    // listsAccountsAndConfiguredItems expects these two names in this order.
    options.accounts = {{"operator", "secret", 2}, {"viewer", "look", 1}};
    controller = std::make_unique<ControllerDouble>(options);
    QVERIFY(controller->start());
    QVERIFY(controller->port() > 0);
}

void TestControllerDouble::cleanup()
{
    // Destroying the double here, not at the next init, ends its server before another one starts.
    controller.reset();
}

void TestControllerDouble::writesTheCaCertificate()
{
    QFile file(QString::fromStdString(controller->caCertificatePath()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pem = file.readAll();
    QVERIFY(pem.startsWith("-----BEGIN CERTIFICATE-----"));
    // The file is compared byte for byte with the certificate held in memory, so a client may take
    // either one as its root.
    QCOMPARE(pem.toStdString(), controller->caCertificate());
}

// The set the build made beside the programs is the one a double serves, so no test program makes keys.
void TestControllerDouble::servesTheBuildsCertificates()
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(TestCertificates::SharedFolder);
    // Read from the folder directly, not through shared(), so the comparisons below show that
    // shared() took this set and did not make its own.
    const TestCertificates built = TestCertificates::read(folder.toStdString());
    QVERIFY2(built.isValid(), qPrintable(folder));
    QCOMPARE(TestCertificates::shared().caCertificate, built.caCertificate);
    QCOMPARE(TestCertificates::shared().serverKey, built.serverKey);
    QCOMPARE(controller->caCertificate(), built.caCertificate);
    QCOMPARE(udpPortStatus(token()), grpc::StatusCode::OK);
}

namespace {

// What is done to a set after it was made, or how it is made, before it is read back. None is the
// control row.
enum class SetChange { None, ServerCertificateGone, AuthorityKeyEmpty, NotACertificate, ExpiresWithinADay };

// One row: its label, the change, and whether the set should still be read as valid.
struct ReadRow
{
    const char* name;
    SetChange change;
    bool read;
};

} // namespace

void TestControllerDouble::readsOnlyAWholeSetValidForADay_data()
{
    // clang-format off
    const ReadRow rows[] = {
        {"whole set",                    SetChange::None,                  true},
        {"server certificate gone",      SetChange::ServerCertificateGone, false},
        {"authority key empty",          SetChange::AuthorityKeyEmpty,     false},
        {"not a certificate",            SetChange::NotACertificate,       false},
        {"server expires within a day",  SetChange::ExpiresWithinADay,     false},
    };
    // clang-format on
    QTest::addColumn<int>("change");
    // Values are streamed into a row in the order in which the columns were added. The enum goes
    // in as an int, which needs no metatype declaration.
    QTest::addColumn<bool>("read");
    for (const ReadRow& row : rows)
        QTest::newRow(row.name) << static_cast<int>(row.change) << row.read;
}

// A set that cannot serve a whole test run is not taken: the program makes its own instead.
void TestControllerDouble::readsOnlyAWholeSetValidForADay()
{
    QFETCH(int, change);
    QFETCH(bool, read);
    const auto what = static_cast<SetChange>(change);
    // Only this row needs a set of its own, with a server certificate that lasts 3600 seconds, an
    // hour and so less than a day. The authority still has a week, so the server certificate alone
    // must cause the refusal. The other rows write out the shared set, which saves making keys.
    const TestCertificates set = what == SetChange::ExpiresWithinADay
                                     ? TestCertificates::create(TestCertificates::Week, 3600)
                                     : TestCertificates::shared();
    QVERIFY(set.isValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(set.write(folder.path().toStdString()));
    switch (what) {
    case SetChange::ServerCertificateGone:
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("server.crt"))));
        break;
    case SetChange::AuthorityKeyEmpty:
        // Opening with Truncate empties the file, and the temporary QFile closes it at the end of
        // the statement. The file still exists, which sets this case apart from the missing one
        // above.
        QVERIFY(QFile(folder.filePath(QStringLiteral("ca.key"))).open(QIODevice::WriteOnly | QIODevice::Truncate));
        break;
    case SetChange::NotACertificate: {
        // The braces end the QFile's life before the set is read again; its destructor flushes and
        // closes the file, so the new text is on disk by then.
        QFile file(folder.filePath(QStringLiteral("ca.crt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n");
        break;
    }
    case SetChange::None:
    case SetChange::ExpiresWithinADay:
        break;
    }
    const TestCertificates again = TestCertificates::read(folder.path().toStdString());
    // A set that cannot be used comes back as one that is not valid, so this one comparison covers
    // all five rows.
    QCOMPARE(again.isValid(), read);
    if (read) {
        // All four parts are compared: certificates and keys only work as matching pairs, so one
        // part mixed up would spoil the set.
        QCOMPARE(again.caCertificate, set.caCertificate);
        QCOMPARE(again.caKey, set.caKey);
        QCOMPARE(again.serverKey, set.serverKey);
        QCOMPARE(again.serverCertificate, set.serverCertificate);
    }
}

namespace {

// In seconds, the unit in which the certificate functions take their lifetimes; 30 days make
// 2592000.
constexpr long Day = 24L * 3600;

// Lifetimes given to the set already in the folder, and whether renew should leave that set alone.
struct RenewRow
{
    const char* name;
    long caValid; // 0: no set in the folder
    long serverValid;
    bool kept;
};

} // namespace

void TestControllerDouble::buildKeepsTheSetUntilItIsAboutToExpire_data()
{
    // clang-format off
    const RenewRow rows[] = {
        {"no set",                         0,       0,       false},
        {"set holds for a month",          30 * Day, 30 * Day, true},
        {"set holds for eight days",       8 * Day,  8 * Day,  true},
        {"set expires within a week",      6 * Day,  6 * Day,  false},
        {"server expires within a week",   30 * Day, 2 * Day,  false},
    };
    // clang-format on
    QTest::addColumn<long>("caValid");
    // The rows stand on both sides of the one week limit: 8 days left is kept, 6 days is not. In
    // the last row the authority has 30 days but the server certificate only 2, so the part that
    // expires first decides.
    QTest::addColumn<long>("serverValid");
    QTest::addColumn<bool>("kept");
    for (const RenewRow& row : rows)
        QTest::newRow(row.name) << row.caValid << row.serverValid << row.kept;
}

// The build checks its set each time it runs: a set it keeps holds for the week's test runs, and
// one made again holds for the month asked.
void TestControllerDouble::buildKeepsTheSetUntilItIsAboutToExpire()
{
    QFETCH(long, caValid);
    QFETCH(long, serverValid);
    QFETCH(bool, kept);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A folder inside the temporary one that does not exist yet, so in the row without a set renew
    // has to create it too.
    const std::string path = folder.filePath(QStringLiteral("set")).toStdString();
    // Stays empty in the row without a set. An empty certificate differs from any new one, so the
    // comparisons below also give "not kept" there.
    TestCertificates before;
    if (caValid > 0) {
        before = TestCertificates::create(caValid, serverValid);
        QVERIFY(before.isValid());
        QVERIFY(before.write(path));
    }
    QVERIFY(TestCertificates::renew(path, TestCertificates::Week, 30 * Day));
    const TestCertificates after = TestCertificates::read(path, TestCertificates::Week);
    QVERIFY(after.isValid());
    // Whether the set was kept is judged by content: a set made again has new certificates, so
    // equal text means the old one is still there. Both certificates must agree, which rules out
    // renewing only one of them.
    QCOMPARE(after.caCertificate == before.caCertificate, kept);
    QCOMPARE(after.serverCertificate == before.serverCertificate, kept);
    // Asks for 29 days instead of 30 because the new set is already a moment old: with exactly 30
    // days asked, the time since it was made would be enough to fail the check.
    if (!kept)
        QVERIFY(TestCertificates::read(path, 29 * Day).isValid());
}

// The client verifies the server: trusting another authority, it never gets through.
void TestControllerDouble::clientOfAnotherCaIsNotServed()
{
    // A complete and valid authority of its own, so the only thing wrong with it is that it did
    // not sign the double's certificate.
    const TestCertificates other = TestCertificates::create();
    QVERIFY(other.isValid());
    QVERIFY(other.caCertificate != controller->caCertificate());
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = other.caCertificate;
    // The channel is made with gRPC directly, so that the test chooses the root certificate the
    // client trusts.
    auto stub =
        Norvex::Auth::GrpcService::NewStub(grpc::CreateChannel(controller->target(), grpc::SslCredentials(ssl)));
    grpc::ClientContext context;
    limit(context);
    Norvex::Auth::LoginRequest request;
    request.set_username("operator");
    request.set_password("secret");
    Norvex::Auth::LoginReply reply;
    // gRPC reports a failed TLS handshake as UNAVAILABLE, the same code as for a server that
    // cannot be reached. The user name and password are right, so they cannot be the cause.
    QCOMPARE(stub->Login(&context, request, &reply).error_code(), grpc::StatusCode::UNAVAILABLE);
    // The handshake fails before any call is sent, so the double has nothing to record.
    QVERIFY(controller->calls().empty());
}

// A double that keeps its authority re-uses it from its directory, so a client that trusted the
// first run trusts the next; the authority's key stays readable by its owner only.
void TestControllerDouble::keptAuthoritySurvivesARestart()
{
    QTemporaryDir kept;
    ControllerDouble::Options options;
    options.directory = kept.path().toStdString();
    options.keepAuthority = true;
    options.accounts = {{"operator", "secret", 2}};
    std::string firstAuthority;
    {
        // The inner block destroys the first double before the second is made. Nothing in memory
        // passes between them, so an equal authority must have come from the folder.
        ControllerDouble first(options);
        QVERIFY(first.start());
        firstAuthority = first.caCertificate();
        QVERIFY(!firstAuthority.empty());
        // A double that keeps its authority has one of its own, not the one shared by the test
        // programs that init's double serves.
        QVERIFY(firstAuthority != controller->caCertificate());
    }
    const QFileInfo key(kept.filePath(QStringLiteral("ca.key")));
    QVERIFY(key.exists());
    // Masks out the two bits of interest and expects neither to be set; the owner's permissions
    // are not compared.
    QCOMPARE(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    ControllerDouble second(options);
    QVERIFY(second.start());
    QCOMPARE(second.caCertificate(), firstAuthority);
    grpc::SslCredentialsOptions ssl;
    // The client trusts the certificate taken from the first run, yet talks to the second double.
    // A successful login therefore shows that the new server certificate is signed by the old
    // authority, not merely that the two texts are equal.
    ssl.pem_root_certs = firstAuthority;
    auto stub = Norvex::Auth::GrpcService::NewStub(grpc::CreateChannel(second.target(), grpc::SslCredentials(ssl)));
    grpc::ClientContext context;
    limit(context);
    Norvex::Auth::LoginRequest request;
    request.set_username("operator");
    request.set_password("secret");
    Norvex::Auth::LoginReply reply;
    QCOMPARE(stub->Login(&context, request, &reply).error_code(), grpc::StatusCode::OK);
    QVERIFY(!reply.token().token().empty());
}

void TestControllerDouble::checksTheAccessToken_data()
{
    QTest::addColumn<QString>("kind");
    // The expected code is stored as its own type, which works because of the metatype declaration
    // above.
    QTest::addColumn<grpc::StatusCode>("expected");
    QTest::newRow("no token") << "none" << grpc::StatusCode::PERMISSION_DENIED;
    QTest::newRow("unknown token") << "unknown" << grpc::StatusCode::PERMISSION_DENIED;
    QTest::newRow("issued token") << "issued" << grpc::StatusCode::OK;
}

void TestControllerDouble::checksTheAccessToken()
{
    QFETCH(QString, kind);
    QFETCH(grpc::StatusCode, expected);
    // The unknown token is well-formed text that this double never issued, and "none" becomes an
    // empty token.
    const std::string accessToken = kind == "issued" ? token() : kind == "unknown" ? "0123456789" : "";
    auto stub = statusStub(accessToken);
    grpc::ClientContext context;
    limit(context);
    Norvex::Status::GetUdpPortReply reply;
    const grpc::Status status = stub->GetUdpPort(&context, {}, &reply);
    QCOMPARE(status.error_code(), expected);
    // Holds for the refused rows too: a call is recorded before its token is judged, so tests can
    // count calls that were turned away.
    QCOMPARE(int(controller->calls(GetUdpPort).size()), 1);
}

void TestControllerDouble::login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refuse");
    // The code inside the reply's status, not the gRPC status; 0 means that the login worked.
    QTest::addColumn<int>("code");
    QTest::newRow("right password") << "secret" << false << 0;
    QTest::newRow("wrong password") << "guess" << false << int(ErrorPermissionDenied);
    QTest::newRow("logins refused") << "secret" << true << int(ErrorPermissionDenied);
}

void TestControllerDouble::login()
{
    QFETCH(QString, password);
    QFETCH(bool, refuse);
    QFETCH(int, code);
    // Refusing is set before the call, so in the third row even the right password gets the code
    // for permission denied.
    controller->setRefuseLogins(refuse);
    auto auth = Norvex::Auth::GrpcService::NewStub(controller->createChannel());
    Norvex::Auth::LoginRequest request;
    request.set_username("operator");
    request.set_password(password.toStdString());
    Norvex::Auth::LoginReply reply;
    grpc::ClientContext context;
    limit(context);
    // A refused login is still a successful gRPC call: the refusal stands in the reply, so ok()
    // holds in all three rows and the code has to be read separately.
    QVERIFY(auth->Login(&context, request, &reply).ok());
    QCOMPARE(int(reply.status().code()), code);
    // A token comes back exactly when the code is 0. After a refusal the empty token is used for
    // the next call, which must then fail.
    QCOMPARE(reply.token().token().empty(), code != 0);

    // The token, and only it, opens the other calls.
    auto stub = statusStub(reply.token().token());
    grpc::ClientContext next;
    limit(next);
    Norvex::Status::GetUdpPortReply port;
    QCOMPARE(stub->GetUdpPort(&next, {}, &port).ok(), code == 0);
    if (code == 0) {
        QCOMPARE(reply.token().username(), std::string("operator"));
        // The account's role, given as the number 2 in init, comes back in the token as the
        // matching enum value.
        QCOMPARE(int(reply.token().role()), int(Norvex::Auth::USER_ROLE_OPERATE));
    }
}

void TestControllerDouble::recordsCallsWithMetadataAndRequest()
{
    const std::string accessToken = token();
    auto stub = statusStub(accessToken);
    Norvex::Status::SetUdpPortRequest request;
    request.set_port(4242);
    grpc::ClientContext context;
    limit(context);
    // Extra metadata sent by the client, to show that the double records entries it has no use for
    // itself.
    context.AddMetadata("x-probe", "seen");
    StatusReply reply;
    const auto before = std::chrono::steady_clock::now();
    QVERIFY(stub->SetUdpPort(&context, request, &reply).ok());
    const auto after = std::chrono::steady_clock::now();
    // The client can have its reply before the double has noted the end of the call. Without this
    // wait the end time dereferenced below could still be missing. Taking the first record is
    // allowed because the call has already succeeded and so was recorded.
    QVERIFY(waitUntil([&] { return controller->calls(SetUdpPort).front().ended.has_value(); }));

    const std::vector<RecordedCall> calls = controller->calls(SetUdpPort);
    QCOMPARE(int(calls.size()), 1);
    const RecordedCall& call = calls.front();
    QCOMPARE(call.method, std::string(SetUdpPort));
    // gRPC metadata keys are lower case, so the token is found under this spelling. The container
    // allows repeated keys, hence the count.
    QCOMPARE(int(call.metadata.count("accesstoken")), 1);
    QCOMPARE(call.metadata.find("accesstoken")->second, accessToken);
    QCOMPARE(call.metadata.find("x-probe")->second, std::string("seen"));
    QCOMPARE(int(call.rawRequests.size()), 1);
    // The double keeps the bytes as they came, so they can be compared with the client's own
    // serialization.
    QCOMPARE(call.rawRequests.front(), request.SerializeAsString());
    // The cast succeeds only when the double decoded the request into the generated class; a
    // dynamic message with the same fields would give null.
    const auto* decoded = dynamic_cast<const Norvex::Status::SetUdpPortRequest*>(call.requests.front().get());
    QVERIFY(decoded);
    QCOMPARE(decoded->port(), 4242);
    // Client and double run in one process and read the same steady clock, which is what makes
    // their times comparable.
    QVERIFY(call.arrived >= before && call.arrived <= after);
    QVERIFY(*call.ended >= call.arrived);
    // Comparing the whole map also shows that no other method was called, the issuing of the token
    // included.
    QCOMPARE(controller->callsByMethod(), (std::map<std::string, int>{{SetUdpPort, 1}}));
}

void TestControllerDouble::replaysScripts_data()
{
    // Two kinds of result: the first code travels inside a reply that arrives normally, the second
    // is the gRPC status of the call itself, which then brings no usable reply.
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("port");
    QTest::newRow("server code with values") << 10 << 0 << 0 << 1234;
    QTest::newRow("values after a delay") << 0 << 0 << 150 << 99;
    QTest::newRow("permission denied") << 0 << int(grpc::StatusCode::PERMISSION_DENIED) << 0 << 0;
    QTest::newRow("unavailable") << 0 << int(grpc::StatusCode::UNAVAILABLE) << 0 << 0;
}

void TestControllerDouble::replaysScripts()
{
    QFETCH(int, statusCode);
    QFETCH(int, grpcCode);
    QFETCH(int, delayMs);
    QFETCH(int, port);
    // The script shares ownership of the reply, so it stays alive for as long as the double may
    // still send it.
    auto scripted = std::make_shared<Norvex::Status::GetUdpPortReply>();
    scripted->set_port(port);
    CallScript script;
    script.reply = scripted;
    script.statusCode = statusCode;
    script.description = "scripted";
    script.error = grpc::Status(grpc::StatusCode(grpcCode), grpcCode ? "scripted failure" : "");
    script.delay = std::chrono::milliseconds(delayMs);
    // Limits the script to one call, after which the double goes back to its generic answer; the
    // second round below relies on this.
    script.times = 1;
    controller->script(GetUdpPort, script);

    auto stub = statusStub(token());
    // In the first row, round 0 gives port 1234 with code 10, and round 1 gives port 0 with code
    // 0, since nothing was ever set. In the rows with a gRPC error, round 0 fails and round 1
    // succeeds.
    for (int round = 0; round < 2; ++round) {
        grpc::ClientContext context;
        limit(context);
        Norvex::Status::GetUdpPortReply reply;
        const grpc::Status status = stub->GetUdpPort(&context, {}, &reply);
        // The script serves one call; the next gets the generic answer.
        const bool scriptedRound = round == 0;
        QCOMPARE(int(status.error_code()), scriptedRound ? grpcCode : 0);
        if (scriptedRound && grpcCode)
            QCOMPARE(status.error_message(), std::string("scripted failure"));
        // A failed call leaves no reply worth comparing.
        if (!status.ok())
            continue;
        QCOMPARE(reply.port(), scriptedRound ? port : 0);
        QCOMPARE(int(reply.status().code()), scriptedRound ? statusCode : 0);
    }
}

void TestControllerDouble::setIsAnsweredByGetAndAnnounced()
{
    auto channel = controller->createChannel([accessToken = token()] { return accessToken; });
    auto dehydrator = Norvex::Dehydrator::GrpcService::NewStub(channel);
    grpc::ClientContext eventsContext;
    limit(eventsContext);
    auto events = dehydrator->GetEvents(&eventsContext, {});
    // GetEvents returns on the client before the double has opened its side. Without the wait the
    // Set could come first, and its event would find no stream to go to.
    QVERIFY(controller->waitForOpenStreams("/Zelvorin.Norvex.Dehydrator.GrpcService/GetEvents", 1, 5s));

    Norvex::Dehydrator::SetIpAddressRequest set;
    set.set_ip("10.1.2.3");
    grpc::ClientContext setContext;
    limit(setContext);
    StatusReply setReply;
    QVERIFY(dehydrator->SetIpAddress(&setContext, set, &setReply).ok());
    QCOMPARE(int(setReply.code()), 0);

    Norvex::Dehydrator::Event event;
    // Blocks until the event arrives or the stream's deadline passes, in which case it returns
    // false. The event's type is built from the method's name: SetIpAddress gives
    // IpAddressChanged.
    QVERIFY(events->Read(&event));
    QCOMPARE(event.type(), Norvex::Dehydrator::Event::IpAddressChanged);
    QCOMPARE(event.ipaddress().ip(), std::string("10.1.2.3"));

    grpc::ClientContext getContext;
    limit(getContext);
    Norvex::Dehydrator::GetIpAddressReply got;
    // The Get request is empty, so there is one value for the whole service, the one set above.
    QVERIFY(dehydrator->GetIpAddress(&getContext, {}, &got).ok());
    QCOMPARE(got.ip(), std::string("10.1.2.3"));
    // The event stream has no end of its own, so the client cancels it before the reader goes
    // away.
    eventsContext.TryCancel();
}

void TestControllerDouble::listsAccountsAndConfiguredItems()
{
    auto auth =
        Norvex::Auth::GrpcService::NewStub(controller->createChannel([accessToken = token()] { return accessToken; }));
    // Makes a new context for each run, because a gRPC client context serves a single call. The
    // names and the final status are returned together, as a stream can deliver items and still
    // fail.
    const auto readAll = [&] {
        grpc::ClientContext context;
        limit(context);
        auto reader = auth->GetUserAccounts(&context, {});
        QStringList names;
        Norvex::Auth::UserAccount account;
        while (reader->Read(&account))
            names << QString::fromStdString(account.username());
        return std::make_pair(names, reader->Finish());
    };
    auto [names, status] = readAll();
    QVERIFY(status.ok());
    QCOMPARE(names, QStringList({"operator", "viewer"}));

    auto item = std::make_shared<Norvex::Auth::UserAccount>();
    item->set_username("configured");
    // Configured items take the place of the account list. The same item stands in the list twice,
    // which shows that entries are sent as given, without removing duplicates.
    controller->setStreamItems("/Zelvorin.Norvex.Auth.GrpcService/GetUserAccounts", {item, item},
                               grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"));
    std::tie(names, status) = readAll();
    // The error comes after the items: both names are read first, and only Finish reports that the
    // stream failed.
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(names, QStringList({"configured", "configured"}));
}

void TestControllerDouble::pushesAndEndsOpenStreams()
{
    auto auth =
        Norvex::Auth::GrpcService::NewStub(controller->createChannel([accessToken = token()] { return accessToken; }));
    const std::string path = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
    grpc::ClientContext context;
    limit(context);
    auto reader = auth->GetEvents(&context, {});
    // The push below reaches only streams that are open at that moment, so the double must have
    // opened this one first.
    QVERIFY(controller->waitForOpenStreams(path, 1, 5s));

    Norvex::Auth::Event event;
    event.mutable_accountcreated()->set_username("new");
    // Gives the number of streams the event went to; with one client it has to be 1.
    QCOMPARE(controller->push(path, event), 1);
    Norvex::Auth::Event received;
    QVERIFY(reader->Read(&received));
    QCOMPARE(received.accountcreated().username(), std::string("new"));

    QCOMPARE(controller->endStreams(path, grpc::Status(grpc::StatusCode::ABORTED, "ended")), 1);
    // Read returns false once the stream has ended and says nothing about the reason. The status
    // given to endStreams comes out of Finish.
    QVERIFY(!reader->Read(&received));
    QCOMPARE(reader->Finish().error_code(), grpc::StatusCode::ABORTED);
    QCOMPARE(controller->openStreams(path), 0);
}

// With a cadence every live stream sends an empty message that often from its opening, none while
// the double is stalled; the status stream carries the antenna's statuses only.
void TestControllerDouble::quietStreamsSendAtTheirCadence()
{
    // Set before the streams are opened, since the cadence counts from each stream's opening.
    controller->setStreamCadence(300ms);
    controller->runAntenna(1.0);
    const auto channel = controller->createChannel([accessToken = token()] { return accessToken; });
    auto auth = Norvex::Auth::GrpcService::NewStub(channel);
    auto status = Norvex::Status::GrpcService::NewStub(channel);
    grpc::ClientContext eventsContext;
    limit(eventsContext);
    auto events = auth->GetEvents(&eventsContext, {});
    grpc::ClientContext statusContext;
    limit(statusContext);
    auto statuses = status->GetStatus(&statusContext, {});
    QVERIFY(controller->waitForOpenStreams("/Zelvorin.Norvex.Auth.GrpcService/GetEvents", 1, 5s));
    // Started only after the double reports the stream open, so a little of the first interval may
    // already be over. The messages are due at 300, 600 and 900 ms, and the lower bound of 800
    // leaves room for that.
    QElapsedTimer clock;
    clock.start();
    Norvex::Auth::Event event;
    for (int count = 0; count < 3; ++count) {
        QVERIFY(events->Read(&event));
        QCOMPARE(event.Msg_case(), Norvex::Auth::Event::MSG_NOT_SET);
    }
    // Three at 300 ms from the opening; a loaded machine may be late, never early.
    QVERIFY2(clock.elapsed() >= 800 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    Norvex::Status::Status received;
    QVERIFY(statuses->Read(&received));
    // The antenna's statuses describe its axes, so an empty cadence message on this stream would
    // fail here.
    QVERIFY(received.axis_size() > 0);

    controller->setStalled(true);
    // Counted here to show later that both streams lived through the stall: a client that had to
    // open one again would have added a call.
    const size_t before = controller->calls().size();
    // Longer than three cadence intervals, so several messages fall due while the double is
    // stalled.
    QTest::qWait(1000);
    controller->setStalled(false);
    // What came while stalled was dropped, not held: after the release they come one at a time.
    QVERIFY(events->Read(&event));
    clock.restart();
    // This measures the gap between two messages after the release. Held messages would come in a
    // burst with almost no gap; dropped ones leave the usual gap of about 300 ms. The bound of 150
    // is half of that, to allow for a late first read.
    QVERIFY(events->Read(&event));
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(controller->calls().size(), before);
    controller->stopAntenna();
    eventsContext.TryCancel();
    statusContext.TryCancel();
}

void TestControllerDouble::sendsItemsSlowlyOrStalls_data()
{
    QTest::addColumn<bool>("ends");
    QTest::newRow("slowly, then the end") << true;
    QTest::newRow("slowly, then nothing") << false;
}

// Each item an interval after the one before; without an end the call stays open until the client goes.
void TestControllerDouble::sendsItemsSlowlyOrStalls()
{
    QFETCH(bool, ends);
    auto item = std::make_shared<Norvex::Auth::UserAccount>();
    item->set_username("slow");
    // The optional status decides how the stream goes on after the three items: with OK it ends,
    // without a value it stays open. The last argument is the interval between items.
    controller->setStreamItems("/Zelvorin.Norvex.Auth.GrpcService/GetUserAccounts", {item, item, item},
                               ends ? std::optional<grpc::Status>(grpc::Status::OK) : std::nullopt, 200ms);
    auto auth =
        Norvex::Auth::GrpcService::NewStub(controller->createChannel([accessToken = token()] { return accessToken; }));
    grpc::ClientContext context;
    // Shorter than the usual limit, because the row without an end runs until this deadline. Three
    // items 200 ms apart need about 600 ms, so they arrive well before it.
    context.set_deadline(std::chrono::system_clock::now() + 2s);
    auto reader = auth->GetUserAccounts(&context, {});
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    Norvex::Auth::UserAccount account;
    while (reader->Read(&account))
        arrivals << clock.elapsed();
    const grpc::Status status = reader->Finish();
    QCOMPARE(int(arrivals.size()), 3);
    // Compares each item with the one before it. Half the interval is enough to pass, since a late
    // read of one item shortens the gap to the next.
    for (int index = 1; index < arrivals.size(); ++index)
        QVERIFY2(arrivals[index] - arrivals[index - 1] >= 100, qPrintable(QString::number(arrivals[index])));
    QCOMPARE(status.error_code(), ends ? grpc::StatusCode::OK : grpc::StatusCode::DEADLINE_EXCEEDED);
}

void TestControllerDouble::forgottenTokens_data()
{
    QTest::addColumn<bool>("unauthenticated");
    QTest::newRow("refused as denied") << false;
    QTest::newRow("refused as unauthenticated") << true;
}

// A forgotten login: the keep-alive says so with code 7, any other call is refused as set.
void TestControllerDouble::forgottenTokens()
{
    QFETCH(bool, unauthenticated);
    const std::string accessToken = token();
    auto auth = Norvex::Auth::GrpcService::NewStub(controller->createChannel([accessToken] { return accessToken; }));
    auto status = statusStub(accessToken);
    // Gives the code in the reply, or -1 when the call itself failed, so a refusal by gRPC cannot
    // be mistaken for an answer from the keep-alive.
    const auto keepAlive = [&] {
        grpc::ClientContext context;
        limit(context);
        StatusReply reply;
        const grpc::Status outcome = auth->KeepAlive(&context, {}, &reply);
        return outcome.ok() ? reply.code() : -1;
    };
    const auto udpPort = [&] {
        grpc::ClientContext context;
        limit(context);
        Norvex::Status::GetUdpPortReply reply;
        return status->GetUdpPort(&context, {}, &reply).error_code();
    };
    // Both calls work before the tokens are forgotten, so the later refusals come from the
    // forgetting and not from a bad token.
    QCOMPARE(keepAlive(), 0);
    QCOMPARE(udpPort(), grpc::StatusCode::OK);
    // Without this the double refuses with its default, PERMISSION_DENIED. It is set before the
    // tokens are forgotten, so it is in force for the first refused call.
    if (unauthenticated)
        controller->setTokenRefusal(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "expired"));
    controller->forgetTokens();
    // The keep-alive still succeeds as a gRPC call even in the row set to refuse as
    // unauthenticated; only its reply says that the login is gone.
    QCOMPARE(keepAlive(), 7);
    QCOMPARE(udpPort(), unauthenticated ? grpc::StatusCode::UNAUTHENTICATED : grpc::StatusCode::PERMISSION_DENIED);
}

// With a login timeout, keep-alives keep the login; once they stop for longer, it is gone.
void TestControllerDouble::loginExpiresWithoutKeepAlives()
{
    // Set before the token is issued, so the login falls under the timeout from its start.
    controller->setLoginTimeout(1500ms);
    const std::string accessToken = token();
    auto auth = Norvex::Auth::GrpcService::NewStub(controller->createChannel([accessToken] { return accessToken; }));
    const auto keepAlive = [&] {
        grpc::ClientContext context;
        limit(context);
        StatusReply reply;
        return auth->KeepAlive(&context, {}, &reply).ok() ? reply.code() : -1;
    };
    // Together longer than the timeout, each well inside it.
    for (int tick = 0; tick < 4; ++tick) {
        QCOMPARE(keepAlive(), 0);
        QTest::qSleep(500);
    }
    // With the 500 ms slept after the last keep-alive, about 2100 ms pass without one, which is
    // past the timeout.
    QTest::qSleep(1600);
    QCOMPARE(keepAlive(), 7);
    QCOMPARE(udpPortStatus(accessToken), grpc::StatusCode::PERMISSION_DENIED);
    // A new login starts afresh.
    QCOMPARE(udpPortStatus(token()), grpc::StatusCode::OK);
}

void TestControllerDouble::uploadsFirmwareInLockStep()
{
    // The number of chunks after which the double takes the firmware as complete and ends the
    // call.
    controller->setFirmwareChunks(3);
    auto system = Norvex::System::GrpcService::NewStub(
        controller->createChannel([accessToken = token()] { return accessToken; }));
    grpc::ClientContext context;
    limit(context);
    auto stream = system->UpdateFirmware(&context);
    Norvex::System::UpdateFirmwareRequest chunk;
    Norvex::System::UpdateFirmwareReply reply;
    for (int number = 0; number < 3; ++number) {
        chunk.set_number(number);
        chunk.set_data(std::string(16, char('a' + number)));
        // One write, then one read: the client waits for the answer to a chunk before it sends the
        // next. The chunks carry different letters, 16 bytes each.
        QVERIFY(stream->Write(chunk));
        QVERIFY(stream->Read(&reply));
        // Lock-step: the double has seen exactly the chunks answered so far.
        QCOMPARE(int(controller->calls("/Zelvorin.Norvex.System.GrpcService/UpdateFirmware").front().requests.size()),
                 number + 1);
    }
    // The double ends the stream after the third answer, without waiting for the client to say
    // that it is done writing.
    QVERIFY(!stream->Read(&reply));
    QVERIFY(stream->Finish().ok());
}

void TestControllerDouble::restartsOnTheSamePort()
{
    // Stub and token are made before the stop and used again after the start, so the test also
    // shows that a restart keeps the issued tokens and that an existing channel finds the double
    // again.
    auto stub = statusStub(token());
    const int port = controller->port();
    controller->stop();
    QVERIFY(!controller->isRunning());
    grpc::ClientContext refused;
    // A short deadline, since no server is there to answer; the call may fail earlier with a
    // refused connection.
    refused.set_deadline(std::chrono::system_clock::now() + 300ms);
    Norvex::Status::GetUdpPortReply reply;
    QVERIFY(!stub->GetUdpPort(&refused, {}, &reply).ok());

    QVERIFY(controller->start());
    // The restarted double has to take its old port again, because the client's channel keeps
    // dialling that address.
    QCOMPARE(controller->port(), port);
    grpc::ClientContext again;
    limit(again);
    // After the failed call the channel may be pausing before its next attempt to connect. Without
    // this setting the call would fail at once instead of waiting for the connection.
    again.set_wait_for_ready(true);
    QVERIFY(stub->GetUdpPort(&again, {}, &reply).ok());
}

void TestControllerDouble::antennaMovesTowardTheCommand()
{
    auto channel = controller->createChannel([accessToken = token()] { return accessToken; });
    auto motion = Norvex::Motion::GrpcService::NewStub(channel);
    auto status = Norvex::Status::GrpcService::NewStub(channel);
    Norvex::Motion::MovePositionRequest move;
    move.set_axis(Zelvorin::Az);
    move.set_position(2.0);
    move.set_velocity(20.0);
    grpc::ClientContext moveContext;
    limit(moveContext);
    StatusReply moved;
    // The command is given before the antenna runs, so it already holds in the first status.
    QVERIFY(motion->MovePosition(&moveContext, move, &moved).ok());

    grpc::ClientContext context;
    limit(context);
    auto reader = status->GetStatus(&context, {});
    QVERIFY(controller->waitForOpenStreams("/Zelvorin.Norvex.Status.GrpcService/GetStatus", 1, 5s));
    // Started only after the stream is open, so the client sees the movement from its beginning.
    // At 20 degrees per second and 100 messages per second, azimuth gains about 0.2 degrees per
    // message and needs about ten to reach 2.0.
    controller->runAntenna(100.0);
    Norvex::Status::Status message;
    double previous = 0.0;
    bool arrived = false;
    // Ends as well when a read fails, for example at the deadline; the check after the loop then
    // reports that the axis did not arrive.
    while (!arrived && reader->Read(&message)) {
        QCOMPARE(message.axis_size(), 2);
        const double az = message.axis(0).positionactual();
        // Positions may not go back and may not pass the target, not even for one message.
        QVERIFY(az >= previous && az <= 2.0);
        QCOMPARE(message.axis(1).positionactual(), 0.0);
        QCOMPARE(message.axis(0).positioncommand(), 2.0);
        previous = az;
        // An exact comparison of doubles works only because the axis is set onto its target in the
        // last step, instead of stopping near it.
        arrived = az == 2.0;
    }
    QVERIFY(arrived);
    controller->stopAntenna();
    context.TryCancel();
}

void TestControllerDouble::antennaTrackChannelsOnRequest()
{
    TwoAxisAntenna antenna;
    // Reading an absent track section gives an empty default message, so this is safe to ask
    // before any channels exist.
    QCOMPARE(antenna.step(10ms).track().channels_size(), 0);

    antenna.setTrackChannels(3);
    const Norvex::Status::Status first = antenna.step(10ms);
    // Steps take simulated time, so half a second passes here without any waiting.
    const Norvex::Status::Status later = antenna.step(500ms);
    QCOMPARE(first.track().channels_size(), 3);
    // Channels count from 0, so with three of them the last, active one is number 2.
    QCOMPARE(first.track().activechannel(), 2);
    const auto& before = first.track().channels(2);
    const auto& after = later.track().channels(2);
    QCOMPARE(after.channel(), 2);
    // The values move, so the plotted series are not flat lines.
    QVERIFY(before.error().az() != after.error().az());
    QVERIFY(before.rssi() != after.rssi());
    QVERIFY(before.dynamicbandwidth().el() != after.dynamicbandwidth().el());

    // With the count back at 0 the whole section is left out, not sent with an empty list;
    // has_track tells the two apart.
    antenna.setTrackChannels(0);
    QVERIFY(!antenna.step(10ms).has_track());
}

// Each axis reports the mode last set for it (or for both), that mode active and the others
// inactive; until a mode is set it reports none.
void TestControllerDouble::antennaReportsTheModeLastSet()
{
    // The mode set and the axis it is set for, then the modes expected on each axis afterwards.
    struct ModeStep
    {
        Zelvorin::Axis axis;
        Zelvorin::AxisOpMode mode;
        Zelvorin::AxisOpMode azimuth;
        Zelvorin::AxisOpMode elevation;
    };
    // The steps build on each other with one antenna: the second sets elevation only and expects
    // azimuth to keep Manual from the first, and the third replaces both.
    const std::vector<ModeStep> steps = {
        {Zelvorin::Az, Zelvorin::AOM_Manual, Zelvorin::AOM_Manual, Zelvorin::AOM_Invalid},
        {Zelvorin::El, Zelvorin::AOM_Track, Zelvorin::AOM_Manual, Zelvorin::AOM_Track},
        {Zelvorin::AllAxes, Zelvorin::AOM_Standby, Zelvorin::AOM_Standby, Zelvorin::AOM_Standby},
    };
    TwoAxisAntenna antenna;
    Norvex::Status::Status status = antenna.step(10ms);
    // The mode last set and the state of each mode are separate fields. Before any command the
    // first is invalid and Manual is inactive.
    QCOMPARE(status.axis(0).modeactive(), Zelvorin::AOM_Invalid);
    QCOMPARE(status.axis(0).modestate().manual(), Zelvorin::AOMS_Inactive);
    for (const ModeStep& step : steps) {
        Norvex::Motion::SetOpModeRequest request;
        request.set_axis(step.axis);
        request.set_mode(step.mode);
        QVERIFY(antenna.command(request));
        status = antenna.step(10ms);
        QCOMPARE(status.axis(0).modeactive(), step.azimuth);
        QCOMPARE(status.axis(1).modeactive(), step.elevation);
        // Checks a mode's state in both directions: Track is active on elevation after the second
        // step and inactive again after the third.
        QCOMPARE(status.axis(1).modestate().track(),
                 step.elevation == Zelvorin::AOM_Track ? Zelvorin::AOMS_Active : Zelvorin::AOMS_Inactive);
        QCOMPARE(status.axis(0).modestate().standby(),
                 step.azimuth == Zelvorin::AOM_Standby ? Zelvorin::AOMS_Active : Zelvorin::AOMS_Inactive);
    }
    // Through the double: a SetOpMode call commands its antenna too.
    auto channel = controller->createChannel([accessToken = token()] { return accessToken; });
    auto motion = Norvex::Motion::GrpcService::NewStub(channel);
    auto statusService = Norvex::Status::GrpcService::NewStub(channel);
    Norvex::Motion::SetOpModeRequest manual;
    manual.set_axis(Zelvorin::AllAxes);
    manual.set_mode(Zelvorin::AOM_Manual);
    grpc::ClientContext modeContext;
    limit(modeContext);
    StatusReply reply;
    // Sent before the antenna runs, so the first status read below must already show the new mode
    // and no loop is needed.
    QVERIFY(motion->SetOpMode(&modeContext, manual, &reply).ok());
    grpc::ClientContext context;
    limit(context);
    auto reader = statusService->GetStatus(&context, {});
    QVERIFY(controller->waitForOpenStreams("/Zelvorin.Norvex.Status.GrpcService/GetStatus", 1, 5s));
    controller->runAntenna(100.0);
    Norvex::Status::Status message;
    QVERIFY(reader->Read(&message));
    QCOMPARE(message.axis(0).modeactive(), Zelvorin::AOM_Manual);
    QCOMPARE(message.axis(1).modeactive(), Zelvorin::AOM_Manual);
    controller->stopAntenna();
    context.TryCancel();
}

// While stalled the double answers nothing and sends nothing, but records what comes; released,
// it answers what still waits.
void TestControllerDouble::stallHoldsCallsUntilReleased()
{
    // The situations differ in when the stall begins and in what the client is waiting for at that
    // time; the switches below follow them.
    enum class Kind {
        Unary,       // a call that arrives during the stall
        Login,       // the login too
        StreamStart, // a stream is not opened
        OpenStream,  // an open stream carries nothing: what is pushed meanwhile is dropped
        ReplyMade,   // a reply made as the stall begins is held
        GivenUp,     // the client's deadline passes first: nothing is answered later
    };
    struct Row
    {
        const char* name;
        Kind kind;
    };
    const Row rows[] = {
        {"unary call", Kind::Unary},
        {"login", Kind::Login},
        {"stream start", Kind::StreamStart},
        {"open stream", Kind::OpenStream},
        {"reply made as it stalls", Kind::ReplyMade},
        {"deadline passes", Kind::GivenUp},
    };
    const std::string eventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
    const std::string loginPath = "/Zelvorin.Norvex.Auth.GrpcService/Login";
    for (const Row& row : rows) {
        const QByteArray name(row.name);
        // All rows share one double, so the records and the handler of the row before are cleared
        // first. Without this, a wait for one recorded call could be met by an old one.
        controller->clearCalls();
        controller->setHandler({});
        const std::string accessToken = token();
        auto channel = controller->createChannel([accessToken] { return accessToken; });
        auto auth = Norvex::Auth::GrpcService::NewStub(channel);
        auto status = Norvex::Status::GrpcService::NewStub(channel);

        grpc::ClientContext streamContext;
        limit(streamContext);
        std::unique_ptr<grpc::ClientReader<Norvex::Auth::Event>> events;
        Norvex::Auth::Event received;
        // Only this row needs its stream open before the stall begins; the stream start row opens
        // its own during the stall.
        if (row.kind == Kind::OpenStream) {
            events = auth->GetEvents(&streamContext, {});
            QVERIFY2(controller->waitForOpenStreams(eventsPath, 1, 5s), name);
        }

        auto port = std::make_shared<Norvex::Status::GetUdpPortReply>();
        port->set_port(4711);
        if (row.kind == Kind::ReplyMade) {
            // Shared with the handler, which stays installed in the double beyond this block.
            auto first = std::make_shared<std::atomic_bool>(true);
            controller->setHandler(
                [this, port, first](const std::string& method, const google::protobuf::Message&,
                                    const std::string&) -> std::optional<ControllerDouble::HandledCall> {
                    // The exchange lets through the first such call only. Later ones, such as the
                    // check at the end of the row, get the generic answer and do not stall the
                    // double again.
                    if (method != GetUdpPort || !first->exchange(false))
                        return std::nullopt;
                    // The stall starts inside the handler: the call came in while the double was
                    // still answering, and only its finished reply is held back.
                    controller->setStalled(true);
                    return ControllerDouble::HandledCall{{port}};
                });
        } else {
            controller->setStalled(true);
        }

        // Each call on a thread of its own, so the test sees whether it is still waiting.
        std::future<bool> answered;
        std::string path;
        switch (row.kind) {
        case Kind::Unary:
        case Kind::ReplyMade:
        case Kind::GivenUp:
            path = GetUdpPort;
            // The lambda uses the stubs by reference. The future from std::async waits in its
            // destructor, and it is declared after the stubs, so the thread is finished before
            // they are destroyed even when a check leaves the test early.
            answered = std::async(std::launch::async, [&, giveUp = row.kind == Kind::GivenUp] {
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + (giveUp ? 300ms : 10s));
                Norvex::Status::GetUdpPortReply reply;
                const grpc::Status outcome = status->GetUdpPort(&context, {}, &reply);
                // Three outcomes count as right: running into the deadline for the client that
                // gives up, port 4711 for the reply the handler made, and port 0 for the generic
                // answer.
                return giveUp ? outcome.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED
                              : outcome.ok() && reply.port() == (row.kind == Kind::ReplyMade ? 4711 : 0);
            });
            break;
        case Kind::Login:
            path = loginPath;
            answered = std::async(std::launch::async, [&] {
                grpc::ClientContext context;
                limit(context);
                Norvex::Auth::LoginRequest request;
                request.set_username("operator");
                request.set_password("secret");
                Norvex::Auth::LoginReply reply;
                return auth->Login(&context, request, &reply).ok() && !reply.token().token().empty();
            });
            break;
        case Kind::StreamStart:
            path = eventsPath;
            // Starting the stream does not wait for the double's answer, so this needs no thread
            // of its own.
            events = auth->GetEvents(&streamContext, {});
            break;
        case Kind::OpenStream:
            break;
        }
        // Calls are recorded even while stalled, so this shows that the request reached the
        // double. Only then does it mean anything that no answer comes. The open stream row makes
        // no new call and has no path.
        if (!path.empty())
            QVERIFY2(controller->waitForCalls(path, 1, 5s), name);

        Norvex::Auth::Event event;
        event.mutable_accountcreated()->set_username("during");
        switch (row.kind) {
        case Kind::GivenUp:
            QVERIFY2(answered.get(), name);
            // The client went; the double saw the call end while still stalled.
            QVERIFY2(waitUntil([&] { return controller->calls(GetUdpPort).front().ended.has_value(); }), name);
            break;
        case Kind::StreamStart:
            QTest::qSleep(300);
            // The call is recorded but not open: a stream counts as open only after the double has
            // begun to serve it.
            QCOMPARE(controller->openStreams(eventsPath), 0);
            break;
        case Kind::OpenStream:
            // The count of 0 tells the caller that the event was dropped for the open stream.
            QCOMPARE(controller->push(eventsPath, event), 0);
            break;
        default:
            // Covers the rows with a waiting call: after 300 ms it must still have no result.
            QVERIFY2(answered.wait_for(300ms) == std::future_status::timeout, name);
        }
        // In the row where the handler begins the stall, this shows that the handler really ran.
        QVERIFY2(controller->isStalled(), name);

        controller->setStalled(false);
        switch (row.kind) {
        case Kind::StreamStart:
        case Kind::OpenStream:
            // One row's stream opens only now, while the other's was open all along; after this
            // both can be checked alike.
            QVERIFY2(controller->waitForOpenStreams(eventsPath, 1, 5s), name);
            event.mutable_accountcreated()->set_username("after");
            QCOMPARE(controller->push(eventsPath, event), 1);
            QVERIFY2(events->Read(&received), name);
            // The first event read is the one pushed after the release, so "during" was dropped
            // and did not wait in the stream.
            QCOMPARE(received.accountcreated().username(), std::string("after"));
            streamContext.TryCancel();
            break;
        case Kind::GivenUp:
            break;
        default:
            // Waits with a bound before asking for the result, because get alone would block
            // without limit.
            QVERIFY2(answered.wait_for(10s) == std::future_status::ready, name);
            QVERIFY2(answered.get(), name);
        }
        // Once released, it answers at once again.
        grpc::ClientContext next;
        limit(next);
        Norvex::Status::GetUdpPortReply reply;
        QVERIFY2(status->GetUdpPort(&next, {}, &reply).ok(), name);
    }
    controller->setHandler({});
}

// The link holds every byte for its delay each way: a round trip takes at least twice the delay,
// a pushed message at least the delay. TLS passes, and the certificate holds for the address dialled.
void TestControllerDouble::linkDelaysEachWay()
{
    struct Row
    {
        const char* name;
        std::chrono::milliseconds delay;
    };
    const Row rows[] = {{"near", 40ms}, {"far", 200ms}};
    const std::string eventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
    for (const Row& row : rows) {
        DelayedLink link(controller->target(), row.delay);
        QVERIFY2(link.start(), row.name);
        QVERIFY(link.port() > 0 && link.port() != controller->port());
        const std::string accessToken = token();
        // The last argument is the address to dial: the client connects to the link, which passes
        // the bytes on to the double.
        auto channel = controller->createChannel([accessToken] { return accessToken; }, {}, {}, link.target());
        auto status = Norvex::Status::GrpcService::NewStub(channel);
        auto auth = Norvex::Auth::GrpcService::NewStub(channel);
        const auto roundTrip = [&] {
            grpc::ClientContext context;
            limit(context);
            Norvex::Status::GetUdpPortReply reply;
            const auto start = std::chrono::steady_clock::now();
            const bool ok = status->GetUdpPort(&context, {}, &reply).ok();
            // A failed call gives a negative time, which is below every bound it is compared with,
            // so failure and too short a delay both fail the check.
            return ok ? std::chrono::steady_clock::now() - start : std::chrono::steady_clock::duration(-1);
        };
        // The first call opens the connection and its TLS session through the link.
        QVERIFY2(roundTrip() >= 4 * row.delay, row.name);
        // The connection is up by now, so this call needs one trip each way: at least 80 ms in the
        // near row and 400 ms in the far one.
        QVERIFY2(roundTrip() >= 2 * row.delay, row.name);
        // One accepted and one open connection after two calls: the channel used its connection
        // again, so the second time did not include another handshake.
        QCOMPARE(link.acceptedConnections(), 1);
        QCOMPARE(link.openConnections(), 1);

        grpc::ClientContext streamContext;
        limit(streamContext);
        auto events = auth->GetEvents(&streamContext, {});
        QVERIFY(controller->waitForOpenStreams(eventsPath, 1, 5s));
        Norvex::Auth::Event event;
        event.mutable_accountcreated()->set_username("far");
        // Taken before the push, so the measured time cannot come out shorter than the real one.
        const auto pushed = std::chrono::steady_clock::now();
        QCOMPARE(controller->push(eventsPath, event), 1);
        Norvex::Auth::Event received;
        QVERIFY(events->Read(&received));
        QVERIFY2(std::chrono::steady_clock::now() - pushed >= row.delay, row.name);
        QCOMPARE(received.accountcreated().username(), std::string("far"));
        streamContext.TryCancel();
    }
}

// A cut drops every connection at once; a refusing link lets none through until it stops refusing.
void TestControllerDouble::linkCutDropsAndRefuses()
{
    DelayedLink link(controller->target(), 20ms);
    QVERIFY(link.start());
    const std::string accessToken = token();
    auto channel = controller->createChannel([accessToken] { return accessToken; }, {}, {}, link.target());
    auto auth = Norvex::Auth::GrpcService::NewStub(channel);
    auto status = Norvex::Status::GrpcService::NewStub(channel);
    // The argument chooses between failing at once while there is no connection and waiting for
    // one until the deadline.
    const auto udpPort = [&](bool waitForReady) {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + 10s);
        context.set_wait_for_ready(waitForReady);
        Norvex::Status::GetUdpPortReply reply;
        return status->GetUdpPort(&context, {}, &reply).error_code();
    };
    const std::string eventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
    grpc::ClientContext streamContext;
    limit(streamContext);
    auto events = auth->GetEvents(&streamContext, {});
    QVERIFY(controller->waitForOpenStreams(eventsPath, 1, 5s));
    QCOMPARE(link.openConnections(), 1);

    // Refusing is switched on before the cut. The other way round, the client could connect again
    // between the two calls.
    link.setRefusing(true);
    link.cut();
    Norvex::Auth::Event event;
    QVERIFY(!events->Read(&event));
    QCOMPARE(events->Finish().error_code(), grpc::StatusCode::UNAVAILABLE);
    // The double sees its client go as well.
    QVERIFY(waitUntil([&] { return controller->openStreams(eventsPath) == 0; }));
    // Does not wait for a connection, so it shows the outage itself.
    QCOMPARE(udpPort(false), grpc::StatusCode::UNAVAILABLE);
    // At least one, as the client may try again several times on its own; the exact number depends
    // on its timing. The accepted count stays at 1, since refused connections are not part of it.
    QVERIFY(link.refusedConnections() >= 1);
    QCOMPARE(link.acceptedConnections(), 1);

    link.setRefusing(false);
    // Waits for the channel to connect, because the client may still be pausing after its refused
    // attempts.
    QCOMPARE(udpPort(true), grpc::StatusCode::OK);
    QCOMPARE(link.acceptedConnections(), 2);

    // A refusal with an end lifts by itself. A call sent before the client saw the reset would
    // fail with the connection, so the test waits for the channel to see it.
    QCOMPARE(channel->GetState(false), GRPC_CHANNEL_READY);
    // Cuts the connection and refuses new ones for 300 ms, with no call needed to end the refusal.
    link.cut(300ms);
    QVERIFY(channel->WaitForStateChange(GRPC_CHANNEL_READY, std::chrono::system_clock::now() + 10s));
    QCOMPARE(udpPort(true), grpc::StatusCode::OK);
    QCOMPARE(link.acceptedConnections(), 3);
}

// A lossy link holds about the fraction of chunks asked a further while, and what is behind a held
// chunk waits for it: every byte arrives, in order, as over TCP; with none asked nothing is late.
void TestControllerDouble::linkHoldsSomeChunksLongerInOrder()
{
    // The fraction of chunks to be held; the row with 0 is the control that shows nothing is late
    // on its own.
    struct Row
    {
        const char* name;
        double fraction;
    };
    const Row rows[] = {{"none", 0.0}, {"a tenth", 0.1}};
    // 300 messages of 64 bytes, 19200 bytes in all. At one every 2 ms they take a little over half
    // a second to send.
    constexpr int Messages = 300;
    constexpr size_t Size = 64;
    // The range of a hold. The shortest is also the mark for lateness below, so it must stay well
    // above the ordinary delay on a local connection.
    const auto shortest = 300ms;
    const auto longest = 500ms;
    using Clock = std::chrono::steady_clock;
    for (const Row& row : rows) {
        // A plain TCP server behind the link.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        // The port was left at 0, so the system picked a free one at bind; this reads it back for
        // the link's target.
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        DelayedLink link("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
        // Set before the link starts, so the first chunk already falls under it.
        link.setHolds(row.fraction, shortest, longest, 7);
        QVERIFY2(link.start(), row.name);

        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in linkAddress = address;
        linkAddress.sin_port = htons(uint16_t(link.port()));
        QVERIFY(::connect(client, reinterpret_cast<sockaddr*>(&linkAddress), sizeof linkAddress) == 0);
        pollfd waiting{listener, POLLIN, 0};
        // Waits for the link's connection to the server with a bound, because accept alone would
        // block for as long as none comes.
        QVERIFY2(::poll(&waiting, 1, 10000) == 1, row.name);
        const int server = ::accept(listener, nullptr, nullptr);
        QVERIFY(server >= 0);

        // The server reads to the end, noting when each message is whole.
        std::string received;
        std::vector<Clock::time_point> arrived;
        // Reading has a thread of its own so that arrival times are taken while messages are still
        // being sent. It writes the two containers above, which the test must not touch until the
        // thread is joined.
        std::thread reader([&] {
            char buffer[4096];
            pollfd readable{server, POLLIN, 0};
            while (::poll(&readable, 1, 10000) == 1) {
                const ssize_t count = ::recv(server, buffer, sizeof buffer, 0);
                if (count <= 0)
                    break;
                received.append(buffer, size_t(count));
                // TCP keeps no message borders: one read may bring part of a message or several.
                // With 130 bytes received in total, two messages are whole and get their times,
                // and the third waits for its remaining 62 bytes.
                while (arrived.size() < received.size() / Size)
                    arrived.push_back(Clock::now());
            }
        });
        std::string sent;
        std::vector<Clock::time_point> sentAt;
        for (int index = 0; index < Messages; ++index) {
            std::string message(Size, char('a' + index % 26));
            // Puts the index into the first bytes. The letters repeat every 26 messages, so
            // without it two swapped messages could look the same.
            std::memcpy(message.data(), &index, sizeof index);
            sentAt.push_back(Clock::now());
            // MSG_NOSIGNAL turns a broken connection into an error return instead of a signal that
            // would end the program. The loop then stops, and the size check after the join
            // reports it.
            if (::send(client, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size()))
                break;
            sent += message;
            // Keeps messages apart, so that most of them pass the link as chunks of their own
            // instead of being merged.
            std::this_thread::sleep_for(2ms);
        }
        ::shutdown(client, SHUT_WR);
        // Joined before any check is made: a failed check returns from the test, and destroying a
        // thread that is still joinable would end the program.
        reader.join();
        ::close(server);
        ::close(client);
        ::close(listener);

        QCOMPARE(sent.size(), Messages * Size);
        // Equal content also means that all 300 messages were timed, so indexing the arrival times
        // below stays in range.
        QVERIFY2(received == sent, row.name);
        int late = 0;
        for (int index = 0; index < Messages; ++index)
            late += arrived[size_t(index)] - sentAt[size_t(index)] >= shortest ? 1 : 0;
        const int relayed = link.relayedChunks();
        const int held = link.heldChunks();
        // Some merging of messages is accepted, but with fewer than 150 chunks the share of held
        // ones would say too little.
        QVERIFY2(relayed >= Messages / 2, qPrintable(QString::number(relayed)));
        if (row.fraction == 0.0) {
            QCOMPARE(held, 0);
            QCOMPARE(late, 0);
        } else {
            const double expected = row.fraction * relayed;
            // With 300 chunks and a tenth asked, 30 are expected and 15 to 45 pass. The basis is
            // the number of chunks relayed, not of messages, since the link decides for each
            // chunk.
            QVERIFY2(held >= 0.5 * expected && held <= 1.5 * expected,
                     qPrintable(QStringLiteral("%1 of %2 held").arg(held).arg(relayed)));
            // Each held chunk came late (what waited behind it too, mostly).
            QVERIFY2(late >= held, qPrintable(QStringLiteral("%1 late, %2 held").arg(late).arg(held)));
        }
    }
}

NORVEX_GUILESS_TEST_MAIN(TestControllerDouble)
#include "tst_controllerdouble.moc"
