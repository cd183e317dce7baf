#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace Zelvorin::Testing {

// A far link in front of a server on 127.0.0.1 (such as the double): a TCP relay on 127.0.0.1
// that holds every chunk it reads for a one-way delay before it writes it on, both ways, and that
// can be cut. Bytes pass unchanged, TLS included, and the client still dials 127.0.0.1, the
// address the double's certificate names. The kernel completes the TCP handshake at once; every
// byte after it, and an orderly close, comes the delay later; a reset passes at once. It can also
// be lossy as TCP over a lossy hop looks from above (`setHolds`).
class DelayedLink
{
public:
    // `target` is "127.0.0.1:<port>" of the server behind the link.
    explicit DelayedLink(std::string target, std::chrono::milliseconds oneWayDelay = std::chrono::milliseconds(0));
    // Drops every connection.
    ~DelayedLink();

    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    // Listens on 127.0.0.1 (any free port for 0, or the port of the previous start); false when
    // it cannot.
    bool start(int port = 0);
    // Drops every connection and closes the port.
    void stop();
    bool isRunning() const;

    int port() const;
    std::string target() const; // "127.0.0.1:<port>", for the client to dial

    // Applies to what is read from now on; what is on its way keeps its time.
    void setDelay(std::chrono::milliseconds oneWay);
    std::chrono::milliseconds delay() const;
    // Holds `fraction` (0 to 1) of the chunks read from now on, each way, a further random time
    // between `shortest` and `longest`, as a retransmission does: the bytes keep their order, so a
    // held chunk holds everything behind it in its direction. The draws follow `seed`, so the
    // same traffic is held alike in another run. 0 holds none.
    void setHolds(double fraction, std::chrono::milliseconds shortest, std::chrono::milliseconds longest,
                  std::uint32_t seed = 1);
    // Chunks read since the first start, and those of them held longer.
    int relayedChunks() const;
    int heldChunks() const;

    // Drops every connection at once (both ends see a reset) and refuses new ones for
    // `refuseFor`, as a link that goes down and comes back.
    void cut(std::chrono::milliseconds refuseFor = std::chrono::milliseconds(0));
    // Refuses every new connection (accepted and reset at once, so the port stays the link's)
    // until set false; ends a refusal `cut` began too.
    void setRefusing(bool refusing);

    int openConnections() const;
    int acceptedConnections() const; // since the first start, refused ones not counted
    int refusedConnections() const;

private:
    struct Relay;

    void run();
    void wake() const;

    std::string targetHost;
    int targetPort = 0;
    int listenPort = 0;
    std::atomic<std::int64_t> delayNs;
    std::unique_ptr<Relay> relay;
    std::thread thread;
};

} // namespace Zelvorin::Testing
