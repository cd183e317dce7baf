#pragma once

// Waiting for the background loads of an owner (a panel, view, dialog or window and everything it
// holds): their reads run off the GUI thread and land later, so a test that checks what was read
// waits for them first. Also what the tests share that show an owner does not wait for a read the
// controller holds.

#include "app/BackgroundLoad.h"

#include "ControllerDouble.h"
#include "ModelBench.h"

#include <google/protobuf/message.h>

#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The owner of `row`, opened while the controller holds its read, shows `before` at once and
// `after` once the read lands. A failed check returns early: the caller ends on
// QTest::currentTestFailed().
inline void ownerDoesNotWait(ModelBench& bench, const HeldRead& row)
{
    holdRead(*bench.controller, row.method, row.reply);
    std::unique_ptr<QWidget> owner(row.open(*bench.data));
    QVERIFY2(bench.controller->waitForCalls(row.method, 1, ModelBench::Timeout), row.tag);
    QVERIFY2(row.shown(owner.get()) == row.before,
             qPrintable(QStringLiteral("%1: %2").arg(row.tag, row.shown(owner.get()))));
    QTRY_COMPARE_WITH_TIMEOUT(row.shown(owner.get()), row.after, int(ModelBench::Timeout.count()));
    QVERIFY2(loadsSettle(*owner), row.tag);
}

// The owner of `row`, gone while the controller holds its read for good, ends the read with it;
// nothing lands on what is gone (ASan sees any use after free).
inline void ownerGoneWhileReading(ModelBench& bench, const HeldRead& row)
{
    holdRead(*bench.controller, row.method, row.reply, true);
    std::unique_ptr<QWidget> owner(row.open(*bench.data));
    QVERIFY2(bench.controller->waitForCalls(row.method, 1, ModelBench::Timeout), row.tag);
    QVERIFY2(row.shown(owner.get()) == row.before, row.tag);
    QVERIFY2(pendingLoads(*owner) > 0, row.tag);
    owner.reset();
    QTRY_VERIFY_WITH_TIMEOUT(bench.data->tasks.waitForDone(0), int(ModelBench::Timeout.count()));
    QCoreApplication::sendPostedEvents();
}

// `check` for each row, up to the first that fails.
inline void eachRowUntilFailure(ModelBench& bench, const std::vector<HeldRead>& rows,
                                void (*check)(ModelBench&, const HeldRead&))
{
    for (const HeldRead& row : rows) {
        check(bench, row);
        if (QTest::currentTestFailed())
            return;
    }
}

inline void ownersDoNotWait(ModelBench& bench, const std::vector<HeldRead>& rows)
{
    eachRowUntilFailure(bench, rows, ownerDoesNotWait);
}

inline void ownersGoneWhileReading(ModelBench& bench, const std::vector<HeldRead>& rows)
{
    eachRowUntilFailure(bench, rows, ownerGoneWhileReading);
}

// An owner and the reads it makes at once when `start` builds it (or starts the streams it loads
// on): a method as often as it is listed. None waits for another's answer, so every one reaches
// the controller while it answers none.
struct SideBySideReads
{
    const char* tag;
    std::vector<std::string> methods;
    std::function<std::unique_ptr<QObject>(AppData&)> start; // the owner, or none for the models
};

// The controller holds every read of `row` for good; each still arrives. The reads are ended
// when the owner goes, or the streams stop.
inline void readsGoOutSideBySide(ModelBench& bench, const SideBySideReads& row)
{
    bench.controller->clearScripts();
    bench.controller->clearCalls();
    CallScript held;
    held.neverAnswer = true;
    for (const std::string& method : row.methods)
        bench.controller->script(method, held);
    std::unique_ptr<QObject> owner = row.start(*bench.data);
    for (const std::string& method : row.methods) {
        const int times = int(std::count(row.methods.begin(), row.methods.end(), method));
        QVERIFY2(bench.controller->waitForCalls(method, times, ModelBench::Timeout),
                 qPrintable(QStringLiteral("%1: %2").arg(row.tag, QString::fromStdString(method))));
    }
    owner.reset();
    bench.data->clientChannel.stopAsyncStreams();
    QTRY_VERIFY_WITH_TIMEOUT(bench.data->tasks.waitForDone(0), int(ModelBench::Timeout.count()));
    QCoreApplication::sendPostedEvents();
    bench.controller->clearScripts();
}

inline QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace Zelvorin::Testing
