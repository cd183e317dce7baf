#include "app/BeaconReceiver.h"

#include "app/BeaconDatagram.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace Zelvorin {

struct BeaconReceiver::Data
{
    struct Budget
    {
        qint64 second = -1;
        int used = 0;
    };

    quint16 port = 0;
    std::unique_ptr<QUdpSocket> socket;
    QElapsedTimer clock;
    QHash<QHostAddress, Budget> budgets;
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
    d->clock.start();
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

// One batch per turn, so the operator's clicks come between batches however fast datagrams arrive.
void BeaconReceiver::onReadyRead()
{
    for (int read = 0; read < BatchSize && d->socket && d->socket->hasPendingDatagrams(); ++read) {
        const QNetworkDatagram datagram = d->socket->receiveDatagram(BeaconDatagram::Size + 1);
        if (!withinBudget(datagram.senderAddress()))
            continue;
        const std::optional<Beacon> beacon =
            BeaconDatagram::parse(datagram.data(), datagram.senderAddress(), QDateTime::currentDateTime());
        if (beacon)
            emit beaconReceived(*beacon);
    }
    // What is left makes the socket readable again at the next turn. Nothing else may read it
    // meanwhile: a notice that then finds nothing to read would leave the socket's notifier off.
}

bool BeaconReceiver::withinBudget(const QHostAddress& sender)
{
    const qint64 second = d->clock.elapsed() / 1000;
    if (d->budgets.size() >= SendersKept && !d->budgets.contains(sender))
        d->budgets.clear();
    Data::Budget& budget = d->budgets[sender];
    if (budget.second != second) {
        budget.second = second;
        budget.used = 0;
    }
    return ++budget.used <= SenderBudget;
}

} // namespace Zelvorin
