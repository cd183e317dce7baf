/*
 * Tests the Service base class through a minimal derived class that makes its protected setters
 * public. The tests drive setRunning and watch the started and stopped signals, which must fire on
 * a change of state and not on a repeated value. They also cover the list of dependents, the
 * startup type and the silence of the destructor.
 */
#include "service/Service.h"

#include <QSignalSpy>
#include <QTest>

using Zelvorin::Common::Service;

namespace {

// The smallest concrete service: reports its state and lets the test drive setRunning.
class PlainService : public Service
{
    Q_OBJECT

public:
    using Service::setRunning;
    using Service::setStartupType;

    QString id() override { return QStringLiteral("{plain}"); }
    QString name() override { return QStringLiteral("Plain Service"); }
    QStringList dependencies() override { return {}; }
    bool start() override
    {
        // The state changes through setRunning, which also emits the signal, so a derived class
        // has no signal of its own to send.
        setRunning(true);
        return true;
    }
    bool stop() override
    {
        setRunning(false);
        return true;
    }
};

} // namespace

class tst_Service : public QObject
{
    Q_OBJECT

private slots:
    void freshService()
    {
        const PlainService service;
        QVERIFY(!service.isRunning());
        QVERIFY(service.dependents().isEmpty());
        // Not Automatic until the derived class says so, so startServices leaves it alone.
        QVERIFY(service.startupType() != Service::Automatic);
        // The meta object names the nearest base class that has Q_OBJECT. The check therefore
        // holds only while Service carries the macro itself.
        QCOMPARE(QByteArray(service.metaObject()->superClass()->className()),
                 QByteArrayLiteral("Zelvorin::Common::Service"));
    }

    void setRunning_data()
    {
        QTest::addColumn<QList<bool>>("sequence");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("stops");
        QTest::addColumn<bool>("finalState");
        QTest::newRow("false while stopped") << QList<bool>{false} << 0 << 0 << false;
        QTest::newRow("start") << QList<bool>{true} << 1 << 0 << true;
        // The second true changes nothing, so only one started signal is expected.
        QTest::newRow("start twice") << QList<bool>{true, true} << 1 << 0 << true;
        QTest::newRow("start stop") << QList<bool>{true, false} << 1 << 1 << false;
        QTest::newRow("stop twice") << QList<bool>{true, false, false} << 1 << 1 << false;
        QTest::newRow("cycle twice") << QList<bool>{true, false, true, false} << 2 << 2 << false;
    }

    void setRunning()
    {
        QFETCH(QList<bool>, sequence);
        QFETCH(int, starts);
        QFETCH(int, stops);
        QFETCH(bool, finalState);

        PlainService service;
        // The spies have to be connected before the first setRunning, or they would miss its
        // signal.
        QSignalSpy startedSpy(&service, &Service::started);
        QSignalSpy stoppedSpy(&service, &Service::stopped);
        for (bool running : sequence)
            service.setRunning(running);

        QCOMPARE(service.isRunning(), finalState);
        QCOMPARE(startedSpy.count(), starts);
        QCOMPARE(stoppedSpy.count(), stops);
        // The two spies are joined into one list, because both signals carry the same arguments,
        // the id and then the name. Where no signal was sent the loop body does not run.
        for (const QList<QVariant>& arguments : startedSpy + stoppedSpy) {
            QCOMPARE(arguments.at(0).toString(), QStringLiteral("{plain}"));
            QCOMPARE(arguments.at(1).toString(), QStringLiteral("Plain Service"));
        }
    }

    void addDependent_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("one") << QStringList{"{a}"} << QList<bool>{true} << QStringList{"{a}"};
        QTest::newRow("keeps order") << QStringList{"{b}", "{a}"} << QList<bool>{true, true}
                                     << QStringList{"{b}", "{a}"};
        // Each entry in results belongs to the entry at the same index in added: the second {a}
        // returns false and the list keeps its first two entries in order.
        QTest::newRow("duplicate refused") << QStringList{"{a}", "{b}", "{a}"}
                                           << QList<bool>{true, true, false} << QStringList{"{a}", "{b}"};
        QTest::newRow("case matters") << QStringList{"{a}", "{A}"} << QList<bool>{true, true}
                                      << QStringList{"{a}", "{A}"};
        // clang-format on
    }

    void addDependent()
    {
        QFETCH(QStringList, added);
        QFETCH(QList<bool>, results);
        QFETCH(QStringList, expected);

        PlainService service;
        for (int i = 0; i < added.size(); ++i)
            QCOMPARE(service.addDependent(added.at(i)), results.at(i));
        QCOMPARE(service.dependents(), expected);
    }

    void startupTypeIsStoredSilently()
    {
        PlainService service;
        QSignalSpy startedSpy(&service, &Service::started);
        service.setStartupType(Service::Automatic);
        QCOMPARE(service.startupType(), Service::Automatic);
        service.setStartupType(Service::Manual);
        QCOMPARE(service.startupType(), Service::Manual);
        QCOMPARE(startedSpy.count(), 0);
    }

    void destructionEmitsNothing()
    {
        auto* service = new PlainService;
        service->setRunning(true);
        int stops = 0;
        // The connection is made after the service has started, and the service is deleted while
        // it is running. When the Service destructor runs, the PlainService part is already gone,
        // so a signal sent from there could no longer use its id() and name() overrides.
        connect(service, &Service::stopped, this, [&stops] { ++stops; });
        delete service;
        QCOMPARE(stops, 0);
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_Service)
#include "tst_service.moc"
