#pragma once

// Waiting for what an owner (a page, panel, dialog or model) reads of the controller in the
// background: its loads land through the event loop, after the call that started them returned.

#include "app/BackgroundLoad.h"

#include <QObject>
#include <QTest>

namespace Zelvorin::Testing {

// Loads of the owner and of everything it holds that have not landed yet.
inline int pendingLoads(const QObject* owner)
{
    int pending = 0;
    if (const auto* own = qobject_cast<const BackgroundLoads*>(owner))
        pending += own->pending();
    for (const BackgroundLoads* loads : owner->findChildren<BackgroundLoads*>())
        pending += loads->pending();
    return pending;
}

// Runs the event loop until every load of the owner landed; false when one is still out after
// `timeout` milliseconds.
[[nodiscard]] inline bool loadsSettled(const QObject* owner, int timeout = 10000)
{
    return QTest::qWaitFor([owner] { return pendingLoads(owner) == 0; }, timeout);
}

} // namespace Zelvorin::Testing
