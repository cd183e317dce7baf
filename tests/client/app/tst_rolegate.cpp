/*
 * Checks which roles pass the Operate, Admin and Factory gates, first with plain role numbers and
 * then with the role of the user logged in on a bench. The second test follows one session through
 * login, logout and a login as somebody else, asking the gate after each step.
 */
#include "app/RoleGate.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestRoleGate : public QObject
{
    Q_OBJECT

public:
    explicit TestRoleGate(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void thresholds()
    {
        using namespace Norvex::Auth;
        struct Row
        {
            // A plain int, so that numbers such as 5 and -1 can be tried; they must be refused
            // everywhere, like the invalid role.
            int role;
            bool operate;
            bool admin;
            bool factory;
        };
        // clang-format off
        const Row rows[] = {
            {USER_ROLE_INVALID, false, false, false}, {USER_ROLE_VIEW, false, false, false},
            {USER_ROLE_OPERATE, true, false, false},  {USER_ROLE_ADMIN, true, true, false},
            {USER_ROLE_FACTORY, true, true, true},    {5, false, false, false},
            {-1, false, false, false},
        };
        // clang-format on
        for (const Row& row : rows) {
            QCOMPARE(roleAllows(row.role, Role::Operate), row.operate);
            QCOMPARE(roleAllows(row.role, Role::Admin), row.admin);
            QCOMPARE(roleAllows(row.role, Role::Factory), row.factory);
        }
    }

    // The role comes from the logged-in user's token; before login and after logout it is invalid.
    void currentUser()
    {
        using namespace Norvex::Auth;
        // Skipped here and not in initTestCase, so that thresholds, which needs no network, still
        // runs.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        ModelBench bench;
        bench.serveAccounts({{"viewer", "secret", USER_ROLE_VIEW}, {"admin", "secret", USER_ROLE_ADMIN}});
        QVERIFY(bench.startServing());
        QCOMPARE(currentRole(*bench.data), int(USER_ROLE_INVALID));
        QVERIFY(bench.connectAndLogin(QStringLiteral("admin")));
        QCOMPARE(currentRole(*bench.data), int(USER_ROLE_ADMIN));
        QVERIFY(userMay(*bench.data, Role::Admin));
        QVERIFY(!userMay(*bench.data, Role::Factory));
        QCOMPARE(bench.auth->logout(), 0);
        // Logging out must take away even the lowest of the three permissions.
        QVERIFY(!userMay(*bench.data, Role::Operate));
        // Logs in over the existing connection; the viewer must not inherit anything from the
        // admin before.
        QVERIFY(bench.auth->login(QStringLiteral("viewer"), QStringLiteral("secret")) == 0);
        QVERIFY(!userMay(*bench.data, Role::Operate));
    }

private:
    QString isolationError;
};

NORVEX_ISOLATED_TEST_MAIN(TestRoleGate)

#include "tst_rolegate.moc"
