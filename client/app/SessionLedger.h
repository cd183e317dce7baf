#pragma once

#include "services/CallKeys.h"

#include "Zelvorin/Core/Status.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Zelvorin {

class JobTicket;

// What the calls of one session change and read, in the order the operator gave them: a call
// that changes an axis's mode or motion or a setting overtakes, as it is given, what the steps
// of every earlier press would change later (those are not sent), and a load that read what an
// earlier command then changed is read again. One per session: its end takes it along.
class SessionLedger
{
public:
    // A press (a sequence of steps) as the ledger knows it; its steps' calls are given in its order.
    struct Press
    {
        quint64 order = 0;
        QString name;
        std::atomic<bool> over{false};
        // Under the ledger's lock: what later commands changed first, and by whom.
        QHash<QByteArray, QString> overtaken;

        // What overtook the step's call refused last (empty: none), taken once by the step.
        QString takeOvertaken();
        void overtakenBy(const QString& by);

    private:
        QMutex mutex;
        QString refusedBy;
    };

    // The next place in the order of what the operator gives; any thread.
    quint64 nextOrder() { return ++lastOrder; }

    // A press given now; kept while the returned entry lives and is not over. GUI thread.
    std::shared_ptr<Press> press(const QString& name);
    // A command job on the line: reads given while it is out may be overtaken by it.
    void linedUp(const std::shared_ptr<JobTicket>& job);

    // A call of `job` given, before it goes out: a refusal when the job is a press's step and a
    // later command changed first what it changes.
    std::optional<Core::Status> giving(JobTicket& job, const CallKeys& keys);
    // The call ended: the loads to read again, to run on the GUI thread.
    std::vector<std::function<void()>> ended(const JobTicket& job, const CallKeys& keys);

private:
    struct Read
    {
        quint64 order = 0;
        CallKeys keys;
        std::function<void()> again;
    };

    // The place of the earliest press or command still to go (the largest there is when none):
    // a read given after it may be what that one then changes. Under the lock.
    quint64 earliestLive() const;

    std::atomic<quint64> lastOrder{0};
    QMutex mutex;
    std::vector<std::weak_ptr<Press>> presses;
    std::vector<std::weak_ptr<JobTicket>> commands;
    std::vector<Read> reads;
};

} // namespace Zelvorin
