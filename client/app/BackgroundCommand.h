#pragma once

#include "app/AppData.h"
#include "app/BackgroundTask.h"
#include "services/CallCancel.h"

#include <QCursor>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

#include <memory>
#include <type_traits>
#include <utility>


namespace Zelvorin {

// The commands an owner (a panel, view, dialog or form) sends for the operator, run off the GUI
// thread so that a slow or silent controller never freezes the window. They go out one after
// another on the channel's command line, in the order they were given, whichever owner gave
// them; `send` runs there with the service and returns what the controller answered, `land` gets
// that on the GUI thread, once, while this object lives. A command already given still goes out
// when its owner goes; only its report is dropped. `send` sees nothing of the owner: it gets
// what it needs by value.
class BackgroundCommands : public QObject
{
    Q_OBJECT

public:
    BackgroundCommands(AppData& data, QObject* owner);
    ~BackgroundCommands() override;

    // The commands of `owner`: its first own child of this class, made when it has none.
    static BackgroundCommands& of(AppData& data, QObject* owner);

    template <class Service, class Send, class Land>
    void run(QSharedPointer<Service> service, Send send, Land land)
    {
        start(std::move(service), std::move(send), std::move(land), nullptr);
    }

    // Looks the service up and runs the command; nothing without the service.
    template <class Service, class Send, class Land>
    void run(Send send, Land land)
    {
        run(service<Service>(data), std::move(send), std::move(land));
    }

    // The command of one control: the control shows a wait cursor while it is out, and a press
    // that repeats the last command given while that one is out sends nothing (false), so a second
    // press is not queued behind the first; a press of another control in between (Go, Stop, Go)
    // goes out in its turn.
    template <class Service, class Send, class Land>
    bool runFrom(QWidget* control, QSharedPointer<Service> service, Send send, Land land)
    {
        if (!service || (control && repeats(control)))
            return false;
        start(std::move(service), std::move(send), std::move(land), control);
        return true;
    }
    template <class Service, class Send, class Land>
    bool runFrom(QWidget* control, Send send, Land land)
    {
        return runFrom(control, service<Service>(data), std::move(send), std::move(land));
    }

    // A command whose `send()` holds what it needs, its service included.
    template <class Send, class Land>
    bool runCall(QWidget* control, Send send, Land land)
    {
        auto call = QSharedPointer<Send>::create(std::move(send));
        return runFrom(control, call, [](Send& held) { return held(); }, std::move(land));
    }

    // A command of this owner is out.
    bool busy() const { return !outstanding.isEmpty(); }
    // A command of this control is out.
    bool busy(const QWidget* control) const;
    // The last command given is this control's and is still out.
    bool repeats(const QWidget* control) const;

signals:
    void busyChanged(bool busy);
    // The last command out landed.
    void settled();

private:
    // Where a finished command is handed; emptied when the commands go, so no task posts to them then.
    struct Relay
    {
        QMutex mutex;
        BackgroundCommands* commands = nullptr;
    };

    template <class Service, class Send, class Land, class Result>
    class Task : public BackgroundTask
    {
    public:
        Task(AppData& data, QSharedPointer<Service> service, Send send, Land land, std::shared_ptr<Relay> relay)
            : BackgroundTask(data)
            , service(std::move(service))
            , send(std::move(send))
            , land(std::move(land))
            , relay(std::move(relay))
        {
        }

    protected:
        void work() override
        {
            const CallCancel::Scope scope(&calls);
            if constexpr (std::is_void_v<Result>) {
                send(*service);
                post([land = std::move(land)]() mutable { land(); });
            } else {
                auto result = std::make_shared<Result>(send(*service));
                post([land = std::move(land), result]() mutable { land(std::move(*result)); });
            }
        }

        // Only the application's end cancels a command: an owner that goes lets it go out.
        void cancelling() override { calls.cancel(); }

    private:
        template <class Post>
        void post(Post landing)
        {
            // Posted to the commands' thread; Qt drops it when they go before it runs.
            QMutexLocker lock(&relay->mutex);
            if (relay->commands)
                QMetaObject::invokeMethod(relay->commands, std::move(landing), Qt::QueuedConnection);
        }

        QSharedPointer<Service> service;
        Send send;
        Land land;
        std::shared_ptr<Relay> relay;
        CallCancel calls;
    };

    template <class Service, class Send, class Land>
    void start(QSharedPointer<Service> service, Send send, Land land, QWidget* control)
    {
        if (!service)
            return;
        using Result = std::decay_t<std::invoke_result_t<Send&, Service&>>;
        const quint64 serial = ++lastSerial;
        given(serial, control);
        auto landed = [this, serial, land = std::move(land)](auto&&... result) mutable {
            // The control is free again before the report, which may wait for the operator.
            finished(serial);
            QPointer<BackgroundCommands> self(this);
            land(std::forward<decltype(result)>(result)...);
            if (self && outstanding.isEmpty())
                emit settled();
        };
        using Landed = decltype(landed);
        data.tasks.startCommand(
            new Task<Service, Send, Landed, Result>(data, std::move(service), std::move(send), std::move(landed), relay));
    }

    void given(quint64 serial, QWidget* control);
    void finished(quint64 serial);

    AppData& data;
    std::shared_ptr<Relay> relay = std::make_shared<Relay>();
    quint64 lastSerial = 0;
    // Every command out, with the control that gave it (none for a command of the owner's).
    QHash<quint64, QPointer<QWidget>> outstanding;
};

} // namespace Zelvorin
