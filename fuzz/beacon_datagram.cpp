// Fuzz target: the beacon datagram reader on arbitrary datagrams.
#include "FuzzCheck.h"
#include "app/BeaconDatagram.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

using Zelvorin::BeaconDatagram;

// A refused datagram ends the run quietly; an accepted one has its fields compared with the raw
// bytes, so the parser is checked for what it lets through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A UDP datagram is never larger than this.
    if (size > 65507)
        return 0;
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const QHostAddress sender(QHostAddress::LocalHost);
    // A fixed time and sender make a saved input behave the same on each replay.
    const QDateTime heard = QDateTime::fromSecsSinceEpoch(1700000000);
    const auto beacon = BeaconDatagram::parse(datagram, sender, heard);
    if (!beacon)
        return 0;

    // This check has to come first: the ones below read fixed offsets up to byte 123 without
    // testing the size again.
    fuzzCheck(size == BeaconDatagram::Size, "only 128-byte datagrams are beacons");
    fuzzCheck(datagram.first(8) == QByteArrayView("ZLVNORVX"), "a beacon starts with the magic");
    fuzzCheck(qFromBigEndian<quint32>(data + 20) == BeaconDatagram::checksum(datagram), "the checksum matches");
    fuzzCheck(beacon->name().size() <= 31, "the name comes from at most 31 bytes");
    fuzzCheck(beacon->hardwareId().size() <= 32, "the hardware id comes from at most 32 bytes");
    fuzzCheck(!beacon->name().contains(QChar(0)), "the name stops at a zero byte");
    fuzzCheck(!beacon->hardwareId().contains(QChar(0)), "the hardware id stops at a zero byte");
    // The big-endian word fills bytes 120 to 123, so its low half starts at 122; bytes 0x1f 0x90
    // there mean port 8080.
    fuzzCheck(beacon->port() == qFromBigEndian<quint16>(data + 122), "the port is the word's low half");
    fuzzCheck(beacon->address() == sender && beacon->time() == heard, "sender and time are passed through");
    return 0;
}
