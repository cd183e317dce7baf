#include "TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace Zelvorin::Testing {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey()
{
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

template <class Write>
std::string toPem(Write write)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || write(bio.get()) != 1)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

bool addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool setSerial(X509* certificate)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    bytes[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    const bool set = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    return set;
}

// Issued by `issuer` (itself when null) and signed with `issuerKey`.
Certificate issue(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority)
{
    Certificate certificate(X509_new(), &X509_free);
    X509* cert = certificate.get();
    if (!cert || X509_set_version(cert, 2) != 1 || !setSerial(cert))
        return Certificate(nullptr, &X509_free);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert, key);
    X509* signer = issuer ? issuer : cert;
    const bool extended = authority
        ? addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE")
            && addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign")
        : addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE")
            && addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment")
            && addExtension(cert, signer, NID_ext_key_usage, "serverAuth")
            && addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
    if (!extended || X509_sign(cert, issuerKey, EVP_sha256()) == 0)
        return Certificate(nullptr, &X509_free);
    return certificate;
}

} // namespace

TestCertificates TestCertificates::create()
{
    const Key caKey = newKey();
    const Key serverKey = newKey();
    if (!caKey || !serverKey)
        return {};
    const Certificate ca = issue(caKey.get(), "Norvex Test CA", nullptr, caKey.get(), true);
    if (!ca)
        return {};
    const Certificate server = issue(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false);
    if (!server)
        return {};
    TestCertificates result;
    result.caCertificate = toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    result.serverCertificate = toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    result.serverKey = toPem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return result;
}

} // namespace Zelvorin::Testing
