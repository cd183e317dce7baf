#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QUdpSocket;
QT_END_NAMESPACE

namespace Zelvorin::Testing {

// The controller's side of discovery: builds announcement datagrams and sends them.
// Tests point it at a loopback address or run it inside a network namespace of their own.
class BeaconSender
{
public:
    struct Fields
    {
        QByteArray name;
        QByteArray hardwareId;
        quint32 port = 50051;
    };

    // A well-formed 128-byte datagram; name and hardware identifier are cut to their fields.
    static QByteArray datagram(const Fields& fields);
    // Recomputes the checksum word after a test changed payload bytes on purpose.
    static void fixChecksum(QByteArray& datagram);

    BeaconSender();
    ~BeaconSender();

    // True when the whole datagram went out.
    bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port);

private:
    std::unique_ptr<QUdpSocket> m_socket;
};

} // namespace Zelvorin::Testing
