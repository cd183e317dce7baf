#pragma once

// Waiting for the background loads of an owner (a panel, view, dialog or window and everything it
// holds): their reads run off the GUI thread and land later, so a test that checks what was read
// waits for them first.

#include "app/BackgroundLoad.h"

#include <QObject>
#include <QTest>

namespace Zelvorin::Testing {

// Loads started by the owner or any object it holds and not yet landed or dropped.
inline int pendingLoads(const QObject& owner)
{
    int pending = 0;
    if (const auto* own = qobject_cast<const BackgroundLoads*>(&owner))
        pending += own->pending();
    for (const BackgroundLoads* loads : owner.findChildren<BackgroundLoads*>())
        pending += loads->pending();
    return pending;
}

// Runs the event loop until every load of the owner has landed; false when one is still out
// after `timeoutMs`. A load that landed and started another (a list, then its rows) is waited for
// as well.
inline bool loadsSettle(const QObject& owner, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&owner] { return pendingLoads(owner) == 0; }, timeoutMs);
}

} // namespace Zelvorin::Testing
