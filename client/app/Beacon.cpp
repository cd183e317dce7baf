/*
 * Keeps one controller announcement as a copyable value whose equality and text address tell
 * controllers apart; every constructor but the copy one registers the type with Qt.
 */
#include "app/Beacon.h"

#include <utility>

namespace Zelvorin {

Beacon::Beacon()
{
    registerType();
}

Beacon::Beacon(QDateTime time, QHostAddress address, quint16 port, QString name, QString hardwareId)
    : receivedTime(std::move(time))
    , hostAddress(std::move(address))
    , portNumber(port)
    , serverName(std::move(name))
    , hardware(std::move(hardwareId))
{
    registerType();
}

Beacon::Beacon(const Beacon& other) = default;

Beacon& Beacon::operator=(const Beacon& other) = default;

bool Beacon::operator==(const Beacon& other) const
{
    return hostAddress == other.hostAddress && portNumber == other.portNumber && serverName == other.serverName
           && hardware == other.hardware;
}

QString Beacon::uri() const
{
    return QStringLiteral("%1:%2").arg(hostAddress.toString()).arg(portNumber);
}

// Registered on first use so beacons can cross queued connections by their full name.
void Beacon::registerType()
{
    // A function-local static runs its initialiser once, even with several threads, so later
    // beacons cost only a check.
    static const int id = qRegisterMetaType<Beacon>("Zelvorin::Beacon");
    Q_UNUSED(id);
}

} // namespace Zelvorin
