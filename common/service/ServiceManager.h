#pragma once

#include "zelvorin_common_export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWeakPointer>

namespace Zelvorin::Common {

class Service;
class ServiceManagerPrivate;

// Registry that owns services, starts them in dependency order and stops them in reverse.
// Changed on one thread; getService and getServices may be called from any thread.
class ZELVORIN_COMMON_EXPORT ServiceManager : public QObject
{
    Q_OBJECT

public:
    explicit ServiceManager(QObject* parent = nullptr);
    // Stops every service, then releases them; outstanding weak pointers read null afterwards.
    ~ServiceManager() override;

    // Takes ownership in every case: a rejected service is deleted before this returns.
    bool registerService(Service* service);
    bool startService(QString id);
    bool startServices();
    bool stopService(QString id);
    bool stopServices();
    QWeakPointer<Service> getService(QString id);
    QList<QWeakPointer<Service>> getServices();

signals:
    void serviceStarted(QString id, QString name);
    void serviceStopped(QString id, QString name);

private:
    ServiceManagerPrivate* d_func();

    ServiceManagerPrivate* d_ptr;
};

} // namespace Zelvorin::Common
