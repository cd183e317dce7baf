#pragma once

#include "app/BackgroundJobs.h"

#include <QHash>
#include <QSharedPointer>

#include <memory>
#include <utility>

namespace Zelvorin {

// The reads an owner (a model, panel, page or dialog) makes of the controller, as jobs on the
// loads' pool, side by side, so that a slow, far or silent controller never freezes the window. A
// load's `fetch` runs there with the service and returns what it read; its `apply` gets that on
// the GUI thread, once, while this object lives. A load drops the unfinished one of the same key,
// and `cancel()` (streams stopped, host gone) drops every unfinished one, as the end of its
// session and the going of this object do: a dropped load's calls end at once, and a late answer
// never lands over a newer one. `fetch` sees nothing of the owner: it gets what it needs by value.
class BackgroundLoads : public BackgroundJobs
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
        runShared(std::move(service), std::make_shared<Fetch>(std::move(fetch)), std::make_shared<Apply>(std::move(apply)),
                  key);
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

private:
    // Held by the job and by its read again: a load that read what an earlier command then
    // changed runs again, unless a newer one of its key was given since.
    template <class Service, class Fetch, class Apply>
    void runShared(QSharedPointer<Service> service, std::shared_ptr<Fetch> fetch, std::shared_ptr<Apply> apply, int key)
    {
        const quint64 serial = ++lastSerial;
        if (const auto older = latest.find(key); older != latest.end()) {
            outstanding.remove(older->serial);
            older->ticket->drop();
        }
        auto read = [service, fetch]() mutable { return (*fetch)(*service); };
        auto land = [this, serial, apply](auto&& result) mutable {
            forget(serial, true);
            (*apply)(std::forward<decltype(result)>(result));
        };
        auto again = [self = QPointer<BackgroundLoads>(this), service, fetch, apply, key, serial] {
            if (self && self->newest.value(key) == serial)
                self->runShared(service, fetch, apply, key);
        };
        const std::shared_ptr<JobTicket> ticket =
            start(&TaskRunner::startLoad, QString(), std::move(read), std::move(land),
                  [self = QPointer<BackgroundLoads>(this), serial] {
                      if (self)
                          self->forget(serial, false);
                  },
                  Detail::NoUnlanded(), JobSetup{nullptr, std::move(again)});
        outstanding.insert(serial, key);
        latest.insert(key, {serial, ticket});
        newest.insert(key, serial);
    }

    struct Latest
    {
        quint64 serial = 0;
        std::shared_ptr<JobTicket> ticket;
    };

    // A load landed, or was dropped: one dropped is not read again.
    void forget(quint64 serial, bool landed);

    quint64 lastSerial = 0;
    // Each unfinished load, with its key.
    QHash<quint64, int> outstanding;
    // The newest load of each key while it is unfinished, and the newest given of each since the
    // last cancel, landed or not.
    QHash<int, Latest> latest;
    QHash<int, quint64> newest;
};

} // namespace Zelvorin
