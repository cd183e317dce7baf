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
    if (!landed.isEmpty())
        landed.clear();
    dropAll();
}

bool BackgroundLoads::isNewest(int key, quint64 serial) const
{
    const auto out = latest.constFind(key);
    if (out != latest.cend())
        return out->serial == serial;
    return landed.value(key) == serial;
}

void BackgroundLoads::forget(quint64 serial)
{
    // Removed by key: erasing at an iterator walks on to the next entry, over every empty bucket.
    const auto found = std::as_const(outstanding).find(serial);
    if (found == outstanding.cend())
        return;
    const int key = found.value();
    outstanding.remove(serial);
    if (const auto newest = std::as_const(latest).find(key); newest != latest.cend() && newest->serial == serial)
        latest.remove(key);
}

} // namespace Zelvorin
