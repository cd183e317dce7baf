#pragma once

#include "app/Beacon.h"

#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QUdpSocket;
QT_END_NAMESPACE

namespace Zelvorin {

// Listens for the controllers' beacons on one UDP port and the beacon multicast group,
// and announces every well-formed one. Anything else is dropped without a trace, as is
// whatever a sender sends beyond its share, so a flood cannot take the GUI thread.
class BeaconReceiver : public QObject
{
    Q_OBJECT

public:
    // Datagrams read in one turn of the event loop; the rest wait for the next turn.
    static constexpr int BatchSize = 64;
    // Beacons announced per sender address and second; a controller sends one every few seconds.
    static constexpr int SenderBudget = 8;
    // Senders whose budgets are kept; past it the budgets start afresh.
    static constexpr int SendersKept = 4096;

    static const QHostAddress& multicastGroup();

    explicit BeaconReceiver(quint16 port, QObject* parent = nullptr);
    ~BeaconReceiver() override;

public slots:
    bool start();
    bool stop();

signals:
    void beaconReceived(Zelvorin::Beacon beacon);

private slots:
    void onReadyRead();

private:
    void joinMulticastGroup();
    bool withinBudget(const QHostAddress& sender);

    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Zelvorin
