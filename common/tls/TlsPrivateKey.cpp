/*
 * Gives TlsHandle its EVP_PKEY operations: a raw key is taken over with the reference it came
 * with, a copy adds one, and each release drops one.
 */
#include "tls/TlsPrivateKey.h"

#include <openssl/evp.h>

namespace Zelvorin::Common {

TlsPrivateKey::TlsPrivateKey(EVP_PKEY* key)
    : TlsHandle(key)
{
}

TlsPrivateKey::TlsPrivateKey(const TlsPrivateKey& other) = default;

TlsPrivateKey::~TlsPrivateKey() = default;

TlsPrivateKey& TlsPrivateKey::operator=(const TlsPrivateKey& other)
{
    assign(other);
    return *this;
}

// Assigning null leaves the wrapper without an object, while constructing from null makes an empty
// placeholder.
TlsPrivateKey& TlsPrivateKey::operator=(EVP_PKEY* key)
{
    assign(key);
    return *this;
}

TlsPrivateKey::operator bool() const
{
    return get() && EVP_PKEY_get_base_id(get()) != EVP_PKEY_NONE;
}

EVP_PKEY* TlsPrivateKey::create()
{
    return EVP_PKEY_new();
}

EVP_PKEY* TlsPrivateKey::adopt(EVP_PKEY* key)
{
    return key;
}

EVP_PKEY* TlsPrivateKey::share(EVP_PKEY* key)
{
    // When no reference can be added the copy holds null, so release never drops one it does not
    // own.
    return EVP_PKEY_up_ref(key) == 1 ? key : nullptr;
}

void TlsPrivateKey::release(EVP_PKEY* key)
{
    EVP_PKEY_free(key);
}

} // namespace Zelvorin::Common
