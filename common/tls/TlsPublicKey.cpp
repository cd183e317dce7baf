/*
 * Gives TlsHandle its X509 operations, with raw certificates taken over as they are and copies
 * counted as further references to the same object.
 */
#include "tls/TlsPublicKey.h"

#include <openssl/x509.h>

namespace Zelvorin::Common {

TlsPublicKey::TlsPublicKey(X509* certificate)
    : TlsHandle(certificate)
{
}

TlsPublicKey::TlsPublicKey(const TlsPublicKey& other) = default;

TlsPublicKey::~TlsPublicKey() = default;

TlsPublicKey& TlsPublicKey::operator=(const TlsPublicKey& other)
{
    assign(other);
    return *this;
}

TlsPublicKey& TlsPublicKey::operator=(X509* certificate)
{
    assign(certificate);
    return *this;
}

TlsPublicKey::operator bool() const
{
    // X509_get0_pubkey lends the key without adding a reference, so there is nothing to free here.
    // A new X509 has no key and tests false.
    return get() && X509_get0_pubkey(get());
}

X509* TlsPublicKey::create()
{
    return X509_new();
}

X509* TlsPublicKey::adopt(X509* certificate)
{
    return certificate;
}

X509* TlsPublicKey::share(X509* certificate)
{
    return X509_up_ref(certificate) == 1 ? certificate : nullptr;
}

void TlsPublicKey::release(X509* certificate)
{
    X509_free(certificate);
}

} // namespace Zelvorin::Common
