#pragma once

#include <QObject>

#include <openssl/types.h>

#include <array>
#include <memory>

namespace Zelvorin::Common {

// Magic at the head of a firmware image file.
inline constexpr char kFwImageMagic[] = "ZLVFWIMG";

// Holds the OpenSSL contexts and key material that decrypting and verifying a firmware image
// needs; the image reading itself lives elsewhere.
class FwImage : public QObject
{
    Q_OBJECT

public:
    explicit FwImage(QObject* parent = nullptr);
    // Frees the key object, wipes the key, then frees the digest and cipher contexts.
    ~FwImage() override;

signals:
    void verifyProgress(int complete);
    void progress(int complete);

private:
    struct CipherContextFree
    {
        void operator()(EVP_CIPHER_CTX* context) const;
    };
    struct DigestContextFree
    {
        void operator()(EVP_MD_CTX* context) const;
    };
    struct KeyObjectFree
    {
        void operator()(EVP_PKEY* key) const;
    };

    bool m_open = false;
    const unsigned char* m_data = nullptr;
    quint64 m_size = 0;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> m_cipher;
    std::array<unsigned char, 32> m_key{};
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> m_digest;
    std::unique_ptr<EVP_PKEY, KeyObjectFree> m_keyObject;
};

} // namespace Zelvorin::Common
