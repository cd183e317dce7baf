/*
 * Tests the gRPC credentials plug-in that adds the login's access token to a call's metadata. One
 * test goes the whole way, from a service call through the channel to the metadata the controller
 * recorded; the others call GetMetadata directly on a map they fill themselves. The plug-in finds
 * the token through a shared Source made from the service manager, so the tests also let the
 * service, the source and the manager go, and change the token while other threads read it.
 */
#include "connection/ClientAuthenticator.h"
#include "connection/ClientChannel.h"

#include "AuthControllerFixture.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

const std::string Service = "/Zelvorin.Norvex.Auth.GrpcService/";
using Metadata = std::multimap<grpc::string, grpc::string>;

// Lets begin and end below return a default iterator each, so the context shows an empty range of
// properties.
struct NoProperty : grpc::AuthPropertyIterator
{
};

// The plug-in does not look at the connection's properties; gRPC hands it one all the same.
class NoAuthContext : public grpc::AuthContext
{
public:
    bool IsPeerAuthenticated() const override { return true; }
    std::vector<grpc::string_ref> GetPeerIdentity() const override { return {}; }
    std::string GetPeerIdentityPropertyName() const override { return {}; }
    std::vector<grpc::string_ref> FindPropertyValues(const std::string&) const override { return {}; }
    grpc::AuthPropertyIterator begin() const override { return NoProperty(); }
    grpc::AuthPropertyIterator end() const override { return NoProperty(); }
    void AddProperty(const std::string&, const grpc::string_ref&) override {}
    bool SetPeerIdentityPropertyName(const std::string&) override { return false; }
};

// Collects every entry under the key, since metadata is a multimap. That keeps three cases apart:
// no token gives an empty list, an empty token gives a list with one empty string, and a token
// added twice gives two entries.
std::vector<std::string> tokensOf(const RecordedCall& call)
{
    std::vector<std::string> result;
    const auto [first, last] = call.metadata.equal_range("accesstoken");
    for (auto entry = first; entry != last; ++entry)
        result.push_back(entry->second);
    return result;
}

} // namespace

class TestClientAuthenticator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void callsCarryTheToken_data();
    void callsCarryTheToken();
    void metadataEntry_data();
    void metadataEntry();
    void serviceIsHeldWeakly();
    void releasedSourceReachesNoManager();
    void readsAreConsistentWhileTheTokenChanges();

private:
    AuthServiceSession session;
};

void TestClientAuthenticator::init()
{
    QVERIFY(session.start());
}

void TestClientAuthenticator::cleanup()
{
    session.stop();
}

void TestClientAuthenticator::callsCarryTheToken_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("method");
    // Three phases by four methods make twelve rows; Logout is added below for the logged-in phase
    // alone.
    for (const char* phase : {"before login", "logged in", "after logout"}) {
        for (const char* method : {"Login", "GetUserAccounts", "DeleteUser", "GetEvents"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(phase, method))) << phase << method;
    }
    // clang-format off
    QTest::newRow("logged in, Logout") << "logged in" << "Logout";
    // clang-format on
}

// Login carries no token; every other call exactly one: the login's, or empty without one.
void TestClientAuthenticator::callsCarryTheToken()
{
    QFETCH(QString, phase);
    QFETCH(QString, method);
    ClientChannel channel(session.manager.get());
    channel.connectToHost(QString::fromStdString(session.controller->target()));
    if (phase != "before login")
        QCOMPARE(session.auth->login("admin", "secret").code(), 0);
    // Read before the logout below, so in the "after logout" rows it still holds the token that
    // must no longer be sent.
    const std::string token = session.auth->accessToken().token();
    if (phase == "after logout")
        QCOMPARE(session.auth->logout().code(), 0);
    // Forgets the login and logout that set up the phase. Without this the row "logged in, Login"
    // would find two Login calls where exactly one is expected.
    session.controller->clearCalls();

    QList<Norvex::Auth::UserAccount> accounts;
    if (method == "Login")
        session.auth->login("admin", "secret");
    else if (method == "GetUserAccounts")
        session.auth->getUserAccounts(accounts);
    else if (method == "DeleteUser")
        session.auth->deleteUser("nobody");
    else if (method == "Logout")
        session.auth->logout();
    else
        channel.startAsyncStreams();
    const std::string path = Service + method.toStdString();
    // Refused calls are recorded too, without their request.
    QTRY_VERIFY(!session.controller->calls(path).empty());
    const std::vector<RecordedCall> calls = session.controller->calls(path);
    QCOMPARE(int(calls.size()), 1);
    std::vector<std::string> expected;
    // For example, "GetEvents, after logout" expects one empty string although token is not empty,
    // while Login expects no entry in any phase.
    if (method != "Login")
        expected.push_back(phase == "logged in" ? token : std::string());
    QCOMPARE(tokensOf(calls.front()), expected);
    // Makes sure the login really issued a token; with an empty one the "logged in" rows could not
    // be told from the others.
    QCOMPARE(token.empty(), phase == "before login");
}

void TestClientAuthenticator::metadataEntry_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QStringList>("expected");
    // Each row starts from a map that already holds "stale". Nobody logs in during this test, so
    // the replacement is the empty token, and the other two rows must leave the entry as it was.
    QTest::newRow("stale entry replaced") << "GetStatus" << true << QStringList({""});
    QTest::newRow("login left alone") << "Login" << true << QStringList({"stale"});
    QTest::newRow("no authentication service") << "GetStatus" << false << QStringList({"stale"});
}

void TestClientAuthenticator::metadataEntry()
{
    QFETCH(QString, method);
    QFETCH(bool, registered);
    QFETCH(QStringList, expected);
    // A manager with no service registered: the plug-in finds no token to give, yet must still
    // report OK.
    Common::ServiceManager empty;
    ClientAuthenticator authenticator(
        std::make_shared<ClientAuthenticator::Source>(registered ? session.manager.get() : &empty));
    Metadata metadata{{"accesstoken", "stale"}, {"other", "kept"}};
    // A string_ref does not own its characters, so the name needs a variable that outlives the
    // call.
    const std::string name = method.toStdString();
    const grpc::Status status = authenticator.GetMetadata("https://127.0.0.1/Zelvorin.Norvex.Status.GrpcService",
                                                          grpc::string_ref(name), NoAuthContext(), &metadata);
    QVERIFY(status.ok());
    QStringList values;
    const auto [first, last] = metadata.equal_range("accesstoken");
    for (auto entry = first; entry != last; ++entry)
        values << QString::fromStdString(entry->second);
    QCOMPARE(values, expected);
    QCOMPARE(int(metadata.count("other")), 1);
}

// Once the manager lets the service go, the plug-in must not keep it alive on a gRPC thread.
void TestClientAuthenticator::serviceIsHeldWeakly()
{
    ClientAuthenticator authenticator(std::make_shared<ClientAuthenticator::Source>(session.manager.get()));
    Metadata metadata;
    // Asking once while the service lives makes the plug-in look it up, which is when it could
    // come to hold on to it.
    QVERIFY(authenticator.GetMetadata("", "GetStatus", NoAuthContext(), &metadata).ok());
    QCOMPARE(int(metadata.count("accesstoken")), 1);
    QVERIFY(session.auth);
    session.manager.reset();
    // The session's pointer turns null when the service is deleted, so this shows that the
    // manager's reference was the last one, with the authenticator still in scope.
    QVERIFY(!session.auth);
}

// gRPC may ask the plug-in for a call that ends after the channel and its manager went: once
// the source is released, a look-up adds nothing and touches no manager.
void TestClientAuthenticator::releasedSourceReachesNoManager()
{
    auto manager = std::make_unique<Common::ServiceManager>();
    const auto source = std::make_shared<ClientAuthenticator::Source>(manager.get());
    ClientAuthenticator authenticator(source);
    Metadata before;
    QVERIFY(authenticator.GetMetadata("", "GetStatus", NoAuthContext(), &before).ok());
    // The order matters: the source was given a bare pointer to the manager, so it is released
    // before the manager is destroyed.
    source->release();
    manager.reset();
    Metadata after{{"other", "kept"}};
    QVERIFY(authenticator.GetMetadata("", "GetStatus", NoAuthContext(), &after).ok());
    QCOMPARE(int(after.count("accesstoken")), 0);
    QCOMPARE(int(after.count("other")), 1);
}

// gRPC's threads read the token while the GUI thread logs in and out: each read is whole.
void TestClientAuthenticator::readsAreConsistentWhileTheTokenChanges()
{
    // The channel carries the logins and logouts to the controller; the readers ask a separate
    // plug-in made from the same manager.
    ClientChannel channel(session.manager.get());
    channel.connectToHost(QString::fromStdString(session.controller->target()));
    ClientAuthenticator authenticator(std::make_shared<ClientAuthenticator::Source>(session.manager.get()));
    std::atomic_bool done{false};
    std::atomic_int reads{0};
    std::mutex seenMutex;
    std::set<std::string> seen;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                Metadata metadata;
                authenticator.GetMetadata("", "GetStatus", NoAuthContext(), &metadata);
                // Locked only after the look-up, so that the look-ups themselves overlap with each
                // other and with the login and logout; the mutex guards just the shared set.
                std::lock_guard lock(seenMutex);
                // Relies on the service staying registered throughout: the entry is then present
                // even when logged out, with an empty value.
                seen.insert(metadata.find("accesstoken")->second);
                ++reads;
            }
        });
    }
    // Starts with the empty string, which is what a reader gets before the first login and between
    // the rounds.
    std::set<std::string> issued{std::string()};
    for (int round = 0; round < 5; ++round) {
        QCOMPARE(session.auth->login("admin", "secret").code(), 0);
        // Has to be read before the logout, which clears the token.
        issued.insert(session.auth->accessToken().token());
        QCOMPARE(session.auth->logout().code(), 0);
    }
    // The readers are joined before seen is walked below, so no lock is needed there.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    // Without a single read the loop below would pass over an empty set and prove nothing.
    QVERIFY(reads > 0);
    // Nothing but the tokens the logins gave, or none.
    for (const std::string& value : seen)
        QVERIFY(issued.count(value) == 1);
}

NORVEX_GUILESS_TEST_MAIN(TestClientAuthenticator)
#include "tst_clientauthenticator.moc"
