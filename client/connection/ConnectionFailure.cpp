#include "connection/ConnectionFailure.h"

namespace Zelvorin {

namespace {

// gRPC's codes, kept here so the header needs none of gRPC.
constexpr int Ok = 0;
constexpr int DeadlineExceeded = 4;
constexpr int Unimplemented = 12;
constexpr int PermissionDenied = 7;
constexpr int Unauthenticated = 16;

bool mentions(const QString& message, const char* word)
{
    return message.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

ConnectionFailure ConnectionFailure::fromCall(int code, const std::string& message, const QString& target,
                                              bool rootsRead)
{
    // Any answer from the far end means the connection itself worked.
    if (code == Ok || code == Unimplemented || code == PermissionDenied || code == Unauthenticated)
        return {};
    const QString detail = QString::fromStdString(message);
    const QString where = target.isEmpty() ? QStringLiteral("(no address)") : target;
    // A handshake that fails on anything but the protocol itself failed on the certificate: not
    // signed by the authority in ca.crt, signed by another of the same name, or for another host.
    const bool handshake = mentions(detail, "handshake failed");
    const bool notTls = mentions(detail, "wrong version number") || mentions(detail, "unknown protocol")
                        || mentions(detail, "packet length") || mentions(detail, "http request");
    if (handshake && notTls)
        return {Other, QStringLiteral("No TLS answer from %1: is it a controller's port?").arg(where)};
    if (handshake || mentions(detail, "certificate verify failed") || mentions(detail, "not in peer certificate")
        || mentions(detail, "peer name")) {
        return {NotTrusted, rootsRead ? QStringLiteral("Not trusted: the certificate of %1 is not signed by the "
                                                       "authority in ca.crt.")
                                            .arg(where)
                                      : QStringLiteral("Not trusted: ca.crt could not be read from the working "
                                                       "directory, and the certificate of %1 is not trusted "
                                                       "without it.")
                                            .arg(where)};
    }
    if (mentions(detail, "Connection refused"))
        return {Refused, QStringLiteral("Refused: nothing is listening on %1.").arg(where)};
    if (mentions(detail, "DNS resolution failed") || mentions(detail, "unparseable host")
        || mentions(detail, "Failed to create") || mentions(detail, "target uri is not valid")) {
        return {NameNotFound, QStringLiteral("Name not found: %1 is not an address or a known host name.").arg(where)};
    }
    if (mentions(detail, "unreachable") || mentions(detail, "No route to host") || mentions(detail, "timed out")
        || code == DeadlineExceeded) {
        return {Unreachable, QStringLiteral("Unreachable: no answer from %1.").arg(where)};
    }
    const QString said = detail.isEmpty() ? QStringLiteral("no reason given") : detail;
    return {Other, QStringLiteral("Connection to %1 failed: %2").arg(where, said)};
}

} // namespace Zelvorin
