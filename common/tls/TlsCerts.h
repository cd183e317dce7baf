/*
 * Pairs one private key with one certificate behind a QObject whose data sits in a separate
 * private object. Keys and certificates come in by generation, from PEM or through the setters,
 * and the signing calls and checks are made on the object holding them. Fallible operations return
 * a Core::Status, which converts to true on failure, so `if (status)` is the error branch; the
 * has, is and matches checks return plain bools, where true means yes.
 */
#pragma once

#include "tls/TlsPrivateKey.h"
#include "tls/TlsPublicKey.h"
#include "tls/TlsSigningRequest.h"
#include "zelvorin_common_export.h"

#include "Zelvorin/Core/Status.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>

namespace Zelvorin::Common {

class TlsCertsPrivate;

// A private key with its certificate: key generation, PEM in and out, signing requests,
// signing as a certificate authority and the checks a server certificate must pass.
class ZELVORIN_COMMON_EXPORT TlsCerts : public QObject
{
    Q_OBJECT

public:
    explicit TlsCerts(QObject* parent = nullptr);
    // Defined out of line because unique_ptr can delete TlsCertsPrivate only where that type is
    // complete, and here it is just forward declared.
    ~TlsCerts() override;

    Core::Status generateKey(int bits);

    Core::Status privateKeyPem(QByteArray& out) const;
    Core::Status certificatePem(QByteArray& out) const;

    Core::Status loadPrivateKey(const QByteArray& pem);
    Core::Status loadCertificate(const QByteArray& pem);
    Core::Status loadPrivateKeyFile(const QString& path);
    Core::Status loadCertificateFile(const QString& path);

    void setPrivateKey(const TlsPrivateKey& key);
    void setCertificate(const TlsPublicKey& certificate);
    const TlsPrivateKey& privateKey() const;
    const TlsPublicKey& certificate() const;

    Core::Status createSigningRequest(TlsSigningRequest& request, const QMap<QString, QString>& subject,
                                      const QStringList& subjectAltNames) const;
    Core::Status signRequest(TlsSigningRequest& request, TlsPublicKey& certificate, long notBefore,
                             long notAfter) const;
    Core::Status createCertificateAuthority(const QMap<QString, QString>& subject, long notBefore, long notAfter);

    bool hasIpAddress(const QString& address) const;
    bool isValidNow() const;
    bool keyMatchesCertificate() const;
    bool isIssuedBy(const TlsCerts& authority) const;

private:
    // The macro builds its d_func() accessors on m_d, so renaming the member means changing this
    // line too.
    Q_DECLARE_PRIVATE_D(m_d, TlsCerts)
    Q_DISABLE_COPY(TlsCerts)
    std::unique_ptr<TlsCertsPrivate> m_d;
};

} // namespace Zelvorin::Common
