#include "tls/LocalAddresses.h"

#include <QNetworkInterface>
#include <QTest>

using Zelvorin::Common::addressTexts;
using Zelvorin::Common::localAddresses;

class tst_LocalAddresses : public QObject
{
    Q_OBJECT

private slots:
    void addressTexts_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("texts");
        const QStringList mixed{"192.168.1.10", "2001:db8::1", "255.128.0.7", "fe80::abcd:12", "::ffff:10.0.0.1"};
        // clang-format off
        QTest::newRow("ipv4 only") << mixed << 0 << QStringList { "192.168.1.10", "255.128.0.7" };
        QTest::newRow("ipv6 only") << mixed << 1
                                   << QStringList { "2001:db8:000:000:000:000:000:001",
                                                    "fe80:000:000:000:000:000:abcd:012",
                                                    "000:000:000:000:000:ffff:a00:001" };
        QTest::newRow("both in order") << mixed << 2
                                       << QStringList { "192.168.1.10", "2001:db8:000:000:000:000:000:001",
                                                        "255.128.0.7", "fe80:000:000:000:000:000:abcd:012",
                                                        "000:000:000:000:000:ffff:a00:001" };
        QTest::newRow("all hex digits") << QStringList { "ffff:fedc:ba98:7654:3210:0f0f:f00f:00ff" } << 1
                                        << QStringList { "ffff:fedc:ba98:7654:3210:f0f:f00f:0ff" };
        QTest::newRow("unknown protocol") << mixed << 3 << QStringList();
        QTest::newRow("negative protocol") << mixed << -1 << QStringList();
        QTest::newRow("no addresses") << QStringList() << 2 << QStringList();
        // clang-format on
    }

    void addressTexts()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, protocol);
        QFETCH(QStringList, texts);
        QList<QHostAddress> hostAddresses;
        for (const QString& address : addresses) {
            hostAddresses << QHostAddress(address);
            QVERIFY2(!hostAddresses.last().isNull(), qPrintable(address));
        }
        hostAddresses << QHostAddress();
        QCOMPARE(Zelvorin::Common::addressTexts(hostAddresses, protocol), texts);
    }

    // The host's own interfaces: only Ethernet and Wi-Fi count, and each protocol picks its own.
    void hostAddresses()
    {
        QStringList ethernetAndWifi;
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& interface : interfaces) {
            if (interface.type() != QNetworkInterface::Ethernet && interface.type() != QNetworkInterface::Wifi)
                continue;
            const QList<QNetworkAddressEntry> entries = interface.addressEntries();
            for (const QNetworkAddressEntry& entry : entries)
                ethernetAndWifi << entry.ip().toString();
        }

        const QStringList ipv4 = localAddresses(0);
        const QStringList ipv6 = localAddresses(1);
        const QStringList both = localAddresses(2);
        QCOMPARE(both.size(), ipv4.size() + ipv6.size());
        for (const QString& text : ipv4) {
            QCOMPARE(QHostAddress(text).protocol(), QAbstractSocket::IPv4Protocol);
            QVERIFY2(ethernetAndWifi.contains(text), qPrintable(text));
            QVERIFY(both.contains(text));
        }
        for (const QString& text : ipv6) {
            QCOMPARE(QHostAddress(text).protocol(), QAbstractSocket::IPv6Protocol);
            QVERIFY(both.contains(text));
        }
        QVERIFY(!both.contains(QStringLiteral("127.0.0.1")));
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_LocalAddresses)
#include "tst_localaddresses.moc"
