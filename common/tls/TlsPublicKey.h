#pragma once

#include "tls/TlsHandle.h"
#include "zelvorin_common_export.h"

#include <openssl/types.h>

namespace Zelvorin::Common {

// Owns an X.509 certificate; copies share it through its reference count.
class ZELVORIN_COMMON_EXPORT TlsPublicKey : public TlsHandle<TlsPublicKey, X509>
{
public:
    // Takes ownership; explicit so a raw pointer is never taken over unseen.
    explicit TlsPublicKey(X509* certificate = nullptr);
    TlsPublicKey(const TlsPublicKey& other);
    ~TlsPublicKey() override;

    TlsPublicKey& operator=(const TlsPublicKey& other);
    TlsPublicKey& operator=(X509* certificate);

    operator const X509*() const { return get(); }
    // True when it holds a certificate with a public key (an empty placeholder does not count).
    explicit operator bool() const;

private:
    friend class TlsHandle<TlsPublicKey, X509>;
    static X509* create();
    static X509* adopt(X509* certificate);
    static X509* share(X509* certificate);
    static void release(X509* certificate);
};

} // namespace Zelvorin::Common
