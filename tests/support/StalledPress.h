#pragma once

// A press of a button that sends a command, at a controller that stopped answering: the press
// must return at once and leave the window running while the call is out, the button busy; a
// second press meanwhile must send nothing; the failure must come in one report once the
// controller is found silent or the call runs out its deadline (where the button reports a
// failure at all).

#include "ErrorWatch.h"
#include "ModelBench.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

namespace Zelvorin::Testing {

// What went wrong, empty when all held. `pressAgain` presses while the first is out (the slot
// itself: a disabled button takes no click); `method` is the call the press sends first;
// `reports` how many error windows its failure opens; `sent` how many calls of `method` the one press
// makes (each goes out, the mark of the silent controller holding none back).
inline QString pressAtAStall(ModelBench& bench, QAbstractButton* button, const std::function<void()>& pressAgain,
                             const std::string& method, int reports = 1, int sent = 1)
{
    // The call runs out its deadline within the test's patience.
    bench.data->clientChannel.watch()->setLimits({std::chrono::milliseconds(2000)});
    // The login's streams and keep-alive run, as in the window: their silence tells that the
    // controller stopped answering.
    if (!bench.startStreams("/Zelvorin.Norvex.Auth.GrpcService/GetEvents"))
        return QStringLiteral("the streams did not open");
    const std::size_t before = bench.controller->calls(method).size();
    bench.controller->setStalled(true);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ErrorWatch errors;
    const QPointer<QAbstractButton> pressed(button);
    pressed->click();
    if (errors.seen.shown != 0)
        return QStringLiteral("the press waited for the controller's answer");
    if (pressed->isEnabled())
        return QStringLiteral("the button is not busy while its command is out");
    if (!bench.controller->waitForCalls(method, int(before) + 1, ModelBench::Timeout))
        return QStringLiteral("nothing was sent");
    if (!QTest::qWaitFor([&ticks] { return ticks >= 20; }, 10000) || errors.seen.shown != 0)
        return QStringLiteral("the window did not run while the command was out");
    pressAgain();
    if (!QTest::qWaitFor([&] { return errors.seen.shown >= reports && (!pressed || pressed->isEnabled()); }, 30000))
        return QStringLiteral("the failure was not answered");
    bench.controller->setStalled(false);
    if (!QTest::qWaitFor([&pressed] { return !pressed || pressed->isEnabled(); }, 10000))
        return QStringLiteral("the button stayed busy");
    // A second command would go out after the first landed, with its own report.
    if (!bench.settle())
        return QStringLiteral("the commands did not settle");
    if (errors.seen.shown != reports)
        return QStringLiteral("%1 reports").arg(errors.seen.shown);
    if (bench.controller->calls(method).size() != before + std::size_t(sent))
        return QStringLiteral("the second press sent again");
    return {};
}

} // namespace Zelvorin::Testing
