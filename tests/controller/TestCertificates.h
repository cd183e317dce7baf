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

    // Empty texts when the keys or certificates cannot be made.
    // The authority is valid for `caValidSeconds` from now (an hour back against clock skew).
    static TestCertificates create(long caValidSeconds = 7L * 24 * 3600);
    // A new server pair signed by an existing authority (PEM texts), which is kept.
    static TestCertificates signedBy(const std::string& caCertificate, const std::string& caKey);
    // One set per process: key generation is slow, and every double of a test may share it.
    static const TestCertificates& shared();
    bool isValid() const { return !caCertificate.empty() && !serverKey.empty() && !serverCertificate.empty(); }
};

} // namespace Zelvorin::Testing
