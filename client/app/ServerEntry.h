#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QString>

namespace Zelvorin {

// A controller the operator saved: its identity, where it is and what the operator calls it.
class ServerEntry
{
public:
    ServerEntry();
    ServerEntry(QString id, const QString& address, quint16 port, QString name, QString hardwareId);
    ServerEntry(QString id, QHostAddress address, quint16 port, QString name, QString hardwareId);
    ServerEntry(const ServerEntry& other);
    ServerEntry& operator=(const ServerEntry& other);

    const QString& id() const { return entryId; }
    const QHostAddress& address() const { return hostAddress; }
    quint16 port() const { return portNumber; }
    const QString& name() const { return serverName; }
    const QString& hardwareId() const { return hardware; }

    bool operator==(const ServerEntry& other) const;
    bool operator!=(const ServerEntry& other) const { return !(*this == other); }

    // The connection target "address:port", an IPv6 address in brackets.
    QString uri() const;

private:
    static void registerType();

    QString entryId;
    QHostAddress hostAddress;
    quint16 portNumber = 0;
    QString serverName;
    QString hardware;
};

} // namespace Zelvorin

Q_DECLARE_METATYPE(Zelvorin::ServerEntry)
