#pragma once

#include "app/ChoiceSlots.h"
#include "ui/widgets/CommandReport.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace Zelvorin {

class AppData;

// The two kinds of control that send a command:
//
// - A press (a mode, servo, Go, Clear Faults or Delete button): `sendCommand`, `sendPress`, or `send` with the
//   control. It is busy while its command is out, and the same press again meanwhile sends nothing.
// - A choice (a toggle, a switch, a spin box, a combo box: a state or a value the controller keeps):
//   `sendChoice` here, on the slots of `ChoiceSlots` (a model's cells use those directly, and its
//   view reports them with `reportChoices`). Each setting has one slot: while its command is out
//   the control shows what the operator chose, the newest choice waits in the slot (replacing an
//   older one still waiting) and goes out once the one before landed, and when the last one
//   landed the control shows the controller's answer again (`settled`). Nothing the operator
//   chose last is lost while the connection lasts; its end drops the choices out and waiting, as
//   it drops every command.
class ChoiceCommands : public ChoiceSlots
{
    Q_OBJECT

public:
    ChoiceCommands(AppData& data, QWidget* host);
    // A choice still waiting goes out, after the one out, as every command given does when its
    // owner goes; only their answers are dropped.
    ~ChoiceCommands() override;

    // The choices of `host`: its first own child of this class, made when it has none.
    static ChoiceCommands& of(AppData& data, QWidget* host);
};

// Reports every choice of `choices` (a model's, whose cells the operator edits in `host`) that
// lands while `host` lives, as sendChoices reports a choice of its own, under `heading`. Where
// several hosts report the same slots (views of one model in two windows), each answer is told
// once, by the host in the active window, else one shown, else the first.
void reportChoices(AppData& data, QWidget* host, ChoiceSlots& choices, const QString& heading);

namespace Detail {

// What one choice's calls answered, told as CommandReport tells a command.
void reportChoice(AppData& data, QWidget* host, const QString& heading, const CommandLines& answers);

} // namespace Detail

// The choice of one setting on `host`'s command road, reported as sendCommands reports a command
// when it lands while the host lives; `settled(carriedOut)` runs for the latest choice only,
// before its report shows: a refused one shows the controller's state there. A quiet choice (a
// spin box sending its unchanged value again at a focus loss) reports nothing. `send(service)`
// returns the CommandLines of its calls; `name` (the heading without one) is what the log calls
// it. False when the service is missing.
template <class Service, class Send>
bool sendChoices(AppData& data, QWidget* host, QWidget* control, const QString& setting,
                 QSharedPointer<Service> service, const QString& heading, Send send,
                 std::function<void(bool)> settled = {}, bool quiet = false, const QString& name = {})
{
    if (!service || !host)
        return false;
    const QPointer<QWidget> reporter(host);
    ChoiceCommands::of(data, host)
        .choose(
            setting, control, [service, send = std::move(send)]() mutable { return send(*service); },
            [&data, reporter, heading, settled = std::move(settled), quiet](const CommandLines& answers, bool latest) {
                if (latest && settled) {
                    bool carriedOut = true;
                    for (const auto& line : answers)
                        carriedOut = carriedOut && !line.second;
                    settled(carriedOut);
                }
                if (!quiet && reporter)
                    Detail::reportChoice(data, reporter, heading, answers);
            },
            Detail::commandName(name.isEmpty() ? heading : name));
    return true;
}

// The same for a setting of one call, `send(service)` returning its status, reported under `label`.
template <class Service, class Send>
bool sendChoice(AppData& data, QWidget* host, QWidget* control, const QString& setting, QSharedPointer<Service> service,
                const QString& heading, const QString& label, Send send, std::function<void(bool)> settled = {},
                bool quiet = false)
{
    return sendChoices(
        data, host, control, setting, std::move(service), heading,
        [label, send = std::move(send)](Service& found) mutable {
            return CommandLines{{label, send(found)}};
        },
        std::move(settled), quiet, label);
}

} // namespace Zelvorin
