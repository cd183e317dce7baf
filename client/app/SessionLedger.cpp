/*
 * Settles conflicts by the order in which the operator gave things, not by when their calls go
 * out. Presses and commands are put on the ledger as weak references, so it keeps none of them
 * alive. giving() marks earlier presses as overtaken and notes the reads, and ended() hands back
 * the loads that the finished call made stale. One mutex guards the lists and each press's
 * overtaken map; the refusal a press carries has its own.
 */
#include "app/SessionLedger.h"

#include "app/ConnectionSession.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Zelvorin {

namespace {

constexpr std::size_t MaxReads = 256;

bool isOver(const SessionLedger::Press& press)
{
    return press.over.load();
}

bool isOver(const JobTicket& job)
{
    return job.isOver();
}

quint64 orderOf(const SessionLedger::Press& press)
{
    return press.order;
}

quint64 orderOf(const JobTicket& job)
{
    return job.given.load();
}

// Forgets what went or is over.
template <class Entry>
void dropOver(std::vector<std::weak_ptr<Entry>>& entries)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::weak_ptr<Entry>& kept) {
                                     // Held while it is tested, so the entry cannot go between the
                                     // two checks.
                                     const std::shared_ptr<Entry> held = kept.lock();
                                     return !held || isOver(*held);
                                 }),
                  entries.end());
}

// Starts from the given bound, so calls can be chained over several lists: live orders 7 and 4
// with a bound of 5 give 4.
template <class Entry>
quint64 earliestOf(const std::vector<std::weak_ptr<Entry>>& entries, quint64 earliest)
{
    for (const std::weak_ptr<Entry>& kept : entries)
        if (const std::shared_ptr<Entry> held = kept.lock(); held && !isOver(*held))
            earliest = std::min(earliest, orderOf(*held));
    return earliest;
}

} // namespace

QString SessionLedger::Press::takeOvertaken()
{
    const QMutexLocker lock(&mutex);
    // Leaves the text empty, so a second call reports nothing.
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
    dropOver(presses);
    presses.push_back(entry);
    return entry;
}

void SessionLedger::linedUp(const std::shared_ptr<JobTicket>& job)
{
    const QMutexLocker lock(&mutex);
    dropOver(commands);
    commands.push_back(job);
}

quint64 SessionLedger::earliestLive() const
{
    return earliestOf(commands, earliestOf(presses, std::numeric_limits<quint64>::max()));
}

std::optional<Core::Status> SessionLedger::giving(JobTicket& job, const CallKeys& keys)
{
    const quint64 order = job.given.load();
    QMutexLocker lock(&mutex);
    // If press A has order 3 and press B, order 5, gives a change of a key, that key is marked in
    // A with B's name. A step of A that would change it later is refused. One marked key is enough
    // to refuse the whole call.
    if (keys.changesAnything()) {
        // A later command changed first what this step changes: it would undo the operator's
        // last word. Its own press never stands over itself.
        if (job.press) {
            for (const QByteArray& key : keys.changed) {
                const auto by = job.press->overtaken.constFind(key);
                if (by == job.press->overtaken.cend())
                    continue;
                // Copied before the unlock, since another call may change the map from then on.
                // The refusal itself is then made outside the ledger's lock.
                const QString later = by.value();
                lock.unlock();
                // The step ends here; the sequence says so once.
                job.press->overtakenBy(later);
                const Core::Status refused = ConnectionSession::notSentOvertaken(later);
                job.calls().refuse(refused);
                return refused;
            }
        }
        const QString by = job.press ? job.press->name : job.giver.isEmpty() ? job.name : job.giver;
        const QString later = by.isEmpty() ? ConnectionSession::tr("a later command") : by;
        for (const std::weak_ptr<Press>& kept : presses) {
            const std::shared_ptr<Press> earlier = kept.lock();
            if (!earlier || earlier == job.press || isOver(*earlier) || earlier->order >= order)
                continue;
            // The first command to overtake a key keeps its name there; later ones do not replace
            // it.
            for (const QByteArray& key : keys.changed)
                if (!earlier->overtaken.contains(key))
                    earlier->overtaken.insert(key, later);
        }
    }
    // A load: what a command given before it changes after this read is read again.
    if (keys.readsAnything() && job.readAgain) {
        // With live orders 4 and 9 the earliest is 4: a read of order 3 can no longer be overtaken
        // and is dropped, one of order 6 stays. With nothing live the bound is the largest number,
        // so all reads go and this one is not noted.
        const quint64 earliest = earliestLive();
        reads.erase(std::remove_if(reads.begin(), reads.end(),
                                   [earliest](const Read& read) { return read.order <= earliest; }),
                    reads.end());
        // Bounded while a command waits out a stall: the oldest reads are the least likely to matter.
        if (reads.size() >= MaxReads)
            reads.erase(reads.begin());
        if (earliest < order)
            reads.push_back({order, keys, job.readAgain});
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
    // Only reads given after this call count: when order 4 ends, a matching read of order 6 is
    // handed back, one of order 3 is not. Each is erased as it is taken, so it is repeated once.
    // They are returned rather than run here, where the lock is held.
    for (auto read = reads.begin(); read != reads.end();) {
        if (read->order > order && keys.changesWhatIsRead(read->keys)) {
            again.push_back(std::move(read->again));
            read = reads.erase(read);
        } else {
            ++read;
        }
    }
    return again;
}

} // namespace Zelvorin
