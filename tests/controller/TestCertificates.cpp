/*
 * Makes, stores and reloads the PEM texts for a test authority and its server pair. Making runs
 * from create, which builds the authority, into signedBy, which signs a server pair with it.
 * Reading and writing a folder walk one table of file names. Failure travels as a set of empty
 * texts, so callers test isValid instead of catching an error. The process-wide set prefers files
 * on disk and falls back to making new ones.
 */
#include "TestCertificates.h"

#include "tls/KeyManager.h"
#include "tls/TlsCerts.h"

#include <QMap>
#include <QStringList>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace Zelvorin::Testing {

namespace {

constexpr int KeyBits = 2048;
constexpr long ValidFrom = -3600; // seconds from now, against clock skew

std::string text(const QByteArray& pem)
{
    return pem.toStdString();
}

// Whether the PEM certificate is valid now (a clock set back finds one from its future) and still
// `seconds` from now.
bool validFor(const std::string& pem, long seconds)
{
    // The BIO reads straight from the string's memory without copying it, so the string has to
    // outlive it; here both last until the return.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
    if (!bio)
        return false;
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!certificate)
        return false;
    time_t now = std::time(nullptr);
    time_t then = now + seconds;
    // X509_cmp_time gives 0 for a time it cannot parse, which fails either comparison, so a
    // malformed date counts as not valid. With 86400 seconds asked for, a certificate that ends in
    // 12 hours is turned down although it is valid now.
    return X509_cmp_time(X509_get0_notBefore(certificate.get()), &now) < 0
           && X509_cmp_time(X509_get0_notAfter(certificate.get()), &then) > 0;
}

// Ties a file name to the member holding its text, so that read and write cannot disagree on
// names. The key flag makes write restrict the file to its owner.
struct SetFile
{
    const char* name;
    std::string TestCertificates::*text;
    bool key;
};
const SetFile SetFiles[] = {
    {"ca.crt", &TestCertificates::caCertificate, false},
    {"ca.key", &TestCertificates::caKey, true},
    {"server.key", &TestCertificates::serverKey, true},
    {"server.crt", &TestCertificates::serverCertificate, false},
};

} // namespace

// The shared library's own TLS tools, so the double's server pair is made as a controller
// makes its own: a CA, and a server certificate naming only the loopback address.
TestCertificates TestCertificates::create(long caValidSeconds, long serverValidSeconds)
{
    Common::TlsCerts authority;
    // These calls report failure with a true value, so the chain stops at the first step that
    // fails and the caller gets the empty set.
    if (authority.generateKey(KeyBits)
        || authority.createCertificateAuthority({{QStringLiteral("CN"), QStringLiteral("Norvex Test CA")}}, ValidFrom,
                                                caValidSeconds))
        return {};
    QByteArray caCertificate;
    QByteArray caKey;
    if (authority.certificatePem(caCertificate) || authority.privateKeyPem(caKey))
        return {};
    return signedBy(text(caCertificate), text(caKey), serverValidSeconds);
}

// The authority's texts are copied into the result unchanged, so clients that already trust that
// authority accept the new server pair too.
TestCertificates TestCertificates::signedBy(const std::string& caCertificate, const std::string& caKey,
                                            long serverValidSeconds)
{
    Common::KeyManager keys;
    keys.setKeySize(KeyBits);
    keys.setAddressSource([](int) { return QStringList{QStringLiteral("127.0.0.1")}; });
    if (keys.loadCaCrtFromBuffer(QByteArray::fromStdString(caCertificate))
        || keys.loadCaKeyFromBuffer(QByteArray::fromStdString(caKey))
        || keys.createNewKeys(ValidFrom, serverValidSeconds))
        return {};
    QByteArray serverCertificate;
    QByteArray serverKey;
    keys.crt(serverCertificate);
    keys.key(serverKey);

    TestCertificates result;
    result.caCertificate = caCertificate;
    result.caKey = caKey;
    result.serverCertificate = text(serverCertificate);
    result.serverKey = text(serverKey);
    return result;
}

TestCertificates TestCertificates::read(const std::string& folder, long validSeconds)
{
    TestCertificates set;
    for (const SetFile& file : SetFiles) {
        set.*file.text = readWholeFile(folder + "/" + file.name);
        // One missing or empty file rejects the whole set. This covers the authority's key as
        // well, which isValid does not look at.
        if ((set.*file.text).empty())
            return {};
    }
    if (!validFor(set.caCertificate, validSeconds) || !validFor(set.serverCertificate, validSeconds))
        return {};
    return set;
}

bool TestCertificates::renew(const std::string& folder, long leftSeconds, long lifetimeSeconds)
{
    // Reading with leftSeconds as the margin makes a set that is too old look like a missing one,
    // so both cases lead to a new set. With a margin of two days, a set that ends tomorrow is
    // replaced. A lifetime no longer than the margin would replace the set on every call.
    if (read(folder, leftSeconds).isValid())
        return true;
    const TestCertificates made = create(lifetimeSeconds, lifetimeSeconds);
    return made.isValid() && made.write(folder);
}

bool TestCertificates::write(const std::string& folder) const
{
    std::error_code error;
    // The error is not checked here, because without the folder the first file fails to open and
    // write returns false.
    std::filesystem::create_directories(folder, error);
    for (const SetFile& file : SetFiles)
        if (!writeWholeFile(folder + "/" + file.name, this->*file.text, file.key))
            return false;
    return true;
}

// Two 2048-bit keys take most of a second to make; a test program that made its own spent more
// time on them than on many of its tests.
const TestCertificates& TestCertificates::shared()
{
    // A static local is initialized once even when several threads arrive together, so later
    // callers share the first result.
    static const TestCertificates certificates = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        // The folder is found from the executable's own path, not the working directory, so it
        // does not matter where the test is started from.
        TestCertificates made = error ? TestCertificates() : read((program.parent_path() / SharedFolder).string());
        return made.isValid() ? made : create();
    }();
    return certificates;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool writeWholeFile(const std::string& path, const std::string& text, bool ownerOnly)
{
    if (ownerOnly) {
        // This creates the file empty and closes it again, so the permissions are set before the
        // key is written. The second open truncates the file but keeps its mode.
        if (!std::ofstream(path, std::ios::binary | std::ios::trunc))
            return false;
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ignored);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(file << text);
}

} // namespace Zelvorin::Testing
