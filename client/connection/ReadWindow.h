#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>

#include <functional>
#include <memory>

namespace Zelvorin::Grpc {

// Keeps a stream from reading further ahead of the GUI thread than `limit` messages. The
// handler of each message queues its signals to the GUI thread; a marker posted behind them
// tells when they have been taken, as the thread takes posted events in order. With `limit`
// messages outstanding the stream posts no further read, so the controller waits in gRPC's
// flow control instead of the GUI thread's queue growing; every message still arrives.
// At most one marker is queued at a time.
class ReadWindow
{
public:
    // `resume` posts the read that was held back; it runs on the GUI thread.
    ReadWindow(int limit, std::function<void()> resume)
        : core(std::make_shared<Core>(limit, std::move(resume)))
    {
    }

    // Queue thread, after a message was handled: true when the next read may go out at once.
    bool handed()
    {
        // Without an event loop to take the markers nothing could free the window.
        if (!QCoreApplication::instance())
            return true;
        QMutexLocker lock(&core->mutex);
        ++core->outstanding;
        core->postMarker(core);
        return core->outstanding < core->limit;
    }

    int outstanding() const
    {
        QMutexLocker lock(&core->mutex);
        return core->outstanding;
    }

private:
    struct Core
    {
        Core(int limit, std::function<void()> resume)
            : limit(limit)
            , resume(std::move(resume))
        {
        }

        // Under the mutex: counts what was handed before it, so it goes behind their signals.
        void postMarker(const std::shared_ptr<Core>& self)
        {
            QCoreApplication* application = QCoreApplication::instance();
            if (markerPosted || outstanding == 0 || !application)
                return;
            markerPosted = true;
            const int counted = outstanding;
            QMetaObject::invokeMethod(
                application,
                [weak = std::weak_ptr<Core>(self), counted] {
                    if (const std::shared_ptr<Core> alive = weak.lock())
                        alive->taken(alive, counted);
                },
                Qt::QueuedConnection);
        }

        void taken(const std::shared_ptr<Core>& self, int counted)
        {
            bool wake = false;
            {
                QMutexLocker lock(&mutex);
                const bool wasFull = outstanding >= limit;
                outstanding -= counted;
                markerPosted = false;
                postMarker(self);
                wake = wasFull && outstanding < limit;
            }
            if (wake)
                resume();
        }

        mutable QMutex mutex;
        const int limit;
        const std::function<void()> resume;
        int outstanding = 0;
        bool markerPosted = false;
    };

    std::shared_ptr<Core> core;
};

} // namespace Zelvorin::Grpc
