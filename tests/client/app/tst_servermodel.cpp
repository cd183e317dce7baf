/*
 * Tests the two lists a ServerModel keeps: saved servers, mirrored in QSettings, and beacons heard
 * over UDP. The server tests change the model and then compare the status code, the signal, the
 * map in memory and the stored keys, which must agree. The beacon tests either hand beacons
 * straight to onBeaconReceived and call onBeaconCheck, or send real datagrams over loopback. The
 * tests share one temporary settings directory that is emptied before each run, and they are
 * skipped when the process has no network namespace of its own.
 */
#include "app/ServerModel.h"

#include "app/BeaconReceiver.h"
#include "BeaconSender.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using Zelvorin::Beacon;
using Zelvorin::ServerEntry;
using Zelvorin::ServerModel;
using Zelvorin::BeaconReceiver;
using Zelvorin::Testing::BeaconSender;
using Zelvorin::Testing::LogCapture;

namespace {

// The address stays text, so a row can hold one that does not parse, such as "mast".
struct Target
{
    QString address;
    int port;
};

// The hardware id follows from the name, "Roof" giving "HW-Roof", so a test can predict it.
// Without an id argument the entry has an empty id, as one not yet saved.
ServerEntry entryFor(const Target& target, const QString& name = QStringLiteral("Mast"), const QString& id = QString())
{
    return ServerEntry(id, target.address, quint16(target.port), name, QStringLiteral("HW-") + name);
}

// Reads through a QSettings object of its own, so the result is what the model stored and not what
// it holds in memory. A missing key gives an invalid QVariant, which remove() uses to tell that an
// entry is gone.
QVariant storedServerValue(const QString& id, const QString& key)
{
    QSettings store;
    return store.value(QStringLiteral("Client/servers/%1/%2").arg(id, key));
}

Beacon heard(int secondsAgo, const QString& address = QStringLiteral("10.0.0.5"), quint16 port = 50051,
             const QString& name = QStringLiteral("KMRB"))
{
    return Beacon(QDateTime::currentDateTime().addSecs(-secondsAgo), QHostAddress(address), port, name,
                  QStringLiteral("HW"));
}

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace closes before it and opens again after it. It must also come before the first use of
// these types as table columns.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(QList<Target>)

namespace {

// A model holding two saved entries, and the row of a table that changes one of them: which
// entry ("first" for the first one's id, else the id itself), the target, the code expected.
struct SavedChange
{
    // The column names are repeated as strings in id() and in the initialisers of target and code,
    // so a renamed column has to change in both places.
    static void addColumns()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<Target>("target");
        QTest::addColumn<int>("code");
    }

    // addServer writes the generated id into the entry passed to it, so first and second match the
    // saved ones afterwards. Call this before id(), which would otherwise return an empty string
    // for "first".
    bool save() { return model.addServer(first).code() == 0 && model.addServer(second).code() == 0; }

    QString id() const
    {
        const QString which = fetch<QString>("which");
        return which == QLatin1String("first") ? first.id() : which;
    }

    // QFETCH declares a local variable and cannot initialise a member, so the cell is read
    // directly. T must be the exact type of the column, and a SavedChange can be built only while
    // a row of such a table is running.
    template <class T>
    static T fetch(const char* column)
    {
        return *static_cast<T*>(QTest::qData(column, qMetaTypeId<T>()));
    }

    ServerModel model;
    ServerEntry first = entryFor({"10.0.0.1", 50051}, QStringLiteral("first"));
    ServerEntry second = entryFor({"10.0.0.2", 50051}, QStringLiteral("second"));
    const Target target = fetch<Target>("target");
    const int code = fetch<int>("code");
};

} // namespace

class TestServerModel : public QObject
{
    Q_OBJECT

public:
    // An empty text means that the process was isolated; any other text is the reason shown when
    // the tests are skipped.
    explicit TestServerModel(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void addRefusesSavedTarget_data();
    void addRefusesSavedTarget();
    void addGivesFreshId();
    void update_data();
    void update();
    void remove_data();
    void remove();
    void savedServersSurviveRestart();
    void loadsStoredGroupsChecked_data();
    void loadsStoredGroupsChecked();
    void beaconListCapped();
    void beaconFloodStaysBounded_data();
    void beaconFloodStaysBounded();
    void beaconHeardAgainKeepsItsPlace();
    void beaconExpiry_data();
    void beaconExpiry();
    void beaconPortOpensWhenListening();

private:
    QString m_isolationError;
    // Lives as long as the test object, so the settings file stays in place from test to test and
    // is deleted at the end.
    QTemporaryDir m_store;
};

void TestServerModel::initTestCase()
{
    // A skip here skips all the tests of the class, not just this function.
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the model listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    // A QSettings built without arguments finds its file from these two names and the path below.
    // They must be set before the first one is created, or the tests would read and clear the
    // user's real settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
}

void TestServerModel::init()
{
    // Runs before each table row as well. Entries left from an earlier row would load into the
    // next model and upset both its size and the duplicate check.
    QSettings().clear();
}

void TestServerModel::addRefusesSavedTarget_data()
{
    QTest::addColumn<QList<Target>>("targets");
    // One code for each target in order: 0 when it is added, 6 when its target is already saved.
    QTest::addColumn<QList<int>>("codes");

    // clang-format off
    QTest::newRow("same address and port") << QList<Target>{{"10.0.0.1", 50051}, {"10.0.0.1", 50051}} << QList<int>{0, 6};
    QTest::newRow("same address, other port") << QList<Target>{{"10.0.0.1", 50051}, {"10.0.0.1", 50052}} << QList<int>{0, 0};
    QTest::newRow("other address, same port") << QList<Target>{{"10.0.0.1", 50051}, {"10.0.0.2", 50051}} << QList<int>{0, 0};
    // Neither text parses, so both entries have a null address and the same port, and the second
    // counts as a repeat of the first.
    QTest::newRow("unparsable addresses, same port") << QList<Target>{{"mast", 50051}, {"roof", 50051}} << QList<int>{0, 6};
    QTest::newRow("third repeats the first")
        << QList<Target>{{"10.0.0.1", 50051}, {"10.0.0.2", 50051}, {"10.0.0.1", 50051}} << QList<int>{0, 0, 6};
    // clang-format on
}

void TestServerModel::addRefusesSavedTarget()
{
    QFETCH(QList<Target>, targets);
    QFETCH(QList<int>, codes);

    ServerModel model;
    QSignalSpy added(&model, &ServerModel::serverAdded);
    for (int i = 0; i < targets.size(); ++i) {
        // Name and hardware id differ from entry to entry, so only the target can be the cause of
        // a refusal.
        ServerEntry entry = entryFor(targets.at(i), QString::number(i));
        const ServerEntry before = entry;
        const Zelvorin::Core::Status status = model.addServer(entry);
        QCOMPARE(status.code(), codes.at(i));
        QVERIFY(status.message().isEmpty());
        // A status is true here when it carries an error: a refused entry must come back
        // untouched, while an added one has gained an id and no longer equals its copy.
        if (status)
            QCOMPARE(entry, before);
    }
    // The codes 0, 0, 6 make two successes, so two entries, two signals and two stored groups are
    // expected.
    const int successes = int(codes.count(0));
    QCOMPARE(model.servers().size(), successes);
    QCOMPARE(added.size(), successes);
    QSettings store;
    store.beginGroup(QStringLiteral("Client/servers"));
    QCOMPARE(store.childGroups().size(), successes);
}

void TestServerModel::addGivesFreshId()
{
    ServerModel model;
    QSignalSpy added(&model, &ServerModel::serverAdded);
    // The id set by the caller is not kept; addServer replaces it with a generated one.
    ServerEntry entry = entryFor({"10.0.0.9", 6000}, QStringLiteral("Roof"), QStringLiteral("{caller-chosen}"));
    QCOMPARE(model.addServer(entry).code(), 0);

    // A UUID in text form has 36 characters, and the two braces make 38.
    QCOMPARE(entry.id().size(), 38);
    QVERIFY(entry.id().startsWith('{') && entry.id().endsWith('}'));
    QVERIFY(!QUuid::fromString(entry.id()).isNull());
    QCOMPARE(entry.name(), QStringLiteral("Roof"));
    QCOMPARE(entry.hardwareId(), QStringLiteral("HW-Roof"));
    // From here the new id must lead to the same entry in the map, in the signal and in the
    // settings.
    QCOMPARE(model.servers().keys(), QStringList{entry.id()});
    QCOMPARE(model.servers().value(entry.id()), entry);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().at(0).value<ServerEntry>(), entry);
    QCOMPARE(storedServerValue(entry.id(), "address").toString(), QStringLiteral("10.0.0.9"));
    QCOMPARE(storedServerValue(entry.id(), "port").toInt(), 6000);
}

void TestServerModel::update_data()
{
    SavedChange::addColumns();

    QTest::newRow("saved entry, new port") << "first" << Target{"10.0.0.1", 7000} << 0;
    QTest::newRow("saved entry, target of the other") << "first" << Target{"10.0.0.2", 50051} << 0;
    // Code 2 reports that no saved entry has this id; an update does not add one.
    QTest::newRow("empty id") << "" << Target{"10.0.0.1", 7000} << 2;
    QTest::newRow("unknown id") << "{00000000-0000-0000-0000-000000000001}" << Target{"10.0.0.1", 7000} << 2;
}

void TestServerModel::update()
{
    SavedChange change;
    QVERIFY(change.save());
    ServerModel& model = change.model;
    // A copy, not a reference, so it still shows the old state when a refused update is compared
    // with it.
    const auto before = model.servers();
    QSignalSpy updated(&model, &ServerModel::serverUpdated);

    const QString id = change.id();
    const Target& target = change.target;
    // Name and hardware id change in each row, so a refused update that still altered the entry
    // would show up against the copy.
    const ServerEntry changed(id, target.address, quint16(target.port), QStringLiteral("renamed"),
                              QStringLiteral("HW-new"));
    QCOMPARE(model.updateServer(changed).code(), change.code);

    if (change.code != 0) {
        QCOMPARE(model.servers(), before);
        QCOMPARE(updated.size(), 0);
        return;
    }
    QCOMPARE(model.servers().value(id), changed);
    // Still two entries: the update replaced the saved one and did not add a third.
    QCOMPARE(model.servers().size(), 2);
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.first().at(0).value<ServerEntry>(), changed);
    QCOMPARE(storedServerValue(id, "name").toString(), QStringLiteral("renamed"));
    QCOMPARE(storedServerValue(id, "hardwareid").toString(), QStringLiteral("HW-new"));
    QCOMPARE(storedServerValue(id, "port").toInt(), target.port);
}

void TestServerModel::remove_data()
{
    SavedChange::addColumns();

    // clang-format off
    QTest::newRow("saved entry") << "first" << Target{"10.0.0.1", 50051} << 0;
    // The id alone is not enough to remove an entry; the address and port must match the saved
    // ones too.
    QTest::newRow("known id, other port") << "first" << Target{"10.0.0.1", 50052} << 2;
    QTest::newRow("known id, other address") << "first" << Target{"10.0.0.3", 50051} << 2;
    // The reverse case: a saved target under a foreign id removes nothing.
    QTest::newRow("unknown id, saved target") << "{00000000-0000-0000-0000-000000000001}" << Target{"10.0.0.1", 50051} << 2;
    QTest::newRow("empty id") << "" << Target{"10.0.0.1", 50051} << 2;
    // clang-format on
}

void TestServerModel::remove()
{
    SavedChange change;
    QVERIFY(change.save());
    ServerModel& model = change.model;
    const ServerEntry& first = change.first;
    const ServerEntry& second = change.second;
    QSignalSpy removed(&model, &ServerModel::serverRemoved);

    // The entry is built from the row and not taken from first, so that its id and target can
    // contradict each other.
    QCOMPARE(model.removeServer(entryFor(change.target, QStringLiteral("first"), change.id())).code(), change.code);

    const bool gone = change.code == 0;
    QCOMPARE(model.servers().contains(first.id()), !gone);
    QVERIFY(model.servers().contains(second.id()));
    QCOMPARE(removed.size(), gone ? 1 : 0);
    // The stored group must go and stay together with the entry in memory, and the second entry
    // must keep its own in each case.
    QCOMPARE(storedServerValue(first.id(), "name").isValid(), !gone);
    QVERIFY(storedServerValue(second.id(), "name").isValid());
}

void TestServerModel::savedServersSurviveRestart()
{
    // Declared outside the block because it has to outlive the first model, which is destroyed
    // before the second is created. The second can therefore get its entries only from the
    // settings.
    QMap<QString, ServerEntry> saved;
    {
        ServerModel model;
        ServerEntry kept = entryFor({"192.168.1.10", 50051}, QStringLiteral("Kept"));
        ServerEntry edited = entryFor({"192.168.1.11", 50051}, QStringLiteral("Edited"));
        ServerEntry dropped = entryFor({"192.168.1.12", 50051}, QStringLiteral("Dropped"));
        // Looping over pointers lets addServer write the new ids into the three variables
        // themselves; the update and the removal below need them.
        for (ServerEntry* entry : {&kept, &edited, &dropped})
            QCOMPARE(model.addServer(*entry).code(), 0);
        // clang-format off
        QCOMPARE(model.updateServer(ServerEntry(edited.id(), QStringLiteral("fd00::7"), 6001,
                                                QStringLiteral("Edited <i>2</i>"), QStringLiteral("HW-E")))
                     .code(),
                 0);
        // clang-format on
        QCOMPARE(model.removeServer(dropped).code(), 0);
        // Holds two entries by now: three were added and one was removed. The edited one has an
        // IPv6 address and markup in its name, both of which must come back unchanged from the
        // settings.
        saved = model.servers();
    }
    ServerModel reloaded;
    QCOMPARE(reloaded.servers().size(), 2);
    QCOMPARE(reloaded.servers(), saved);
}

void TestServerModel::loadsStoredGroupsChecked_data()
{
    // The keys written into one stored group before the model loads it.
    QTest::addColumn<QVariantMap>("keys");
    QTest::addColumn<QString>("uri"); // empty when the group is dropped
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("warned"); // the keys named in the log

    // clang-format off
    QTest::newRow("complete") << QVariantMap{{"name", "Mast"}, {"hardwareid", "HW"}, {"address", "10.1.1.1"}, {"port", 50051}}
                              << "10.1.1.1:50051" << "Mast" << QStringList{};
    QTest::newRow("address not an address") << QVariantMap{{"name", "Bad"}, {"address", "not-an-ip"}, {"port", 50051}}
                                            << "" << "" << QStringList{"address"};
    QTest::newRow("address IPv6") << QVariantMap{{"name", "Six"}, {"address", "fd00::5"}, {"port", 50061}}
                                  << "[fd00::5]:50061" << "Six" << QStringList{};
    // The port has a key of its own, so an address that includes one does not parse and the group
    // is dropped.
    QTest::newRow("address with a port") << QVariantMap{{"address", "10.1.1.1:80"}, {"port", 50051}}
                                         << "" << "" << QStringList{"address"};
    // 70000 does not fit into 16 bits. The group is kept with port 50051 in its place, and the log
    // names the port.
    QTest::newRow("port over 16 bits") << QVariantMap{{"address", "10.1.1.1"}, {"port", 70000}}
                                       << "10.1.1.1:50051" << "" << QStringList{"port"};
    QTest::newRow("port zero") << QVariantMap{{"address", "10.1.1.1"}, {"port", 0}}
                               << "10.1.1.1:50051" << "" << QStringList{"port"};
    QTest::newRow("port not a number") << QVariantMap{{"address", "10.1.1.1"}, {"port", "many"}}
                                       << "10.1.1.1:50051" << "" << QStringList{"port"};
    // A missing port takes the default without a warning, unlike one that is present but unusable.
    QTest::newRow("port missing") << QVariantMap{{"address", "10.1.1.1"}} << "10.1.1.1:50051" << "" << QStringList{};
    QTest::newRow("port highest") << QVariantMap{{"address", "10.1.1.1"}, {"port", 65535}}
                                  << "10.1.1.1:65535" << "" << QStringList{};
    // A missing address, in contrast, is logged and drops the group, whatever else is stored in
    // it.
    QTest::newRow("only a name") << QVariantMap{{"name", "Bare"}} << "" << "" << QStringList{"address"};
    // clang-format on
}

// A group that names no controller is dropped, a port out of range takes the default; each
// replaced or dropped value is named in the log. Good groups beside it load as stored.
void TestServerModel::loadsStoredGroupsChecked()
{
    QFETCH(QVariantMap, keys);
    QFETCH(QString, uri);
    QFETCH(QString, name);
    QFETCH(QStringList, warned);

    // The map sorts its keys, so this id comes before the good one, which is the order expected
    // below.
    const QString id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    const QString good = QStringLiteral("{99999999-2222-3333-4444-555555555555}");
    {
        // The settings are written before the model exists, because it loads them while it is
        // being constructed.
        QSettings store;
        store.beginGroup(QStringLiteral("Client/servers/") + id);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            store.setValue(it.key(), it.value());
        // Without this the full paths below would be nested inside the group of the first id.
        store.endGroup();
        store.setValue(QStringLiteral("Client/servers/%1/address").arg(good), "10.2.2.2");
        store.setValue(QStringLiteral("Client/servers/%1/port").arg(good), 50052);
    }
    // The capture has to be in place before the model is constructed, as that is when the warnings
    // are logged. A failed comparison returns early, so a scope guard takes the capture out again.
    LogCapture::clear();
    LogCapture::install();
    const auto uninstall = qScopeGuard([] { LogCapture::uninstall(); });
    ServerModel model;
    // If the good group were missing, value() would return a default entry, whose uri is ":0".
    QCOMPARE(model.servers().value(good).uri(), QStringLiteral("10.2.2.2:50052"));
    if (uri.isEmpty()) {
        QCOMPARE(model.servers().keys(), QStringList{good});
    } else {
        QCOMPARE(model.servers().keys(), (QStringList{id, good}));
        const ServerEntry entry = model.servers().value(id);
        QCOMPARE(entry.id(), id);
        QCOMPARE(entry.uri(), uri);
        QCOMPARE(entry.name(), name);
    }
    // Picks the key out of each warning about this group: in "Settings: servers/{id}/port ..." the
    // second word is the path, and the part after its last slash is "port".
    QStringList named;
    for (const QString& line : LogCapture::all())
        if (line.startsWith(QStringLiteral("Settings: servers/%1/").arg(id)))
            named << line.section(' ', 1, 1).section('/', -1);
    QCOMPARE(named, warned);
    // The intact group must not be mentioned in any captured line.
    QVERIFY(LogCapture::all().filter(good).isEmpty());
}

void TestServerModel::beaconHeardAgainKeepsItsPlace()
{
    ServerModel model;
    QSignalSpy added(&model, &ServerModel::beaconAdded);
    // Heard three seconds ago, so its time can be told from that of the later beacon for the same
    // address and port.
    model.onBeaconReceived(heard(3, "10.0.0.5", 50051, "old name"));
    model.onBeaconReceived(heard(0, "10.0.0.6", 50051, "other"));
    model.onBeaconReceived(heard(0, "10.0.0.5", 50051, "new name"));
    model.onBeaconReceived(heard(0, "10.0.0.5", 50052, "new name"));

    // Four beacons but three additions: the third call refreshes the first entry, while another
    // port on the same address makes an entry of its own.
    QCOMPARE(added.size(), 3);
    QCOMPARE(model.beacons().keys(), (QStringList{"10.0.0.5:50051", "10.0.0.5:50052", "10.0.0.6:50051"}));
    const Beacon again = model.beacons().value("10.0.0.5:50051");
    QCOMPARE(again.name(), QStringLiteral("new name"));
    // The old time, three seconds back, would fail this, so the entry must have taken the time of
    // the newer beacon.
    QVERIFY(again.time() > QDateTime::currentDateTime().addSecs(-2));
}

void TestServerModel::beaconExpiry_data()
{
    // Oldest first, as the beacons would have arrived; the last number decides whether the entry
    // is kept.
    QTest::addColumn<QList<int>>("heardSecondsAgo");
    QTest::addColumn<bool>("kept");

    QTest::newRow("heard every 5 s") << QList<int>{40, 35, 30, 25, 20, 15, 10, 5} << true;
    QTest::newRow("heard once, just now") << QList<int>{0} << true;
    // The limit itself is already too old: at 15 seconds the entry goes.
    QTest::newRow("heard once, 15 s ago") << QList<int>{15} << false;
    QTest::newRow("heard once, 16 s ago") << QList<int>{16} << false;
    QTest::newRow("fell silent 20 s ago") << QList<int>{35, 30, 25, 20} << false;
}

// The check compares against its own clock, so the heard times are set relative to now.
void TestServerModel::beaconExpiry()
{
    QFETCH(QList<int>, heardSecondsAgo);
    QFETCH(bool, kept);

    ServerModel model;
    QSignalSpy removed(&model, &ServerModel::beaconRemoved);
    // A second controller heard just now, which must stay in each row, so a check that clears the
    // whole list fails.
    model.onBeaconReceived(heard(0, "10.9.9.9", 6000, "steady"));
    for (int ago : heardSecondsAgo)
        model.onBeaconReceived(heard(ago));
    // Called directly, so no row has to wait for the lifetime to pass.
    model.onBeaconCheck();

    QCOMPARE(model.beacons().contains("10.0.0.5:50051"), kept);
    QVERIFY(model.beacons().contains("10.9.9.9:6000"));
    QCOMPARE(removed.size(), kept ? 0 : 1);
    if (!kept)
        QCOMPARE(removed.first().at(0).value<Beacon>().uri(), QStringLiteral("10.0.0.5:50051"));
}

// A flood of controllers lists at most the cap: each new one takes the place of the one heard
// longest ago, and one heard again keeps its place without pushing another out.
void TestServerModel::beaconListCapped()
{
    ServerModel model;
    QSignalSpy added(&model, &ServerModel::beaconAdded);
    QSignalSpy removed(&model, &ServerModel::beaconRemoved);
    // One start time with an offset in milliseconds gives the beacons a definite order of age that
    // does not depend on how fast the loop runs.
    const QDateTime start = QDateTime::currentDateTime();
    const int extra = 44;
    const auto beaconOn = [&](int index, int msLater) {
        return Beacon(start.addMSecs(msLater), QHostAddress(QStringLiteral("10.0.0.5")), quint16(40000 + index),
                      QStringLiteral("flood"), QStringLiteral("HW"));
    };
    // With the list full, beacon 0 is refreshed and takes a new time, which leaves beacon 1 the
    // oldest. The next new beacon therefore pushes out 1, the one after it 2, and so on up to 44.
    for (int index = 0; index < ServerModel::MaxBeacons + extra; ++index) {
        // The first one is heard again late, so it outlives the others heard at the start.
        if (index == ServerModel::MaxBeacons)
            model.onBeaconReceived(beaconOn(0, index));
        model.onBeaconReceived(beaconOn(index, index));
        QVERIFY(model.beacons().size() <= ServerModel::MaxBeacons);
    }

    QCOMPARE(model.beacons().size(), ServerModel::MaxBeacons);
    // Hearing beacon 0 again is not counted as an addition.
    QCOMPARE(added.size(), ServerModel::MaxBeacons + extra);
    QCOMPARE(removed.size(), extra);
    QVERIFY(model.beacons().contains(QStringLiteral("10.0.0.5:40000")));
    // The removals must come in order of age: the first names port 40001 and the last 40044.
    for (int index = 1; index <= extra; ++index) {
        QCOMPARE(removed.at(index - 1).at(0).value<Beacon>().port(), quint16(40000 + index));
        QVERIFY(!model.beacons().contains(QStringLiteral("10.0.0.5:%1").arg(40000 + index)));
    }
    QVERIFY(model.beacons().contains(QStringLiteral("10.0.0.5:%1").arg(40000 + ServerModel::MaxBeacons + extra - 1)));
}

void TestServerModel::beaconFloodStaysBounded_data()
{
    QTest::addColumn<int>("senders");
    QTest::addColumn<int>("beacons");

    // At 500 microseconds apart, 8000 beacons take four seconds.
    QTest::newRow("one sender, four seconds") << 1 << 8000;
    // 3000 beacons take one and a half seconds, with three from each sender when all of them could
    // bind.
    QTest::newRow("a thousand senders") << 1000 << 3000;
}

// Well-formed beacons with distinct ports at 2,000 a second through the model's own receiver,
// on the namespace's loopback: a sender is heard only up to its share, the list never holds
// more than its cap, the event loop keeps turning, and everything expires afterwards.
void TestServerModel::beaconFloodStaysBounded()
{
    QFETCH(int, senders);
    QFETCH(int, beacons);

    ServerModel model;
    QSignalSpy added(&model, &ServerModel::beaconAdded);
    // Set by the flood thread and read by the loop below, so it has to be atomic.
    std::atomic_bool done{false};
    // The sockets are created, used and destroyed inside this thread, because a QUdpSocket belongs
    // to the thread that made it.
    std::thread flood([&] {
        std::vector<std::unique_ptr<QUdpSocket>> sockets;
        for (int index = 0; index < senders; ++index) {
            auto socket = std::make_unique<QUdpSocket>();
            if (socket->bind(QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + index / 250).arg(1 + index % 250)), 0))
                sockets.push_back(std::move(socket));
        }
        // Send times are counted from a fixed start. After a late wake-up the next waits return at
        // once, so the thread catches up and the average rate holds.
        auto next = std::chrono::steady_clock::now();
        for (int index = 0; index < beacons && !sockets.empty(); ++index) {
            // Each beacon announces another port, so each is a new controller to the model; the
            // highest is 1024 + 7999 = 9023.
            const QByteArray datagram = BeaconSender::datagram({"flood", "HW", quint32(1024 + index)});
            sockets[std::size_t(index) % sockets.size()]->writeDatagram(datagram, QHostAddress::LocalHost,
                                                                        ServerModel::BeaconPort);
            next += std::chrono::microseconds(500);
            std::this_thread::sleep_until(next);
        }
        // Reached even if no socket could bind, so the loop below ends in that case too.
        done = true;
    });
    // A failed check returns early, and destroying a thread that has not been joined would
    // terminate the process.
    const auto joinFlood = qScopeGuard([&] { flood.join(); });
    QElapsedTimer elapsed;
    elapsed.start();
    int turns = 0;
    int most = 0;
    while (!done) {
        // Events are handled for about 5 ms at a time, so the list is measured between batches and
        // not only at the end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++turns;
        most = std::max(most, int(model.beacons().size()));
    }
    const double seconds = double(elapsed.elapsed()) / 1000.0;
    // The lower bound is the budget of one sender for the whole seconds passed, or the cap if that
    // is smaller. It is retried because datagrams may still be queued when the flood ends.
    QTRY_VERIFY(added.size() >= std::min(ServerModel::MaxBeacons, int(seconds) * BeaconReceiver::SenderBudget));
    QVERIFY2(most <= ServerModel::MaxBeacons, qPrintable(QString::number(most)));
    // A single sender may add no more than its budget for each second, with two seconds of slack
    // for rounding and late reads. Many senders together must fill the list exactly to the cap.
    if (senders == 1)
        QVERIFY2(added.size() <= (int(seconds) + 2) * BeaconReceiver::SenderBudget,
                 qPrintable(QString::number(added.size())));
    else
        QCOMPARE(most, ServerModel::MaxBeacons);
    // The loop went round between the batches all along, and the receiver kept reading to the end.
    QVERIFY(turns > 100);

    // Once silent for their lifetime, every one of them goes. On a loaded machine datagrams still
    // queued when the flood ends are read later, so the lifetime runs from the last one heard.
    const auto silentLongEnough = [&model] {
        // Stays invalid when the list is empty, which counts as silent.
        QDateTime newest;
        for (const Beacon& beacon : model.beacons())
            newest = std::max(newest, beacon.time());
        return !newest.isValid()
            || QDateTime::currentDateTime() > newest.addSecs(ServerModel::BeaconLifetimeSecs);
    };
    QTRY_VERIFY_WITH_TIMEOUT(silentLongEnough(), 40000);
    model.onBeaconCheck();
    QVERIFY(model.beacons().isEmpty());
}

// A model told to wait leaves the beacon port to others until listen(); from then on it holds
// the port and hears beacons. A second listen() changes nothing.
void TestServerModel::beaconPortOpensWhenListening()
{
    // In each row heard stands for three things at once: the model says it is listening, the port
    // is taken, and a beacon arrives.
    struct Row
    {
        const char* name;
        ServerModel::Listening listening;
        int listenCalls;
        bool heard;
    };
    // clang-format off
    const Row rows[] = {
        {"at once",                ServerModel::Listening::Now,      0, true},
        {"at once, listened again", ServerModel::Listening::Now,      1, true},
        {"waiting",                ServerModel::Listening::OnListen, 0, false},
        {"waiting, listened",      ServerModel::Listening::OnListen, 1, true},
        {"waiting, listened twice", ServerModel::Listening::OnListen, 2, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        // A new model for each row; the one before is destroyed first and gives up the port, or a
        // waiting row would find it taken.
        ServerModel model(nullptr, row.listening);
        for (int call = 0; call < row.listenCalls; ++call)
            model.listen();
        QVERIFY2(model.isListening() == row.heard, row.name);

        // The receiver shares the port; a socket that will not share it gets it only while it is free.
        QUdpSocket exclusive;
        const bool portFree =
            exclusive.bind(QHostAddress::AnyIPv4, ServerModel::BeaconPort, QAbstractSocket::DontShareAddress);
        exclusive.close();
        QVERIFY2(portFree == !row.heard, row.name);
        if (!row.heard)
            continue;

        QSignalSpy added(&model, &ServerModel::beaconAdded);
        QUdpSocket sender;
        const QByteArray datagram = BeaconSender::datagram({"listener", "HW", 50051});
        // Comparing the size rules out a failed send as the reason when no beacon is heard.
        QVERIFY2(sender.writeDatagram(datagram, QHostAddress::LocalHost, ServerModel::BeaconPort) == datagram.size(),
                 row.name);
        // Runs the event loop until the signal comes, so the datagram can be read on this thread.
        QVERIFY2(QTest::qWaitFor([&added] { return !added.isEmpty(); }), row.name);
        QCOMPARE(added.size(), 1);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestServerModel)

#include "tst_servermodel.moc"
