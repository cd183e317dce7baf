#pragma once

#include "tls/TlsHandle.h"
#include "zelvorin_common_export.h"

#include <openssl/x509.h>

namespace Zelvorin::Common {

// Owns a certificate signing request; unlike the key and certificate it duplicates on copy,
// and takes a duplicate of a raw request so the caller keeps its own.
class ZELVORIN_COMMON_EXPORT TlsSigningRequest : public TlsHandle<TlsSigningRequest, X509_REQ>
{
public:
    explicit TlsSigningRequest(X509_REQ* request = nullptr);
    TlsSigningRequest(const TlsSigningRequest& other);
    ~TlsSigningRequest() override;

    TlsSigningRequest& operator=(const TlsSigningRequest& other);
    TlsSigningRequest& operator=(X509_REQ* request);

private:
    friend class TlsHandle<TlsSigningRequest, X509_REQ>;
    static X509_REQ* create();
    static X509_REQ* adopt(X509_REQ* request);
    static X509_REQ* share(X509_REQ* request);
    static void release(X509_REQ* request);
};

} // namespace Zelvorin::Common
