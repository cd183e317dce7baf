#pragma once

#include "app/BackgroundJobs.h"

#include "Zelvorin/Core/Status.h"

#include <QCursor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

namespace Zelvorin {

// What the calls of one command answered, with the label of each, carried to the GUI thread.
using CommandLines = QList<QPair<QString, Core::Status>>;

// The commands an owner (a panel, view, dialog or form) sends for the operator, as jobs on the
// channel's command line: one at a time, in the order they were given, whichever owner gave them,
// so a Stop given after a Go reaches the controller after it. `send` runs there with the service
// and returns what the controller answered; `land` gets that on the GUI thread, once, while this
// object lives. A command already given still goes out when its owner goes; only its report is
// dropped. The end of the session a command was given in drops it: a queued one never goes out
// (a named one is said in the log), one that is out is cancelled, and its report is dropped.
// `send` sees nothing of the owner: it gets what it needs by value.
class BackgroundCommands : public BackgroundJobs
{
    Q_OBJECT

public:
    BackgroundCommands(AppData& data, QObject* owner);

    // The commands of `owner`: its first own child of this class, made when it has none.
    static BackgroundCommands& of(AppData& data, QObject* owner);

    // `name`, the command as the operator knows it, is what the log says of it when its session
    // ends before it went out.
    template <class Service, class Send, class Land>
    void run(QSharedPointer<Service> service, Send send, Land land, const QString& name = {})
    {
        start(std::move(service), std::move(send), std::move(land), nullptr, name, {});
    }

    // Looks the service up and runs the command; nothing without the service.
    template <class Service, class Send, class Land>
    void run(Send send, Land land, const QString& name = {})
    {
        run(service<Service>(data), std::move(send), std::move(land), name);
    }

    // The command of one control: the control shows a wait cursor while it is out, and a press
    // that repeats the last command given while that one is out sends nothing (false), so a second
    // press is not queued behind the first; a press of another control in between (Go, Stop, Go)
    // goes out in its turn.
    // `dropped`, when given, runs instead of `land` when the session's end drops the command.
    template <class Service, class Send, class Land>
    bool runFrom(QWidget* control, QSharedPointer<Service> service, Send send, Land land, const QString& name = {},
                 std::function<void()> dropped = {})
    {
        if (!service || (control && repeats(control)))
            return false;
        start(std::move(service), std::move(send), std::move(land), control, name, std::move(dropped));
        return true;
    }
    template <class Service, class Send, class Land>
    bool runFrom(QWidget* control, Send send, Land land, const QString& name = {})
    {
        return runFrom(control, service<Service>(data), std::move(send), std::move(land), name);
    }

    // A command whose `send()` holds what it needs, its service included.
    template <class Send, class Land>
    bool runCall(QWidget* control, Send send, Land land, const QString& name = {}, std::function<void()> dropped = {})
    {
        auto call = QSharedPointer<Send>::create(std::move(send));
        return runFrom(control, call, [](Send& held) { return held(); }, std::move(land), name, std::move(dropped));
    }

    // A command of this owner is out.
    bool busy() const { return !outstanding.isEmpty(); }
    // A command of this control is out.
    bool busy(const QWidget* control) const;
    // The last command given is this control's and is still out.
    bool repeats(const QWidget* control) const;

signals:
    void busyChanged(bool busy);

private:
    template <class Service, class Send, class Land>
    void start(QSharedPointer<Service> service, Send send, Land land, QWidget* control, const QString& name,
               std::function<void()> dropped)
    {
        if (!service)
            return;
        const quint64 serial = ++lastSerial;
        given(serial, control);
        auto call = [service = std::move(service), send = std::move(send)]() mutable { return send(*service); };
        auto landed = [this, serial, land = std::move(land)](auto&&... result) mutable {
            // The control is free again before the report, which may wait for the operator.
            finished(serial);
            land(std::forward<decltype(result)>(result)...);
        };
        BackgroundJobs::start(&TaskRunner::startCommand, name, std::move(call), std::move(landed),
                              [self = QPointer<BackgroundCommands>(this), serial, dropped = std::move(dropped)] {
                                  if (self)
                                      self->finished(serial);
                                  if (dropped)
                                      dropped();
                              });
    }

    void given(quint64 serial, QWidget* control);
    void finished(quint64 serial);

    quint64 lastSerial = 0;
    // Every command out, with the control that gave it (none for a command of the owner's).
    QHash<quint64, QPointer<QWidget>> outstanding;
};

} // namespace Zelvorin
