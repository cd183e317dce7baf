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
    : m_id(std::move(id))
    , m_address(std::move(address))
    , m_port(port)
    , m_name(std::move(name))
    , m_hardwareId(std::move(hardwareId))
{
    registerType();
}

ServerEntry::ServerEntry(const ServerEntry& other) = default;

ServerEntry& ServerEntry::operator=(const ServerEntry& other) = default;

bool ServerEntry::operator==(const ServerEntry& other) const
{
    return m_id == other.m_id && m_address == other.m_address && m_port == other.m_port
        && m_name == other.m_name && m_hardwareId == other.m_hardwareId;
}

QString ServerEntry::uri() const
{
    return QStringLiteral("%1:%2").arg(m_address.toString()).arg(m_port);
}

// Registered on first use so entries can cross queued connections by their full name.
void ServerEntry::registerType()
{
    static const int id = qRegisterMetaType<ServerEntry>("Zelvorin::ServerEntry");
    Q_UNUSED(id);
}

} // namespace Zelvorin
