/*
 * Keeps the state that services share: their dependents, startup type and running flag.
 */
#include "service/Service.h"

namespace Zelvorin::Common {

Service::Service(QObject* parent)
    : QObject(parent)
{
}

Service::~Service() = default;

// Dependents keep the order in which they were first added.
bool Service::addDependent(QString id)
{
    if (m_dependents.contains(id))
        return false;
    m_dependents.append(id);
    return true;
}

QStringList Service::dependents() const
{
    return m_dependents;
}

Service::StartupType Service::startupType() const
{
    return m_startupType;
}

bool Service::isRunning() const
{
    return m_running;
}

void Service::setStartupType(StartupType type)
{
    m_startupType = type;
}

void Service::setRunning(bool running)
{
    if (running == m_running)
        return;
    // Stored before the signal goes out, so a directly connected slot that asks isRunning() gets
    // the new state.
    m_running = running;
    if (running)
        emit started(id(), name());
    else
        emit stopped(id(), name());
}

} // namespace Zelvorin::Common
