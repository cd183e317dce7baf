#include "app/ChannelFollower.h"

namespace Zelvorin {

ChannelFollower::ChannelFollower(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
    , loads(new BackgroundLoads(data, this))
{
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &ChannelFollower::start);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, [this] {
        loads->cancel();
        if (onStopped)
            onStopped();
    });
    connect(&data.clientChannel, &ClientChannel::hostDisconnected, this, &ChannelFollower::stopFollowing);
    connect(&data.clientChannel, &ClientChannel::streamReopened, this, [this](const QString& serviceId) {
        if (onStarted && followed.contains(serviceId))
            onStarted();
    });
}

void ChannelFollower::followAll(QStringList services, std::function<void()> started, std::function<void()> stopped)
{
    followed = std::move(services);
    onStarted = [this, started] {
        dropLinks();
        started();
    };
    onStopped = [this, stopped] {
        dropLinks();
        if (stopped)
            stopped();
    };
}

void ChannelFollower::onControllerChange(std::function<void()> changed)
{
    controllerChanged = std::move(changed);
}

void ChannelFollower::start()
{
    const QString host = data.clientChannel.host();
    if (host != startedHost) {
        const bool first = startedHost.isEmpty();
        startedHost = host;
        if (!first && controllerChanged)
            controllerChanged();
    }
    if (onStarted)
        onStarted();
}

void ChannelFollower::startIfConnected()
{
    if (data.clientChannel.isConnected())
        start();
}

void ChannelFollower::stopFollowing()
{
    loads->cancel();
    dropLinks();
}

void ChannelFollower::deliverHeld()
{
    // A held signal may start another load: what follows it waits for that one.
    while (!held.isEmpty() && loads->pending() == 0)
        held.takeFirst()();
}

void ChannelFollower::dropLinks()
{
    held.clear();
    for (const QMetaObject::Connection& connection : std::as_const(links))
        QObject::disconnect(connection);
    links.clear();
}

} // namespace Zelvorin
