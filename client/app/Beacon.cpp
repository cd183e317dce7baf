#include "app/Beacon.h"

#include <utility>

namespace Zelvorin {

Beacon::Beacon()
{
    registerType();
}

Beacon::Beacon(QDateTime time, QHostAddress address, quint16 port, QString name, QString hardwareId)
    : m_time(std::move(time))
    , m_address(std::move(address))
    , m_port(port)
    , m_name(std::move(name))
    , m_hardwareId(std::move(hardwareId))
{
    registerType();
}

Beacon::Beacon(const Beacon& other) = default;

Beacon& Beacon::operator=(const Beacon& other) = default;

bool Beacon::operator==(const Beacon& other) const
{
    return m_address == other.m_address && m_port == other.m_port && m_name == other.m_name
        && m_hardwareId == other.m_hardwareId;
}

QString Beacon::uri() const
{
    return QStringLiteral("%1:%2").arg(m_address.toString()).arg(m_port);
}

// Registered on first use so beacons can cross queued connections by their full name.
void Beacon::registerType()
{
    static const int id = qRegisterMetaType<Beacon>("Zelvorin::Beacon");
    Q_UNUSED(id);
}

} // namespace Zelvorin
