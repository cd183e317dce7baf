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
constexpr long Day = 24L * 3600;

std::string text(const QByteArray& pem)
{
    return pem.toStdString();
}

std::string readPem(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the PEM certificate is still valid a day from now.
bool validForADay(const std::string& pem)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
    if (!bio)
        return false;
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!certificate)
        return false;
    time_t tomorrow = std::time(nullptr) + Day;
    return X509_cmp_time(X509_get0_notAfter(certificate.get()), &tomorrow) > 0;
}

const char* const FileNames[] = {"ca.crt", "ca.key", "server.key", "server.crt"};

} // namespace

// The shared library's own TLS tools, so the double's server pair is made as a controller
// makes its own: a CA, and a server certificate naming only the loopback address.
TestCertificates TestCertificates::create(long caValidSeconds, long serverValidSeconds)
{
    Common::TlsCerts authority;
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

TestCertificates TestCertificates::read(const std::string& folder)
{
    TestCertificates set;
    std::string* const texts[] = {&set.caCertificate, &set.caKey, &set.serverKey, &set.serverCertificate};
    for (int index = 0; index < 4; ++index) {
        *texts[index] = readPem(std::filesystem::path(folder) / FileNames[index]);
        if (texts[index]->empty())
            return {};
    }
    if (!validForADay(set.caCertificate) || !validForADay(set.serverCertificate))
        return {};
    return set;
}

bool TestCertificates::write(const std::string& folder) const
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string* const texts[] = {&caCertificate, &caKey, &serverKey, &serverCertificate};
    for (int index = 0; index < 4; ++index) {
        const std::filesystem::path path = std::filesystem::path(folder) / FileNames[index];
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!(file << *texts[index]))
            return false;
        // The keys are readable by their owner only, as a controller keeps its own.
        if (index == 1 || index == 2)
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         error);
    }
    return true;
}

// Two 2048-bit keys take most of a second to make; a test program that made its own spent more
// time on them than on many of its tests.
const TestCertificates& TestCertificates::shared()
{
    static const TestCertificates certificates = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        TestCertificates made = error ? TestCertificates() : read((program.parent_path() / SharedFolder).string());
        return made.isValid() ? made : create();
    }();
    return certificates;
}

} // namespace Zelvorin::Testing
