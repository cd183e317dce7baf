#include "app/ServerEntry.h"

#include <utility>

namespace Zelvorin {

ServerEntry::ServerEntry()
{
    registerType();
}

ServerEntry::ServerEntry(QString id, const QString& address, quint16 port, QString name, QString hardwareId)
    : ServerEntry(std::move(id), QHostAddress(address), port, std::move(name), std::move(hardwareId))
{
}

ServerEntry::ServerEntry(QString id, QHostAddress address, quint16 port, QString name, QString hardwareId)
    : entryId(std::move(id))
    , hostAddress(std::move(address))
    , portNumber(port)
    , serverName(std::move(name))
    , hardware(std::move(hardwareId))
{
    registerType();
}

ServerEntry::ServerEntry(const ServerEntry& other) = default;

ServerEntry& ServerEntry::operator=(const ServerEntry& other) = default;

bool ServerEntry::operator==(const ServerEntry& other) const
{
    return entryId == other.entryId && hostAddress == other.hostAddress && portNumber == other.portNumber
           && serverName == other.serverName && hardware == other.hardware;
}

// An IPv6 address goes in brackets, or its colons would run into the port's.
QString ServerEntry::uri() const
{
    const QString host = hostAddress.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(hostAddress.toString())
                             : hostAddress.toString();
    return QStringLiteral("%1:%2").arg(host).arg(portNumber);
}

// Registered on first use so entries can cross queued connections by their full name.
void ServerEntry::registerType()
{
    static const int id = qRegisterMetaType<ServerEntry>("Zelvorin::ServerEntry");
    Q_UNUSED(id);
}

} // namespace Zelvorin
