#include "app/SessionLedger.h"

#include "app/ConnectionSession.h"

#include <algorithm>
#include <utility>

namespace Zelvorin {

namespace {

constexpr std::size_t MaxReads = 256;

bool meets(const QList<QByteArray>& some, const QList<QByteArray>& others)
{
    return std::any_of(some.cbegin(), some.cend(), [&others](const QByteArray& key) { return others.contains(key); });
}

} // namespace

QString SessionLedger::Press::takeOvertaken()
{
    const QMutexLocker lock(&mutex);
    return std::exchange(refusedBy, QString());
}

void SessionLedger::Press::overtakenBy(const QString& by)
{
    const QMutexLocker lock(&mutex);
    refusedBy = by;
}

std::shared_ptr<SessionLedger::Press> SessionLedger::press(const QString& name)
{
    auto entry = std::make_shared<Press>();
    entry->order = nextOrder();
    entry->name = name;
    const QMutexLocker lock(&mutex);
    presses.erase(std::remove_if(presses.begin(), presses.end(),
                                 [](const std::weak_ptr<Press>& kept) {
                                     const std::shared_ptr<Press> held = kept.lock();
                                     return !held || held->over.load();
                                 }),
                  presses.end());
    presses.push_back(entry);
    return entry;
}

void SessionLedger::linedUp(const std::shared_ptr<JobTicket>& job)
{
    const QMutexLocker lock(&mutex);
    commands.erase(std::remove_if(commands.begin(), commands.end(),
                                  [](const std::weak_ptr<JobTicket>& kept) {
                                      const std::shared_ptr<JobTicket> held = kept.lock();
                                      return !held || held->isOver();
                                  }),
                   commands.end());
    commands.push_back(job);
}

bool SessionLedger::changesMayFollow(quint64 order)
{
    for (const std::weak_ptr<Press>& kept : presses) {
        const std::shared_ptr<Press> held = kept.lock();
        if (held && !held->over.load() && held->order < order)
            return true;
    }
    for (const std::weak_ptr<JobTicket>& kept : commands) {
        const std::shared_ptr<JobTicket> held = kept.lock();
        if (held && !held->isOver() && held->given.load() < order)
            return true;
    }
    return false;
}

std::optional<Core::Status> SessionLedger::giving(const JobTicket& job, const CallKeys& keys)
{
    const quint64 order = job.given.load();
    QMutexLocker lock(&mutex);
    if (keys.changesAnything()) {
        // A later command changed first what this step changes: it would undo the operator's
        // last word. Its own press never stands over itself.
        if (job.press) {
            for (const QByteArray& key : keys.changed) {
                const auto by = job.press->overtaken.constFind(key);
                if (by == job.press->overtaken.cend())
                    continue;
                const QString later = by.value();
                lock.unlock();
                // The step ends here; the sequence says so once.
                job.press->overtakenBy(later);
                const Core::Status refused = ConnectionSession::notSentOvertaken(later);
                const_cast<JobTicket&>(job).calls().refuse(refused);
                return refused;
            }
        }
        const QString by = job.press ? job.press->name : job.giver.isEmpty() ? job.name : job.giver;
        const QString later = by.isEmpty() ? ConnectionSession::tr("a later command") : by;
        for (const std::weak_ptr<Press>& kept : presses) {
            const std::shared_ptr<Press> earlier = kept.lock();
            if (!earlier || earlier == job.press || earlier->over.load() || earlier->order >= order)
                continue;
            for (const QByteArray& key : keys.changed)
                if (!earlier->overtaken.contains(key))
                    earlier->overtaken.insert(key, later);
        }
    }
    // A load: what an earlier command changes after this read is read again.
    if (keys.readsAnything() && job.readAgain) {
        reads.erase(std::remove_if(reads.begin(), reads.end(),
                                   [this](const Read& read) { return !changesMayFollow(read.order); }),
                    reads.end());
        // Bounded while a command waits out a stall: the oldest reads are the least likely to matter.
        if (reads.size() >= MaxReads)
            reads.erase(reads.begin());
        if (changesMayFollow(order))
            reads.push_back({order, keys.read, job.readAgain});
    }
    return std::nullopt;
}

std::vector<std::function<void()>> SessionLedger::ended(const JobTicket& job, const CallKeys& keys)
{
    std::vector<std::function<void()>> again;
    if (!keys.changesAnything())
        return again;
    const quint64 order = job.given.load();
    const QMutexLocker lock(&mutex);
    for (auto read = reads.begin(); read != reads.end();) {
        if (read->order > order && meets(keys.changed, read->keys)) {
            again.push_back(std::move(read->again));
            read = reads.erase(read);
        } else {
            ++read;
        }
    }
    return again;
}

} // namespace Zelvorin
