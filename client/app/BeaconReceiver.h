#pragma once

#include "app/Beacon.h"

#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QUdpSocket;
QT_END_NAMESPACE

namespace Zelvorin {

// Listens for the controllers' beacons on one UDP port and the beacon multicast group,
// and announces every well-formed one. Anything else is dropped without a trace.
class BeaconReceiver : public QObject
{
    Q_OBJECT

public:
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

    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Zelvorin
