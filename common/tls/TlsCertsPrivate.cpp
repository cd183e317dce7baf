/*
 * Makes two certificate parts that take several OpenSSL steps: an extension from its text form,
 * and a random serial number. Each helper works on an object the caller owns, stops at the first
 * failing step with code 1, and frees its own intermediate objects.
 */
#include "tls/TlsCertsPrivate.h"

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>

namespace Zelvorin::Common {

using Core::Status;

Status TlsCertsPrivate::addExtension(stack_st_X509_EXTENSION* list, int nid, const char* value)
{
    // No database and no certificates, but a context all the same: OpenSSL reads through a null one
    // when a value refers to a section ("@name", "dirName:name").
    X509V3_CTX context;
    // X509V3_set_ctx does not touch the database field, so without this call the stack context
    // would carry an indeterminate pointer there.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, nullptr, nullptr, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return Status(1, QStringLiteral("Failed to configure extension!"));
    // A successful push gives the extension to the list, which then frees it; after a failed push
    // it still belongs to this function.
    if (!sk_X509_EXTENSION_push(list, extension)) {
        X509_EXTENSION_free(extension);
        return Status(1, QStringLiteral("Failed to configure extension!"));
    }
    return Status();
}

Status TlsCertsPrivate::setRandomSerial(x509_st* certificate)
{
    // Twenty bytes is the longest serial number RFC 5280 allows. Clearing the top bit of the first
    // byte, 0x9c becoming 0x1c for example, also spares the DER form a leading zero byte that
    // would make it 21.
    std::array<unsigned char, 20> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return Status(1, QStringLiteral("Failed to generate random serial number!"));
    // A serial number must be positive.
    bytes[0] &= 0x7f;

    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr),
                                                       &BN_free);
    if (!number)
        return Status(1, QStringLiteral("Failed to create BIGNUM from bytes!"));

    std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> serial(BN_to_ASN1_INTEGER(number.get(), nullptr),
                                                                       &ASN1_INTEGER_free);
    // The certificate takes its own copy of the integer, so the local one is still freed on
    // return.
    if (!serial || X509_set_serialNumber(certificate, serial.get()) != 1)
        return Status(1, QStringLiteral("Failed to convert BIGNUM to ASN1 integer!"));
    return Status();
}

} // namespace Zelvorin::Common
