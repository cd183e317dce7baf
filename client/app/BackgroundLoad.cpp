#include "app/BackgroundLoad.h"

namespace Zelvorin {

BackgroundLoads::BackgroundLoads(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
{
    relay->loads = this;
}

BackgroundLoads::~BackgroundLoads()
{
    {
        QMutexLocker lock(&relay->mutex);
        relay->loads = nullptr;
    }
    cancel();
}

void BackgroundLoads::cancel()
{
    outstanding.clear();
    latest.clear();
    for (const QPointer<BackgroundTask>& task : std::as_const(running))
        if (task)
            task->cancel();
    running.clear();
}

void BackgroundLoads::track(BackgroundTask* task)
{
    running.removeAll(QPointer<BackgroundTask>());
    running.append(task);
}

} // namespace Zelvorin
