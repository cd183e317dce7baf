#pragma once

#include "app/AppData.h"

#include <QList>
#include <QObject>

#include <functional>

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
        followed = QString::fromLatin1(Service::Identity.id);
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

    // For owners that load from several services or none in particular; any stream open again
    // runs `started`.
    void follow(std::function<void()> started, std::function<void()> stopped = {});

    // Runs `changed` when the streams start on another controller than the last start, before
    // the start itself: what the owner kept of the last one (rows shown over a reconnection or
    // a return to server selection) must not show as the new one's.
    void onControllerChange(std::function<void()> changed);

    // Runs the start at once when the channel is already connected, so an owner built after
    // login shows the same as one built before.
    void startIfConnected();

    // A link from a service's signal to the owner, dropped when the streams stop. Services emit
    // on the completion-queue thread, so the automatic connection queues them.
    template <class Sender, class Signal, class Receiver, class Slot>
    void link(const Sender* sender, Signal signal, const Receiver* receiver, Slot slot)
    {
        links << QObject::connect(sender, signal, receiver, slot);
    }

    void dropLinks();

private:
    // Every start goes through here: first the change of controller, then the owner's start.
    void start();

    AppData& data;
    QString followed; // the service's id; empty when following several
    std::function<void()> onStarted;
    std::function<void()> onStopped;
    std::function<void()> controllerChanged;
    // The controller of the last start; empty before the first.
    QString startedHost;
    QList<QMetaObject::Connection> links;
};

} // namespace Zelvorin
