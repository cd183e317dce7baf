#pragma once

#include "app/Beacon.h"

#include <QByteArrayView>

#include <optional>

namespace Zelvorin {

// The controllers' announcement datagram: a 24-byte header and a 104-byte payload,
// integers big-endian. Reading it needs no socket, so any bytes can be tried against it.
class BeaconDatagram
{
public:
    static constexpr qsizetype Size = 128;
    static constexpr qsizetype HeaderSize = 24;
    static constexpr qsizetype NameSize = 32;
    static constexpr qsizetype HardwareIdSize = 32;

    // A beacon for a well-formed datagram; nothing at all for anything else.
    static std::optional<Beacon> parse(QByteArrayView datagram, const QHostAddress& sender, const QDateTime& time);

    // The unsigned byte sum of the payload, as the checksum field carries it.
    static quint32 checksum(QByteArrayView datagram);
};

} // namespace Zelvorin
