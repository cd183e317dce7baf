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

    const QString& id() const { return m_id; }
    const QHostAddress& address() const { return m_address; }
    quint16 port() const { return m_port; }
    const QString& name() const { return m_name; }
    const QString& hardwareId() const { return m_hardwareId; }

    bool operator==(const ServerEntry& other) const;
    bool operator!=(const ServerEntry& other) const { return !(*this == other); }

    // The connection target "address:port".
    QString uri() const;

private:
    static void registerType();

    QString m_id;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_name;
    QString m_hardwareId;
};

} // namespace Zelvorin

Q_DECLARE_METATYPE(Zelvorin::ServerEntry)
