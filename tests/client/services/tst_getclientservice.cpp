/*
 * Checks that getClientService finds a service in a manager by its identifier and hands it out
 * when it is also of the class asked for. Two stub services of different classes, registered with
 * a ServiceManager, give the lookup a right and a wrong class to try. A separate test shows who
 * keeps a service alive: once the manager is destroyed, a weak pointer taken from it is null.
 */
#include "services/ClientService.h"
#include "services/GetClientService.h"

#include "service/ServiceManager.h"

#include <QTest>

using namespace Zelvorin;

// Two client services of different classes; neither opens anything.
class AuthProbe : public ClientService
{
    Q_OBJECT

public:
    AuthProbe()
        : ClientService(ClientServiceIds::Auth, nullptr)
    {
    }
    void setChannel(std::shared_ptr<grpc::Channel>) override {}
    void startAsyncStreams(grpc::CompletionQueue*) override {}
    void stopAsyncStreams() override {}
};

class StatusProbe : public ClientService
{
    Q_OBJECT

public:
    StatusProbe()
        : ClientService(ClientServiceIds::Status, nullptr)
    {
    }
    void setChannel(std::shared_ptr<grpc::Channel>) override {}
    void startAsyncStreams(grpc::CompletionQueue*) override {}
    void stopAsyncStreams() override {}
};

class TestGetClientService : public QObject
{
    Q_OBJECT

private slots:
    void looksUpByIdentifierAndClass_data();
    void looksUpByIdentifierAndClass();
    void serviceGoneWithItsManager();
};

void TestGetClientService::looksUpByIdentifierAndClass_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("asStatus");
    QTest::addColumn<bool>("found");
    QTest::newRow("auth as its class") << ClientServiceIds::Auth.id << false << true;
    QTest::newRow("status as its class") << ClientServiceIds::Status.id << true << true;
    QTest::newRow("auth as the wrong class") << ClientServiceIds::Auth.id << true << false;
    QTest::newRow("status as the wrong class") << ClientServiceIds::Status.id << false << false;
    // No service is registered under Track, so nothing can be found, whatever the class.
    QTest::newRow("unknown identifier") << ClientServiceIds::Track.id << false << false;
}

void TestGetClientService::looksUpByIdentifierAndClass()
{
    QFETCH(QString, id);
    QFETCH(bool, asStatus);
    QFETCH(bool, found);
    Common::ServiceManager manager;
    auto* auth = new AuthProbe;
    auto* status = new StatusProbe;
    QVERIFY(manager.registerService(auth));
    QVERIFY(manager.registerService(status));
    // The class asked for is a template argument, fixed at compile time, so the row's bool has to
    // pick between two instantiations.
    if (asStatus) {
        const QSharedPointer<StatusProbe> service = getClientService<StatusProbe>(&manager, id);
        QCOMPARE(service.data(), found ? status : nullptr);
    } else {
        const QSharedPointer<AuthProbe> service = getClientService<AuthProbe>(&manager, id);
        QCOMPARE(service.data(), found ? auth : nullptr);
    }
}

void TestGetClientService::serviceGoneWithItsManager()
{
    // A null manager is an accepted argument: the result is a null pointer.
    QVERIFY(getClientService<AuthProbe>(nullptr, ClientServiceIds::Auth.id).isNull());
    auto manager = std::make_unique<Common::ServiceManager>();
    QVERIFY(manager->registerService(new AuthProbe));
    // Only a weak pointer is kept. The strong pointers in this test are temporaries that end with
    // their statement, so nothing here holds the service once the manager is gone.
    QWeakPointer<Common::Service> weak = manager->getService(ClientServiceIds::Auth.id);
    QVERIFY(!getClientService<AuthProbe>(manager.get(), ClientServiceIds::Auth.id).isNull());
    manager.reset();
    QVERIFY(weak.isNull());
}

NORVEX_GUILESS_TEST_MAIN(TestGetClientService)
#include "tst_getclientservice.moc"
