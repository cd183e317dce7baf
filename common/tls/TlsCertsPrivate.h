#pragma once

#include "tls/TlsPrivateKey.h"
#include "tls/TlsPublicKey.h"
#include "zelvorin_common_export.h"

#include "Zelvorin/Core/Status.h"

struct stack_st_X509_EXTENSION;
struct x509_st;

namespace Zelvorin::Common {

class TlsCerts;

// A private key and its certificate; copies share the same OpenSSL objects.
class ZELVORIN_COMMON_EXPORT TlsCertsPrivate
{
public:
    TlsPrivateKey privateKey;
    TlsPublicKey certificate;

private:
    friend class TlsCerts;

    static Core::Status addExtension(stack_st_X509_EXTENSION* list, int nid, const char* value);
    static Core::Status setRandomSerial(x509_st* certificate);
};

} // namespace Zelvorin::Common
