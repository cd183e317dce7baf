/*
 * Relays TCP connections from a loopback port to a numeric IPv4 target and passes the bytes on
 * after a set delay in each direction, with optional extra holds, cuts and refusals. One thread
 * runs the loop in run and owns the sockets and queues while it lives. The owner's methods leave
 * requests under a mutex or in atomics, and an eventfd wakes the loop when a request must be seen
 * at once. Bytes go from recv into a Direction's queue with a due time, then to send once that
 * time has passed. start creates the descriptors before the thread, and stop joins the thread
 * before closing them.
 */
#include "DelayedLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// Named, not anonymous: the relay's state below holds these types.
namespace Zelvorin::Testing::Relaying {

using Clock = std::chrono::steady_clock;

// Reads stop while this much waits to go on in one direction; the kernel's buffers then hold
// the sender back, as a full link would.
constexpr size_t QueueLimit = 4 << 20;
// The limit is tested before a read, not after, so a queue can pass QueueLimit by up to one read
// less a byte.
constexpr size_t ReadSize = 64 << 10;

// Closed so that the peer sees a reset, not an orderly end.
static void resetAndClose(int fd)
{
    if (fd < 0)
        return;
    // Lingering switched on with a time of 0 makes close drop unsent data and send a reset.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

struct Chunk
{
    Clock::time_point due;
    std::string bytes; // empty with `end`: the sender closed its side
    // Bytes of this chunk already sent; a partial send resumes from here.
    size_t written = 0;
    bool end = false;
};

// One way of a connection: what was read from `from` and waits to be written to `to`.
struct Direction
{
    std::deque<Chunk> queue;
    // Counts whole chunks: a partly written one weighs its full size until it leaves the queue.
    size_t queued = 0;
    bool readEnded = false;  // the end was read
    bool writeEnded = false; // and passed on

    bool dueAt(Clock::time_point now) const { return !queue.empty() && queue.front().due <= now; }
};

struct Connection
{
    int client = -1;
    int server = -1;
    bool connecting = true; // the server side's connect has not completed
    Direction up;           // client to server
    Direction down;         // server to client
    // Set on a socket error; the next pass of run resets both ends and drops what was still
    // queued.
    bool broken = false;

    // Both ends must have been passed on, so a client that has finished sending can still receive
    // the rest of its answer.
    bool finished() const { return up.writeEnded && down.writeEnded; }
};

static sockaddr_in addressOf(const std::string& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

// Which chunks are held longer, and for how long.
struct Holds
{
    double fraction = 0.0;
    Clock::duration shortest{};
    Clock::duration longest{};
    // Used by the relay's thread alone once taken over, so drawing needs no lock.
    std::mt19937 draws;
    int relayed = 0;
    int held = 0;

    Clock::duration extra()
    {
        ++relayed;
        // The draw lies in [0, 1): with a fraction of 0.25, a draw of 0.1 holds the chunk and 0.25
        // does not. A fraction of 0 returns before drawing.
        if (fraction <= 0.0 || std::uniform_real_distribution<double>(0.0, 1.0)(draws) >= fraction)
            return Clock::duration::zero();
        ++held;
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::nano>(
            std::uniform_real_distribution<double>(double(shortest.count()), double(longest.count()))(draws)));
    }
};

// Reads what `from` has into the direction, each chunk due `delay` after it was read, and some
// later still. Only the front of the queue is written, so a chunk held longer holds those behind it.
static void readInto(int from, Direction& direction, Clock::duration delay, Holds& holds, bool& broken)
{
    char buffer[ReadSize];
    while (!direction.readEnded && direction.queued < QueueLimit) {
        const ssize_t count = ::recv(from, buffer, sizeof buffer, 0);
        if (count > 0) {
            // Due times need not rise along the queue. With a delay of 20 ms, a chunk read at 0 ms
            // and held 50 ms more is due at 70 ms; one read at 5 ms is due at 25 ms but also
            // leaves at 70 ms.
            direction.queue.push_back({Clock::now() + delay + holds.extra(), std::string(buffer, size_t(count))});
            direction.queued += size_t(count);
            continue;
        }
        if (count == 0) {
            // The end travels through the queue like data, so it arrives after the bytes before it
            // and with the same delay. It gets no extra hold and is not counted as a relayed
            // chunk.
            direction.queue.push_back({Clock::now() + delay, {}, 0, true});
            direction.readEnded = true;
            return;
        }
        // The sockets do not block, so EAGAIN only means that everything available was read; poll
        // reports when there is more.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            broken = true;
        return;
    }
}

// Writes the chunks that are due to `to`, as far as it takes them.
static void writeFrom(Direction& direction, int to, bool& broken)
{
    // Taken once, so chunks that fall due during the loop wait for the next pass.
    const Clock::time_point now = Clock::now();
    while (direction.dueAt(now)) {
        Chunk& chunk = direction.queue.front();
        if (chunk.end) {
            ::shutdown(to, SHUT_WR);
            // Reading stopped when the end was queued, so nothing can follow this chunk. Only this
            // direction is shut; the other goes on.
            direction.writeEnded = true;
            direction.queue.pop_front();
            return;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE would
        // by default end the whole test process.
        const ssize_t count =
            ::send(to, chunk.bytes.data() + chunk.written, chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                broken = true;
            return;
        }
        chunk.written += size_t(count);
        // The rest stays at the front and is already due, so the next pass asks poll for room to
        // write it.
        if (chunk.written < chunk.bytes.size())
            return;
        direction.queued -= chunk.bytes.size();
        direction.queue.pop_front();
    }
}

} // namespace Zelvorin::Testing::Relaying

namespace Zelvorin::Testing {

using namespace Relaying;

// State shared by the owner's thread and the relay's. The descriptors and the connection list have
// no lock: the owner touches them only before the thread starts or after it was joined.
struct DelayedLink::Relay
{
    int listener = -1;
    int waker = -1;
    std::list<Connection> connections;

    // Set by the owner's thread, taken by the relay's.
    std::mutex mutex;
    bool quit = false;
    bool cutRequested = false;
    // Not cleared by start, so a refusal set while stopped applies to the next run.
    std::optional<Clock::time_point> refuseUntil; // refusing while set; max() for no end
    std::optional<Holds> nextHolds;               // taken over by the relay's thread

    // The relay's thread's own.
    Holds holds;

    // Written by the relay's thread and read by the owner without the mutex, so a reader may see
    // the count of the last pass.
    std::atomic_int open{0};
    std::atomic_int accepted{0};
    std::atomic_int refused{0};
    std::atomic_int relayed{0};
    std::atomic_int held{0};
};

DelayedLink::DelayedLink(std::string target, std::chrono::milliseconds oneWayDelay)
    : delayNs(std::chrono::duration_cast<std::chrono::nanoseconds>(oneWayDelay).count())
    , relay(std::make_unique<Relay>())
{
    const size_t colon = target.rfind(':');
    targetHost = colon == std::string::npos ? std::string() : target.substr(0, colon);
    targetPort = colon == std::string::npos ? 0 : std::atoi(target.c_str() + colon + 1);
}

DelayedLink::~DelayedLink()
{
    stop();
}

bool DelayedLink::start(int port)
{
    // When already running, the requested port is ignored.
    if (thread.joinable())
        return true;
    in_addr host{};
    // Only dotted IPv4 addresses parse; a name such as "localhost" makes start return false, as
    // nothing here resolves names.
    if (targetPort <= 0 || ::inet_pton(AF_INET, targetHost.c_str(), &host) != 1)
        return false;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    // Lets a restart bind the same port while connections of the previous run linger in the
    // kernel.
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Without a port, the last one used is taken again, so clients can reconnect after a restart.
    // Where that is 0 too, the kernel picks a free one, and getsockname below reads it back.
    sockaddr_in address = addressOf("127.0.0.1", port > 0 ? port : listenPort);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return false;
    }
    const int waker = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (waker < 0) {
        ::close(listener);
        return false;
    }
    listenPort = ntohs(address.sin_port);
    relay->listener = listener;
    relay->waker = waker;
    // The quit left by the last stop would end the new thread at once. A cut requested while
    // stopped is dropped, having nothing to close.
    relay->quit = false;
    relay->cutRequested = false;
    thread = std::thread([this] { run(); });
    return true;
}

void DelayedLink::stop()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard lock(relay->mutex);
        relay->quit = true;
    }
    wake();
    // The join must come before the closing below: until then the thread may still be polling or
    // using these descriptors.
    thread.join();
    for (Connection& connection : relay->connections) {
        resetAndClose(connection.client);
        resetAndClose(connection.server);
    }
    relay->connections.clear();
    relay->open = 0;
    ::close(relay->listener);
    ::close(relay->waker);
    relay->listener = relay->waker = -1;
}

bool DelayedLink::isRunning() const
{
    return thread.joinable();
}

int DelayedLink::port() const
{
    return listenPort;
}

std::string DelayedLink::target() const
{
    return "127.0.0.1:" + std::to_string(listenPort);
}

void DelayedLink::setDelay(std::chrono::milliseconds oneWay)
{
    // Applies to chunks read from now on; those already queued keep their due time.
    delayNs = std::chrono::duration_cast<std::chrono::nanoseconds>(oneWay).count();
}

std::chrono::milliseconds DelayedLink::delay() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(delayNs.load()));
}

void DelayedLink::setHolds(double fraction, std::chrono::milliseconds shortest, std::chrono::milliseconds longest,
                           std::uint32_t seed)
{
    Holds next;
    next.fraction = std::clamp(fraction, 0.0, 1.0);
    // Out-of-order bounds collapse to the lower one: 80 and 50 ms give 50 for both. Negative
    // values become 0.
    next.shortest = std::max(std::chrono::milliseconds(0), std::min(shortest, longest));
    next.longest = std::max(next.shortest, std::chrono::duration_cast<Clock::duration>(longest));
    next.draws.seed(seed);
    {
        std::lock_guard lock(relay->mutex);
        // Handed over whole, so the relay's thread never draws from half-changed settings; a later
        // call before the handover replaces this one.
        relay->nextHolds = std::move(next);
    }
    wake();
}

int DelayedLink::relayedChunks() const
{
    return relay->relayed;
}

int DelayedLink::heldChunks() const
{
    return relay->held;
}

void DelayedLink::cut(std::chrono::milliseconds refuseFor)
{
    {
        std::lock_guard lock(relay->mutex);
        relay->cutRequested = true;
        // Without a positive time, a refusal already in force is left as it was.
        if (refuseFor.count() > 0)
            relay->refuseUntil = Clock::now() + refuseFor;
    }
    wake();
}

void DelayedLink::setRefusing(bool refusing)
{
    std::lock_guard lock(relay->mutex);
    // Switching off also ends a timed refusal begun by cut. No wake is needed, since the value is
    // read when a client next arrives.
    relay->refuseUntil = refusing ? std::optional(Clock::time_point::max()) : std::nullopt;
}

int DelayedLink::openConnections() const
{
    return relay->open;
}

int DelayedLink::acceptedConnections() const
{
    return relay->accepted;
}

int DelayedLink::refusedConnections() const
{
    return relay->refused;
}

void DelayedLink::wake() const
{
    const uint64_t one = 1;
    // Before start and after stop the descriptor is -1 and the write fails harmlessly; the request
    // waits under the mutex. Several wakes before the loop reads add up to one.
    [[maybe_unused]] const ssize_t written = ::write(relay->waker, &one, sizeof one);
}

// One thread for every connection: it sleeps in ppoll until a socket is ready or the next chunk
// is due, so each chunk goes on at its time, to the scheduler's precision, without spinning.
void DelayedLink::run()
{
    Relay& r = *relay;
    const sockaddr_in server = addressOf(targetHost, targetPort);
    std::vector<pollfd> polled;
    // The pointers stay valid through a pass: the list does not move its elements, and erasing
    // happens only before this is rebuilt.
    std::vector<Connection*> owners; // the connection of each polled socket after the first two
    for (;;) {
        bool cutNow = false;
        {
            std::lock_guard lock(r.mutex);
            if (r.quit)
                return;
            cutNow = std::exchange(r.cutRequested, false);
            if (r.nextHolds) {
                // The counts carry over, so the totals the owner reads do not fall back when the
                // settings change.
                r.nextHolds->relayed = r.holds.relayed;
                r.nextHolds->held = r.holds.held;
                r.holds = std::move(*r.nextHolds);
                r.nextHolds.reset();
            }
        }
        // Done before the poll list is built, so no closed descriptor gets into it.
        if (cutNow) {
            for (Connection& connection : r.connections) {
                resetAndClose(connection.client);
                resetAndClose(connection.server);
            }
            r.connections.clear();
        }
        // Finished or broken connections go; a broken one resets both ends.
        for (auto connection = r.connections.begin(); connection != r.connections.end();) {
            if (connection->broken) {
                resetAndClose(connection->client);
                resetAndClose(connection->server);
            } else if (connection->finished()) {
                ::close(connection->client);
                ::close(connection->server);
            } else {
                ++connection;
                continue;
            }
            connection = r.connections.erase(connection);
        }
        r.open = int(r.connections.size());

        // One time for the whole build, so a chunk at the front is either due and waits for room,
        // or later and sets the timeout.
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> nextDue;
        const auto dueLater = [&](const Direction& direction) {
            // A chunk already due is left out: it would make the timeout zero, and the loop would
            // spin while the receiver is full.
            if (!direction.queue.empty() && direction.queue.front().due > now)
                nextDue = std::min(nextDue.value_or(Clock::time_point::max()), direction.queue.front().due);
        };
        polled.assign({{r.waker, POLLIN, 0}, {r.listener, POLLIN, 0}});
        owners.clear();
        for (Connection& connection : r.connections) {
            short clientEvents = 0;
            short serverEvents = 0;
            if (!connection.up.readEnded && connection.up.queued < QueueLimit)
                clientEvents |= POLLIN;
            if (!connection.down.readEnded && connection.down.queued < QueueLimit && !connection.connecting)
                serverEvents |= POLLIN;
            if (connection.down.dueAt(now))
                clientEvents |= POLLOUT;
            // A pending connect reports its completion, good or bad, as writable.
            if (connection.connecting || connection.up.dueAt(now))
                serverEvents |= POLLOUT;
            // Bytes from the client may fall due before the server side is connected; waking for
            // them would be useless, as they cannot be written yet.
            if (!connection.connecting)
                dueLater(connection.up);
            dueLater(connection.down);
            // A socket with nothing to wait for stays out: its hang-up alone would wake the loop
            // again and again until the other way is done.
            polled.push_back({clientEvents ? connection.client : -1, clientEvents, 0});
            polled.push_back({serverEvents ? connection.server : -1, serverEvents, 0});
            owners.push_back(&connection);
        }
        timespec timeout{};
        timespec* wait = nullptr;
        if (nextDue) {
            const auto left = std::max(Clock::duration::zero(), *nextDue - now);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // 1,250,000,000 ns becomes 1 s and 250,000,000 ns. With no chunk to wait for, the null
            // pointer lets ppoll sleep until a descriptor is ready.
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
            wait = &timeout;
        }
        if (::ppoll(polled.data(), polled.size(), wait, nullptr) < 0 && errno != EINTR)
            return;

        // The counter must be read back to zero, or the eventfd would stay readable and every
        // ppoll would return at once.
        if (polled[0].revents) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(r.waker, &count, sizeof count);
        }
        const Clock::duration delay = std::chrono::nanoseconds(delayNs.load());
        for (size_t index = 0; index < owners.size(); ++index) {
            Connection& connection = *owners[index];
            // Connection 0 has entries 2 and 3, connection 1 has 4 and 5. ppoll skips an entry of
            // -1 and leaves its result 0, so the pairs keep their places.
            const short clientReady = polled[2 + 2 * index].revents;
            const short serverReady = polled[3 + 2 * index].revents;
            if (connection.connecting && serverReady) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(connection.server, SOL_SOCKET, SO_ERROR, &error, &length);
                // The client was accepted before the target answered, so a failed connect shows to
                // it as a reset of an open connection.
                if (error != 0) {
                    connection.broken = true;
                    continue;
                }
                connection.connecting = false;
            }
            if (clientReady & (POLLIN | POLLHUP | POLLERR))
                readInto(connection.client, connection.up, delay, r.holds, connection.broken);
            if (!connection.connecting && (serverReady & (POLLIN | POLLHUP | POLLERR)))
                readInto(connection.server, connection.down, delay, r.holds, connection.broken);
            // Tried without looking at POLLOUT: with no delay, bytes read just above can leave in
            // the same pass, and a full socket merely returns EAGAIN.
            if (!connection.connecting && !connection.broken)
                writeFrom(connection.up, connection.server, connection.broken);
            if (!connection.broken)
                writeFrom(connection.down, connection.client, connection.broken);
        }
        r.relayed = r.holds.relayed;
        r.held = r.holds.held;

        if (polled[1].revents & POLLIN) {
            bool refusing = false;
            {
                std::lock_guard lock(r.mutex);
                // A timed refusal expires here, when a client next arrives, rather than by a
                // timer.
                if (r.refuseUntil && *r.refuseUntil <= Clock::now())
                    r.refuseUntil.reset();
                refusing = r.refuseUntil.has_value();
            }
            for (;;) {
                // The listener does not block, so this takes every waiting client and stops when
                // none is left.
                const int client = ::accept4(r.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (client < 0)
                    break;
                if (refusing) {
                    resetAndClose(client);
                    ++r.refused;
                    continue;
                }
                // Without this on both sockets, small writes could be gathered by the kernel and
                // wait longer than the delay set here.
                const int yes = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (upstream < 0) {
                    resetAndClose(client);
                    continue;
                }
                ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                Connection connection;
                connection.client = client;
                connection.server = upstream;
                // A connect that does not block normally reports EINPROGRESS and completes in a
                // later pass. One that fails at once still counts as accepted, and the next pass
                // resets its client.
                if (::connect(upstream, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
                    connection.connecting = false;
                else if (errno != EINPROGRESS)
                    connection.broken = true;
                r.connections.push_back(std::move(connection));
                ++r.accepted;
            }
        }
    }
}

} // namespace Zelvorin::Testing
