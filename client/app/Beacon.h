#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

namespace Zelvorin {

// A controller heard on the network: when, from where, and what it calls itself.
class Beacon
{
public:
    Beacon();
    Beacon(QDateTime time, QHostAddress address, quint16 port, QString name, QString hardwareId);
    Beacon(const Beacon& other);
    Beacon& operator=(const Beacon& other);

    const QDateTime& time() const { return receivedTime; }
    const QHostAddress& address() const { return hostAddress; }
    quint16 port() const { return portNumber; }
    const QString& name() const { return serverName; }
    const QString& hardwareId() const { return hardware; }

    // The time a beacon was heard says nothing about which controller sent it.
    bool operator==(const Beacon& other) const;
    bool operator!=(const Beacon& other) const { return !(*this == other); }

    // The connection target "address:port", also the key a beacon is kept under.
    QString uri() const;

private:
    static void registerType();

    QDateTime receivedTime;
    QHostAddress hostAddress;
    quint16 portNumber = 0;
    QString serverName;
    QString hardware;
};

} // namespace Zelvorin

Q_DECLARE_METATYPE(Zelvorin::Beacon)
