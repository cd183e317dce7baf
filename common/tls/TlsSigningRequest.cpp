/*
 * Gives TlsHandle its X509_REQ operations, in which both adopting and sharing make a full
 * duplicate, so a change to one wrapper's request never shows in another.
 */
#include "tls/TlsSigningRequest.h"

#include <openssl/x509.h>

namespace Zelvorin::Common {

TlsSigningRequest::TlsSigningRequest(X509_REQ* request)
    : TlsHandle(request)
{
}

TlsSigningRequest::TlsSigningRequest(const TlsSigningRequest& other) = default;

TlsSigningRequest::~TlsSigningRequest() = default;

TlsSigningRequest& TlsSigningRequest::operator=(const TlsSigningRequest& other)
{
    assign(other);
    return *this;
}

TlsSigningRequest& TlsSigningRequest::operator=(X509_REQ* request)
{
    assign(request);
    return *this;
}

X509_REQ* TlsSigningRequest::create()
{
    return X509_REQ_new();
}

X509_REQ* TlsSigningRequest::adopt(X509_REQ* request)
{
    // The caller must still free the request it passed in; taking it over without the duplicate
    // would free it twice.
    return X509_REQ_dup(request);
}

X509_REQ* TlsSigningRequest::share(X509_REQ* request)
{
    return X509_REQ_dup(request);
}

void TlsSigningRequest::release(X509_REQ* request)
{
    X509_REQ_free(request);
}

} // namespace Zelvorin::Common
