#pragma once

#include <chrono>

namespace Zelvorin {

// How long the calls of a channel wait for the controller, and how it is judged silent: every
// figure of the kind, so that a test shortens them on its own channel.
struct CallLimits
{
    // A unary call: a controller that keeps the connection but stops answering would otherwise
    // hold the calling thread for good.
    std::chrono::milliseconds unaryDeadline{10000};
    // A list read or a file transfer without a message: they have no total deadline, as a
    // transfer may take minutes as long as it keeps arriving.
    std::chrono::milliseconds streamIdle{30000};
    // A stream the controller keeps ending waits this long before it opens again, doubled at each
    // end up to the longest; one that stayed open `streamProven` long starts over.
    std::chrono::milliseconds streamRetryFirst{1000};
    std::chrono::milliseconds streamRetryLongest{30000};
    std::chrono::milliseconds streamProven{10000};
    // The keep-alive of a login, and how long each may take; the controller checks both.
    std::chrono::milliseconds keepAliveInterval{1000};
    std::chrono::milliseconds keepAliveDeadline{500};
    // The logout at a change of server is not waited for; a silent controller lets it go at this.
    std::chrono::milliseconds logoutDeadline{2000};
    // The probe that asks why a channel does not connect waits this long for an attempt.
    std::chrono::milliseconds probeDeadline{5000};
    // A list read that ended early is read this many times in all, after the stream back-off.
    int listTries = 3;
    // No sign of life for the silence limit while something is expected of it marks the
    // controller not answering; looked at every `livenessCheck`. The limit is never below the
    // floor; over a far link it is what a probe sent into the silence needs to be answered
    // (ControllerWatch::silenceLimit).
    std::chrono::milliseconds livenessFloor{1500};
    std::chrono::milliseconds livenessCheck{100};
    // A chunk the link lost comes again a retransmission timeout later: a round trip and up to
    // this much more (TCP waits at least 200 ms), so up to 1 s on a 600 ms round trip.
    std::chrono::milliseconds resendWait{400};
    // A channel that left READY has this long to come back before its streams and login are
    // given up: reconnecting over a far link takes a few round trips.
    std::chrono::milliseconds reconnectGrace{3000};
};

} // namespace Zelvorin
