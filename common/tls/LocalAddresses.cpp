/*
 * Lists the host's network addresses as text. localAddresses() gathers the addresses of the wired
 * and wireless interfaces from Qt, and addressTexts() filters them by protocol and formats them,
 * so the formatting also works on a list that comes from elsewhere.
 */
#include "tls/LocalAddresses.h"

#include <QNetworkInterface>

namespace Zelvorin::Common {

namespace {

QString ipv4Text(quint32 address)
{
    // The highest byte comes first: 0x0A000102 gives 10, 0, 1 and 2.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

QString ipv6Text(const Q_IPV6ADDR& address)
{
    QStringList groups;
    for (int group = 0; group < 8; ++group) {
        // Bytes 0x20 0x01 give "2001" and bytes 0x00 0x01 give "001". Runs of zero groups are
        // written out, so there are eight groups for every address.
        groups << QString::number(address[2 * group], 16)
                      + QStringLiteral("%1").arg(address[2 * group + 1], 2, 16, QLatin1Char('0'));
    }
    return groups.join(QLatin1Char(':'));
}

} // namespace

QStringList localAddresses(int protocol)
{
    QList<QHostAddress> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        if (interface.type() != QNetworkInterface::Ethernet && interface.type() != QNetworkInterface::Wifi)
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            addresses << entry.ip();
    }
    return addressTexts(addresses, protocol);
}

QStringList addressTexts(const QList<QHostAddress>& addresses, int protocol)
{
    // A protocol outside the enum sets neither flag and gives an empty list.
    const bool ipv4 = protocol == LocalIpv4 || protocol == LocalIpv4AndIpv6;
    const bool ipv6 = protocol == LocalIpv6 || protocol == LocalIpv4AndIpv6;
    QStringList texts;
    for (const QHostAddress& address : addresses) {
        if (ipv4 && address.protocol() == QAbstractSocket::IPv4Protocol)
            texts << ipv4Text(address.toIPv4Address());
        else if (ipv6 && address.protocol() == QAbstractSocket::IPv6Protocol)
            texts << ipv6Text(address.toIPv6Address());
    }
    return texts;
}

} // namespace Zelvorin::Common
