/*
 * Checks the table model of user accounts against a controller whose answers are set in advance.
 * Every test gets a new bench, already connected and logged in, and follows rows along two paths.
 * For a list read, serve sets the accounts, load asks for them and settle comes before the rows
 * are compared. For events, startStreams must come before push, and the rows are then polled
 * because the change arrives through the event loop. Rows are compared by position, so the order
 * of the served accounts matters.
 */
#include "app/UsersModel.h"
#include "services/AuthClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using AccountEvent = Zelvorin::Norvex::Auth::Event;
using Zelvorin::Norvex::Auth::UserAccount;

namespace {

const std::string UsersService = "/Zelvorin.Norvex.Auth.GrpcService/";
const std::string UsersEvents = UsersService + "GetEvents";

// Takes the role as a plain int so that tests can pass values with no role name, such as 17. The
// names derive from the username: "u0" gives "First u0" and "Last u0".
UserAccount account(const char* username, int role, qint64 lastLogin = 0, qint64 lastChange = 0)
{
    UserAccount user;
    user.set_username(username);
    user.set_firstname(std::string("First ") + username);
    user.set_lastname(std::string("Last ") + username);
    user.set_role(Norvex::Auth::UserRole(role));
    user.set_lastlogin(lastLogin);
    user.set_lastpwchange(lastChange);
    return user;
}

// Copies each account into its own stream item, in list order and with duplicates kept, so the
// caller's list need not outlive the call. Call it before load.
void serve(ModelBench& bench, const QList<UserAccount>& accounts)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const UserAccount& user : accounts)
        items.push_back(std::make_shared<UserAccount>(user));
    bench.controller->setStreamItems(UsersService + "GetUserAccounts", items);
}

AccountEvent created(const UserAccount& user)
{
    AccountEvent event;
    *event.mutable_accountcreated() = user;
    return event;
}

// Keeps row order, so comparing the result checks positions as well as contents.
QStringList usernames(const UsersModel& model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, UsersModel::UsernameColumn).data().toString();
    return list;
}

} // namespace

class TestUsersModel : public QObject
{
    Q_OBJECT

public:
    explicit TestUsersModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void columnsAndTexts();
    void loadsOnlyWhenAsked();
    void eventsChangeSingleRows();
    void reconnectionKeepsTheList();

private:
    // Any text here makes init skip the test, with this text as the reason.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestUsersModel::init()
{
    // The skip returns from init before a bench exists; cleanup then resets an empty pointer,
    // which does nothing.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestUsersModel::cleanup()
{
    bench.reset();
}

void TestUsersModel::columnsAndTexts()
{
    struct Row
    {
        int role;
        QString text;
    };
    // Only 1 to 3 have a name of their own; 0, 4 and 17 must all read "Invalid". Row and role
    // agree up to row 4, but row 5 holds role 17.
    const QList<Row> roles = {
        {0, "Invalid"}, {1, "Viewer"}, {2, "Operator"}, {3, "Administrator"}, {4, "Invalid"}, {17, "Invalid"},
    };
    QList<UserAccount> accounts;
    for (const Row& row : roles)
        accounts << account(qPrintable(QStringLiteral("u%1").arg(row.role)), row.role, 0, 1700000000);
    // Only row 1 has ever logged in, 3600 seconds after its password change, so mixing up the two
    // time columns would show.
    accounts[1].set_lastlogin(1700003600);
    serve(*bench, accounts);
    UsersModel& model = bench->data->usersModel;
    model.load();
    QVERIFY(bench->settle());
    QCOMPARE(model.rowCount(), roles.size());
    QCOMPARE(model.columnCount(), 6);
    const QStringList headers = {"Username", "First Name", "Last Name", "Role", "Last Password Change", "Last Login"};
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QVERIFY(!model.headerData(column, Qt::Vertical).isValid());
    }
    for (int row = 0; row < roles.size(); ++row)
        QVERIFY2(model.index(row, UsersModel::RoleColumn).data().toString() == roles.at(row).text,
                 qPrintable(QString::number(roles.at(row).role)));
    QCOMPARE(model.index(0, UsersModel::FirstNameColumn).data().toString(), QStringLiteral("First u0"));
    QCOMPARE(model.index(0, UsersModel::LastNameColumn).data().toString(), QStringLiteral("Last u0"));
    // A last login of 0 must read as a word, not as a date in 1970.
    QCOMPARE(model.index(0, UsersModel::LastLoginColumn).data().toString(), QStringLiteral("Never"));
    const QVariant login = model.index(1, UsersModel::LastLoginColumn).data();
    // The type is checked first because toDateTime would also convert a text that looks like a
    // date.
    QCOMPARE(login.metaType().id(), QMetaType::QDateTime);
    QCOMPARE(login.toDateTime().toSecsSinceEpoch(), 1700003600);
    QCOMPARE(model.index(1, UsersModel::PasswordChangeColumn).data().toDateTime().toSecsSinceEpoch(), 1700000000);
    // Past the last row: no data, yet centred, selectable and enabled.
    const QModelIndex beyond = model.index(0, 0).siblingAtRow(0);
    QVERIFY(!model.index(99, 0).data().isValid());
    QCOMPARE(model.flags(model.index(99, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // This index is the cell at row 0, so an existing row must have the same flags as one past the
    // end.
    QCOMPARE(model.flags(beyond), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(model.data(QModelIndex(), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    // With six rows, 42 is out of range and must give an account with an empty username.
    QCOMPARE(model.get(42).username(), std::string());
    QCOMPARE(model.get(2).username(), std::string("u2"));
}

void TestUsersModel::loadsOnlyWhenAsked()
{
    serve(*bench, {account("alice", 3), account("bob", 1)});
    UsersModel& model = bench->data->usersModel;
    QVERIFY(bench->startStreams(UsersEvents));
    // Gives a read that started by itself the chance to show up before the two checks for zero.
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(bench->controller->calls(UsersService + "GetUserAccounts").size(), std::size_t(0));
    // An account created before anyone asked still arrives.
    QCOMPARE(bench->controller->push(UsersEvents, created(account("carol", 2))), 1);
    QTRY_COMPARE(usernames(model), QStringList{"carol"});
    model.load();
    QVERIFY(bench->settle());
    // A load replaces the rows instead of merging them: carol came by event, is not among the
    // served accounts, and so disappears.
    QCOMPARE(usernames(model), (QStringList{"alice", "bob"}));
}

void TestUsersModel::eventsChangeSingleRows()
{
    // The username alice is there twice, in rows 0 and 2 with different roles, to show which row
    // an event by username changes.
    serve(*bench, {account("alice", 3), account("bob", 1), account("alice", 2)});
    UsersModel& model = bench->data->usersModel;
    QVERIFY(bench->startStreams(UsersEvents));
    model.load();
    QVERIFY(bench->settle());
    AccountEvent updated;
    *updated.mutable_accountupdated() = account("alice", 1);
    updated.mutable_accountupdated()->set_lastname("Renamed");
    // Created after the load has settled, so that only the signals of the update are counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(bench->controller->push(UsersEvents, updated), 1);
    QTRY_COMPARE(changed.size(), 1);
    // One signal must cover the whole first matching row, from column 0 to column 5.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, 5));
    QCOMPARE(model.index(0, UsersModel::LastNameColumn).data().toString(), QStringLiteral("Renamed"));
    // The second alice keeps role 2, while the event gave the first one role 1.
    QCOMPARE(model.index(2, UsersModel::RoleColumn).data().toString(), QStringLiteral("Operator"));
    // The role 0 sent here matches neither alice, so the username alone must pick the row. The
    // first match goes, which leaves bob and the second alice.
    AccountEvent deleted;
    *deleted.mutable_accountdeleted() = account("alice", 0);
    QCOMPARE(bench->controller->push(UsersEvents, deleted), 1);
    AccountEvent unknown;
    *unknown.mutable_accountdeleted() = account("zed", 0);
    QCOMPARE(bench->controller->push(UsersEvents, unknown), 1);
    // Pushed last on the same stream, so once dave appears the deletion of zed, which matches no
    // row, has been handled too.
    QCOMPARE(bench->controller->push(UsersEvents, created(account("dave", 1))), 1);
    QTRY_COMPARE(usernames(model), (QStringList{"bob", "alice", "dave"}));
}

// A reconnection keeps the last load's rows, and the events since, without reading again; the
// streams of another controller start without them.
void TestUsersModel::reconnectionKeepsTheList()
{
    serve(*bench, {account("alice", 3)});
    UsersModel& model = bench->data->usersModel;
    QVERIFY(bench->startStreams(UsersEvents));
    model.load();
    QVERIFY(bench->settle());
    QCOMPARE(model.rowCount(), 1);
    // Taken after the only load; an equal count at the end proves that neither reconnection read
    // the list again.
    const std::size_t reads = bench->controller->calls(UsersService + "GetUserAccounts").size();
    // Catches rows that are removed and then put back, which comparing the final list would miss.
    QSignalSpy removed(&model, &UsersModel::rowsRemoved);

    // The controller drops out and comes back.
    QVERIFY(bench->loseController());
    QVERIFY(bench->controller->start());
    QVERIFY(
        QTest::qWaitFor([this] { return bench->data->clientChannel.isConnected(); }, int(ModelBench::Timeout.count())));
    // The restarted controller needs a new login, and the event stream has to be opened again
    // before bob can arrive.
    QVERIFY(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")) == 0);
    QVERIFY(bench->startStreams(UsersEvents));
    QCOMPARE(bench->controller->push(UsersEvents, created(account("bob", 1))), 1);
    QTRY_COMPARE(usernames(model), (QStringList{"alice", "bob"}));

    // The operator goes back to server selection and picks the same controller again.
    bench->stopStreams();
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(UsersEvents));
    // Compared at once, without polling, because the rows must have stayed in place all along.
    QCOMPARE(usernames(model), (QStringList{"alice", "bob"}));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(bench->controller->calls(UsersService + "GetUserAccounts").size(), reads);

    // Declared before the controller that uses it, so that it is destroyed after it.
    QTemporaryDir elsewhere;
    const auto other = bench->anotherController(elsewhere);
    QVERIFY(other->start());
    QVERIFY(bench->changeTo(*other));
    QCOMPARE(model.rowCount(), 0);
    // The other controller is destroyed when this function returns, while the bench lives on until
    // cleanup, so the channel lets go of it first.
    bench->data->clientChannel.disconnectFromHost();
}

NORVEX_ISOLATED_TEST_MAIN(TestUsersModel)
#include "tst_usersmodel.moc"
