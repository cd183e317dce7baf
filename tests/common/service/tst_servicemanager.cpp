/*
 * Tests how ServiceManager owns services, orders their start and stop by dependency, and answers
 * lookups. Tests describe services as short specs, which parse turns into Setup values and
 * registerAll into registered JournalService objects. Those services write to one journal owned by
 * the test class, so most checks compare the order of its lines. The journal is cleared before
 * each test and has to outlive every manager, because deleting a service writes to it as well. The
 * last test reads the registry from a second thread during registration.
 */
#include "service/Service.h"
#include "service/ServiceManager.h"

#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using Zelvorin::Common::Service;
using Zelvorin::Common::ServiceManager;

namespace {

// A service whose dependencies, start-up type and start/stop outcome a test sets, and which
// writes every start, stop and deletion into a shared journal.
class JournalService : public Service
{
    Q_OBJECT

public:
    // The journal is borrowed, not owned, and must outlive the service. The type is set here
    // because a fresh Service is not Automatic, and startServices would pass it over.
    JournalService(QString id, QStringList dependencies, QStringList* journal, StartupType type = Automatic)
        : m_id(std::move(id))
        , m_dependencies(std::move(dependencies))
        , m_journal(journal)
    {
        setStartupType(type);
    }
    ~JournalService() override { m_journal->append("delete " + m_id); }

    QString id() override { return m_id; }
    // The upper-case name differs from the lower-case ids used in the tests, so a signal with id
    // and name swapped would show.
    QString name() override { return m_id.toUpper(); }
    QStringList dependencies() override { return m_dependencies; }

    bool start() override
    {
        // The call is recorded before its outcome is known, so a start that fails appears in the
        // journal too. Only a successful one reaches setRunning and so emits the signal.
        m_journal->append("start " + m_id);
        if (!startSucceeds)
            return false;
        setRunning(true);
        return true;
    }

    bool stop() override
    {
        m_journal->append("stop " + m_id);
        if (!stopSucceeds)
            return false;
        setRunning(false);
        return true;
    }

    bool startSucceeds = true;
    // Tests may change this after registration, for example to make a service refuse to stop once
    // it is running.
    bool stopSucceeds = true;

private:
    QString m_id;
    QStringList m_dependencies;
    QStringList* m_journal;
};

// "a>b,c" registers a depending on b then c; "~a" makes a Manual; "!a" makes its start fail.
struct Setup
{
    QString id;
    QStringList dependencies;
    Service::StartupType type = Service::Automatic;
    bool startSucceeds = true;
};

// The marks are looked for in a fixed order, '~' before '!'. A spec with both must be written
// "~!a"; in "!~a" the '~' would become part of the id.
QList<Setup> parse(const QStringList& specs)
{
    QList<Setup> setups;
    // The spec is taken by value because the marks are cut off its front.
    for (QString spec : specs) {
        Setup setup;
        if (spec.startsWith('~')) {
            setup.type = Service::Manual;
            spec.remove(0, 1);
        }
        if (spec.startsWith('!')) {
            setup.startSucceeds = false;
            spec.remove(0, 1);
        }
        const QStringList parts = spec.split('>');
        setup.id = parts.at(0);
        // "a>d,c" splits into "a" and "d,c", which gives the dependencies d and c in that order. A
        // spec without '>' has one part only, so index 1 exists only after this check.
        if (parts.size() > 1)
            setup.dependencies = parts.at(1).split(',');
        setups.append(setup);
    }
    return setups;
}

// Keeps the lines of one kind and strips the prefix: "start b", "stop b" filtered by "start "
// leaves just "b". The prefix includes the space, so what remains is the bare id.
QStringList filtered(const QStringList& journal, const QString& prefix)
{
    QStringList out;
    for (const QString& line : journal) {
        if (line.startsWith(prefix))
            out.append(line.mid(prefix.size()));
    }
    return out;
}

} // namespace

class tst_ServiceManager : public QObject
{
    Q_OBJECT

private:
    QStringList journal;

    // The manager takes over each service, so nothing is deleted here. A failing QVERIFY returns
    // from this helper only, and the calling test carries on with fewer services.
    void registerAll(ServiceManager& manager, const QStringList& specs)
    {
        for (const Setup& setup : parse(specs)) {
            auto* service = new JournalService(setup.id, setup.dependencies, &journal, setup.type);
            service->startSucceeds = setup.startSucceeds;
            QVERIFY(manager.registerService(service));
        }
    }

    bool running(ServiceManager& manager, const QString& id)
    {
        // The strong reference keeps the service alive for the check. An unknown id gives a null
        // reference and so counts as not running.
        const QSharedPointer<Service> service = manager.getService(id).toStrongRef();
        return service && service->isRunning();
    }

private slots:
    // Qt Test calls init before each test function and again for each data row, so no row sees the
    // lines of an earlier one.
    void init() { journal.clear(); }

    void startOrder_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<bool>("result");
        // Starts go through the ids in sorted order and put the dependencies of each service ahead
        // of it. Stops are the reverse, without the services that never got running.
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QStringList>("stops");

        // clang-format off
        QTest::newRow("empty") << QStringList{} << true << QStringList{} << QStringList{};
        QTest::newRow("chain") << QStringList{"a>b", "b>c", "c"} << true << QStringList{"c", "b", "a"}
                               << QStringList{"a", "b", "c"};
        QTest::newRow("independent by identifier") << QStringList{"c", "a", "b"} << true
                                                   << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"};
        // Sorting goes by character code, so B (66) comes before a (97).
        QTest::newRow("identifier order is case-sensitive") << QStringList{"b", "B", "a"} << true
                                                            << QStringList{"B", "a", "b"}
                                                            << QStringList{"b", "a", "B"};
        // Dependencies keep the order in which the service lists them: d starts before c, although
        // c sorts first.
        QTest::newRow("dependencies in listed order") << QStringList{"a>d,c", "c", "d"} << true
                                                      << QStringList{"d", "c", "a"} << QStringList{"a", "c", "d"};
        QTest::newRow("shared dependency") << QStringList{"a>c", "b>c", "c"} << true
                                           << QStringList{"c", "a", "b"} << QStringList{"b", "a", "c"};
        QTest::newRow("missing dependency") << QStringList{"a>x", "b"} << false << QStringList{"b"}
                                            << QStringList{"b"};
        // A service with one missing dependency is not started, but its other dependency b starts
        // in its own right. The overall result is still false.
        QTest::newRow("missing dependency among others") << QStringList{"a>b,x", "b"} << false
                                                         << QStringList{"b"} << QStringList{"b"};
        QTest::newRow("failed start goes on") << QStringList{"!a", "b", "c"} << false
                                              << QStringList{"a", "b", "c"} << QStringList{"c", "b"};
        // The start of b is not even attempted because a is not running. The independent c is
        // unaffected.
        QTest::newRow("dependent of failed start") << QStringList{"!a", "b>a", "c"} << false
                                                   << QStringList{"a", "c"} << QStringList{"c"};
        QTest::newRow("manual skipped") << QStringList{"~a", "b"} << true << QStringList{"b"}
                                        << QStringList{"b"};
        // A manual service is not started for the sake of a dependent, so b cannot start and the
        // result is false.
        QTest::newRow("dependent of manual") << QStringList{"~a", "b>a"} << false << QStringList{}
                                             << QStringList{};
        // Services in a cycle are left out of the start and make the result false, while c outside
        // the cycle starts as usual.
        QTest::newRow("cycle") << QStringList{"a>b", "b>a", "c"} << false << QStringList{"c"}
                               << QStringList{"c"};
        QTest::newRow("self cycle") << QStringList{"a>a", "b"} << false << QStringList{"b"} << QStringList{"b"};
        // clang-format on
    }

    void startOrder()
    {
        QFETCH(QStringList, services);
        QFETCH(bool, result);
        QFETCH(QStringList, starts);
        QFETCH(QStringList, stops);

        ServiceManager manager;
        registerAll(manager, services);
        QCOMPARE(manager.startServices(), result);
        QCOMPARE(filtered(journal, "start "), starts);
        journal.clear();
        // Stopping succeeds even for rows whose start failed, since a service that is not running
        // needs no stop call.
        QVERIFY(manager.stopServices());
        QCOMPARE(filtered(journal, "stop "), stops);
        for (const QWeakPointer<Service>& service : manager.getServices())
            QVERIFY(!service.toStrongRef()->isRunning());
    }

    void registration()
    {
        ServiceManager manager;
        QVERIFY(!manager.registerService(nullptr));
        QVERIFY(manager.getServices().isEmpty());

        auto* first = new JournalService("a", {}, &journal);
        QVERIFY(manager.registerService(first));
        // QPointer becomes null when its object is destroyed, so the test can see the deletion
        // without touching freed memory.
        QPointer<JournalService> second = new JournalService("a", {}, &journal);
        QVERIFY(!manager.registerService(second));
        // The refused duplicate is deleted at once; the first stays registered.
        QVERIFY(second.isNull());
        QCOMPARE(journal, QStringList{"delete a"});
        // Both services have the id "a", so only the address can tell which one is registered.
        QCOMPARE(manager.getService("a").toStrongRef().data(), first);
        QCOMPARE(manager.getServices().size(), 1);
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::newRow("registered") << "b" << true;
        QTest::newRow("unknown") << "x" << false;
        QTest::newRow("other case") << "B" << false;
        QTest::newRow("empty") << "" << false;
    }

    void lookups()
    {
        QFETCH(QString, id);
        QFETCH(bool, found);

        ServiceManager manager;
        registerAll(manager, {"c", "b", "a"});
        const QSharedPointer<Service> service = manager.getService(id).toStrongRef();
        QCOMPARE(!service.isNull(), found);
        if (found)
            QCOMPARE(service->id(), id);
        // The services have no dependencies, so each known id can be started and stopped alone. An
        // unknown id makes both calls return false.
        QCOMPARE(manager.startService(id), found);
        QCOMPARE(manager.stopService(id), found);

        QStringList ids;
        for (const QWeakPointer<Service>& each : manager.getServices())
            ids.append(each.toStrongRef()->id());
        // Registration ran c, b, a, but the manager lists its services by id.
        QCOMPARE(ids, QStringList({"a", "b", "c"}));
    }

    void singleStartStop()
    {
        ServiceManager manager;
        registerAll(manager, {"a>b", "b"});

        QVERIFY(!manager.startService("a")); // b not running yet
        QCOMPARE(journal, QStringList{});
        QVERIFY(manager.startService("b"));
        QVERIFY(manager.startService("a"));
        QVERIFY(manager.startService("a")); // already running: start() not called again
        QCOMPARE(filtered(journal, "start "), QStringList({"b", "a"}));

        // Dependents are recorded only when startServices builds the order.
        QVERIFY(manager.startServices());
        // The running dependent a blocks the stop. The service's own stop() is not called for the
        // refused attempt, as the final journal check shows by listing b only once, after a.
        QVERIFY(!manager.stopService("b"));
        QVERIFY(running(manager, "b"));
        QVERIFY(manager.stopService("a"));
        QVERIFY(manager.stopService("a")); // already stopped: stop() not called again
        QVERIFY(manager.stopService("b"));
        QCOMPARE(filtered(journal, "stop "), QStringList({"a", "b"}));
    }

    void manualServiceIsStoppedByStopServices()
    {
        ServiceManager manager;
        registerAll(manager, {"~a", "b"});
        QVERIFY(manager.startServices());
        QVERIFY(!running(manager, "a"));
        QVERIFY(manager.startService("a"));
        QVERIFY(manager.stopServices());
        // A manual service has its place in the order although startServices skips it. The order
        // is a, b, so once started by hand a is stopped last.
        QCOMPARE(filtered(journal, "stop "), QStringList({"b", "a"}));
    }

    void failedStopIsReported()
    {
        ServiceManager manager;
        registerAll(manager, {"a>b", "b", "c"});
        QVERIFY(manager.startServices());
        // The temporary strong reference ends with this statement, but the manager still holds the
        // service, so the changed flag stays in effect.
        qobject_cast<JournalService*>(manager.getService("a").toStrongRef().data())->stopSucceeds = false;
        QVERIFY(!manager.stopServices());
        // c is still tried; b keeps running because its dependent a would not stop.
        QCOMPARE(filtered(journal, "stop "), QStringList({"c", "a"}));
        QVERIFY(running(manager, "a"));
        QVERIFY(running(manager, "b"));
        QVERIFY(!running(manager, "c"));
    }

    void dependentsRecordedOnce()
    {
        ServiceManager manager;
        // The dependency c is listed twice for b, which must still leave b only once among the
        // dependents of c.
        registerAll(manager, {"a>c", "b>c,c", "c"});
        QVERIFY(manager.startServices());
        QVERIFY(manager.stopServices());
        registerAll(manager, {"d>c"}); // dirties the order, so it is built again
        QVERIFY(manager.startServices());
        // The second build goes over a and b again and must add only d.
        QCOMPARE(manager.getService("c").toStrongRef()->dependents(), QStringList({"a", "b", "d"}));
    }

    void lateRegistrationNotStopped()
    {
        auto* manager = new ServiceManager;
        registerAll(*manager, {"a"});
        QVERIFY(manager->startServices());
        registerAll(*manager, {"b"});
        // Starting a single service does not need the start order, so b can run without being part
        // of it.
        QVERIFY(manager->startService("b"));
        QVERIFY(manager->stopServices());
        // b was registered after the order was built: not stopped, but still deleted.
        QCOMPARE(filtered(journal, "stop "), QStringList{"a"});
        delete manager;
        QCOMPARE(filtered(journal, "delete "), QStringList({"a", "b"}));
    }

    void signalsAreForwarded()
    {
        ServiceManager manager;
        registerAll(manager, {"a>b", "b"});
        QSignalSpy startedSpy(&manager, &ServiceManager::serviceStarted);
        QSignalSpy stoppedSpy(&manager, &ServiceManager::serviceStopped);
        QVERIFY(manager.startServices());
        QVERIFY(manager.stopServices());
        QCOMPARE(startedSpy.count(), 2);
        // The arguments are the id and the upper-case name, passed on unchanged from the service's
        // own signal.
        QCOMPARE(startedSpy.at(0), QVariantList({"b", "B"}));
        QCOMPARE(startedSpy.at(1), QVariantList({"a", "A"}));
        QCOMPARE(stoppedSpy.count(), 2);
        QCOMPARE(stoppedSpy.at(0), QVariantList({"a", "A"}));
        QCOMPARE(stoppedSpy.at(1), QVariantList({"b", "B"}));
    }

    void destructionStopsThenDeletes()
    {
        auto* manager = new ServiceManager;
        registerAll(*manager, {"a>b", "b", "c"});
        QVERIFY(manager->startServices());
        const QWeakPointer<Service> weak = manager->getService("b");
        QList<QWeakPointer<Service>> all = manager->getServices();
        delete manager;
        // Every stop comes before the first delete, so no service loses a dependency while it
        // still has to stop. Stops reverse the start order b, a, c, while deletion goes by id.
        QCOMPARE(journal, QStringList({"start b", "start a", "start c", "stop c", "stop a", "stop b", "delete a",
                                       "delete b", "delete c"}));
        // Null weak references show that the manager held the last strong ones.
        QVERIFY(weak.isNull());
        for (const QWeakPointer<Service>& each : all)
            QVERIFY(each.toStrongRef().isNull());
    }

    void strongReferenceOutlivesManager()
    {
        auto* manager = new ServiceManager;
        registerAll(*manager, {"a", "b"});
        QSharedPointer<Service> held = manager->getService("a").toStrongRef();
        const QWeakPointer<Service> weak = held;
        delete manager;
        // Nothing was started, so there are no stop lines. The manager lets go of both services,
        // but only b has no other owner and is deleted.
        QCOMPARE(journal, QStringList{"delete b"});
        QCOMPARE(held->id(), QStringLiteral("a"));
        held.reset();
        QCOMPARE(journal, QStringList({"delete b", "delete a"}));
        QVERIFY(weak.isNull());
    }

    // The channel's credentials look the registry up on gRPC's threads while the GUI thread
    // registers: every lookup sees a whole registry, never a torn one.
    void lookupsFromAnotherThreadWhileRegistering()
    {
        constexpr int Count = 3000;
        // Registering distinct services writes nothing to the journal, because its lines come from
        // start, stop and deletion. The string list, which has no lock, is therefore not shared
        // between the two threads while both run.
        ServiceManager manager;
        std::atomic_bool registering{true};
        QStringList problems; // the reader's alone until it is joined
        std::thread reader([&] {
            qsizetype seen = 0;
            // Stopping at five problems keeps a broken registry from filling the list without end.
            while (registering && problems.size() < 5) {
                const QList<QWeakPointer<Service>> services = manager.getServices();
                QSet<QString> ids;
                for (const QWeakPointer<Service>& weak : services) {
                    if (const QSharedPointer<Service> service = weak.toStrongRef())
                        ids.insert(service->id());
                }
                // An expired reference or a repeated service would give fewer distinct ids than
                // entries.
                if (ids.size() != services.size())
                    problems << QStringLiteral("%1 services, %2 distinct ids").arg(services.size()).arg(ids.size());
                // Nothing is removed during the test, so a later snapshot can never be smaller
                // than an earlier one.
                if (services.size() < seen)
                    problems << QStringLiteral("%1 services after %2").arg(services.size()).arg(seen);
                seen = services.size();
                // The service s0 is registered first, so it must be found as soon as any snapshot
                // had an entry.
                if (seen > 0 && manager.getService(QStringLiteral("s0")).isNull())
                    problems << QStringLiteral("s0 missing among %1").arg(seen);
            }
        });
        for (int i = 0; i < Count; ++i)
            QVERIFY(manager.registerService(new JournalService(QStringLiteral("s%1").arg(i), {}, &journal)));
        // The flag has to be cleared before the join, or the reader would keep looping and join
        // would not return. After the join the problems list can be read here.
        registering = false;
        reader.join();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(manager.getServices().size(), Count);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_ServiceManager)
#include "tst_servicemanager.moc"
