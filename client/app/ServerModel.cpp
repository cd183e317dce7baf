/*
 * Keeps two maps: the saved servers, read from the preferences on construction and written back at
 * each add, update and removal, and the controllers heard lately, keyed by their target. The
 * receiver fills the second map and a timer empties it of what went silent. In both, the map is
 * changed before the signal goes out, so a slot that reads servers() or beacons() finds the new
 * state.
 */
#include "app/ServerModel.h"

#include "app/BeaconReceiver.h"
#include "app/StoredValues.h"

#include "common.pb.h"

#include <QSettings>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace Zelvorin {

namespace {

const QString kServerGroup = QStringLiteral("Client");
const QString kServers = QStringLiteral("servers");
const QString kName = QStringLiteral("name");
const QString kHardwareId = QStringLiteral("hardwareid");
const QString kAddress = QStringLiteral("address");
const QString kPort = QStringLiteral("port");

// The saved servers' part of the preferences.
void enterServers(QSettings& settings)
{
    // Both groups stay open for the caller: its keys then resolve below Client/servers until its
    // QSettings object goes.
    settings.beginGroup(kServerGroup);
    settings.beginGroup(kServers);
}

} // namespace

ServerModel::ServerModel(QObject* parent, Listening listening)
    : QObject(parent)
    , receiver(std::make_unique<BeaconReceiver>(BeaconPort))
{
    connect(&beaconTimer, &QTimer::timeout, this, &ServerModel::onBeaconCheck);
    beaconTimer.start(BeaconCheckMs);
    connect(receiver.get(), &BeaconReceiver::beaconReceived, this, &ServerModel::onBeaconReceived);
    if (listening == Listening::Now)
        listen();
    // Nobody outside can be connected to this object yet, so a view finds the entries loaded here
    // through servers().
    load();
}

void ServerModel::listen()
{
    // A second call must not start the receiver again.
    if (listening)
        return;
    listening = true;
    receiver->start();
}

ServerModel::~ServerModel() = default;

void ServerModel::load()
{
    QSettings settings;
    enterServers(settings);
    const QStringList ids = settings.childGroups();
    for (const QString& id : ids) {
        settings.beginGroup(id);
        const QString hardwareId = settings.value(kHardwareId).toString();
        const QString name = settings.value(kName).toString();
        const QString where = kServers + QLatin1Char('/') + id + QLatin1Char('/');
        const quint16 port =
            storedPort(settings.value(kPort, int(DefaultServerPort)), where + kPort, DefaultServerPort);
        const QHostAddress address = storedAddress(settings.value(kAddress), where + kAddress);
        // Closed before the check below can skip the entry; otherwise the next id's group would
        // open inside this one.
        settings.endGroup();
        // An entry that names no controller could only build a target that leads nowhere.
        if (address.isNull())
            continue;

        const ServerEntry entry(id, address, port, name, hardwareId);
        serverEntries.insert(id, entry);
        emit serverAdded(entry);
    }
}

void ServerModel::saveServer(const ServerEntry& entry)
{
    // Without an id there is no group of its own, and the values would land directly among the
    // servers.
    if (entry.id().isEmpty())
        return;
    QSettings settings;
    enterServers(settings);
    settings.beginGroup(entry.id());
    settings.setValue(kName, entry.name());
    settings.setValue(kHardwareId, entry.hardwareId());
    settings.setValue(kAddress, entry.address().toString());
    settings.setValue(kPort, int(entry.port()));
}

bool ServerModel::isTargetSaved(const QString& uri) const
{
    return std::any_of(serverEntries.cbegin(), serverEntries.cend(),
                       [&uri](const ServerEntry& saved) { return saved.uri() == uri; });
}

Core::Status ServerModel::addServer(ServerEntry& entry)
{
    // An id the caller set is ignored. A duplicate is judged by its target, so the same address
    // and port under another name is refused. The new id goes back to the caller through the
    // reference.
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces);
    if (serverEntries.contains(id) || isTargetSaved(entry.uri()))
        return Core::Status(Zelvorin::ErrorAlreadyExists);

    const ServerEntry added(id, entry.address(), entry.port(), entry.name(), entry.hardwareId());
    serverEntries.insert(id, added);
    saveServer(added);
    entry = added;
    emit serverAdded(added);
    return Core::Status(Zelvorin::Success);
}

Core::Status ServerModel::updateServer(ServerEntry entry)
{
    if (entry.id().isEmpty() || !serverEntries.contains(entry.id()))
        return Core::Status(Zelvorin::ErrorNotFound);

    serverEntries.insert(entry.id(), entry);
    saveServer(entry);
    emit serverUpdated(entry);
    return Core::Status(Zelvorin::Success);
}

Core::Status ServerModel::removeServer(ServerEntry entry)
{
    if (!serverEntries.contains(entry.id()) || !isTargetSaved(entry.uri()))
        return Core::Status(Zelvorin::ErrorNotFound);

    serverEntries.remove(entry.id());
    QSettings settings;
    enterServers(settings);
    // Removes the whole group of the entry. An empty key would remove every saved server, which
    // the lookup above rules out, as no entry is kept under an empty id.
    settings.remove(entry.id());
    emit serverRemoved(entry);
    return Core::Status(Zelvorin::Success);
}

void ServerModel::onBeaconReceived(Beacon beacon)
{
    const QString key = beacon.uri();
    const auto found = liveBeacons.find(key);
    // A known controller is only refreshed: its new time keeps it listed, and no signal is sent.
    if (found != liveBeacons.end()) {
        *found = beacon;
        return;
    }
    if (liveBeacons.size() >= MaxBeacons) {
        // A null time sorts first, so a beacon that was never dated goes before any other.
        const auto oldest = std::min_element(liveBeacons.begin(), liveBeacons.end(),
                                             [](const Beacon& a, const Beacon& b) { return a.time() < b.time(); });
        // Copied first, because the erase ends the entry that the signal still has to name.
        const Beacon removed = *oldest;
        liveBeacons.erase(oldest);
        emit beaconRemoved(removed);
    }
    liveBeacons.insert(key, beacon);
    emit beaconAdded(beacon);
}

void ServerModel::onBeaconCheck()
{
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-BeaconLifetimeSecs);
    for (auto it = liveBeacons.begin(); it != liveBeacons.end();) {
        // A beacon without a valid time goes at the next check. As checks come every 15 s, one
        // dated 1 s after a check is 14 s old at the next and stays, then goes at the following
        // one, 29 s old.
        if (it->time().isValid() && it->time() > cutoff) {
            ++it;
            continue;
        }
        const Beacon removed = *it;
        it = liveBeacons.erase(it);
        emit beaconRemoved(removed);
    }
}

} // namespace Zelvorin
