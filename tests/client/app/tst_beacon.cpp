/*
 * Pins down how a beacon behaves as a value: what a default one holds, which fields count for
 * equality, how address and port form its uri, and that it survives a trip through a variant.
 * Equality and uri are table-driven: the slot ending in _data fills the rows, and its namesake
 * runs once for each.
 */
#include "app/Beacon.h"

#include <QTest>

using Zelvorin::Beacon;

namespace {

// A fixed time keeps the results independent of the clock.
const QDateTime kHeard(QDate(2026, 5, 4), QTime(10, 0));

Beacon referenceBeacon()
{
    return Beacon(kHeard, QHostAddress(QStringLiteral("10.1.2.3")), 50051, QStringLiteral("KMRB"),
                  QStringLiteral("HW1"));
}

} // namespace

class TestBeacon : public QObject
{
    Q_OBJECT

private slots:
    void defaultIsEmpty();
    void equality_data();
    void equality();
    void uri_data();
    void uri();
    void travelsInVariant();
};

void TestBeacon::defaultIsEmpty()
{
    const Beacon beacon;
    QVERIFY(beacon.time().isNull());
    QVERIFY(beacon.address().isNull());
    QCOMPARE(beacon.port(), quint16(0));
    QVERIFY(beacon.name().isEmpty());
    QVERIFY(beacon.hardwareId().isEmpty());
    // The type must be found under its fully qualified name; an unregistered name would yield an
    // invalid meta type.
    QCOMPARE(QMetaType::fromName("Zelvorin::Beacon"), QMetaType::fromType<Beacon>());
}

void TestBeacon::equality_data()
{
    QTest::addColumn<Beacon>("other");
    QTest::addColumn<bool>("equal");

    // Apart from the plain copy, each row changes a single field, so a failing row names the field
    // at fault.
    const Beacon r = referenceBeacon();
    const QHostAddress a = r.address();
    // clang-format off
    QTest::newRow("copy") << Beacon(r) << true;
    // The time does not count: a beacon heard 30 seconds later still equals the first.
    QTest::newRow("other time") << Beacon(kHeard.addSecs(30), a, 50051, r.name(), r.hardwareId()) << true;
    QTest::newRow("other address") << Beacon(kHeard, QHostAddress(QStringLiteral("10.1.2.4")), 50051, r.name(), r.hardwareId()) << false;
    QTest::newRow("other port") << Beacon(kHeard, a, 50052, r.name(), r.hardwareId()) << false;
    // Differs from "KMRB" in case only, so names are compared case-sensitively.
    QTest::newRow("other name") << Beacon(kHeard, a, 50051, QStringLiteral("kmrb"), r.hardwareId()) << false;
    QTest::newRow("other hardware id") << Beacon(kHeard, a, 50051, r.name(), QStringLiteral("HW2")) << false;
    // clang-format on
}

void TestBeacon::equality()
{
    QFETCH(Beacon, other);
    QFETCH(bool, equal);
    QCOMPARE(referenceBeacon() == other, equal);
    // Checked from both sides and through the negation; for "other port" that gives false, false
    // and true.
    QCOMPARE(other == referenceBeacon(), equal);
    QCOMPARE(referenceBeacon() != other, !equal);
}

void TestBeacon::uri_data()
{
    QTest::addColumn<Beacon>("beacon");
    QTest::addColumn<QString>("uri");

    QTest::newRow("IPv4") << referenceBeacon() << "10.1.2.3:50051";
    QTest::newRow("port 0") << Beacon(kHeard, QHostAddress(QStringLiteral("192.0.2.1")), 0, {}, {}) << "192.0.2.1:0";
    // A null address has no text, while the port is written even when it is 0, which leaves ":0".
    QTest::newRow("null address") << Beacon() << ":0";
}

void TestBeacon::uri()
{
    QFETCH(Beacon, beacon);
    QFETCH(QString, uri);
    QCOMPARE(beacon.uri(), uri);
}

void TestBeacon::travelsInVariant()
{
    Beacon copy;
    copy = qvariant_cast<Beacon>(QVariant::fromValue(referenceBeacon()));
    QCOMPARE(copy, referenceBeacon());
    // Compared on its own because equality ignores the time, so a time lost on the way would pass
    // the line above.
    QCOMPARE(copy.time(), kHeard);
}

NORVEX_GUILESS_TEST_MAIN(TestBeacon)
#include "tst_beacon.moc"
