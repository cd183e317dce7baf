#include "app/ChannelFollower.h"

namespace Zelvorin {

ChannelFollower::ChannelFollower(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
{
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, [this] {
        if (onStarted)
            onStarted();
    });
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

void ChannelFollower::startIfConnected()
{
    if (data.clientChannel.isConnected() && onStarted)
        onStarted();
}

void ChannelFollower::dropLinks()
{
    for (const QMetaObject::Connection& connection : std::as_const(links))
        QObject::disconnect(connection);
    links.clear();
}

} // namespace Zelvorin
