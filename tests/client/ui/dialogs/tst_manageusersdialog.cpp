/*
 * Runs ManageUsersDialog and the user editor it opens against a fake server, covering the list,
 * the buttons, the requests sent, the roles offered and the window geometry. init starts the
 * server and sets the accounts it lists, but leaves the login to the tests because the user
 * differs between them. Tests then act on widgets found by object name, let the bench settle, and
 * read the recorded requests from its controller. Recorded calls add up during a test, so the
 * table-driven tests compare counts before and after each row. The saved geometry lives in
 * QSettings rather than in the bench, so tests that depend on a first opening remove it
 * themselves.
 */
#include "ui/dialogs/ManageUsersDialog.h"
#include "ui/dialogs/AddEditUserDialog.h"
#include "ui/dialogs/ResetPasswordDialog.h"

#include "ErrorWatch.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Auth;

namespace {

const std::string UsersAuthService = "/Zelvorin.Norvex.Auth.GrpcService/";

// Makes an account whose first name is always "First", so the tests tell accounts apart by
// username and last name. The role is a plain number cast to the enum, which lets a row use 0 as
// easily as 1 to 4.
UserAccount account(const char* username, const char* lastname, int role)
{
    UserAccount user;
    user.set_username(username);
    user.set_firstname("First");
    user.set_lastname(lastname);
    user.set_role(UserRole(role));
    return user;
}

// Scripts a refusal for a single call of the method. Later calls are answered normally again, so a
// table row does not have to undo what the row before it set up.
void refuseUsersCall(ModelBench& bench, const std::string& method, int code, const char* description)
{
    CallScript script;
    script.statusCode = code;
    script.description = description;
    script.times = 1;
    bench.controller->script(UsersAuthService + method, script);
}

QPushButton* usersButton(QWidget& widget, const char* name)
{
    return widget.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Returns the first message of the latest call to the method. The result is null when the method
// has not been called or when the message is not of type Request.
template <class Request>
const Request* lastRequest(ModelBench& bench, const std::string& method)
{
    const auto calls = bench.controller->calls(UsersAuthService + method);
    return calls.empty() ? nullptr : dynamic_cast<const Request*>(calls.back().requests.at(0).get());
}

// Collects the entries in the order they are shown, so a comparison checks the order as well as
// the content.
QStringList comboTexts(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

} // namespace

class TestManageUsersDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestManageUsersDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void listsSortedAndActsOnTheShownRow();
    void createSendsThePasswordOnlyAfterTheAccount();
    void editKeepsARoleItDoesNotOffer();
    void rolesOfferedFollowTheUsersOwn();
    void closesWithTheStreams();
    void opensCentredWithEveryColumnShown();

private:
    // The manager for these accounts, logged in as `user`.
    void open(const QString& user);
    // Looked up anew on each use, because some tests delete the manager and open another. A
    // manager must exist when this is called.
    QTableView* table() const { return manager->findChild<QTableView*>(QStringLiteral("usersTable")); }
    // Selects one whole row and drops any earlier selection. The row counts in the order shown on
    // screen, not in the order the server sent.
    void selectRow(int row) const
    {
        table()->selectionModel()->select(table()->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Turns null by itself when the dialog is destroyed, whoever destroys it, so cleanup can
    // delete it without knowing whether a test already did.
    QPointer<ManageUsersDialog> manager;
};

void TestManageUsersDialog::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    // These are the accounts a test can log in with. The list the manager shows is separate and is
    // set through GetUserAccounts below.
    bench->serveAccounts({{"admin", "secret", 3}, {"factory", "secret", 4}, {"operator", "secret", 2}});
    QVERIFY(bench->startServing());
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // Model order differs from the last-name order: zed, amy, factory, mia.
    for (const UserAccount& user : {account("zed", "Zulu", 1), account("amy", "Alpha", 2),
                                    account("factory", "Mike", 4), account("mia", "Bravo", 3)})
        items.push_back(std::make_shared<UserAccount>(user));
    bench->controller->setStreamItems(UsersAuthService + "GetUserAccounts", items);
}

void TestManageUsersDialog::cleanup()
{
    // The dialog was built on the bench's data, so it has to go before the bench does. Deleting a
    // null pointer does nothing, which covers tests that never opened a manager.
    delete manager.data();
    bench.reset();
}

void TestManageUsersDialog::open(const QString& user)
{
    QVERIFY(bench->connectAndLogin(user));
    manager = new ManageUsersDialog(*bench->data);
    manager->show();
    // Lets the account list arrive before the test reads the table.
    QVERIFY(bench->settle());
}

void TestManageUsersDialog::listsSortedAndActsOnTheShownRow()
{
    open(QStringLiteral("admin"));
    QCOMPARE(manager->windowTitle(), QStringLiteral("Manager User Accounts"));
    QCOMPARE(bench->controller->calls(UsersAuthService + "GetUserAccounts").size(), std::size_t(1));
    QStringList shown;
    for (int row = 0; row < table()->model()->rowCount(); ++row)
        shown << table()->model()->index(row, 0).data().toString();
    // Sorted by last name: Alpha, Bravo, Mike, Zulu. The server sent zed first, so neither its
    // order nor the usernames would give this result.
    QCOMPARE(shown, (QStringList{"amy", "mia", "factory", "zed"}));
    // Nothing is selected yet, so the buttons that need an account must be off.
    for (const char* name : {"editButton", "deleteButton", "resetPasswordButton"})
        QVERIFY2(!usersButton(*manager, name)->isEnabled(), name);

    // Row 1 shows "mia", model row 3.
    selectRow(1);
    for (const char* name : {"editButton", "deleteButton", "resetPasswordButton"})
        QVERIFY2(usersButton(*manager, name)->isEnabled(), name);
    usersButton(*manager, "editButton")->click();
    auto* edit = manager->findChild<AddEditUserDialog*>();
    QVERIFY(edit && edit->isVisible() && edit->isModal());
    QCOMPARE(edit->findChild<QLineEdit*>(QStringLiteral("username"))->text(), QStringLiteral("mia"));
    // An existing account keeps its username, so the field is shown but locked. The editor has no
    // password field either; that change goes through ResetPasswordDialog.
    QVERIFY(!edit->findChild<QLineEdit*>(QStringLiteral("username"))->isEnabled());
    QVERIFY(!edit->findChild<QLineEdit*>(QStringLiteral("password")));
    usersButton(*edit, "cancelButton")->click();
    // Cancel has to destroy the editor, not just hide it. The check polls because the deletion may
    // wait for the event loop.
    QTRY_VERIFY(!manager->findChild<AddEditUserDialog*>());

    usersButton(*manager, "resetPasswordButton")->click();
    auto* reset = manager->findChild<ResetPasswordDialog*>();
    QVERIFY(reset);
    QCOMPARE(reset->findChild<QLineEdit*>(QStringLiteral("username"))->text(), QStringLiteral("mia"));
    usersButton(*reset, "cancelButton")->click();

    // Created before the first delete and kept for the second, so shown must stay 0 after the
    // success and reach 1 after the refusal.
    ErrorWatch watch;
    usersButton(*manager, "deleteButton")->click();
    QVERIFY(bench->settle());
    const auto deletes = bench->controller->calls(UsersAuthService + "DeleteUser");
    QCOMPARE(deletes.size(), std::size_t(1));
    // The request must name the account on the selected row. Using the shown row 1 directly as an
    // index into the server's list would have deleted amy.
    QCOMPARE(dynamic_cast<const DeleteUserRequest*>(deletes.at(0).requests.at(0).get())->username(),
             std::string("mia"));
    QCOMPARE(watch.seen.shown, 0);

    refuseUsersCall(*bench, "DeleteUser", 9, "");
    usersButton(*manager, "deleteButton")->click();
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.message, QStringLiteral("Failed to delete user(s). The following errors occurred: <br>"));
    QCOMPARE(watch.seen.errors, QStringLiteral(" Permission Denied!"));
}

void TestManageUsersDialog::createSendsThePasswordOnlyAfterTheAccount()
{
    // One run of the add dialog. A code of 0 means that no refusal is scripted for that call, and
    // errors is the exact text expected, empty when nothing may be shown.
    struct Row
    {
        const char* what;
        int createCode;
        int resetCode;
        bool passwordSent;
        QString errors;
        bool accepted;
    };
    const QList<Row> rows = {
        {"both succeed", 0, 0, true, {}, true},
        {"create refused", 6, 0, false, QStringLiteral("Create Account -  exists"), false},
        {"password refused", 0, 3, true, QStringLiteral("Password -  mismatch"), false},
    };
    open(QStringLiteral("admin"));
    for (const Row& row : rows) {
        if (row.createCode)
            refuseUsersCall(*bench, "CreateUser", row.createCode, "exists");
        if (row.resetCode)
            refuseUsersCall(*bench, "ResetPassword", row.resetCode, "mismatch");
        // Calls from earlier rows are still counted, so the number is taken before this row acts.
        // In the third row it starts at 1 and ends at 2, which makes one password sent.
        const std::size_t resets = bench->controller->calls(UsersAuthService + "ResetPassword").size();
        AddEditUserDialog dialog(*bench->data);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add User"));
        dialog.findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("newbie"));
        dialog.findChild<QLineEdit*>(QStringLiteral("firstName"))->setText(QStringLiteral("New"));
        dialog.findChild<QLineEdit*>(QStringLiteral("lastName"))->setText(QStringLiteral("Bie"));
        auto* role = dialog.findChild<QComboBox*>(QStringLiteral("role"));
        // Chosen by the role number stored with the entry, so the test does not depend on the
        // position in the list.
        role->setCurrentIndex(role->findData(2));
        dialog.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("pw1"));
        // The two passwords differ on purpose. Both must reach the server as typed, since the
        // first row is accepted with them and only the server's refusal stops the third. Different
        // values would also reveal swapped fields.
        dialog.findChild<QLineEdit*>(QStringLiteral("confirmPassword"))->setText(QStringLiteral("pw2"));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        ErrorWatch watch;
        usersButton(dialog, "actionButton")->click();
        QVERIFY(bench->settle());
        // Delivers events still queued after the bench has settled, so that a late accept or error
        // is seen before the checks.
        QCoreApplication::processEvents();
        // In the third row the account has been created but the password was refused, and the
        // dialog must still not accept.
        QVERIFY2(accepted.size() == (row.accepted ? 1 : 0), row.what);
        QVERIFY2(watch.seen.errors == row.errors, qPrintable(watch.seen.errors));
        const auto* create = lastRequest<CreateUserRequest>(*bench, "CreateUser");
        QVERIFY(create);
        QCOMPARE(create->username(), std::string("newbie"));
        QCOMPARE(create->lastname(), std::string("Bie"));
        QCOMPARE(int(create->role()), 2);
        const std::size_t sent = bench->controller->calls(UsersAuthService + "ResetPassword").size() - resets;
        QVERIFY2(sent == (row.passwordSent ? 1u : 0u), row.what);
        if (row.passwordSent) {
            const auto* reset = lastRequest<ResetPasswordRequest>(*bench, "ResetPassword");
            QCOMPARE(reset->newpassword(), std::string("pw1"));
            QCOMPARE(reset->confirmpassword(), std::string("pw2"));
        }
    }
}

void TestManageUsersDialog::editKeepsARoleItDoesNotOffer()
{
    struct Row
    {
        const char* what;
        int role;
        QString shown; // the entry selected at opening
        int choose;    // the role data chosen before Update; -1 keeps the opening choice
        int roleSent;  // -1: no UpdateUserRole
    };
    // The admin's list offers neither Factory nor Invalid, as rolesOfferedFollowTheUsersOwn shows,
    // yet the editor must show such a role and keep it. The last two rows choose another role on
    // purpose, and only those may send one.
    const QList<Row> rows = {
        {"factory renamed", 4, QStringLiteral("Factory"), -1, -1},
        {"invalid renamed", 0, QStringLiteral("Invalid"), -1, -1},
        {"operator renamed", 2, QStringLiteral("Operator"), -1, -1},
        {"operator promoted", 2, QStringLiteral("Operator"), 3, 3},
        {"factory demoted on purpose", 4, QStringLiteral("Factory"), 1, 1},
    };
    open(QStringLiteral("admin"));
    for (const Row& row : rows) {
        const std::size_t roles = bench->controller->calls(UsersAuthService + "UpdateUserRole").size();
        // Passing an account makes this the Edit User form; the add test builds the same class
        // without one.
        AddEditUserDialog dialog(*bench->data, account("someone", "Old", row.role));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit User"));
        auto* role = dialog.findChild<QComboBox*>(QStringLiteral("role"));
        QVERIFY2(role->currentText() == row.shown, row.what);
        if (row.choose >= 0)
            role->setCurrentIndex(role->findData(row.choose));
        // Changes the last name from "Old" in each row, so UpdateUserName is expected even where
        // the role stays as it was.
        dialog.findChild<QLineEdit*>(QStringLiteral("lastName"))->setText(QStringLiteral("New"));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        usersButton(dialog, "actionButton")->click();
        QVERIFY(bench->settle());
        QCOMPARE(accepted.size(), 1);
        const auto* name = lastRequest<UpdateUserNameRequest>(*bench, "UpdateUserName");
        QCOMPARE(name->username(), std::string("someone"));
        QCOMPARE(name->lastname(), std::string("New"));
        const std::size_t sent = bench->controller->calls(UsersAuthService + "UpdateUserRole").size() - roles;
        // An unchanged role must not be sent at all, otherwise a simple rename could overwrite a
        // role the list does not offer.
        if (row.roleSent < 0) {
            QVERIFY2(sent == 0, row.what);
        } else {
            QVERIFY2(sent == 1, row.what);
            QCOMPARE(int(lastRequest<UpdateUserRoleRequest>(*bench, "UpdateUserRole")->role()), row.roleSent);
        }
    }
}

void TestManageUsersDialog::rolesOfferedFollowTheUsersOwn()
{
    struct Row
    {
        QString user;
        QStringList offered;
    };
    // An administrator and the factory user get the same three entries, so Factory is not offered
    // for a new account even to the factory user.
    const QList<Row> rows = {
        {QStringLiteral("operator"), {"Viewer", "Operator"}},
        {QStringLiteral("admin"), {"Viewer", "Operator", "Administrator"}},
        {QStringLiteral("factory"), {"Viewer", "Operator", "Administrator"}},
    };
    for (const Row& row : rows) {
        QVERIFY(bench->connectAndLogin(row.user));
        AddEditUserDialog dialog(*bench->data);
        QCOMPARE(comboTexts(*dialog.findChild<QComboBox*>(QStringLiteral("role"))), row.offered);
        // Ends this user's streams before the next row logs in as someone else on the same bench.
        bench->stopStreams();
    }
}

void TestManageUsersDialog::closesWithTheStreams()
{
    QSettings settings;
    // A size kept from an earlier opening would replace the default one checked below.
    settings.remove(QStringLiteral("Client/dialog/manageusers/geometry"));
    // As in the program: the streams run before the manager opens.
    QVERIFY(bench->connectAndLogin(QStringLiteral("admin")));
    QVERIFY(bench->startStreams(UsersAuthService + "GetEvents"));
    manager = new ManageUsersDialog(*bench->data);
    manager->show();
    QVERIFY(bench->settle());
    // 640 x 480, wider only where the columns need it.
    QCOMPARE(manager->height(), 480);
    QVERIFY(manager->width() >= 640);
    // A maximum of 0 means there is nothing to scroll sideways, so the columns fit.
    QCOMPARE(table()->horizontalScrollBar()->maximum(), 0);
    selectRow(0);
    usersButton(*manager, "editButton")->click();
    // The editor is a child of the manager and may be destroyed when the manager closes. The
    // guarded pointer lets the check below accept either a deleted or a hidden editor.
    QPointer<AddEditUserDialog> edit = manager->findChild<AddEditUserDialog*>();
    QVERIFY(edit);
    QSignalSpy rejected(manager.data(), &QDialog::rejected);
    // Differs from the default 640 x 480, so the size found after reopening can only come from the
    // saved geometry.
    manager->resize(700, 500);
    bench->stopStreams();
    // Compared without polling: the manager must have been rejected by the time stopStreams
    // returns.
    QCOMPARE(rejected.size(), 1);
    QVERIFY(!edit || !edit->isVisible());
    delete manager.data();
    QVERIFY(QSettings().contains(QStringLiteral("Client/dialog/manageusers/geometry")));
    QVERIFY(bench->connectAndLogin(QStringLiteral("admin")));
    manager = new ManageUsersDialog(*bench->data);
    // The new manager has not been shown, so the saved size must already be applied by its
    // constructor.
    QCOMPARE(manager->size(), QSize(700, 500));
}

// A first opening stands centred over its window, wide enough for every column; closing keeps
// that place for the next opening.
void TestManageUsersDialog::opensCentredWithEveryColumnShown()
{
    QSettings().remove(QStringLiteral("Client/dialog/manageusers/geometry"));
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // Many rows with long names push the columns beyond the default width. The roles run 1, 2, 3,
    // 1 and so on.
    for (int i = 0; i < 30; ++i) {
        UserAccount user = account(qPrintable(QStringLiteral("operator.%1").arg(i)), "Featherstonehaugh", 1 + i % 3);
        user.set_firstname("Maximilian");
        user.set_lastlogin(1797000000 + i * 3600);
        user.set_lastpwchange(1790000000 + i * 86400);
        items.push_back(std::make_shared<UserAccount>(user));
    }
    // Replaces the four accounts from init, and has to come before the manager is opened and reads
    // the list.
    bench->controller->setStreamItems(UsersAuthService + "GetUserAccounts", items);
    QVERIFY(bench->connectAndLogin(QStringLiteral("admin")));

    QWidget window;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    manager = new ManageUsersDialog(*bench->data, &window);
    manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(manager.data()));
    QVERIFY(bench->settle());
    const QPoint offset = manager->frameGeometry().center() - window.frameGeometry().center();
    // Allows for rounding when a width or height is odd. An offset of 1,1 has length 2 and passes,
    // 2,1 does not.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    QTableView* view = table();
    // Wider than the default size, and still within the screen.
    QVERIFY2(manager->width() > 640, qPrintable(QString::number(manager->width())));
    QVERIFY(screen.contains(manager->frameGeometry()));
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    const QHeaderView* header = view->horizontalHeader();
    // Finds the column that stands last on screen, which need not be the last one in the model if
    // sections were moved.
    const int last = header->logicalIndex(header->count() - 1);
    // The right edge of the last column must lie inside the visible area. A column at 600 that is
    // 100 wide needs a viewport of at least 700.
    QVERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last) <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(header->sectionViewportPosition(last))
                            .arg(header->sectionSize(last))
                            .arg(view->viewport()->width())));
    // No column may be narrower than its content asks for, or text would be cut off even though
    // the columns fit. The cast is needed because QTableView makes sizeHintForColumn protected,
    // while it is public in QAbstractItemView.
    for (int column = 0; column < header->count(); ++column)
        QVERIFY2(header->sectionSize(column) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                 qPrintable(QStringLiteral("column %1: %2 < %3")
                                .arg(column)
                                .arg(header->sectionSize(column))
                                .arg(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))));

    // Read before the deletion and compared once the second manager is on screen, since the window
    // system may still move a window while showing it.
    const QPoint place = manager->pos();
    delete manager.data();
    manager = new ManageUsersDialog(*bench->data, &window);
    manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(manager.data()));
    QVERIFY(bench->settle());
    QCOMPARE(manager->pos(), place);
}

NORVEX_ISOLATED_TEST_MAIN(TestManageUsersDialog)
#include "tst_manageusersdialog.moc"
