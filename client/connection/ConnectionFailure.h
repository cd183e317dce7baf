#pragma once

#include <QString>

#include <string>

namespace Zelvorin {

// Why an attempt to reach a controller failed, as the operator is told it.
struct ConnectionFailure
{
    enum Reason {
        None,         // no failure: the call got through
        NotTrusted,   // the TLS handshake did not verify the controller's certificate
        Refused,      // nothing listens on that address and port
        Unreachable,  // no route, or no answer in time
        NameNotFound, // the host name does not resolve, or the address is unusable
        Other,
    };

    Reason reason = None;
    QString text; // plain text, never markup: it may carry the controller's own words

    // From a failed call's gRPC code and message; `target` is the "%1:%2" tried and
    // `rootsRead` tells whether ca.crt could be read for that attempt.
    static ConnectionFailure fromCall(int code, const std::string& message, const QString& target, bool rootsRead);
};

} // namespace Zelvorin
