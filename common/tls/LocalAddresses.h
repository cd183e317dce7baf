#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace Zelvorin::Common {

// Which addresses to list.
enum LocalAddressProtocol : int {
    LocalIpv4 = 0,
    LocalIpv6 = 1,
    LocalIpv4AndIpv6 = 2,
};

// The addresses of the host's Ethernet and Wi-Fi interfaces, up or down, in the order Qt lists them.
QStringList localAddresses(int protocol);

// The texts of the given addresses of that protocol: IPv4 dotted decimal; IPv6 as eight groups, each
// its first byte in hexadecimal without leading zero then its second byte as two hexadecimal digits.
QStringList addressTexts(const QList<QHostAddress>& addresses, int protocol);

} // namespace Zelvorin::Common
