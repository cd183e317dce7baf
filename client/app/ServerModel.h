#pragma once

#include "app/Beacon.h"
#include "app/ServerEntry.h"

#include "Zelvorin/Core/Status.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <memory>

namespace Zelvorin {

class BeaconReceiver;

// The controllers the operator can pick: the saved servers, kept in the preferences, and
// the controllers heard recently, each dropped once its beacon has been silent for 15 s, at
// most 256 of them.
// Runs from start-up to exit, whatever the connection does.
class ServerModel : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 BeaconPort = 6666;
    // The port of a saved server whose stored port is none.
    static constexpr quint16 DefaultServerPort = 50051;
    static constexpr int BeaconCheckMs = 15000;
    static constexpr int BeaconLifetimeSecs = 15;
    // Controllers listed at most; a new one takes the place of the one heard longest ago.
    static constexpr int MaxBeacons = 256;

    enum class Listening { Now, OnListen };

    // With OnListen, beacons are heard only from listen() on.
    explicit ServerModel(QObject* parent = nullptr, Listening listening = Listening::Now);
    ~ServerModel() override;

    // Opens the beacon port; once only.
    void listen();
    bool isListening() const { return listening; }

    const QMap<QString, ServerEntry>& servers() const { return serverEntries; }
    const QMap<QString, Beacon>& beacons() const { return liveBeacons; }

public slots:
    Zelvorin::Core::Status addServer(Zelvorin::ServerEntry& entry);
    Zelvorin::Core::Status updateServer(Zelvorin::ServerEntry entry);
    Zelvorin::Core::Status removeServer(Zelvorin::ServerEntry entry);

    void onBeaconReceived(Zelvorin::Beacon beacon);
    void onBeaconCheck();

signals:
    void serverAdded(Zelvorin::ServerEntry server);
    void serverUpdated(Zelvorin::ServerEntry server);
    void serverRemoved(Zelvorin::ServerEntry server);
    void beaconAdded(Zelvorin::Beacon beacon);
    void beaconRemoved(Zelvorin::Beacon beacon);

private:
    void load();
    void saveServer(const ServerEntry& entry);
    bool isTargetSaved(const QString& uri) const;

    QTimer beaconTimer;
    std::unique_ptr<BeaconReceiver> receiver;
    bool listening = false;
    QMap<QString, ServerEntry> serverEntries;
    QMap<QString, Beacon> liveBeacons;
};

} // namespace Zelvorin
