/*
 * Turns raw bytes into a Beacon or nothing, keeping no state between calls. parse() settles the
 * size before anything else, because the helpers read at fixed offsets without checking bounds
 * themselves. Text and port are read only once lengths, checksum and magic agree.
 */
#include "app/BeaconDatagram.h"

#include <QtEndian>

namespace Zelvorin {

namespace {

constexpr qsizetype kTotalLengthOffset = 8;
constexpr qsizetype kPayloadLengthOffset = 12;
constexpr qsizetype kChecksumOffset = 20;
constexpr qsizetype kNameOffset = 24;
// Bytes 56 to 87, between the name field and this one, are not read by parse() but still count in
// the checksum.
constexpr qsizetype kHardwareIdOffset = 88;
constexpr qsizetype kPortOffset = 120;

const QByteArrayView kMagic("ZLVNORVX");

quint32 wordAt(QByteArrayView datagram, qsizetype offset)
{
    return qFromBigEndian<quint32>(datagram.data() + offset);
}

// Text up to the first zero byte, never beyond the field's last usable byte.
QString textAt(QByteArrayView datagram, qsizetype offset, qsizetype maxLength)
{
    const QByteArrayView field = datagram.sliced(offset, maxLength);
    const qsizetype end = field.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? field : field.first(end));
}

} // namespace

std::optional<Beacon> BeaconDatagram::parse(QByteArrayView datagram, const QHostAddress& sender, const QDateTime& time)
{
    if (datagram.size() != Size)
        return std::nullopt;
    if (wordAt(datagram, kTotalLengthOffset) != Size || wordAt(datagram, kPayloadLengthOffset) != Size - HeaderSize
        || wordAt(datagram, kChecksumOffset) != checksum(datagram) || datagram.first(kMagic.size()) != kMagic)
        return std::nullopt;

    // The name's last byte always ends it, so a name has at most 31 characters.
    const QString name = textAt(datagram, kNameOffset, NameSize - 1);
    // Unlike the name, this may fill all 32 bytes with no closing zero.
    const QString hardwareId = textAt(datagram, kHardwareIdOffset, HardwareIdSize);
    // Only the low half of the word counts: 0x00011F90 gives 0x1F90, port 8080.
    const auto port = static_cast<quint16>(wordAt(datagram, kPortOffset) & 0xFFFFu);
    return Beacon(time, sender, port, name, hardwareId);
}

quint32 BeaconDatagram::checksum(QByteArrayView datagram)
{
    quint32 sum = 0;
    if (datagram.size() <= HeaderSize)
        return sum;
    // Where char is signed, 0xFF without the cast would take one off the sum instead of adding
    // 255.
    for (const char byte : datagram.sliced(HeaderSize))
        sum += static_cast<quint8>(byte);
    return sum;
}

} // namespace Zelvorin
