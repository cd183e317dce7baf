#pragma once

#include "zelvorin_common_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace Zelvorin::Common {

// Base of every long-lived component that a ServiceManager owns, orders, starts and stops.
class ZELVORIN_COMMON_EXPORT Service : public QObject
{
    Q_OBJECT

public:
    enum StartupType : qint32 {
        // What a service is before its own constructor chooses; never started by startServices.
        Unset = 0,
        Manual = 1,
        Automatic = 2,
    };

    explicit Service(QObject* parent = nullptr);
    ~Service() override;

    virtual QString id() = 0;
    virtual QString name() = 0;
    // Identifiers of the services that must run before this one, in visiting order.
    virtual QStringList dependencies() = 0;

    // False, and nothing changes, when id is already recorded.
    virtual bool addDependent(QString id);
    virtual QStringList dependents() const;
    virtual StartupType startupType() const;
    virtual bool isRunning() const;

    virtual bool start() = 0;
    virtual bool stop() = 0;

signals:
    void started(QString id, QString name);
    void stopped(QString id, QString name);

protected:
    virtual void setStartupType(StartupType type);
    // Emits started or stopped only when the flag changes.
    void setRunning(bool running);

private:
    QStringList m_dependents;
    StartupType m_startupType = Unset;
    bool m_running = false;
};

} // namespace Zelvorin::Common
