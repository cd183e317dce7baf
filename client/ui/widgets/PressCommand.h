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
namespace Detail {

// What gives a press's button back: enabled as `gate()` says then.
inline std::function<void()> releaseOf(QAbstractButton* button, std::function<bool()> gate)
{
    return [pressed = QPointer<QAbstractButton>(button), gate = std::move(gate)] {
        if (pressed)
            pressed->setEnabled(!gate || gate());
    };
}

} // namespace Detail

template <class Send, class Land>
bool sendPress(AppData& data, QObject* owner, QAbstractButton* button, const QString& name, Send send, Land land,
               std::function<bool()> gate = {})
{
    const std::function<void()> release = Detail::releaseOf(button, std::move(gate));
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

// One step of a press of several calls: what it is ("the sun's position"; the log names it
// after the press) and its calls, off the GUI thread, which add what they answered to the lines
// and return false to end the press there (a read that failed).
template <class Lines>
struct PressStep
{
    QString what;
    std::function<bool(Lines&)> call;
};

// A press of several calls (a wizard's moves, its reads and then its setter) sent as `sendPress`
// sends one, as one sequence of the command road (`BackgroundCommands::sendSteps`): a job per
// step, so a command given meanwhile waits for the step out only, and a later call that changes
// what a step given after it would change overtakes that step (its calls fail saying so). The
// steps go on when `owner` goes; `land` gets the lines once the last step landed, while `owner`
// lives. Steps share what they read through what they capture.
template <class Lines>
bool sendPressSteps(AppData& data, QObject* owner, QAbstractButton* button, const QString& name,
                    QList<PressStep<Lines>> steps, std::function<void(const Lines&)> land,
                    std::function<bool()> gate = {})
{
    const std::function<void()> release = Detail::releaseOf(button, std::move(gate));
    // Written by one step at a time on the command line, read here once the last landed.
    const auto lines = std::make_shared<Lines>();
    QList<CommandStep> sequence;
    for (PressStep<Lines>& step : steps)
        sequence << CommandStep{QStringLiteral("%1: %2").arg(name, step.what),
                                [call = std::move(step.call), lines] { return call(*lines); }};
    const bool sent = BackgroundCommands::of(data, owner)
                          .sendSteps(
                              name, std::move(sequence),
                              [release, lines, land = std::move(land)] {
                                  release();
                                  land(*lines);
                              },
                              button, release);
    if (sent && button)
        button->setEnabled(false);
    return sent;
}

// A gate of a press's button given now (a value changed, a text typed): applied at once while no
// press of the button is out; while one is, the button stays busy and its answer asks the gate.
inline void gatePress(AppData& data, QObject* owner, QAbstractButton* button, bool open)
{
    if (!BackgroundCommands::of(data, owner).busy(button))
        button->setEnabled(open);
}

} // namespace Zelvorin
