/*
 * Checks how the application's aggregate of settings, models, channel and service manager is
 * built, loaded and taken apart. A probe service and a set of signal connections write lines into
 * one shared journal, and the tests compare that journal with the exact order expected. The tests
 * that connect first move into a temporary directory holding a certificate authority. Settings go
 * to a temporary store that is emptied before each test, so no run sees what another one saved.
 */
#include "app/AppData.h"

#include "TestCertificates.h"
#include "TestMain.h"
#include "services/ClientService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <grpcpp/channel.h>

#include <memory>

using Zelvorin::AppData;
using Zelvorin::ClientService;
using Zelvorin::ClientServiceIdentity;
using Zelvorin::ServerEntry;

namespace {

// The channel reads the controller's authority as ca.crt from the working directory and makes no
// channel without it: the tests that connect work in a directory that has one.
class AuthorityDirectory
{
public:
    // Remembers the old working directory, writes ca.crt into a temporary one and moves there. A
    // constructor has no result to return, so a failure shows only in ready, which each test has
    // to check.
    AuthorityDirectory()
        : home(QDir::currentPath())
    {
        const Zelvorin::Testing::TestCertificates authority = Zelvorin::Testing::TestCertificates::create();
        QFile file(directory.filePath(QStringLiteral("ca.crt")));
        // The steps are chained, so the first failure skips the rest: an invalid authority opens
        // no file, and a write of no bytes counts as failed.
        ready = authority.isValid() && file.open(QIODevice::WriteOnly)
                && file.write(QByteArray::fromStdString(authority.caCertificate)) > 0;
        // Closing flushes the certificate to disk before anything tries to read it.
        file.close();
        // The working directory changes only when the certificate is in place.
        ready = ready && QDir::setCurrent(directory.path());
    }
    // The body runs before the members are destroyed, so the process has left the temporary
    // directory by the time QTemporaryDir removes it.
    ~AuthorityDirectory() { QDir::setCurrent(home); }

    bool ready = false;

private:
    QString home;
    QTemporaryDir directory;
};

constexpr ClientServiceIdentity ProbeIdentity{"{3C1D6E0A-7B52-4F0E-9A1D-2B8C4E6F0A11}", "Probe Client Service"};

// A registered service that writes down what the aggregate's members do to it, and when it goes.
class ProbeService : public ClientService
{
public:
    explicit ProbeService(QStringList& journal)
        : ClientService(ProbeIdentity, nullptr)
        , journal(journal)
    {
    }
    ~ProbeService() override { journal << QStringLiteral("service deleted"); }

    // A null channel is how the service learns that the connection is gone, so the two cases get
    // different lines. The channel itself is not kept.
    void setChannel(std::shared_ptr<grpc::Channel> channel) override
    {
        journal << (channel ? QStringLiteral("service given channel") : QStringLiteral("service channel dropped"));
    }
    void startAsyncStreams(grpc::CompletionQueue*) override { journal << QStringLiteral("service streams started"); }
    void stopAsyncStreams() override { journal << QStringLiteral("service streams stopped"); }
    bool stop() override
    {
        // Written before the base class acts, so the line marks the start of the stop.
        journal << QStringLiteral("service stopped");
        return ClientService::stop();
    }

private:
    // A reference, because the service writes its last line from its own destructor. The tests
    // declare the journal before the aggregate so that it is still there then.
    QStringList& journal;
};

// Records each member's end, and the channel's farewell signals, in the order they happen.
void watch(AppData& data, QStringList& journal)
{
    // Makes one slot for each line of text. The slot keeps only the pointer, which is fine for the
    // string literals passed below, and a reference to the caller's journal.
    const auto note = [&journal](const char* line) {
        return [&journal, line] { journal << QString::fromLatin1(line); };
    };
    // QObject emits destroyed from its base destructor, after the derived destructor's body. What
    // the channel does while closing therefore lands in the journal ahead of "clientChannel
    // destroyed".
    QObject::connect(&data.serviceManager, &QObject::destroyed, note("serviceManager destroyed"));
    QObject::connect(&data.clientChannel, &QObject::destroyed, note("clientChannel destroyed"));
    QObject::connect(&data.settings, &QObject::destroyed, note("settings destroyed"));
    QObject::connect(&data.serverModel, &QObject::destroyed, note("serverModel destroyed"));
    QObject::connect(&data.statusModel, &QObject::destroyed, note("statusModel destroyed"));
    QObject::connect(&data.locationModel, &QObject::destroyed, note("locationModel destroyed"));
    QObject::connect(&data.dehydratorModel, &QObject::destroyed, note("dehydratorModel destroyed"));
    QObject::connect(&data.clientChannel, &Zelvorin::ClientChannel::streamsStopped, note("streamsStopped"));
    QObject::connect(&data.clientChannel, &Zelvorin::ClientChannel::hostDisconnected, note("hostDisconnected"));
}

} // namespace

// The isolation result comes in through the constructor because a test can only be skipped from
// inside a test function, not from main.
class TestAppData : public QObject
{
    Q_OBJECT

public:
    explicit TestAppData(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();

    void builtWithNothingRegistered();
    void loadsStoredPreferencesWhenBuilt();
    void channelReachesServicesRegisteredLater();
    void destructionOrder_data();
    void destructionOrder();

private:
    QString m_isolationError;
    QTemporaryDir m_store;
};

void TestAppData::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so no AppData is built without its own
    // network namespace.
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the server model listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    // Has to come before the first AppData, or the tests would read and clear the user's real
    // preferences.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
}

void TestAppData::init()
{
    // Runs before each data row too, so the rows of destructionOrder all start from an empty
    // store.
    QSettings().clear();
}

// No member registers a service of its own; the main window does that afterwards.
void TestAppData::builtWithNothingRegistered()
{
    AppData data;
    QVERIFY(data.serviceManager.getServices().isEmpty());
    QVERIFY(!data.clientChannel.isConnected());
    QVERIFY(data.clientChannel.host().isEmpty());
    QVERIFY(data.serverModel.servers().isEmpty());
}

// What one run saved, the next run's aggregate has loaded by the time it exists.
void TestAppData::loadsStoredPreferencesWhenBuilt()
{
    ServerEntry entry(QString(), QHostAddress(QStringLiteral("10.1.2.3")), 50051, QStringLiteral("Dish"), QString());
    {
        // The inner block destroys the first aggregate before the second is built, so the values
        // found later can only come from what was stored.
        AppData first;
        first.settings.setJoystickName(QStringLiteral("Stick"));
        first.settings.setJoystickDeadzone(0.25);
        first.settings.save();
        // The server is added after save, so it has to reach the next aggregate without that call.
        QCOMPARE(first.serverModel.addServer(entry).code(), 0);
    }
    AppData second;
    QCOMPARE(second.settings.joystickName(), QStringLiteral("Stick"));
    QCOMPARE(second.settings.joystickDeadzone(), 0.25);
    QCOMPARE(second.serverModel.servers().size(), 1);
    QCOMPARE(second.serverModel.servers().first().name(), QStringLiteral("Dish"));
}

// The channel works on the aggregate's own manager, so services registered after it reach it.
void TestAppData::channelReachesServicesRegisteredLater()
{
    const AuthorityDirectory authority;
    QVERIFY(authority.ready);
    // Declared before data and so destroyed after it; the service still writes here while the
    // aggregate goes.
    QStringList journal;
    AppData data;
    QVERIFY(data.serviceManager.registerService(new ProbeService(journal)));
    // The connection need not succeed. The service is expected to get its channel during this
    // call, before anything has answered on port 1.
    data.clientChannel.connectToHost(QStringLiteral("127.0.0.1:1"));
    data.clientChannel.startAsyncStreams();
    QCOMPARE(journal,
             QStringList({QStringLiteral("service given channel"), QStringLiteral("service streams started")}));
}

// Members go in reverse of their building; the manager goes last, so the channel still finds
// its services when it closes, and the services are stopped and deleted after everything else.
void TestAppData::destructionOrder_data()
{
    QTest::addColumn<bool>("connect");
    QTest::addColumn<bool>("startStreams");
    QTest::addColumn<QStringList>("expected");

    // The expected journal is put together from parts. These five lines open every row, since the
    // models and settings go before the channel does.
    const QStringList head{QStringLiteral("statusModel destroyed"), QStringLiteral("serverModel destroyed"),
                           QStringLiteral("locationModel destroyed"), QStringLiteral("dehydratorModel destroyed"),
                           QStringLiteral("settings destroyed")};
    // The service is stopped and deleted between the end of the channel and the end of the
    // manager, which shows that the manager owns it.
    const QStringList tail{QStringLiteral("clientChannel destroyed"), QStringLiteral("service stopped"),
                           QStringLiteral("service deleted"), QStringLiteral("serviceManager destroyed")};
    // Expected only where a channel was made; without one there is nothing to drop and no host to
    // leave.
    const QStringList dropped{QStringLiteral("service channel dropped"), QStringLiteral("hostDisconnected")};
    const QStringList streamsClosed{QStringLiteral("service streams stopped"), QStringLiteral("streamsStopped")};

    QTest::newRow("never connected") << false << false << head + tail;
    QTest::newRow("connecting") << true << false << head + dropped + tail;
    // The longest case, 5 + 2 + 2 + 4 = 13 lines: streams close before the channel is dropped. A
    // row that never connected has just 9.
    QTest::newRow("streams open") << true << true << head + streamsClosed + dropped + tail;
}

void TestAppData::destructionOrder()
{
    QFETCH(bool, connect);
    QFETCH(bool, startStreams);
    QFETCH(QStringList, expected);

    const AuthorityDirectory authority;
    QVERIFY(authority.ready);
    QStringList journal;
    // Held by pointer so that the test picks the moment of destruction, while the journal and the
    // authority directory are still alive.
    auto data = std::make_unique<AppData>();
    QVERIFY(data->serviceManager.registerService(new ProbeService(journal)));
    QVERIFY(data->serviceManager.startServices());
    if (connect)
        data->clientChannel.connectToHost(QStringLiteral("127.0.0.1:1"));
    if (startStreams)
        data->clientChannel.startAsyncStreams();
    // Watching starts after the setup, and the journal is emptied of the setup's own lines, such
    // as the channel being given. What remains is destruction alone.
    watch(*data, journal);
    journal.clear();

    data.reset();
    QCOMPARE(journal, expected);
}

NORVEX_ISOLATED_TEST_MAIN(TestAppData)

#include "tst_appdata.moc"
