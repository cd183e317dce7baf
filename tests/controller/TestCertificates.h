#pragma once

#include <string>

namespace Zelvorin::Testing {

// A throw-away certificate authority and a server certificate it signed, valid for the
// loopback address only (subject alternative name IP:127.0.0.1), all as PEM text.
struct TestCertificates
{
    std::string caCertificate;
    std::string caKey;
    std::string serverKey;
    std::string serverCertificate;

    static constexpr long Week = 7L * 24 * 3600;

    // Empty texts when the keys or certificates cannot be made.
    // The authority is valid for `caValidSeconds` from now (an hour back against clock skew), the
    // server certificate for `serverValidSeconds`.
    static TestCertificates create(long caValidSeconds = Week, long serverValidSeconds = Week);
    // A new server pair signed by an existing authority (PEM texts), which is kept.
    static TestCertificates signedBy(const std::string& caCertificate, const std::string& caKey,
                                     long serverValidSeconds = Week);
    // One set per process: the one the build made beside the test programs
    // (`SharedFolder`), or, when that is missing or about to expire, one made now.
    static const TestCertificates& shared();

    // The four PEM files of a set in `folder`; empty texts when one is missing, or a certificate is
    // not yet valid or expires within `validSeconds` (a day: a whole test run).
    static TestCertificates read(const std::string& folder, long validSeconds = 24L * 3600);
    bool write(const std::string& folder) const;
    // The set in `folder` is kept while it holds for another `leftSeconds`, and otherwise made anew,
    // valid for `lifetimeSeconds`; false when it cannot be made or written.
    static bool renew(const std::string& folder, long leftSeconds, long lifetimeSeconds);
    // Where the build leaves its set, beside the running program.
    static constexpr const char* SharedFolder = "test-certificates";

    bool isValid() const { return !caCertificate.empty() && !serverKey.empty() && !serverCertificate.empty(); }
};

// A file's whole text; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
// Writes `text` to `path`; a key (`ownerOnly`) is readable by its owner only before it holds anything.
bool writeWholeFile(const std::string& path, const std::string& text, bool ownerOnly);

} // namespace Zelvorin::Testing
