/*
 * Builds a 128-byte beacon with big-endian numbers and zero-padded text, and sends it over UDP.
 * The checksum is written last because it sums bytes that the other fields fill.
 */
#include "BeaconSender.h"

#include <QUdpSocket>
#include <QtEndian>

namespace Zelvorin::Testing {

namespace {

constexpr int kSize = 128;
constexpr int kHeader = 24;

void putWord(QByteArray& bytes, int offset, quint32 value)
{
    qToBigEndian(value, bytes.data() + offset);
}

// Longer text is cut to the field; text of exactly that length leaves no terminating zero.
void putText(QByteArray& bytes, int offset, const QByteArray& text, int field)
{
    const QByteArray cut = text.left(field);
    bytes.replace(offset, cut.size(), cut);
}

} // namespace

QByteArray BeaconSender::datagram(const Fields& fields)
{
    QByteArray bytes(kSize, '\0');
    bytes.replace(0, 8, "ZLVNORVX");
    putWord(bytes, 8, kSize);
    putWord(bytes, 12, kSize - kHeader);
    putText(bytes, 24, fields.name, 32);
    putText(bytes, 88, fields.hardwareId, 32);
    putWord(bytes, 120, fields.port);
    fixChecksum(bytes);
    return bytes;
}

// Sums bytes 24 to 127 and stores the result at offset 20, outside that range, so repeating it
// changes nothing.
void BeaconSender::fixChecksum(QByteArray& datagram)
{
    quint32 sum = 0;
    for (int i = kHeader; i < datagram.size(); ++i)
        sum += quint8(datagram.at(i));
    putWord(datagram, 20, sum);
}

BeaconSender::BeaconSender()
    : m_socket(std::make_unique<QUdpSocket>())
{
}

BeaconSender::~BeaconSender() = default;

bool BeaconSender::send(const QByteArray& datagram, const QHostAddress& to, quint16 port)
{
    return m_socket->writeDatagram(datagram, to, port) == datagram.size();
}

} // namespace Zelvorin::Testing
