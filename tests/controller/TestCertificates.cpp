#include "TestCertificates.h"

#include "tls/KeyManager.h"
#include "tls/TlsCerts.h"

#include <QMap>
#include <QStringList>

namespace Zelvorin::Testing {

namespace {

constexpr int KeyBits = 2048;
constexpr long ValidFrom = -3600; // seconds from now, against clock skew
constexpr long ValidUntil = 7L * 24 * 3600;

std::string text(const QByteArray& pem)
{
    return pem.toStdString();
}

} // namespace

// The shared library's own TLS tools, so the double's server pair is made as a controller
// makes its own: a CA, and a server certificate naming only the loopback address.
TestCertificates TestCertificates::create(long caValidSeconds)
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
    return signedBy(text(caCertificate), text(caKey));
}

TestCertificates TestCertificates::signedBy(const std::string& caCertificate, const std::string& caKey)
{
    Common::KeyManager keys;
    keys.setKeySize(KeyBits);
    keys.setAddressSource([](int) { return QStringList{QStringLiteral("127.0.0.1")}; });
    if (keys.loadCaCrtFromBuffer(QByteArray::fromStdString(caCertificate))
        || keys.loadCaKeyFromBuffer(QByteArray::fromStdString(caKey)) || keys.createNewKeys(ValidFrom, ValidUntil))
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

const TestCertificates& TestCertificates::shared()
{
    static const TestCertificates certificates = create();
    return certificates;
}

} // namespace Zelvorin::Testing
