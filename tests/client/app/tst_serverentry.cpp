/*
 * Checks ServerEntry as a plain value: what an empty one reports, which address texts it accepts,
 * how its uri is put together, what makes two entries equal and whether one survives a QVariant.
 * Table tests come in pairs, and Qt Test runs the body once for each row that the _data function
 * added. The equality rows differ from the reference entry in at most one field, so a failing row
 * points to that field.
 */
#include "app/ServerEntry.h"

#include <QTest>

using Zelvorin::ServerEntry;

namespace {

const QString kId = QStringLiteral("{6f1c2a3b-1d2e-4f50-8a9b-0c1d2e3f4a5b}");

ServerEntry referenceEntry()
{
    return ServerEntry(kId, QStringLiteral("10.1.2.3"), 50051, QStringLiteral("Roof"), QStringLiteral("HW1"));
}

} // namespace

class TestServerEntry : public QObject
{
    Q_OBJECT

private slots:
    void defaultIsEmpty();
    void addressFromText_data();
    void addressFromText();
    void equality_data();
    void equality();
    void travelsInVariant();
};

void TestServerEntry::defaultIsEmpty()
{
    const ServerEntry entry;
    QVERIFY(entry.id().isEmpty());
    QVERIFY(entry.address().isNull());
    QCOMPARE(entry.port(), quint16(0));
    QVERIFY(entry.name().isEmpty());
    QVERIFY(entry.hardwareId().isEmpty());
    // The port is printed even when it is 0, and a null address adds nothing before the colon.
    QCOMPARE(entry.uri(), QStringLiteral(":0"));
    // Looking up a name that was never registered gives an invalid meta type, so this fails unless
    // the type is known by its qualified name.
    QCOMPARE(QMetaType::fromName("Zelvorin::ServerEntry"), QMetaType::fromType<ServerEntry>());
}

void TestServerEntry::addressFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("uri");

    QTest::newRow("IPv4") << "192.168.10.20" << false << "192.168.10.20:6000";
    // IPv6 addresses are bracketed, since their own colons would otherwise run into the one before
    // the port.
    QTest::newRow("IPv6") << "fe80::1" << false << "[fe80::1]:6000";
    QTest::newRow("IPv6 ending in digits") << "fd00::5" << false << "[fd00::5]:6000";
    // Host names are not resolved: the address stays null and the uri keeps only the port.
    QTest::newRow("host name") << "controller.local" << true << ":6000";
    QTest::newRow("empty") << "" << true << ":6000";
    QTest::newRow("address with port") << "10.0.0.1:50051" << true << ":6000";
}

void TestServerEntry::addressFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, null);
    QFETCH(QString, uri);

    const ServerEntry entry(kId, text, 6000, QString(), QString());
    QCOMPARE(entry.address().isNull(), null);
    QCOMPARE(entry.uri(), uri);
}

void TestServerEntry::equality_data()
{
    QTest::addColumn<ServerEntry>("other");
    QTest::addColumn<bool>("equal");

    const ServerEntry r = referenceEntry();
    // clang-format off
    QTest::newRow("copy") << ServerEntry(r) << true;
    QTest::newRow("same, address as value") << ServerEntry(kId, QHostAddress(QStringLiteral("10.1.2.3")), 50051, r.name(), r.hardwareId()) << true;
    QTest::newRow("other id") << ServerEntry(QString(), r.address(), 50051, r.name(), r.hardwareId()) << false;
    QTest::newRow("other address") << ServerEntry(kId, QStringLiteral("10.1.2.4"), 50051, r.name(), r.hardwareId()) << false;
    QTest::newRow("other port") << ServerEntry(kId, r.address(), 50050, r.name(), r.hardwareId()) << false;
    // Differs from "Roof" in case only, so names compare case-sensitively.
    QTest::newRow("other name") << ServerEntry(kId, r.address(), 50051, QStringLiteral("roof"), r.hardwareId()) << false;
    QTest::newRow("other hardware id") << ServerEntry(kId, r.address(), 50051, r.name(), QString()) << false;
    // clang-format on
}

void TestServerEntry::equality()
{
    QFETCH(ServerEntry, other);
    QFETCH(bool, equal);
    QCOMPARE(referenceEntry() == other, equal);
    QCOMPARE(referenceEntry() != other, !equal);
}

void TestServerEntry::travelsInVariant()
{
    ServerEntry copy;
    // A failed cast would give a default entry, which differs from the reference.
    copy = qvariant_cast<ServerEntry>(QVariant::fromValue(referenceEntry()));
    QCOMPARE(copy, referenceEntry());
}

NORVEX_GUILESS_TEST_MAIN(TestServerEntry)
#include "tst_serverentry.moc"
