#pragma once

// A press whose answer the controller holds back a moment while the button's gate changes (a
// login of another user on the same connection, as the Login dialog gives after an expiry; a
// text blanked; a position lost): once the answer landed the button must be enabled as the gate
// says then, not as it was at the press.

#include "ErrorWatch.h"
#include "ModelBench.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace Zelvorin::Testing {

struct PressGateSeen
{
    // What went wrong on the way; empty when the press went out and landed.
    QString problem;
    bool enabledAfter = false;
    // The error windows the answer opened, read and closed.
    ErrorWatch::Seen report;
};

// The gate change of logging in as `user` (password "secret") on the connection as it is.
inline std::function<bool()> loginAs(ModelBench& bench, const QString& user)
{
    return [&bench, user] { return bench.auth && bench.auth->login(user, QStringLiteral("secret")) == 0; };
}

// Presses `button`, whose press sends `method` first; while that call is held at the controller
// `change` runs (false: it failed). `answer` is how the controller answers the call.
inline PressGateSeen pressWhileTheGateChanges(ModelBench& bench, QAbstractButton* button, const std::string& method,
                                              const std::function<bool()>& change, CallScript answer = {})
{
    PressGateSeen seen;
    answer.delay = std::chrono::milliseconds(400);
    answer.times = 1;
    bench.controller->script(method, answer);
    const std::size_t before = bench.controller->calls(method).size();
    const QPointer<QAbstractButton> pressed(button);
    // Read and closed from its own loop, should the answer open one.
    ErrorWatch errors;
    pressed->click();
    if (pressed->isEnabled())
        seen.problem = QStringLiteral("the button is not busy while its press is out");
    else if (!bench.controller->waitForCalls(method, int(before) + 1, ModelBench::Timeout))
        seen.problem = QStringLiteral("nothing was sent");
    else if (!change())
        seen.problem = QStringLiteral("the gate could not be changed");
    else if (!bench.settle())
        seen.problem = QStringLiteral("the press did not land");
    seen.report = errors.seen;
    if (!pressed)
        seen.problem = QStringLiteral("the button went with its answer");
    else
        seen.enabledAfter = pressed->isEnabled();
    return seen;
}

} // namespace Zelvorin::Testing
