#pragma once

#include <QMap>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Zelvorin::Common {

class Service;

class ServiceManagerPrivate
{
public:
    // Every registered service once, each registered dependency ahead of the services that list it.
    void buildStartOrder();
    bool isRunning(const QString& id) const;

    bool orderDirty = true;
    QStringList startOrder;
    QMap<QString, QSharedPointer<Service>> services;
    // Held to change `services`, and by the lookups other threads make (the channel's credentials
    // run on gRPC's threads); the thread that changes the map reads it without.
    mutable QReadWriteLock lock;

private:
    void visit(const QString& id, QStringList& path);
};

} // namespace Zelvorin::Common
