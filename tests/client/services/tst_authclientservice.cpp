/*
 * Runs the auth client service against a controller double and checks both what the client reports
 * and which calls the double recorded. Each data row gets its own controller, service manager,
 * service and channel from init(), and cleanup() takes them down in the reverse order. A test
 * usually scripts the double's replies, connects, logs in and starts the streams, in that order,
 * because a script has to be in place before the call it is meant for. Keep-alives need a login
 * and running streams together, so the tests that count them set up both first.
 */
#include "services/AuthClientService.h"
#include "connection/ClientChannel.h"
#include "connection/ControllerWatch.h"
#include "connection/LivenessCheck.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "ControllerDouble.h"
#include "auth.pb.h"
#include "service/ServiceManager.h"
#include "LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTest>

#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using Norvex::Auth::UserAccount;

namespace {

// Ends in a slash so that a method name can be appended to form the gRPC path. It has to stay
// above the constants built from it: within one source file, globals are initialised in the order
// of their definition.
const std::string Service = "/Zelvorin.Norvex.Auth.GrpcService/";
const std::string LoginPath = Service + "Login";
const std::string KeepAlivePath = Service + "KeepAlive";
const std::string AuthEvents = Service + "GetEvents";
const std::string AccountsPath = Service + "GetUserAccounts";

// Fills every field set here with a fixed value apart from name and role, so two accounts made
// with the same arguments serialise to the same bytes.
UserAccount account(const char* username, Norvex::Auth::UserRole role = Norvex::Auth::USER_ROLE_VIEW)
{
    UserAccount result;
    result.set_username(username);
    result.set_firstname("First");
    result.set_lastname("Last");
    result.set_role(role);
    result.set_lastlogin(1700000000);
    return result;
}

using AccountCase = OutcomeCase<AuthClientService>;

// The calls that change accounts, each with the request it must send.
const std::vector<AccountCase>& accountCases()
{
    using namespace Norvex::Auth;
    // These calls hand back nothing but a status, so all cases share this default reply and their
    // lambdas leave the QVariantList unused.
    const auto done = shared(Zelvorin::StatusReply());
    // Built once and kept for the whole run: accountCalls() picks its case by index, so the order
    // must be the same when the rows are added and when they run.
    static const std::vector<AccountCase> cases = {
        {"createUser",
         [](AuthClientService& s, QVariantList&) { return s.createUser("new", "First", "Last", USER_ROLE_OPERATE); },
         "CreateUser", shared<CreateUserRequest>([](auto& m) {
             m.set_username("new");
             m.set_firstname("First");
             m.set_lastname("Last");
             m.set_role(USER_ROLE_OPERATE);
         }),
         done},
        {"updateUserName",
         [](AuthClientService& s, QVariantList&) { return s.updateUserName("viewer", "First", "Last"); },
         "UpdateUserName", shared<UpdateUserNameRequest>([](auto& m) {
             m.set_username("viewer");
             m.set_firstname("First");
             m.set_lastname("Last");
         }),
         done},
        {"updateUserRole",
         [](AuthClientService& s, QVariantList&) { return s.updateUserRole("viewer", USER_ROLE_ADMIN); },
         "UpdateUserRole", shared<UpdateUserRoleRequest>([](auto& m) {
             m.set_username("viewer");
             m.set_role(USER_ROLE_ADMIN);
         }),
         done},
        {"deleteUser", [](AuthClientService& s, QVariantList&) { return s.deleteUser("viewer"); }, "DeleteUser",
         shared<DeleteUserRequest>([](auto& m) { m.set_username("viewer"); }), done},
        {"changePassword",
         [](AuthClientService& s, QVariantList&) { return s.changePassword("admin", "secret", "next", "next"); },
         "ChangePassword", shared<ChangePasswordRequest>([](auto& m) {
             m.set_username("admin");
             m.set_currentpassword("secret");
             m.set_newpassword("next");
             m.set_confirmpassword("next");
         }),
         done},
        {"resetPassword", [](AuthClientService& s, QVariantList&) { return s.resetPassword("viewer", "next", "next"); },
         "ResetPassword", shared<ResetPasswordRequest>([](auto& m) {
             m.set_username("viewer");
             m.set_newpassword("next");
             m.set_confirmpassword("next");
         }),
         done},
    };
    return cases;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each test function, so
// no login, script or recorded call carries over from one row to the next.
class TestAuthClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void operationsWithoutChannel_data();
    void operationsWithoutChannel();
    void login_data();
    void login();
    void accountCalls_data();
    void accountCalls();
    void tokenEndsWithTheLogin_data();
    void tokenEndsWithTheLogin();
    void aGrantIsKeptOnlyOnItsOwnConnection();
    void getUserAccounts_data();
    void getUserAccounts();
    void events_data();
    void events();
    void keepAliveRunsOnlyWhileLoggedInWithStreams_data();
    void keepAliveRunsOnlyWhileLoggedInWithStreams();
    void keepAliveOncePerSecond();
    void keepAliveGoesOnWhileTheGuiThreadIsBusy();
    void unansweredKeepAliveMarksTheControllerNotAnswering();
    void loginThatRanOutLeavesNoMark();
    void onlyCodeSevenAsksForLogin_data();
    void onlyCodeSevenAsksForLogin();
    void endedStreamIsLoggedAndClientStaysUsable();
    void secretsNeverLogged();

private:
    void connectToController();
    // Counts what the controller received, not what the client meant to send, from the start of
    // the row or the last clearCalls().
    int keepAlives() const { return int(controller->calls(KeepAlivePath).size()); }
    Core::Status run(const QString& operation, QList<UserAccount>& accounts);

    // The working directory belongs to the whole process, so it is remembered here and restored
    // after each row.
    QString originalDirectory;
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<Common::ServiceManager> manager;
    // Not owned here: the QPointer turns null once the service is destroyed, where a plain pointer
    // would dangle.
    QPointer<AuthClientService> auth;
    // Declared after the manager and the controller because members are destroyed in reverse
    // order: the channel goes before what it uses, just as in cleanup().
    std::unique_ptr<ClientChannel> channel;
};

void TestAuthClientService::initTestCase()
{
    originalDirectory = QDir::currentPath();
    // The connection's own lines are quiet by default; these tests read them.
    QLoggingCategory::setFilterRules(QStringLiteral("norvex.connection.debug=true"));
    // Installed once for the whole run, so captured lines pile up across tests until
    // LogCapture::clear() is called.
    LogCapture::install();
}

void TestAuthClientService::cleanupTestCase()
{
    LogCapture::uninstall();
    QDir::setCurrent(originalDirectory);
}

void TestAuthClientService::init()
{
    ControllerDouble::Options options;
    options.directory = directory.path().toStdString();
    // Name, password and role: the 3 and the 1 are the roles that the rows of login_data() expect
    // back for "admin" and "viewer".
    options.accounts = {{"admin", "secret", 3}, {"viewer", "look", 1}};
    controller = std::make_unique<ControllerDouble>(options);
    QVERIFY(controller->start());
    // From here on relative paths resolve inside the temporary directory instead of wherever the
    // test was started.
    QVERIFY(QDir::setCurrent(directory.path()));
    manager = std::make_unique<Common::ServiceManager>();
    auto* service = new AuthClientService(manager.get());
    auth = service;
    QVERIFY(manager->registerService(service));
    channel = std::make_unique<ClientChannel>(manager.get());
}

void TestAuthClientService::cleanup()
{
    // The channel was built on the manager, so it goes first. The controller goes last and can
    // still take calls the client makes while it closes.
    channel.reset();
    manager.reset();
    controller.reset();
    QDir::setCurrent(originalDirectory);
}

// Calls made while the channel is still connecting wait for it, so no need to wait for READY.
void TestAuthClientService::connectToController()
{
    channel->connectToHost(QString::fromStdString(controller->target()));
}

// Turns a row's name into a call with fixed arguments that fit the accounts set up in init(). Only
// "getUserAccounts" touches the list that is passed in.
Core::Status TestAuthClientService::run(const QString& operation, QList<UserAccount>& accounts)
{
    using namespace Norvex::Auth;
    if (operation == "login")
        return auth->login("admin", "secret");
    if (operation == "logout")
        return auth->logout();
    if (operation == "getUserAccounts")
        return auth->getUserAccounts(accounts);
    if (operation == "createUser")
        return auth->createUser("new", "First", "Last", USER_ROLE_OPERATE);
    if (operation == "updateUserName")
        return auth->updateUserName("viewer", "First", "Last");
    if (operation == "updateUserRole")
        return auth->updateUserRole("viewer", USER_ROLE_ADMIN);
    if (operation == "deleteUser")
        return auth->deleteUser("viewer");
    if (operation == "changePassword")
        return auth->changePassword("admin", "secret", "next", "next");
    if (operation == "resetPassword")
        return auth->resetPassword("viewer", "next", "next");
    // qFatal() ends the process, so a misspelt name cannot pass as a result, and no return is
    // needed after it.
    qFatal("unknown operation");
}

void TestAuthClientService::operationsWithoutChannel_data()
{
    QTest::addColumn<QString>("operation");
    for (const char* operation : {"login", "logout", "getUserAccounts", "createUser", "updateUserName",
                                  "updateUserRole", "deleteUser", "changePassword", "resetPassword"})
        QTest::newRow(operation) << operation;
}

// Before a channel and after it is dropped nothing is sent, and the stored login is left as it was.
void TestAuthClientService::operationsWithoutChannel()
{
    QFETCH(QString, operation);
    // The entry has to survive both halves of the test. With a channel getUserAccounts() empties
    // the list before reading; without one it must leave it alone.
    QList<UserAccount> accounts{account("kept")};
    Core::Status result = run(operation, accounts);
    QCOMPARE(result.code(), 1);
    QCOMPARE(result.message(), QString());
    QVERIFY(auth->accessToken().token().empty());

    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    // A copy to compare with later; the login stored in the service may change in between.
    const std::string token = auth->accessToken().token();
    QVERIFY(!token.empty());
    // Takes the channel away without reporting a lost connection. onChannelDisconnected() would
    // also clear the token, which this test needs to stay.
    auth->setChannel(nullptr);
    // Forgets the login just made, so that the count of 0 at the end speaks only of the operation
    // under test.
    controller->clearCalls();
    result = run(operation, accounts);
    QCOMPARE(result.code(), 1);
    QCOMPARE(result.message(), QString());
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first().username(), std::string("kept"));
    // Holds for "login" and "logout" as well: with no channel neither gets as far as clearing the
    // stored login.
    QCOMPARE(auth->accessToken().token(), token);
    QCOMPARE(int(controller->calls().size()), 0);
}

void TestAuthClientService::login_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    // Names the reply that login() prepares for the second login; empty leaves the double to check
    // the password itself.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("tokenUser");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("hasToken");

    // clang-format off
    QTest::newRow("administrator") << "admin" << "secret" << "" << 0 << "" << "admin" << 3 << true;
    QTest::newRow("viewer") << "viewer" << "look" << "" << 0 << "" << "viewer" << 1 << true;
    QTest::newRow("wrong password") << "admin" << "guess" << "" << 9 << "Invalid user name or password" << ""
                                    << 0 << false;
    QTest::newRow("unknown user") << "nobody" << "secret" << "" << 9 << "Invalid user name or password" << ""
                                  << 0 << false;
    // The reply's code decides, not the presence of a token: with code 10 the token sent along
    // must not be stored.
    QTest::newRow("refused with a token") << "admin" << "secret" << "refusedWithToken" << 10 << "Busy" << ""
                                          << 0 << false;
    // The opposite case: the call succeeds, yet there is nothing to store, so user name and role
    // stay empty and 0.
    QTest::newRow("accepted without a token") << "admin" << "secret" << "noToken" << 0 << "" << "" << 0 << false;
    QTest::newRow("transport failure") << "admin" << "secret" << "unavailable" << 8
                                       << "The connection to the controller was lost (controller away)" << ""
                                       << 0 << false;
    QTest::newRow("permission denied") << "admin" << "secret" << "denied" << 9 << "Permission Denied!" << ""
                                       << 0 << false;
    // clang-format on
}

void TestAuthClientService::login()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, script);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, tokenUser);
    QFETCH(int, role);
    QFETCH(bool, hasToken);

    connectToController();
    // A login held before is cleared when the next one is sent, whatever its outcome.
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    CallScript call;
    if (script == "refusedWithToken") {
        Norvex::Auth::LoginReply reply;
        reply.mutable_token()->set_token("not for you");
        reply.mutable_token()->set_username("admin");
        call.reply = shared(reply);
        call.statusCode = 10;
        call.description = "Busy";
    } else if (script == "noToken") {
        // No reply message is set, so the success arrives without a token in it.
        call.statusCode = 0;
    } else if (script == "unavailable") {
        call.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller away");
    } else if (script == "denied") {
        call.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no");
    }
    // Set only after the first login, which therefore gets the double's own answer; the script
    // meets the second one.
    if (!script.isEmpty())
        controller->script(LoginPath, call);

    const Core::Status result = auth->login(username, password);
    QCOMPARE(transportCode(result), code);
    QCOMPARE(result.message(), message);
    // For the failing rows the empty token shows that the first login was cleared. With "wrong
    // password", "admin" with role 3 was held, the second login returns 9, and afterwards the name
    // is empty and the role 0.
    const Norvex::Auth::AccessToken token = auth->accessToken();
    QCOMPARE(QString::fromStdString(token.username()), tokenUser);
    QCOMPARE(int(token.role()), role);
    QCOMPARE(!token.token().empty(), hasToken);
    const auto logins = controller->calls(LoginPath);
    // The login that set the scene and the one under test; back() is the latter.
    QCOMPARE(int(logins.size()), 2);
    // Requests are recorded as plain protobuf messages. The cast is valid because the calls were
    // selected by LoginPath, whose request type is LoginRequest.
    const auto& request = static_cast<const Norvex::Auth::LoginRequest&>(*logins.back().requests.at(0));
    QCOMPARE(QString::fromStdString(request.username()), username);
    QCOMPARE(QString::fromStdString(request.password()), password);
}

void TestAuthClientService::accountCalls_data()
{
    addOutcomeRows(accountCases());
}

// Each account call sends its fields and returns the controller's answer or the transport's.
void TestAuthClientService::accountCalls()
{
    QFETCH(int, row);
    QFETCH(int, outcome);
    // Handed over as a callable, so checkOutcome() decides at which point the login happens.
    const auto logIn = [this] {
        connectToController();
        QCOMPARE(auth->login("admin", "secret").code(), 0);
    };
    checkOutcome(*controller, "Zelvorin.Norvex.Auth.GrpcService", *auth, logIn, accountCases()[size_t(row)],
                 Outcome(outcome), {10, QStringLiteral("No such user")});
}

void TestAuthClientService::tokenEndsWithTheLogin_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("logout") << "logout";
    QTest::newRow("logout that fails") << "failedLogout";
    QTest::newRow("channel lost") << "channelLost";
}

// However the login ends, the token is gone and the keep-alive stops.
void TestAuthClientService::tokenEndsWithTheLogin()
{
    QFETCH(QString, ending);
    QVERIFY(auth->accessToken().token().empty());
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    QVERIFY(!auth->accessToken().token().empty());
    // Without streams no keep-alive would be sent anyway, and the last check would prove nothing.
    // The login is ended before the first tick, so the count is still 0 when the wait begins.
    channel->startAsyncStreams();

    if (ending == "failedLogout") {
        CallScript call;
        call.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        // The controller never confirms this logout. The client must still drop the token, or it
        // would go on sending keep-alives for a login the user has ended.
        controller->script(Service + "Logout", call);
        QCOMPARE(transportCode(auth->logout()), 8);
    } else if (ending == "logout") {
        QCOMPARE(auth->logout().code(), 0);
    } else {
        // Called directly while the channel itself stays connected, so it is the service that has
        // to stop the keep-alive, not a missing connection.
        auth->onChannelDisconnected();
    }
    const Norvex::Auth::AccessToken token = auth->accessToken();
    QVERIFY(token.token().empty());
    QVERIFY(token.username().empty());
    QCOMPARE(int(token.role()), 0);
    // Longer than a tick: none sends a keep-alive any more.
    QVERIFY(!QTest::qWaitFor([this] { return keepAlives() > 0; }, 1600));
}

// A granted login stores nothing until it is kept, and only the connection it came on keeps it;
// one that is not kept is ended with its own token. The disconnect sends no logout without one.
void TestAuthClientService::aGrantIsKeptOnlyOnItsOwnConnection()
{
    connectToController();
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), 10000);
    // requestLogin() only returns the grant; the service holds no token until keep() accepts it.
    // The grant carries its own status, token and logout deadline.
    const LoginGrant stale = auth->requestLogin("admin", "secret");
    QCOMPARE(stale.status.code(), 0);
    QVERIFY(stale.granted());
    QVERIFY(auth->accessToken().token().empty());
    channel->disconnectFromHost();
    QVERIFY(controller->calls(Service + "Logout").empty());

    connectToController();
    // Same controller and same account, but a second connection: a successful grant alone is not
    // enough for keep().
    QVERIFY(!auth->keep(stale));
    QVERIFY(auth->accessToken().token().empty());
    // The service holds no token at this point, so the one to end must come from the grant itself.
    // The next line checks that exactly this token was logged out, and once.
    QCOMPARE(auth->logoutGranted(stale).code(), 0);
    QCOMPARE(controller->loggedOutTokens(), std::vector<std::string>{stale.token.token()});

    // The connection is the right one this time; keep() refuses because the login itself failed.
    const LoginGrant refused = auth->requestLogin("admin", "wrong");
    QVERIFY(refused.status.code() != 0);
    QVERIFY(!refused.granted());
    QVERIFY(!auth->keep(refused));
    const LoginGrant fresh = auth->requestLogin("admin", "secret");
    QVERIFY(auth->keep(fresh));
    QCOMPARE(auth->accessToken().token(), fresh.token.token());
    QCOMPARE(auth->accessToken().username(), "admin");

    // The logout of a grant not kept runs on a pool thread: it waits as long as the grant says,
    // taken with the login, whatever the channel's figures became meanwhile.
    CallLimits limits = channel->limits();
    // The figure has to be in place before requestLogin(), which copies it into the grant.
    limits.logoutDeadline = 400ms;
    channel->watch()->setLimits(limits);
    const LoginGrant late = auth->requestLogin("admin", "secret");
    QVERIFY(late.granted());
    QCOMPARE(late.logoutDeadline, 400ms);
    // Raised after the grant was made. If logoutGranted() read the channel's current figure, it
    // would wait 30 s instead of 400 ms.
    limits.logoutDeadline = 30s;
    channel->watch()->setLimits(limits);
    CallScript silent;
    silent.neverAnswer = true;
    silent.times = 1;
    controller->script(Service + "Logout", silent);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(transportCode(auth->logoutGranted(late)), 8);
    // The bound lies between the two deadlines: far above 400 ms to allow for a slow machine, well
    // below the 30 s that the wrong figure would take.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestAuthClientService::getUserAccounts_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("configured accounts") << QStringList() << 0 << 0 << QStringList({"admin", "viewer"});
    QTest::newRow("streamed in order") << QStringList({"c", "a", "b"}) << 0 << 0 << QStringList({"c", "a", "b"});
    QTest::newRow("empty") << QStringList({}) << 0 << 0 << QStringList();
    // Accounts that arrived before the stream broke stay in the list, so a caller has to look at
    // the status to know whether the list is complete.
    QTest::newRow("failure after two") << QStringList({"a", "b"}) << int(grpc::StatusCode::UNAVAILABLE) << 8
                                       << QStringList({"a", "b"});
}

void TestAuthClientService::getUserAccounts()
{
    QFETCH(QStringList, items);
    QFETCH(int, endCode);
    QFETCH(int, code);
    QFETCH(QStringList, expected);
    // "configured accounts" and "empty" both have no items, so the row's name tells them apart:
    // the first keeps the double's own accounts, the second scripts an empty stream.
    if (!items.isEmpty() || QString(QTest::currentDataTag()) == "empty") {
        std::vector<std::shared_ptr<const google::protobuf::Message>> messages;
        for (const QString& name : items)
            messages.push_back(shared(account(qPrintable(name))));
        controller->setStreamItems(AccountsPath, messages,
                                   grpc::Status(grpc::StatusCode(endCode), endCode ? "cut" : ""));
    }
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    // Read twice: the list is emptied before each read.
    QList<UserAccount> accounts{account("stale")};
    // If the second read appended instead, the first row would give admin, viewer, admin, viewer.
    for (int round = 0; round < 2; ++round) {
        const Core::Status result = auth->getUserAccounts(accounts);
        QCOMPARE(transportCode(result), code);
        QCOMPARE(result.message().isEmpty(), code == 0);
        QStringList names;
        for (const UserAccount& item : accounts)
            names << QString::fromStdString(item.username());
        QCOMPARE(names, expected);
    }
}

void TestAuthClientService::events_data()
{
    // Selects which account field of the event is filled; 0 fills none.
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("signal");
    QTest::newRow("created") << 1 << "userCreated";
    QTest::newRow("updated") << 2 << "userUpdated";
    QTest::newRow("deleted") << 3 << "userDeleted";
    QTest::newRow("nothing set") << 0 << "";
}

void TestAuthClientService::events()
{
    QFETCH(int, member);
    QFETCH(QString, signal);
    QStringList seen;
    QList<UserAccount> accounts;
    // Makes one slot per signal. The name is captured by value because the parameter is gone by
    // the time the slot runs; both lists are captured by reference so that all slots write to the
    // same ones.
    const auto record = [&](const char* name) {
        return [&seen, &accounts, name](const UserAccount& item) {
            seen << QString::fromLatin1(name);
            accounts << item;
        };
    };
    connect(auth.data(), &AuthClientService::userCreated, this, record("userCreated"));
    connect(auth.data(), &AuthClientService::userUpdated, this, record("userUpdated"));
    connect(auth.data(), &AuthClientService::userDeleted, this, record("userDeleted"));
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    channel->startAsyncStreams();
    // Events are pushed only to streams that are open, so one sent before this point could be
    // lost.
    QVERIFY(controller->waitForOpenStreams(AuthEvents, 1, 5s));

    Norvex::Auth::Event event;
    const UserAccount changed = account("changed", Norvex::Auth::USER_ROLE_OPERATE);
    if (member == 1)
        *event.mutable_accountcreated() = changed;
    else if (member == 2)
        *event.mutable_accountupdated() = changed;
    else if (member == 3)
        *event.mutable_accountdeleted() = changed;
    QCOMPARE(controller->push(AuthEvents, event), 1);
    // A marker event after it: once it is seen, the first one has been handled.
    Norvex::Auth::Event marker;
    *marker.mutable_accountcreated() = account("marker");
    QCOMPARE(controller->push(AuthEvents, marker), 1);
    QTRY_VERIFY(!accounts.isEmpty() && accounts.last().username() == "marker");

    // The marker always adds a final "userCreated". The "updated" row expects userUpdated,
    // userCreated; the row with nothing set expects the marker's signal alone, which shows that
    // the empty event raised none.
    const QStringList expected = signal.isEmpty() ? QStringList({"userCreated"}) : QStringList({signal, "userCreated"});
    QCOMPARE(seen, expected);
    // With nothing set, the first account seen is the marker, so there is no changed account to
    // compare. Otherwise the serialised bytes compare the whole message, not just the name.
    if (!signal.isEmpty()) {
        QCOMPARE(accounts.first().SerializeAsString(), changed.SerializeAsString());
    }
}

void TestAuthClientService::keepAliveRunsOnlyWhileLoggedInWithStreams_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("streams");
    QTest::addColumn<bool>("expected");
    QTest::newRow("logged in with streams") << "secret" << true << true;
    QTest::newRow("logged in without streams") << "secret" << false << false;
    QTest::newRow("refused login with streams") << "guess" << true << false;
}

void TestAuthClientService::keepAliveRunsOnlyWhileLoggedInWithStreams()
{
    QFETCH(QString, password);
    QFETCH(bool, streams);
    QFETCH(bool, expected);
    connectToController();
    const Core::Status result = auth->login("admin", password);
    // The login succeeds unless the password is wrong, and only the row with streams but no
    // keep-alive has a wrong one. "secret" without streams gives false or true, so success;
    // "guess" with streams gives false or false, so refusal.
    QCOMPARE(result.code() == 0, expected || !streams);
    if (streams)
        channel->startAsyncStreams();
    // A keep-alive that is expected ends the wait early, so 5 s is only an upper limit. To show
    // that none comes, the full 1.6 s has to pass, which is longer than one tick.
    QCOMPARE(QTest::qWaitFor([this] { return keepAlives() >= 1; }, expected ? 5000 : 1600), expected);
    if (result.code() != 0)
        QVERIFY(auth->accessToken().token().empty());
}

// About one keep-alive a second: never two within one tick, however often the streams restart.
void TestAuthClientService::keepAliveOncePerSecond()
{
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    channel->startAsyncStreams();
    // Each restart must replace the running tick, not add another one beside it. Three ticks side
    // by side would show up as gaps of almost 0 ms.
    channel->restartAsyncStreams();
    channel->restartAsyncStreams();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    for (int count = 1; count <= 4; ++count) {
        // Returns at once if the count has already been reached, so two calls sent together give
        // two nearly equal times.
        QVERIFY(QTest::qWaitFor([&] { return keepAlives() >= count; }, 5000));
        arrivals << clock.elapsed();
    }
    // The times are taken when the polling notices a call, not when it was sent. The limit is
    // therefore 700 ms, not a full second, which leaves room for jitter but still catches a double
    // tick.
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= 700,
                 qPrintable(QStringLiteral("gap %1 ms").arg(arrivals.at(i) - arrivals.at(i - 1))));
    // Each call carries the login's token.
    for (const RecordedCall& call : controller->calls(KeepAlivePath))
        QCOMPARE(call.metadata.find("accesstoken")->second, auth->accessToken().token());
}

// The login is kept alive from the queue thread: a GUI thread that runs no event loop for seconds
// (a long redraw, a modal wait) does not cost the operator the login.
void TestAuthClientService::keepAliveGoesOnWhileTheGuiThreadIsBusy()
{
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    channel->startAsyncStreams();
    QVERIFY(QTest::qWaitFor([this] { return keepAlives() >= 1; }, 5000));
    // Only the difference counts, since the first keep-alive was received while events were still
    // being processed.
    const int before = keepAlives();
    // A plain sleep, because QTest::qWait() would run the event loop and this thread would not be
    // busy at all. About three ticks fit into 3.5 s; the check asks for two, to allow for one
    // falling at the edge.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    QVERIFY2(keepAlives() - before >= 2, qPrintable(QStringLiteral("%1 keep-alives").arg(keepAlives() - before)));
}

// A controller that keeps the connection but answers nothing is found by its silence (here no
// keep-alive and no probe answered, the streams quiet), without any other call having to wait for
// it; a call meanwhile still goes out, and its answer lifts the mark, as a keep-alive answered
// again does.
void TestAuthClientService::unansweredKeepAliveMarksTheControllerNotAnswering()
{
    CallScript silent;
    silent.neverAnswer = true;
    silent.times = 3;
    // Scripted before connecting, so that the very first keep-alive already goes unanswered.
    controller->script(KeepAlivePath, silent);
    silent.times = 2;
    controller->script(LivenessCheck::ProbeMethod, silent);
    // Created before the connection, so the first change it records is the one to "not answering".
    QSignalSpy answering(channel.get(), &ClientChannel::answeringChanged);
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    channel->startAsyncStreams();
    QTRY_VERIFY_WITH_TIMEOUT(channel->watch()->isNotAnswering(), 5000);
    QTRY_COMPARE(answering.count(), 1);
    QCOMPARE(answering.at(0).at(0).toBool(), false);
    QList<UserAccount> accounts;
    QCOMPARE(auth->getUserAccounts(accounts).code(), 0);
    // The mark has to be gone as soon as the call returns. The signal is waited for separately
    // below, as it may need the event loop to arrive.
    QVERIFY(!channel->watch()->isNotAnswering());
    QCOMPARE(int(controller->calls(Service + "GetUserAccounts").size()), 1);
    // At least two, not exactly two: silent replies may still be left in the script, so the mark
    // can come back and be lifted again in the meantime.
    QTRY_VERIFY(answering.count() >= 2);
    QCOMPARE(answering.at(1).at(0).toBool(), true);
    // The keep-alives and probes after the scripted ones are answered.
    QTRY_VERIFY_WITH_TIMEOUT(!channel->watch()->isNotAnswering() && int(controller->calls(KeepAlivePath).size()) > 3,
                             10000);
    QCOMPARE(auth->getUserAccounts(accounts).code(), 0);
}

// A login the controller did not answer runs out in the words of a silent controller; the next
// login's answer shows it answers again, and the reads that follow it go out.
void TestAuthClientService::loginThatRanOutLeavesNoMark()
{
    CallLimits limits = channel->limits();
    // Bounds how long the silent login below blocks the test. The check after connecting makes
    // sure that connecting did not put other limits in its place.
    limits.unaryDeadline = 2500ms;
    channel->watch()->setLimits(limits);
    CallScript silent;
    silent.neverAnswer = true;
    silent.times = 1;
    controller->script(LoginPath, silent);
    connectToController();
    QCOMPARE(channel->limits().unaryDeadline, 2500ms);
    const Core::Status ranOut = auth->login("admin", "secret");
    // Compares the code itself and not transportCode(), since the point is that the login ran out
    // of time rather than lost its link.
    QCOMPARE(ranOut.code(), int(CallOutcome::RanOutCode));
    QCOMPARE(ranOut.message(), QStringLiteral("The controller is not answering"));
    QVERIFY(auth->accessToken().token().empty());
    // The script was good for one call, so this login gets the double's own answer.
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    QVERIFY(!channel->watch()->isNotAnswering());
    QList<UserAccount> accounts;
    QCOMPARE(auth->getUserAccounts(accounts).code(), 0);
    QCOMPARE(auth->updateUserName("viewer", "First", "Last").code(), 0);
    // One call each: the earlier timeout neither held them back nor made the client send them
    // twice.
    QCOMPARE(int(controller->calls(AccountsPath).size()), 1);
    QCOMPARE(int(controller->calls(Service + "UpdateUserName").size()), 1);
}

void TestAuthClientService::onlyCodeSevenAsksForLogin_data()
{
    // Each entry is the answer to one keep-alive: a number is the status code to reply with, a
    // word names a transport failure.
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("expectedSignals");
    // clang-format off
    QTest::newRow("success and another failure") << QStringList({"0", "3"}) << 0;
    QTest::newRow("login required") << QStringList({"7"}) << 1;
    QTest::newRow("login required twice") << QStringList({"7", "7"}) << 2;
    // Losing the link or running out of time says nothing about the login, so only the 7 raises
    // the signal and the count stays at 1.
    QTest::newRow("login required, then transport failures")
        << QStringList({"7", "unavailable", "deadline"}) << 1;
    // clang-format on
}

void TestAuthClientService::onlyCodeSevenAsksForLogin()
{
    QFETCH(QStringList, replies);
    QFETCH(int, expectedSignals);
    // One script per reply, each good for a single call, so the keep-alives use them up in the
    // order of the row. This has to happen before the streams start.
    for (const QString& reply : replies) {
        CallScript call;
        call.times = 1;
        if (reply == "unavailable")
            call.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        else if (reply == "deadline")
            call.neverAnswer = true;
        else
            call.statusCode = reply.toInt();
        controller->script(KeepAlivePath, call);
    }
    int loginRequired = 0;
    // Counted only while this row runs: the service of a row before may still be deleted later.
    QObject row;
    connect(auth.data(), &AuthClientService::loginRequired, &row, [&loginRequired] { ++loginRequired; });
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    channel->startAsyncStreams();
    // One call past the scripted ones: every scripted reply has been handled by then.
    const int needed = int(replies.size()) + 1;
    // Allows 2 s for each keep-alive: three replies need a fourth call, which gives up to 8 s.
    QVERIFY(QTest::qWaitFor([&] { return keepAlives() >= needed; }, 2000 * needed));
    QTRY_COMPARE(loginRequired, expectedSignals);
    // The comparison above stops as soon as the count fits, which for 0 is immediately. Handling
    // the remaining events and comparing again catches a signal too many.
    QCoreApplication::processEvents();
    QCOMPARE(loginRequired, expectedSignals);
}

// A stream that ends by itself is named in the log; calls go on, and a restart reopens it.
void TestAuthClientService::endedStreamIsLoggedAndClientStaysUsable()
{
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    channel->startAsyncStreams();
    QVERIFY(controller->waitForOpenStreams(AuthEvents, 1, 5s));
    QCOMPARE(controller->endStreams(AuthEvents, grpc::Status(grpc::StatusCode::INTERNAL, "event source failed")), 1);
    // Both texts must be in the same line, so that the log ties the reason to the stream that
    // ended. Captured lines from earlier tests do no harm, as no other test here uses this reason.
    const auto logged = [] {
        for (const QString& line : LogCapture::all()) {
            if (line.contains("Auth Event") && line.contains("event source failed"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(logged());

    QList<UserAccount> accounts;
    // The ended stream did not take the connection or the login with it; the two accounts are
    // those configured in init().
    QCOMPARE(auth->getUserAccounts(accounts).code(), 0);
    QCOMPARE(accounts.size(), 2);
    channel->restartAsyncStreams();
    QVERIFY(controller->waitForOpenStreams(AuthEvents, 1, 5s));
}

// Passwords and the token never reach the debug log, through a whole session.
void TestAuthClientService::secretsNeverLogged()
{
    // Drops the lines of earlier tests, so that the search below covers this session alone.
    LogCapture::clear();
    connectToController();
    QCOMPARE(auth->login("admin", "secret").code(), 0);
    const QString token = QString::fromStdString(auth->accessToken().token());
    // Without a real token, the search for it in the log would prove nothing.
    QVERIFY(!token.isEmpty());
    channel->startAsyncStreams();
    QVERIFY(QTest::qWaitFor([this] { return keepAlives() >= 1; }, 5000));
    // A spelling unlikely to turn up by chance; a common word such as "next" could appear in a
    // harmless line.
    QCOMPARE(auth->changePassword("admin", "secret", "n3w-pass", "n3w-pass").code(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(channel->isConnected(), 10000);
    // Comes before the log is read, so that lines written while the session closes are searched
    // too.
    channel->disconnectFromHost();
    const QStringList lines = LogCapture::all();
    // With no captured lines the loop would pass without having checked anything.
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(token), "the token was logged");
        QVERIFY2(!line.contains("secret") && !line.contains("n3w-pass"), "a password was logged");
    }
}

NORVEX_GUILESS_TEST_MAIN(TestAuthClientService)
#include "tst_authclientservice.moc"
