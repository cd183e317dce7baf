#pragma once

#include "app/BackgroundCommand.h"

#include <QAbstractButton>
#include <QPointer>

#include <utility>

namespace Zelvorin {

// A press of `button` sent on `owner`'s command road: `send()` holds what it needs (its service
// included) and runs off the GUI thread; the button is disabled and busy while it is out, so a
// second press sends nothing, and enabled again before `land` reports the answer. False when
// nothing was sent.
template <class Send, class Land>
bool sendPress(AppData& data, QObject* owner, QAbstractButton* button, Send send, Land land)
{
    const QPointer<QAbstractButton> pressed(button);
    const bool sent = BackgroundCommands::of(data, owner).runCall(
        button, std::move(send), [pressed, land = std::move(land)](auto&&... answer) mutable {
            if (pressed)
                pressed->setEnabled(true);
            land(std::forward<decltype(answer)>(answer)...);
        });
    if (sent && button)
        button->setEnabled(false);
    return sent;
}

} // namespace Zelvorin
