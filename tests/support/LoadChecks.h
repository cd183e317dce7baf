#pragma once

// Waiting for the background loads of an owner (a panel, view, dialog or window and everything it
// holds): their reads run off the GUI thread and land later, so a test that checks what was read
// waits for them first. Also what the tests share that show an owner does not wait for a read the
// controller holds.

#include "app/BackgroundLoad.h"

#include "ControllerDouble.h"

#include <google/protobuf/message.h>

#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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
[[nodiscard]] inline bool loadsSettle(const QObject& owner, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&owner] { return pendingLoads(owner) == 0; }, timeoutMs);
}

// The same for an owner given by its address (the settings pages' tests).
inline int pendingLoads(const QObject* owner)
{
    return pendingLoads(*owner);
}

[[nodiscard]] inline bool loadsSettled(const QObject* owner, int timeoutMs = 10000)
{
    return loadsSettle(*owner, timeoutMs);
}

// One owner and the read it makes when it is built or shown: the controller holds that read, and
// what the owner shows of it goes from `before` to `after` once the read (answered with `reply`)
// lands.
struct HeldRead
{
    const char* tag;
    std::string method;
    std::shared_ptr<const google::protobuf::Message> reply;
    std::function<QWidget*(AppData&)> open; // builds the owner, and shows it where it reads on show
    std::function<QString(QWidget*)> shown;
    QString before;
    QString after;
};

// Every call of `method` is answered with `reply` a second late, or not at all (`silent`); the
// scripts and records of earlier rows are gone.
inline void holdRead(ControllerDouble& controller, const std::string& method,
                     std::shared_ptr<const google::protobuf::Message> reply, bool silent = false)
{
    controller.clearScripts();
    controller.clearCalls();
    CallScript held;
    held.reply = std::move(reply);
    held.delay = std::chrono::milliseconds(1000);
    held.neverAnswer = silent;
    controller.script(method, held);
}

inline QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace Zelvorin::Testing
