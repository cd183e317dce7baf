#pragma once

#include "app/BackgroundCommand.h"
#include "app/RoleGate.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace Zelvorin {

// The gate of a press's button as sendPress asks it at the answer: the user logged in then holds
// `threshold` (a login given meanwhile counts, not the one seen at the press) and `also`, where
// given, says yes (a selection, a text that must not be blank).
inline std::function<bool()> roleGate(AppData& data, Role threshold, std::function<bool()> also = {})
{
    AppData* const app = &data;
    return [app, threshold, also = std::move(also)] { return userMay(*app, threshold) && (!also || also()); };
}

// A press of `button` sent on `owner`'s command road: `send()` holds what it needs (its service
// included) and runs off the GUI thread; the button is disabled and busy while it is out, so a
// second press sends nothing. When the answer lands, or the session's end drops the press while
// `owner` lives, the button is enabled as `gate()` says then (a role, a selection: gates applied
// while the press was out stay applied; without a gate it is enabled), before `land` reports the
// answer. `name` is what the log calls the press when the session's end drops it. False when
// nothing was sent.
template <class Send, class Land>
bool sendPress(AppData& data, QObject* owner, QAbstractButton* button, const QString& name, Send send, Land land,
               std::function<bool()> gate = {})
{
    const QPointer<QAbstractButton> pressed(button);
    auto release = [pressed, gate = std::move(gate)] {
        if (pressed)
            pressed->setEnabled(!gate || gate());
    };
    const bool sent = BackgroundCommands::of(data, owner)
                          .send(std::move(send),
                                [release, land = std::move(land)](auto&&... answer) mutable {
                                    release();
                                    land(std::forward<decltype(answer)>(answer)...);
                                },
                                {name, button, release});
    if (sent && button)
        button->setEnabled(false);
    return sent;
}

// A press of several calls (a wizard's moves, its reads and then its setter) sent as `sendPress`
// sends one, but a job per step, in order: each step is given once the one before landed, so a
// command given meanwhile waits for the step out only. A step runs off the GUI thread, adds what
// it answered to the lines and returns false to end the press there (a read that failed); `land`
// gets the lines once the last step landed. Steps share what they read through what they capture.
template <class Lines>
bool sendPressSteps(AppData& data, QObject* owner, QAbstractButton* button, const QString& name,
                    QList<std::function<bool(Lines&)>> steps, std::function<void(const Lines&)> land,
                    std::function<bool()> gate = {})
{
    struct Run
    {
        QList<std::function<bool(Lines&)>> steps;
        Lines lines;
        int next = 0;
        quint64 session = 0;
        QString host;
        std::function<void(const std::shared_ptr<Run>&)> go;
    };
    BackgroundCommands& road = BackgroundCommands::of(data, owner);
    if (steps.isEmpty() || (button && road.repeats(button)))
        return false;
    const QPointer<QAbstractButton> pressed(button);
    const auto release = [pressed, gate = std::move(gate)] {
        if (pressed)
            pressed->setEnabled(!gate || gate());
    };
    const auto run = std::make_shared<Run>();
    run->steps = std::move(steps);
    run->session = data.session.serial();
    run->host = data.clientChannel.host();
    const QPointer<BackgroundCommands> commands(&road);
    AppData* const app = &data;
    // The jobs of the steps hold the run; it goes with the last of them.
    run->go = [commands, app, pressed, name, release, land = std::move(land)](const std::shared_ptr<Run>& held) {
        if (!commands)
            return;
        if (held->session != app->session.serial()) {
            // The session ended between two steps: nothing more goes out.
            ConnectionSession::sayDropped(held->host, name, true);
            release();
            return;
        }
        const int index = held->next++;
        commands->send([held, index] { return held->steps.at(index)(held->lines); },
                       [held, release, land](bool goOn) {
                           if (goOn && held->next < held->steps.size()) {
                               held->go(held);
                               return;
                           }
                           release();
                           land(held->lines);
                       },
                       {name, pressed.data(), release});
    };
    run->go(run);
    if (button)
        button->setEnabled(false);
    return true;
}

// A gate of a press's button given now (a value changed, a text typed): applied at once while no
// press of the button is out; while one is, the button stays busy and its answer asks the gate.
inline void gatePress(AppData& data, QObject* owner, QAbstractButton* button, bool open)
{
    if (!BackgroundCommands::of(data, owner).busy(button))
        button->setEnabled(open);
}

} // namespace Zelvorin
