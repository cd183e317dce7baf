#pragma once

#include "tls/TlsCerts.h"
#include "zelvorin_common_export.h"

#include "Zelvorin/Core/Status.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Zelvorin::Common {

class KeyManagerPrivate;

// The key and certificate of a TLS server that is reached at the host's own IP addresses, signed by
// a certificate authority loaded from PEM.
class ZELVORIN_COMMON_EXPORT KeyManager : public QObject
{
    Q_OBJECT

public:
    // The addresses the server certificate names, by protocol (0 IPv4, 1 IPv6, 2 both).
    using AddressSource = std::function<QStringList(int protocol)>;

    explicit KeyManager(QObject* parent = nullptr);
    ~KeyManager() override;

    Core::Status createNewKeys(long notBefore, long notAfter);
    Core::Status loadKeys(const QString& keyFile, const QString& certificateFile);
    Core::Status save(const QString& keyFile, const QString& certificateFile) const;

    Core::Status loadCaCrtFromFile(const QString& file);
    Core::Status loadCaCrtFromBuffer(const QByteArray& pem);
    Core::Status loadCaKeyFromFile(const QString& file);
    Core::Status loadCaKeyFromBuffer(const QByteArray& pem);

    void caCrt(QByteArray& out) const;
    void crt(QByteArray& out) const;
    void key(QByteArray& out) const;
    const TlsCerts& serverCerts() const;

    // The host's Ethernet and Wi-Fi addresses unless replaced; an empty source restores them.
    void setAddressSource(AddressSource source);
    // Bits of the RSA keys that createNewKeys makes, 4096 unless changed.
    void setKeySize(int bits);

private:
    Q_DECLARE_PRIVATE_D(m_d, KeyManager)
    Q_DISABLE_COPY(KeyManager)
    std::unique_ptr<KeyManagerPrivate> m_d;
};

} // namespace Zelvorin::Common
