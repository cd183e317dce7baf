#pragma once

#include "tls/TlsHandle.h"
#include "zelvorin_common_export.h"

#include <openssl/types.h>

namespace Zelvorin::Common {

// Owns an OpenSSL key pair; copies share the key through its reference count.
class ZELVORIN_COMMON_EXPORT TlsPrivateKey : public TlsHandle<TlsPrivateKey, EVP_PKEY>
{
public:
    // Takes ownership; explicit so a raw pointer is never taken over unseen.
    explicit TlsPrivateKey(EVP_PKEY* key = nullptr);
    TlsPrivateKey(const TlsPrivateKey& other);
    ~TlsPrivateKey() override;

    TlsPrivateKey& operator=(const TlsPrivateKey& other);
    TlsPrivateKey& operator=(EVP_PKEY* key);

    operator const EVP_PKEY*() const { return get(); }
    // True when it holds a key (an empty object made as a placeholder does not count).
    explicit operator bool() const;

private:
    friend class TlsHandle<TlsPrivateKey, EVP_PKEY>;
    static EVP_PKEY* create();
    static EVP_PKEY* adopt(EVP_PKEY* key);
    static EVP_PKEY* share(EVP_PKEY* key);
    static void release(EVP_PKEY* key);
};

} // namespace Zelvorin::Common
