#include "app/BeaconReceiver.h"

#include "app/BeaconDatagram.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace Zelvorin {

struct BeaconReceiver::Data
{
    quint16 port = 0;
    std::unique_ptr<QUdpSocket> socket;
};

const QHostAddress& BeaconReceiver::multicastGroup()
{
    static const QHostAddress group(QStringLiteral("239.90.76.58"));
    return group;
}

BeaconReceiver::BeaconReceiver(quint16 port, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Data>())
{
    d->port = port;
}

BeaconReceiver::~BeaconReceiver() = default;

bool BeaconReceiver::start()
{
    d->socket = std::make_unique<QUdpSocket>();
    if (!d->socket->bind(QHostAddress::AnyIPv4, d->port,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qDebug().noquote() << "Failed to bind socket with error: " + d->socket->errorString();
        return false;
    }
    joinMulticastGroup();
    connect(d->socket.get(), &QUdpSocket::readyRead, this, &BeaconReceiver::onReadyRead);
    return true;
}

bool BeaconReceiver::stop()
{
    if (d->socket) {
        d->socket->close();
        d->socket.reset();
    }
    return true;
}

// Every running, multicast-capable interface but loopback, once per IPv4 address; a join
// that fails only means no beacons from that network.
void BeaconReceiver::joinMulticastGroup()
{
    const auto required = QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!interface.isValid() || (flags & required) != required || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                d->socket->joinMulticastGroup(multicastGroup(), interface);
    }
}

void BeaconReceiver::onReadyRead()
{
    while (d->socket && d->socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = d->socket->receiveDatagram();
        const std::optional<Beacon> beacon =
            BeaconDatagram::parse(datagram.data(), datagram.senderAddress(), QDateTime::currentDateTime());
        if (beacon)
            emit beaconReceived(*beacon);
    }
}

} // namespace Zelvorin
