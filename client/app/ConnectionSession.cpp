/*
 * Moves jobs through their stages by atomic compare-and-swap and keeps the list of those to drop
 * when the login or the host ends. A job is enlisted first, which gives it its ledger, order and
 * host, and may then be lined up, which files its place number in that ledger. The end swaps jobs,
 * ledger and host for fresh ones before it drops anything, so work given by a drop handler joins
 * the next session.
 */
#include "app/ConnectionSession.h"

#include "connection/ClientChannel.h"
#include "connection/ConnectionLog.h"

#include <QVariant>

#include <algorithm>

namespace Zelvorin {

// Succeeds only from the expected stage and otherwise changes nothing, so of two threads racing
// over a job one wins. After a drop from Queued, begin() finds Dropped and returns false.
bool JobTicket::advance(Stage from, Stage to)
{
    return stage.compare_exchange_strong(from, to);
}

bool JobTicket::begin()
{
    return advance(Stage::Queued, Stage::Out);
}

bool JobTicket::land()
{
    return advance(Stage::Out, Stage::Landed);
}

JobTicket::Stage JobTicket::drop()
{
    Stage was = stage.load();
    // A failed swap reloads `was`, so a job that begins meanwhile is dropped from Out instead. A
    // successful swap leaves `was` at the former stage, which the cancel below and the caller rely
    // on.
    while ((was == Stage::Queued || was == Stage::Out) && !stage.compare_exchange_weak(was, Stage::Dropped)) {}
    if (was == Stage::Queued || was == Stage::Out)
        cancel.cancel();
    return was;
}

ConnectionSession::ConnectionSession(ClientChannel& channel)
    : channel(channel)
{
    connect(&channel, &ClientChannel::hostDisconnected, this, &ConnectionSession::end);
    // A session is the login's: the next login, maybe another user's, takes nothing over.
    connect(&channel, &ClientChannel::loginEnded, this, &ConnectionSession::end);
    connect(&channel, &ClientChannel::streamsStarted, this, [this] { endedHost.clear(); });
}

ConnectionSession::~ConnectionSession() = default;

void ConnectionSession::enlist(const std::shared_ptr<JobTicket>& job)
{
    // The list holds weak pointers and does not keep jobs alive; gone and finished ones are
    // cleared at each enlisting, so it does not grow with the session.
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [](const std::weak_ptr<JobTicket>& kept) {
                                  const std::shared_ptr<JobTicket> held = kept.lock();
                                  return !held || held->isOver();
                              }),
               jobs.end());
    jobs.push_back(job);
    job->ledger = calls;
    job->given = calls->nextOrder();
    // While the channel names no host, the last one known in this session stands.
    if (!channel.host().isEmpty())
        host = channel.host();
    job->host = host;
}

void ConnectionSession::lineUp(const std::shared_ptr<JobTicket>& job)
{
    // Counting starts at 1, as 0 means not on the command line.
    job->linedUp = ++linedUp;
    if (job->ledger)
        job->ledger->linedUp(job);
}

void ConnectionSession::stalledAt(quint64 place)
{
    // Everything given until now: what the operator gives next goes out again.
    quint64 was = stallBefore.load();
    // If the call at place 4 stalls when 7 places are given out, the mark becomes 7: jobs 5 to 7
    // count as stalled, job 8 does not. The loop only ever raises the mark.
    const quint64 until = std::max(place, linedUp.load());
    while (was < until && !stallBefore.compare_exchange_weak(was, until)) {}
}

bool ConnectionSession::isBehindStall(const JobTicket& job) const
{
    return job.linedUp != 0 && job.linedUp <= stallBefore.load();
}

Core::Status ConnectionSession::notSentStalled()
{
    return CallOutcome::stalled();
}

Core::Status ConnectionSession::notSentOvertaken(const QString& by)
{
    return CallOutcome::overtaken(by);
}

void ConnectionSession::end()
{
    const std::vector<std::weak_ptr<JobTicket>> ending = std::exchange(jobs, {});
    // Nothing of this session overtakes or reads again in the next.
    calls = std::make_shared<SessionLedger>();
    const QString endingHost = std::exchange(host, QString());
    // Kept for the drop handlers below and for what is held for the next login.
    endedHost = endingHost;
    for (const std::weak_ptr<JobTicket>& kept : ending) {
        const std::shared_ptr<JobTicket> job = kept.lock();
        if (!job)
            continue;
        const JobTicket::Stage was = job->drop();
        // A job that landed just before the drop keeps its normal report, so it gets neither a log
        // line nor its drop handler.
        if (was != JobTicket::Stage::Queued && was != JobTicket::Stage::Out)
            continue;
        // Said here, before the next connection begins: the job's report would reach nobody.
        if (!job->name.isEmpty()) {
            if (job->kind == JobTicket::Kind::Work)
                sayUnfinished(endingHost, job->name);
            else
                sayDropped(endingHost, job->name, job->calls().hasSent());
        }
        if (job->onDropped)
            job->onDropped();
    }
    // Raised last, so a drop handler that reads serial() still sees the ended session's number.
    ++endCount;
}

void ConnectionSession::tellAfterLogin(QObject* receiver, std::function<void()> tell)
{
    const QString about = toldHost();
    if (!about.isEmpty())
        receiver->setProperty(ControllerProperty, about);
    // The connection exists only after connect() returns, so the lambda shares a holder that is
    // filled then; it disconnects itself first, so later starts do not tell again.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(
        &channel, &ClientChannel::streamsStarted, receiver,
        [once, tell = std::move(tell)] {
            QObject::disconnect(*once);
            // Queued: after what the start of the streams sets going in the window.
            tell();
        },
        Qt::QueuedConnection);
}

void ConnectionSession::sayDropped(const QString& host, const QString& name, bool sent)
{
    if (!sent)
        qCWarning(lcConnection).noquote().nospace() << "Not sent, the connection to " << host << " ended: " << name;
    else
        qCWarning(lcConnection).noquote().nospace()
            << "Sent, but the connection to " << host << " ended before its answer was shown: " << name;
}

QString ConnectionSession::toldHost() const
{
    return endedHost.isEmpty() ? host : endedHost;
}

void ConnectionSession::sayNotSent(const QString& name) const
{
    sayDropped(toldHost(), name, false);
}

void ConnectionSession::sayUnfinished(const QString& host, const QString& name)
{
    qCWarning(lcConnection).noquote().nospace() << "Not finished, the connection to " << host << " ended: " << name;
}

void ConnectionSession::sayOvertaken(const QString& host, const QString& name, const QString& by)
{
    qCWarning(lcConnection).noquote().nospace()
        << "Not sent, overtaken on the connection to " << host << " by " << by << ": " << name;
}

void ConnectionSession::sayNotAnswering(const QString& host, const QString& name)
{
    qCWarning(lcConnection).noquote().nospace()
        << "Not sent, the controller at " << host << " was not answering: " << name;
}

void ConnectionSession::sayOutcome(const QString& host, const QString& name, const QString& outcome)
{
    // Line breaks become spaces to keep the outcome on one log line; the copy is needed because
    // replace() edits in place.
    qCWarning(lcConnection).noquote().nospace()
        << "Reported without its window, on the connection to " << host << ": " << name << ": "
        << QString(outcome).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace Zelvorin
