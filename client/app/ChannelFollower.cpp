/*
 * Ties an owner's loads, retries and signal links to the client channel's streams. followAll()
 * stores the owner's callbacks, and each start clears waiting retries and old links before running
 * the started one. A stream stop or a lost host cancels the loads and retries and, once
 * followAll() was called, cuts the links too. Held signals wait in order until no load is pending.
 */
#include "app/ChannelFollower.h"

#include <utility>

namespace Zelvorin {

ChannelFollower::ChannelFollower(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
    , loads(new BackgroundLoads(data, this))
{
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &ChannelFollower::start);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, [this] {
        loads->cancel();
        dropRetries();
        if (onStopped)
            onStopped();
    });
    connect(&data.clientChannel, &ClientChannel::hostDisconnected, this, &ChannelFollower::stopFollowing);
    connect(&data.clientChannel, &ClientChannel::streamReopened, this, [this](const QString& serviceId) {
        if (onStarted && followed.contains(serviceId)) {
            dropRetries();
            onStarted();
        }
    });
}

void ChannelFollower::followAll(QStringList services, std::function<void()> started, std::function<void()> stopped)
{
    followed = std::move(services);
    // A start can follow another with no stop between, as when a stream reopens, so the earlier
    // start's links and held signals go first.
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
    // The host outlives a stop: starts on A, A and then B call controllerChanged only at B, and
    // before onStarted reads from the new controller.
    if (host != startedHost) {
        const bool first = startedHost.isEmpty();
        startedHost = host;
        if (!first && controllerChanged)
            controllerChanged();
    }
    dropRetries();
    if (onStarted)
        onStarted();
}

void ChannelFollower::startIfConnected()
{
    if (data.clientChannel.isConnected())
        start();
}

// Leaves onStarted and onStopped in place and calls neither, so the next start of the streams
// follows again.
void ChannelFollower::stopFollowing()
{
    loads->cancel();
    dropRetries();
    dropLinks();
}

void ChannelFollower::retryAfter(int key, int attempt, std::function<void()> again)
{
    // One timer per key, made once and reused: a second call before it fires replaces the waiting
    // read and restarts the wait.
    Retry& retry = retries[key];
    if (!retry.timer) {
        retry.timer = new QTimer(this);
        retry.timer->setSingleShot(true);
        connect(retry.timer, &QTimer::timeout, this, [this, key] {
            // Taken out before it runs, so a read that calls retryAfter() for its own key keeps
            // the new entry.
            if (const std::function<void()> read = std::exchange(retries[key].again, {}))
                read();
        });
    }
    retry.again = std::move(again);
    retry.timer->start(ServiceListModel::retryWait(data, attempt));
}

void ChannelFollower::dropRetry(int key)
{
    const auto found = retries.find(key);
    if (found == retries.end())
        return;
    found->timer->stop();
    found->again = {};
}

void ChannelFollower::dropRetries()
{
    // Most followers never retry. Walking the hash mutably would give an empty one a table of its
    // own and visit every bucket of it, at each start and stop of every follower.
    if (retries.isEmpty())
        return;
    for (Retry& retry : retries) {
        retry.timer->stop();
        retry.again = {};
    }
}

// Each signal leaves the list before it is called, so one that leads to dropLinks() can clear the
// rest without destroying itself.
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
