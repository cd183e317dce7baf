/*
 * Ties the lifetime of the OpenSSL contexts and the key to one object, allocating both contexts on
 * construction.
 */
#include "firmware/FwImage.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace Zelvorin::Common {

// With the deleters defined here, the header needs only OpenSSL's type declarations.
void FwImage::CipherContextFree::operator()(EVP_CIPHER_CTX* context) const
{
    EVP_CIPHER_CTX_free(context);
}

void FwImage::DigestContextFree::operator()(EVP_MD_CTX* context) const
{
    EVP_MD_CTX_free(context);
}

void FwImage::KeyObjectFree::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

FwImage::FwImage(QObject* parent)
    : QObject(parent)
    , m_cipher(EVP_CIPHER_CTX_new())
    , m_digest(EVP_MD_CTX_new())
{
}

FwImage::~FwImage()
{
    // Explicit resets set the order; otherwise members would go in reverse order of declaration,
    // after the wipe.
    m_keyObject.reset();
    // Key bytes must not linger in freed memory.
    OPENSSL_cleanse(m_key.data(), m_key.size());
    m_digest.reset();
    m_cipher.reset();
}

} // namespace Zelvorin::Common
