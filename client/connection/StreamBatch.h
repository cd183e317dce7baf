#pragma once

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace Zelvorin::Grpc {

// Carries what a stream receives on the queue thread to the thread of `context` in batches:
// at most one event is posted at a time, and it takes everything that came since the last
// one, so a busy receiver finds one event waiting, however fast the stream runs. Past
// `capacity` items the oldest are dropped and counted, so a stalled receiver costs bounded
// memory and still gets the newest. Items the receiver has let go of are kept and filled
// anew by later adds, so a message with many parts is neither built on the queue thread nor
// torn down on the receiver's for each item.
template <class T>
class StreamBatch
{
public:
    // Runs on the context's thread with the items oldest first and how many were dropped
    // before them; never with an empty batch. A receiver that keeps the list keeps a copy of
    // it (a shared list is never refilled).
    using Deliver = std::function<void(const QList<T>& batch, qint64 skipped)>;

    StreamBatch(QObject* context, qsizetype capacity, Deliver deliver)
        : core(std::make_shared<Core>(context, qMax<qsizetype>(1, capacity), std::move(deliver)))
    {
    }

    // What is still waiting is dropped; a posted event finds nothing to deliver.
    ~StreamBatch() = default;

    StreamBatch(const StreamBatch&) = delete;
    StreamBatch& operator=(const StreamBatch&) = delete;

    // Any thread.
    void add(const T& item)
    {
        {
            QMutexLocker lock(&core->mutex);
            if (core->items.size() >= core->capacity) {
                core->items.removeFirst();
                ++core->skipped;
            }
            if (core->spare.isEmpty()) {
                core->items.append(item);
            } else {
                core->items.append(std::move(core->spare.last()));
                core->spare.removeLast();
                core->items.last() = item;
            }
            if (core->posted)
                return;
            core->posted = true;
        }
        const std::weak_ptr<Core> weak = core;
        QMetaObject::invokeMethod(
            core->context,
            [weak] {
                if (const std::shared_ptr<Core> alive = weak.lock())
                    alive->deliverWaiting();
            },
            Qt::QueuedConnection);
    }

    // On the context's thread: hands over what is waiting now, as when the stream stops, and
    // lets go of the kept items.
    void flush()
    {
        core->deliverWaiting();
        QList<T> kept;
        QMutexLocker lock(&core->mutex);
        kept.swap(core->spare);
    }

    // Items waiting for the receiver; any thread.
    qsizetype waiting() const
    {
        QMutexLocker lock(&core->mutex);
        return core->items.size();
    }

    qsizetype capacity() const { return core->capacity; }

private:
    struct Core
    {
        Core(QObject* context, qsizetype capacity, Deliver deliver)
            : context(context)
            , capacity(capacity)
            , deliver(std::move(deliver))
        {
        }

        void deliverWaiting()
        {
            QList<T> batch;
            qint64 dropped = 0;
            {
                QMutexLocker lock(&mutex);
                batch.swap(items);
                dropped = skipped;
                skipped = 0;
                posted = false;
            }
            if (batch.isEmpty())
                return;
            deliver(batch, dropped);
            if (!batch.isDetached())
                return;
            QMutexLocker lock(&mutex);
            if (spare.isEmpty() && batch.size() <= capacity) {
                spare.swap(batch);
                return;
            }
            for (qsizetype index = 0; index < batch.size() && spare.size() < capacity; ++index)
                spare.append(std::move(batch[index]));
        }

        mutable QMutex mutex;
        QObject* const context; // outlives the stream that adds
        const qsizetype capacity;
        const Deliver deliver;
        QList<T> items;
        // Delivered items no receiver holds, refilled by add() (at most `capacity`).
        QList<T> spare;
        qint64 skipped = 0;
        bool posted = false;
    };

    std::shared_ptr<Core> core;
};

} // namespace Zelvorin::Grpc
