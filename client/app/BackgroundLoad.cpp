#include "app/BackgroundLoad.h"

#include <utility>

namespace Zelvorin {

BackgroundLoads::BackgroundLoads(AppData& data, QObject* owner)
    : BackgroundJobs(data, owner)
{
}

BackgroundLoads::~BackgroundLoads()
{
    cancel();
}

void BackgroundLoads::cancel()
{
    // Clearing frees a hash's table, which the next load would make again: an owner with
    // no load out at a stop keeps them.
    if (!outstanding.isEmpty())
        outstanding.clear();
    if (!latest.isEmpty())
        latest.clear();
    if (!newest.isEmpty())
        newest.clear();
    dropAll();
}

void BackgroundLoads::forget(quint64 serial, bool landed)
{
    // Removed by key: erasing at an iterator walks on to the next entry, over every empty bucket.
    const auto found = std::as_const(outstanding).find(serial);
    if (found == outstanding.cend())
        return;
    const int key = found.value();
    outstanding.remove(serial);
    if (const auto last = std::as_const(latest).find(key); last != latest.cend() && last->serial == serial)
        latest.remove(key);
    if (!landed && newest.value(key) == serial)
        newest.remove(key);
}

} // namespace Zelvorin
