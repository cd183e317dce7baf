#pragma once

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "app/ValueRead.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <type_traits>

namespace Zelvorin {

// Follows the channel for one owner (a model, bar, panel or dialog): when the streams start it
// looks the owner's client service up, links the service's signals to the owner and loads; when
// the streams stop it drops those links and lets the owner reset. The links are also dropped when
// the host goes. Services emit on the completion-queue thread, so links are queued.
class ChannelFollower : public QObject
{
    Q_OBJECT

public:
    // A child of `owner`, so it goes with it.
    ChannelFollower(AppData& data, QObject* owner);

    // `started` runs on every streamsStarted with the service when it is registered (nothing
    // otherwise); `stopped` runs on streamsStopped after the links are dropped, again only when
    // the service is registered.
    // A stream of the service that the controller had ended and that is open again runs `started`
    // as well, so the owner reloads what it missed.
    template <class Service>
    void follow(std::function<void(Service&)> started, std::function<void(Service&)> stopped = {})
    {
        followed = {QString::fromLatin1(Service::Identity.id)};
        onStarted = [this, started] {
            if (const auto found = service<Service>(data)) {
                dropLinks();
                started(*found);
            }
        };
        onStopped = [this, stopped] {
            if (const auto found = service<Service>(data)) {
                dropLinks();
                if (stopped)
                    stopped(*found);
            }
        };
    }

    // For owners that load from several services, or from none: a stream of one of `Services`
    // open again runs `started`, a stream of any other service does not.
    template <class... Services>
    void followServices(std::function<void()> started, std::function<void()> stopped = {})
    {
        followAll({QString::fromLatin1(Services::Identity.id)...}, std::move(started), std::move(stopped));
    }

    // Runs `changed` when the streams start on another controller than the last start, before
    // the start itself: what the owner kept of the last one (rows shown over a reconnection or
    // a return to server selection) must not show as the new one's.
    void onControllerChange(std::function<void()> changed);

    // Runs the start at once when the channel is already connected, so an owner built after
    // login shows the same as one built before.
    void startIfConnected();

    // A link from a service's signal to the owner, dropped when the streams stop. Services emit
    // on the completion-queue thread, so the link is queued. While a load of this follower is
    // out, what the signal brings waits and follows the load: the load's rows may have been read
    // before it happened.
    template <class Sender, class... Args, class Receiver, class Slot>
    void link(const Sender* sender, void (Sender::*signal)(Args...), const Receiver* receiver, Slot slot)
    {
        auto* target = const_cast<Receiver*>(receiver);
        links << QObject::connect(sender, signal, target, [this, target, slot](Args... args) {
            auto deliver = [target, slot, arguments = std::make_tuple(args...)]() mutable {
                callLongest<sizeof...(Args)>(target, slot, arguments);
            };
            if (loads->pending() > 0)
                held << std::function<void()>(std::move(deliver));
            else
                deliver();
        });
    }
    void dropLinks();

    // Runs a read of the controller off the GUI thread (see BackgroundLoads); an unfinished load
    // is dropped when the streams stop or the host goes, and superseded by the next of its key.
    template <class Service, class Fetch, class Apply>
    void load(Fetch fetch, Apply apply, int key = 0)
    {
        dropRetry(key);
        // What the links held back follows the last load out.
        loads->run<Service>(
            std::move(fetch),
            [self = QPointer<ChannelFollower>(this), apply = std::move(apply)](auto&& result) mutable {
                apply(std::forward<decltype(result)>(result));
                if (self)
                    self->deliverHeld();
            },
            key);
    }

    // A load of single values that is tried again when its read fails, as list reads are:
    // `fetch(service)` returns a ValueRead (or a struct with a `status` of its first failed
    // read), `apply` gets every read that lands, failed ones too, so the owner shows its fields
    // as unread meanwhile. A failed read is made again after the stream back-off, at most
    // the channel's `listTries` times in all; the streams' stop ends the tries, and the next
    // start reads afresh.
    template <class Service, class Fetch, class Apply>
    void loadRetrying(Fetch fetch, Apply apply, int key = 0)
    {
        loadTry<Service>(std::move(fetch), std::move(apply), key, 1);
    }

    // Two reads that do not need each other's answer, one load each so they go out side by side;
    // `apply(first, second)` gets both once both have landed, whichever landed first.
    template <class Service, class FetchFirst, class FetchSecond, class Apply>
    void loadTogether(FetchFirst fetchFirst, FetchSecond fetchSecond, Apply apply, int firstKey, int secondKey)
    {
        using First = std::decay_t<std::invoke_result_t<FetchFirst&, Service&>>;
        using Second = std::decay_t<std::invoke_result_t<FetchSecond&, Service&>>;
        struct Both
        {
            std::optional<First> first;
            std::optional<Second> second;
            Apply apply;
            void landed()
            {
                if (first && second)
                    apply(std::move(*first), std::move(*second));
            }
        };
        const auto both = std::make_shared<Both>(Both{std::nullopt, std::nullopt, std::move(apply)});
        load<Service>(
            std::move(fetchFirst),
            [both](First value) {
                both->first = std::move(value);
                both->landed();
            },
            firstKey);
        load<Service>(
            std::move(fetchSecond),
            [both](Second value) {
                both->second = std::move(value);
                both->landed();
            },
            secondKey);
    }

    // Two single-value reads side by side, each tried again as loadRetrying's are: their first
    // landings are handed on together once both are in, `applyFirst` before `applySecond`, so the
    // owner sees one load; a later try of either lands alone.
    template <class Service, class FetchFirst, class FetchSecond, class ApplyFirst, class ApplySecond>
    void loadTogetherRetrying(FetchFirst fetchFirst, FetchSecond fetchSecond, ApplyFirst applyFirst,
                              ApplySecond applySecond, int firstKey, int secondKey)
    {
        using First = std::decay_t<std::invoke_result_t<FetchFirst&, Service&>>;
        using Second = std::decay_t<std::invoke_result_t<FetchSecond&, Service&>>;
        struct Both
        {
            std::optional<First> first;
            std::optional<Second> second;
            bool landed = false;
            ApplyFirst applyFirst;
            ApplySecond applySecond;
            QPointer<ChannelFollower> follower;
            void hand()
            {
                if (!first || !second)
                    return;
                landed = true;
                applyFirst(*std::exchange(first, std::nullopt));
                // The first apply may have taken the owner with it.
                if (follower)
                    applySecond(*std::exchange(second, std::nullopt));
            }
        };
        const auto both = std::make_shared<Both>(
            Both{std::nullopt, std::nullopt, false, std::move(applyFirst), std::move(applySecond), this});
        loadRetrying<Service>(
            std::move(fetchFirst),
            [both](First read) {
                if (both->landed) {
                    both->applyFirst(std::move(read));
                    return;
                }
                both->first = std::move(read);
                both->hand();
            },
            firstKey);
        loadRetrying<Service>(
            std::move(fetchSecond),
            [both](Second read) {
                if (both->landed) {
                    both->applySecond(std::move(read));
                    return;
                }
                both->second = std::move(read);
                both->hand();
            },
            secondKey);
    }

private:
    template <class Service, class Fetch, class Apply>
    void loadTry(Fetch fetch, Apply apply, int key, int attempt)
    {
        auto land = [this, fetch, apply, key, attempt](auto read) mutable {
            const bool failed = bool(read.status);
            const QPointer<ChannelFollower> self(this);
            apply(std::move(read));
            if (self && failed && attempt < data.clientChannel.limits().listTries)
                retryAfter(key, attempt,
                           [this, fetch, apply, key, attempt] { loadTry<Service>(fetch, apply, key, attempt + 1); });
        };
        load<Service>(fetch, std::move(land), key);
    }

    // Runs `again` for the load of `key` after the wait of the list reads' tries.
    void retryAfter(int key, int attempt, std::function<void()> again);
    void dropRetry(int key);
    void dropRetries();

    // As Qt does, a slot may take the first few arguments of its signal only.
    template <std::size_t Count, class Receiver, class Slot, class Tuple, std::size_t... Index>
    static constexpr bool takes(std::index_sequence<Index...>)
    {
        if constexpr (std::is_member_function_pointer_v<Slot>)
            return std::is_invocable_v<Slot, Receiver*, std::tuple_element_t<Index, Tuple>&...>;
        else
            return std::is_invocable_v<Slot, std::tuple_element_t<Index, Tuple>&...>;
    }
    template <class Receiver, class Slot, class Tuple, std::size_t... Index>
    static void call(Receiver* target, Slot& slot, Tuple& arguments, std::index_sequence<Index...>)
    {
        if constexpr (std::is_member_function_pointer_v<Slot>)
            (target->*slot)(std::get<Index>(arguments)...);
        else
            slot(std::get<Index>(arguments)...);
    }
    template <std::size_t Count, class Receiver, class Slot, class Tuple>
    static void callLongest(Receiver* target, Slot& slot, Tuple& arguments)
    {
        if constexpr (takes<Count, Receiver, Slot, Tuple>(std::make_index_sequence<Count>()))
            call(target, slot, arguments, std::make_index_sequence<Count>());
        else
            callLongest<Count - 1>(target, slot, arguments);
    }

    void followAll(QStringList services, std::function<void()> started, std::function<void()> stopped);
    void stopFollowing();
    void deliverHeld();
    // Every start goes through here: first the change of controller, then the owner's start.
    void start();

    AppData& data;
    QStringList followed; // the ids of the services whose reopened streams run a start
    std::function<void()> onStarted;
    std::function<void()> onStopped;
    std::function<void()> controllerChanged;
    // The controller of the last start; empty before the first.
    QString startedHost;
    QList<QMetaObject::Connection> links;
    BackgroundLoads* loads;
    // Signals that came while a load was out, in their order.
    QList<std::function<void()>> held;
    // The failed single-value loads waiting to be tried again, by key.
    struct Retry
    {
        QTimer* timer = nullptr;
        std::function<void()> again;
    };
    QHash<int, Retry> retries;
};

} // namespace Zelvorin
