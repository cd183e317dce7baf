/*
 * Runs a table of gRPC failures through ConnectionFailure::fromCall and checks the reason and the
 * operator text that come back. Each row supplies a status code, a message and whether the roots
 * were read, while the target address is shared by all rows. One loop makes the same three checks
 * on every row, so a new case needs only a new row. The status alone cannot decide the result:
 * code 14 appears with five different reasons, told apart by the message.
 */
#include "connection/ConnectionFailure.h"

#include <QTest>

using Zelvorin::ConnectionFailure;

// gRPC's own words for each failed attempt, as this gRPC writes them, and what the operator is
// told. The untrusted and refused cases also run end to end in the connecting dialog's test.
class TestConnectionFailure : public QObject
{
    Q_OBJECT

private slots:
    void fromCall();
};

void TestConnectionFailure::fromCall()
{
    struct Row
    {
        const char* name;
        int code;
        const char* message;
        // Changes the text, not the reason: the "verify failed" and "no ca.crt" rows both give
        // NotTrusted, but with false here the text is about ca.crt instead of the server's
        // certificate.
        bool rootsRead;
        ConnectionFailure::Reason reason;
        // Only the beginning of the expected text, so wording after it may change freely. An empty
        // string means that no text at all is expected.
        const char* textStart;
    };
    const QString target = QStringLiteral("10.1.2.3:50051");
    // clang-format off
    const Row rows[] = {
        {"verify failed", 14,
         "failed to connect to all addresses; last error: UNKNOWN: ipv4:10.1.2.3:50051: Ssl handshake failed: "
         "SSL_ERROR_SSL: error:0A000086:SSL routines::certificate verify failed",
         true, ConnectionFailure::NotTrusted, "Not trusted: the certificate of 10.1.2.3:50051"},
        {"another authority of the same name", 14,
         "failed to connect to all addresses; last error: UNKNOWN: ipv4:10.1.2.3:50051: Ssl handshake failed: "
         "SSL_ERROR_SSL: error:0200008A:rsa routines::invalid padding",
         true, ConnectionFailure::NotTrusted, "Not trusted:"},
        {"no ca.crt", 14, "... Ssl handshake failed: SSL_ERROR_SSL: ... certificate verify failed", false,
         ConnectionFailure::NotTrusted, "Not trusted: ca.crt could not be read"},
        {"not a TLS port", 14, "... Ssl handshake failed: SSL_ERROR_SSL: error:0A00010B:SSL routines::wrong version number",
         true, ConnectionFailure::Other, "No TLS answer from 10.1.2.3:50051"},
        {"refused", 14,
         "failed to connect to all addresses; last error: UNKNOWN: ipv4:10.1.2.3:50051: Failed to connect to remote "
         "host: Connection refused",
         true, ConnectionFailure::Refused, "Refused: nothing is listening on 10.1.2.3:50051."},
        {"no route", 14, "... Failed to connect to remote host: No route to host", true, ConnectionFailure::Unreachable,
         "Unreachable:"},
        {"network unreachable", 14, "... Failed to connect to remote host: Network is unreachable", true,
         ConnectionFailure::Unreachable, "Unreachable:"},
        {"no answer in time", 4, "Deadline Exceeded", true, ConnectionFailure::Unreachable, "Unreachable:"},
        {"unknown name", 14, "DNS resolution failed for mast.invalid:50051: C-ares status is not ARES_SUCCESS", true,
         ConnectionFailure::NameNotFound, "Name not found:"},
        {"empty address", 14, "DNS resolution failed for :50051: unparseable host:port", true,
         ConnectionFailure::NameNotFound, "Name not found:"},
        {"no target at all", 2, "Failed to create secure client channel", true, ConnectionFailure::NameNotFound,
         "Name not found:"},
        {"something else", 13, "<b>odd</b>", true, ConnectionFailure::Other,
         "Connection to 10.1.2.3:50051 failed: <b>odd</b>"},
        {"got through, no such method", 12, "", true, ConnectionFailure::None, ""},
        {"got through, refused without token", 7, "no valid access token", true, ConnectionFailure::None, ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        const ConnectionFailure failure = ConnectionFailure::fromCall(row.code, row.message, target, row.rootsRead);
        // QVERIFY2 returns from the function when it fails, so the first bad row hides the later
        // ones; the row name tells which it was.
        QVERIFY2(failure.reason == row.reason, row.name);
        // Every string starts with an empty one, so a plain startsWith would pass any text for the
        // None rows. They are checked with isEmpty instead.
        QVERIFY2(*row.textStart ? failure.text.startsWith(QLatin1String(row.textStart)) : failure.text.isEmpty(),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name), failure.text)));
        // Text is empty exactly when the reason is None. After the two checks above, this catches
        // a row that contradicts itself, such as Refused with an empty textStart.
        QVERIFY2((row.reason == ConnectionFailure::None) == failure.text.isEmpty(), row.name);
    }
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below for the test
// to link.
NORVEX_GUILESS_TEST_MAIN(TestConnectionFailure)
#include "tst_connectionfailure.moc"
