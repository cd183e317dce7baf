#pragma once

#include "app/AppData.h"
#include "app/BackgroundTask.h"
#include "services/CallCancel.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>

#include <memory>
#include <type_traits>
#include <utility>

namespace Zelvorin {

// The reads an owner (a model, panel, page or dialog) makes of the controller, run off the GUI
// thread so that a slow, far or silent controller never freezes the window. A load's `fetch`
// runs on a pool thread with the service and returns what it read; its `apply` gets that on the
// GUI thread, once, while this object lives. A load supersedes the unfinished one of the same
// key, and `cancel()` (streams stopped, host gone) drops every unfinished one: a late answer never
// lands over a newer one. `fetch` sees nothing of the owner: it gets what it needs by value.
class BackgroundLoads : public QObject
{
    Q_OBJECT

public:
    BackgroundLoads(AppData& data, QObject* owner);
    ~BackgroundLoads() override;

    template <class Service, class Fetch, class Apply>
    void run(QSharedPointer<Service> service, Fetch fetch, Apply apply, int key = 0)
    {
        if (!service)
            return;
        using Result = std::decay_t<std::invoke_result_t<Fetch&, Service&>>;
        const quint64 serial = ++lastSerial;
        latest[key] = serial;
        outstanding.insert(serial);
        auto land = [this, key, serial, apply = std::move(apply)](Result& result) mutable {
            if (!outstanding.remove(serial))
                return;
            QPointer<BackgroundLoads> self(this);
            if (latest.value(key) == serial)
                apply(std::move(result));
            if (self && outstanding.isEmpty())
                emit settled();
        };
        auto* task = new Task<Service, Fetch, decltype(land), Result>(data, std::move(service), std::move(fetch),
                                                                      std::move(land), relay);
        track(task);
        data.tasks.startLoad(task);
    }

    // Looks the service up and runs the load; nothing without the service.
    template <class Service, class Fetch, class Apply>
    void run(Fetch fetch, Apply apply, int key = 0)
    {
        run(service<Service>(data), std::move(fetch), std::move(apply), key);
    }

    // Drops every unfinished load and ends its calls.
    void cancel();
    // Loads started and not yet landed or dropped.
    int pending() const { return int(outstanding.size()); }

signals:
    // The last unfinished load landed.
    void settled();

private:
    // Where a finished load is handed; emptied when the loads go, so no task posts to them then.
    struct Relay
    {
        QMutex mutex;
        BackgroundLoads* loads = nullptr;
    };

    template <class Service, class Fetch, class Land, class Result>
    class Task : public BackgroundTask
    {
    public:
        Task(AppData& data, QSharedPointer<Service> service, Fetch fetch, Land land, std::shared_ptr<Relay> relay)
            : BackgroundTask(data)
            , service(std::move(service))
            , fetch(std::move(fetch))
            , land(std::move(land))
            , relay(std::move(relay))
        {
        }

    protected:
        void work() override
        {
            const CallCancel::Scope scope(&calls);
            auto result = std::make_shared<Result>(fetch(*service));
            if (isCancelled())
                return;
            // Posted to the loads' thread; Qt drops it when they go before it runs.
            QMutexLocker lock(&relay->mutex);
            if (relay->loads)
                QMetaObject::invokeMethod(
                    relay->loads, [land = std::move(land), result]() mutable { land(*result); }, Qt::QueuedConnection);
        }

        void cancelling() override { calls.cancel(); }

    private:
        QSharedPointer<Service> service;
        Fetch fetch;
        Land land;
        std::shared_ptr<Relay> relay;
        CallCancel calls;
    };

    void track(BackgroundTask* task);

    AppData& data;
    std::shared_ptr<Relay> relay = std::make_shared<Relay>();
    quint64 lastSerial = 0;
    QHash<int, quint64> latest;
    QSet<quint64> outstanding;
    QList<QPointer<BackgroundTask>> running;
};

} // namespace Zelvorin
