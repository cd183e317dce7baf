/*
 * Holds the part of the list models that does not depend on the record type: emptying on a change
 * of controller, the incomplete flag and the timing of repeated reads. A failed load stores its
 * next try in retryRead and starts the single-shot timer, which runs it unless the streams stop or
 * the host goes first.
 */
#include "app/RecordListModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "connection/ClientChannel.h"
#include "connection/CallLimits.h"

#include <algorithm>

namespace Zelvorin {

ServiceListModel::ServiceListModel(AppData& data, QObject* parent)
    : QAbstractListModel(parent)
    , appData(data)
    , follower(new ChannelFollower(data, this))
{
    // Kept over a lost channel and a return to server selection until the next load replaces
    // them; another controller never shows these rows.
    follower->onControllerChange([this] {
        setIncomplete(false);
        forget();
    });
    retry.setSingleShot(true);
    // retryRead is emptied before the call, because the new try may store a successor there.
    connect(&retry, &QTimer::timeout, this, [this] {
        if (const std::function<void()> again = std::exchange(retryRead, {}))
            again();
    });
    // The next stream start reads afresh.
    const auto dropRetry = [this] {
        retry.stop();
        retryRead = {};
    };
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, dropRetry);
    connect(&data.clientChannel, &ClientChannel::hostDisconnected, this, dropRetry);
}

void ServiceListModel::setIncomplete(bool next)
{
    // Signals only real changes, so repeated failures announce the flag once.
    if (incomplete == next)
        return;
    incomplete = next;
    emit incompleteChanged(incomplete);
}

int ServiceListModel::listTries() const
{
    return appData.clientChannel.limits().listTries;
}

std::chrono::milliseconds ServiceListModel::retryWait(AppData& data, int attempt)
{
    const CallLimits limits = data.clientChannel.limits();
    std::chrono::milliseconds wait = limits.streamRetryFirst;
    // With a first wait of 1 s and a longest of 5 s, attempts 1 to 4 wait 1, 2, 4 and 5 s.
    for (int tried = 1; tried < attempt; ++tried)
        wait = std::min(wait * 2, limits.streamRetryLongest);
    return wait;
}

void ServiceListModel::retryAfter(int attempt, std::function<void()> again)
{
    retryRead = std::move(again);
    // Starting a running timer restarts it, so one retry at most is pending.
    retry.start(retryWait(appData, attempt));
}

} // namespace Zelvorin
