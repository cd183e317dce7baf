#include "app/ChannelFollower.h"

namespace Zelvorin {

ChannelFollower::ChannelFollower(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
{
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &ChannelFollower::start);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, [this] {
        if (onStopped)
            onStopped();
    });
    connect(&data.clientChannel, &ClientChannel::hostDisconnected, this, &ChannelFollower::dropLinks);
    connect(&data.clientChannel, &ClientChannel::streamReopened, this, [this](const QString& serviceId) {
        if (onStarted && (followed.isEmpty() || followed == serviceId))
            onStarted();
    });
}

void ChannelFollower::follow(std::function<void()> started, std::function<void()> stopped)
{
    followed.clear();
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

void ChannelFollower::dropLinks()
{
    for (const QMetaObject::Connection& connection : std::as_const(links))
        QObject::disconnect(connection);
    links.clear();
}

} // namespace Zelvorin
