#include "app/BackgroundLoad.h"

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
    outstanding.clear();
    latest.clear();
    dropAll();
}

void BackgroundLoads::forget(quint64 serial)
{
    const auto found = outstanding.find(serial);
    if (found == outstanding.end())
        return;
    const int key = found.value();
    outstanding.erase(found);
    if (const auto newest = latest.find(key); newest != latest.end() && newest->serial == serial)
        latest.erase(newest);
}

} // namespace Zelvorin
