/*
 * Wraps OpenSSL to make, load, write and check one private key and one X.509 certificate. A server
 * side calls generateKey() and createSigningRequest(); an authority, loaded from PEM or made by
 * createCertificateAuthority(), turns that request into a certificate with signRequest(). Loaders
 * pass through readPem() and writers through writePem(), which hold the ownership and failure
 * rules in one place. New objects are built aside in unique_ptrs and handed over when complete.
 * Failures that return a Status go through fail(), which also empties OpenSSL's error queue for
 * the thread.
 */
#include "tls/TlsCerts.h"

#include "tls/TlsCertsPrivate.h"

#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>

namespace Zelvorin::Common {

using Core::Status;

namespace {

// Makes an OpenSSL free function part of the unique_ptr's type, so no function pointer is stored
// at run time and a free function for another type does not compile.
template <typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* object) const { Free(object); }
};

using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Request = std::unique_ptr<X509_REQ, Deleter<X509_REQ, X509_REQ_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using GeneralNames = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES, GENERAL_NAMES_free>>;
using BitString = std::unique_ptr<ASN1_BIT_STRING, Deleter<ASN1_BIT_STRING, ASN1_BIT_STRING_free>>;
using KeyUsages = std::unique_ptr<EXTENDED_KEY_USAGE, Deleter<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>>;

// Frees the stack together with the extensions in it. The two-argument OpenSSL call does not fit
// Deleter, which wants a function of one pointer.
void freeExtensions(STACK_OF(X509_EXTENSION) * extensions)
{
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
}

using Extensions = std::unique_ptr<STACK_OF(X509_EXTENSION), Deleter<STACK_OF(X509_EXTENSION), freeExtensions>>;

// Stale OpenSSL errors would confuse the next TLS call on this thread, so a failure clears them.
Status fail(const QString& message)
{
    ERR_clear_error();
    return Status(1, message);
}

// Without a callback OpenSSL asks for the passphrase of an encrypted PEM on the console.
int refusePassphrase(char*, int, int, void*)
{
    // A negative length tells OpenSSL that no passphrase is available, so reading an encrypted PEM
    // fails at once.
    return -1;
}

// The buffer is read in place and not copied, so pem has to outlive the BIO. The size test is
// needed because OpenSSL takes the length as an int, and a larger size would not survive the cast.
BIO* memoryBuffer(const QByteArray& pem)
{
    if (pem.size() > INT_MAX)
        return nullptr;
    return BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
}

// Only a regular file: a PEM read from a device or pipe may never end.
BIO* openPemFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    return BIO_new_file(info.absoluteFilePath().toUtf8().constData(), "r");
}

// Runs write on a memory BIO and copies the result. out is assigned only after the write
// succeeded, so a failure leaves the caller's bytes alone, which the getters of KeyManager rely
// on.
template <typename Write>
Status writePem(Write write, const QString& allocationError, const QString& writeError, QByteArray& out)
{
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return fail(allocationError);
    if (write(bio.get()) != 1)
        return fail(writeError);
    char* data = nullptr;
    // data points into memory owned by the BIO, which is freed on return, so the bytes are copied
    // into the array.
    const long size = BIO_get_mem_data(bio.get(), &data);
    out = QByteArray(data, static_cast<qsizetype>(size));
    return Status();
}

// Takes ownership of source, which may be null when it could not be opened. The target is emptied
// first, so any failure leaves it without a value rather than with the old one, and a caller
// cannot mistake the old key or certificate for the new.
template <typename Wrapper, typename Read>
Status readPem(Wrapper& target, BIO* source, Read read, const QString& openError, const QString& readError)
{
    const Bio bio(source);
    target = nullptr;
    if (!bio)
        return fail(openError);
    target = read(bio.get());
    return target ? Status() : fail(readError);
}

EVP_PKEY* readPrivateKey(BIO* bio)
{
    return PEM_read_bio_PrivateKey(bio, nullptr, refusePassphrase, nullptr);
}

// Reads the first certificate in the PEM; further ones in a bundle are ignored.
X509* readCertificate(BIO* bio)
{
    return PEM_read_bio_X509(bio, nullptr, refusePassphrase, nullptr);
}

// Entries are appended in the map's key order, each as a name part of its own. On failure the
// entries added so far stay in the name, so callers discard the whole object.
Status addSubject(X509_NAME* name, const QMap<QString, QString>& subject)
{
    for (auto entry = subject.cbegin(); entry != subject.cend(); ++entry) {
        const QByteArray value = entry.value().toUtf8();
        // The value's length is passed explicitly; -1 appends at the end and 0 starts a new name
        // part instead of joining the previous one.
        if (X509_NAME_add_entry_by_txt(name, entry.key().toUtf8().constData(), MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.constData()),
                                       static_cast<int>(value.size()), -1, 0)
            != 1)
            return fail(QStringLiteral("Failed to add subject entry '%1'.").arg(entry.key()));
    }
    return Status();
}

// value uses OpenSSL's configuration syntax, such as "critical,CA:FALSE". context may be null for
// values that refer to no other certificate; "hash" needs one, because it is computed from the
// subject's key.
bool addCertificateExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value)
{
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    const bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed on success too. Freeing null does nothing.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate we issue may serve a TLS peer but never sign certificates or revocation lists.
bool isPeerKeyUsage(X509_EXTENSION* extension)
{
    // An extension that cannot be decoded gives null and is refused below.
    const BitString usage(static_cast<ASN1_BIT_STRING*>(X509V3_EXT_d2i(extension)));
    // X.509 numbers these bits from the most significant one, so bit 5 is mask 0x04 of the first
    // byte and bit 6 is 0x02. The usage that createSigningRequest() asks for sets bits 0, 2 and 3,
    // which is 0xB0, and passes.
    constexpr int keyCertSign = 5;
    constexpr int crlSign = 6;
    return usage && !ASN1_BIT_STRING_get_bit(usage.get(), keyCertSign)
           && !ASN1_BIT_STRING_get_bit(usage.get(), crlSign);
}

bool isPeerExtendedKeyUsage(X509_EXTENSION* extension)
{
    const KeyUsages usages(static_cast<EXTENDED_KEY_USAGE*>(X509V3_EXT_d2i(extension)));
    if (!usages)
        return false;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); ++i) {
        const int purpose = OBJ_obj2nid(sk_ASN1_OBJECT_value(usages.get(), i));
        // One other purpose refuses the whole extension, since it is copied as a unit or not at
        // all. The "any purpose" value is refused as well.
        if (purpose != NID_server_auth && purpose != NID_client_auth)
            return false;
    }
    return true;
}

bool isAllowedRequestExtension(X509_EXTENSION* extension)
{
    switch (OBJ_obj2nid(X509_EXTENSION_get_object(extension))) {
    case NID_subject_alt_name:
        return true;
    case NID_key_usage:
        return isPeerKeyUsage(extension);
    case NID_ext_key_usage:
        return isPeerExtendedKeyUsage(extension);
    // Basic constraints end up here, so a request that asks for CA:TRUE loses it and signRequest()
    // adds CA:FALSE itself.
    default:
        return false;
    }
}

// A request names what it wants, not what it gets: only the extensions of a TLS peer are copied,
// each once.
bool copyRequestExtensions(X509_REQ* request, X509* certificate)
{
    // Null when the request has no extensions. The stack then counts as -1, the loop does not run
    // and the copy succeeds.
    const Extensions extensions(X509_REQ_get_extensions(request));
    for (int i = 0; i < sk_X509_EXTENSION_num(extensions.get()); ++i) {
        X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions.get(), i);
        const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
        // A refused or repeated extension is skipped without an error, and of two with the same
        // type the first allowed one wins. The certificate may therefore hold less than was asked
        // for.
        if (!isAllowedRequestExtension(extension) || X509_get_ext_by_NID(certificate, nid, -1) >= 0)
            continue;
        if (X509_add_ext(certificate, extension, -1) != 1)
            return false;
    }
    return true;
}

// Version 3, issuer and validity: what every certificate we make shares.
bool stampCertificate(X509* certificate, const X509_NAME* issuer, long notBefore, long notAfter)
{
    // X.509 counts versions from zero, so 2 means version 3, which extensions require. The two
    // times are offsets in seconds from now: 0 and 3600 give one hour of validity starting at
    // once.
    return X509_set_version(certificate, 2) == 1 && X509_set_issuer_name(certificate, issuer) == 1
           && X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore)
           && X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
}

} // namespace

TlsCerts::TlsCerts(QObject* parent)
    : QObject(parent)
    , m_d(std::make_unique<TlsCertsPrivate>())
{
}

// Defined here, where the private header has made TlsCertsPrivate a complete type.
TlsCerts::~TlsCerts() = default;

// Replaces the held key and also the held certificate, because the old certificate would not match
// the new key. Fails without touching either if the size is refused or the generation does not
// succeed.
Status TlsCerts::generateKey(int bits)
{
    Q_D(TlsCerts);
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!context)
        return fail(QStringLiteral("Failed to key generation context."));
    if (EVP_PKEY_keygen_init(context.get()) <= 0)
        return fail(QStringLiteral("Failed to initialize key generation."));
    // OpenSSL takes a negative size as a huge one and would search for primes for ever.
    if (bits <= 0 || bits > OPENSSL_RSA_MAX_MODULUS_BITS || EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) <= 0)
        return fail(QStringLiteral("Failed to set number of bits for key generation."));
    // Into a fresh object: generating into the held one would change every copy that shares it.
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(context.get(), &key) <= 0)
        return fail(QStringLiteral("Failed to generate key."));
    d->privateKey = key;

    // A bare, unsigned certificate that carries only the public key. It keeps the pair matching
    // until setCertificate() or createCertificateAuthority() supplies a signed one.
    d->certificate = X509_new();
    if (!static_cast<X509*>(d->certificate))
        return fail(QStringLiteral("Failed to allocate memory for public certificate."));
    if (X509_set_pubkey(d->certificate, d->privateKey) != 1) {
        // Both are dropped, so no key is left beside a certificate that lacks it.
        d->privateKey = nullptr;
        d->certificate = nullptr;
        return fail(QStringLiteral("Failed to set public certificate using private key."));
    }
    return Status();
}

// No cipher is given, so the key comes out as unencrypted PKCS#8. Whoever stores the bytes has to
// protect them, as KeyManager::save() does with owner-only permissions.
Status TlsCerts::privateKeyPem(QByteArray& out) const
{
    Q_D(const TlsCerts);
    if (!d->privateKey)
        return fail(QStringLiteral("No private key loaded."));
    const EVP_PKEY* key = d->privateKey;
    return writePem(
        [key](BIO* bio) { return PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); },
        QStringLiteral("Failed to allocate memory for private key data"),
        QStringLiteral("Failed to write private key data to memory buffer"), out);
}

Status TlsCerts::certificatePem(QByteArray& out) const
{
    Q_D(const TlsCerts);
    if (!d->certificate)
        return fail(QStringLiteral("No public certificate loaded."));
    const X509* certificate = d->certificate;
    return writePem([certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); },
                    QStringLiteral("Failed to allocate memory for public certificate data"),
                    QStringLiteral("Failed to write public certificate data to memory buffer"), out);
}

// Replaces only the key. Whether it fits the held certificate is not checked here;
// keyMatchesCertificate() answers that once both are loaded.
Status TlsCerts::loadPrivateKey(const QByteArray& pem)
{
    Q_D(TlsCerts);
    return readPem(d->privateKey, memoryBuffer(pem), readPrivateKey,
                   QStringLiteral("Failed to create memory buffer for private key data."),
                   QStringLiteral("Failed to load private key data into buffer"));
}

Status TlsCerts::loadCertificate(const QByteArray& pem)
{
    Q_D(TlsCerts);
    return readPem(d->certificate, memoryBuffer(pem), readCertificate,
                   QStringLiteral("Failed to create memory buffer for public certfiate data."),
                   QStringLiteral("Failed to load public certificate into buffer"));
}

// Differs from loadPrivateKey() only in the source and in naming the path in its messages; here
// too a failure leaves no key held.
Status TlsCerts::loadPrivateKeyFile(const QString& path)
{
    Q_D(TlsCerts);
    return readPem(d->privateKey, openPemFile(path), readPrivateKey,
                   QStringLiteral("Failed to find or open private key '%1'.").arg(path),
                   QStringLiteral("Failed to load private key '%1'").arg(path));
}

Status TlsCerts::loadCertificateFile(const QString& path)
{
    Q_D(TlsCerts);
    return readPem(d->certificate, openPemFile(path), readCertificate,
                   QStringLiteral("Failed to find or open public certificate '%1'.").arg(path),
                   QStringLiteral("Failed to load public certificate '%1'").arg(path));
}

// Leaves the certificate as it is, so a caller that replaces the pair sets both, as
// createNewKeys() does.
void TlsCerts::setPrivateKey(const TlsPrivateKey& key)
{
    Q_D(TlsCerts);
    d->privateKey = key;
}

void TlsCerts::setCertificate(const TlsPublicKey& certificate)
{
    Q_D(TlsCerts);
    d->certificate = certificate;
}

const TlsPrivateKey& TlsCerts::privateKey() const
{
    Q_D(const TlsCerts);
    return d->privateKey;
}

const TlsPublicKey& TlsCerts::certificate() const
{
    Q_D(const TlsCerts);
    return d->certificate;
}

Status TlsCerts::createSigningRequest(TlsSigningRequest& request, const QMap<QString, QString>& subject,
                                      const QStringList& subjectAltNames) const
{
    // The request is signed with the held key, which lets signRequest() verify that the requester
    // owns it. Subject entries, extensions and public key all have to be in place before signing,
    // because the signature covers them.
    Q_D(const TlsCerts);
    if (!d->privateKey)
        return fail(QStringLiteral("No private key loaded."));
    const Request built(X509_REQ_new());
    if (!built || X509_REQ_set_pubkey(built.get(), d->privateKey) != 1)
        return fail(QStringLiteral("Failed to set public key of certificate signing request."));
    if (Status status = addSubject(X509_REQ_get_subject_name(built.get()), subject))
        return status;

    // Entries arrive already typed, such as "IP:" followed by an address, and the comma is
    // OpenSSL's separator between them.
    const QByteArray altNames = subjectAltNames.join(QLatin1Char(',')).toUtf8();
    const Extensions extensions(sk_X509_EXTENSION_new_null());
    if (!extensions)
        return fail(QStringLiteral("Failed to configure extension!"));
    if (Status status = TlsCertsPrivate::addExtension(extensions.get(), NID_key_usage,
                                                      "critical,digitalSignature,keyEncipherment,dataEncipherment"))
        return status;
    if (Status status = TlsCertsPrivate::addExtension(extensions.get(), NID_ext_key_usage, "serverAuth"))
        return status;
    // With no names the extension is left out instead of being written empty.
    if (!altNames.isEmpty()) {
        if (Status status = TlsCertsPrivate::addExtension(extensions.get(), NID_subject_alt_name, altNames.constData()))
            return status;
    }
    if (X509_REQ_add_extensions(built.get(), extensions.get()) != 1)
        return fail(QStringLiteral("Failed to configure extension!"));

    // Success returns the signature's length and not 1, hence the test against zero. X509_sign
    // below behaves the same way.
    if (X509_REQ_sign(built.get(), d->privateKey, EVP_sha256()) <= 0)
        return fail(QStringLiteral("Failed to sign certificate signing request public"));
    request = built.get();
    return Status();
}

Status TlsCerts::signRequest(TlsSigningRequest& request, TlsPublicKey& certificate, long notBefore, long notAfter) const
{
    // Run on the authority, not on the server's object. The issuer comes from the held
    // certificate, while the subject, public key and permitted extensions come from the request.
    // Failures before the signing block leave the caller's certificate as it was.
    Q_D(const TlsCerts);
    if (!d->certificate)
        return fail(QStringLiteral("No public certificate loaded."));
    X509_REQ* const pending = request;
    // The key still belongs to the request and must not be freed here. An empty request and one
    // without a key end in the same message.
    EVP_PKEY* const requestKey = pending ? X509_REQ_get0_pubkey(pending) : nullptr;
    if (!requestKey)
        return fail(QStringLiteral("Certificate signing request has no public key."));
    // A valid signature proves that the requester holds the private key for the public key being
    // certified.
    if (X509_REQ_verify(pending, requestKey) != 1)
        return fail(QStringLiteral("Certificate signing request signature is invalid."));
    // Signing with a key that does not fit would yield certificates that fail verification against
    // the authority's own certificate.
    if (d->privateKey && X509_check_private_key(d->certificate, d->privateKey) != 1)
        return fail(QStringLiteral("Certificate authority key does not match its certificate."));

    Certificate issued(X509_new());
    if (!issued)
        return fail(QStringLiteral("Failed to allocate memory for public certificate."));
    if (Status status = TlsCertsPrivate::setRandomSerial(issued.get()))
        return status;
    if (!stampCertificate(issued.get(), X509_get_subject_name(d->certificate), notBefore, notAfter))
        return fail(QStringLiteral("Invalid certificate validity period."));

    // The && chain stops at the first failure. Everything is set before X509_sign, since a later
    // change would invalidate the signature. Basic constraints cannot already be present, because
    // the request's own are filtered out.
    const bool built = X509_set_subject_name(issued.get(), X509_REQ_get_subject_name(pending)) == 1
                       && X509_set_pubkey(issued.get(), requestKey) == 1 && copyRequestExtensions(pending, issued.get())
                       && addCertificateExtension(issued.get(), nullptr, NID_basic_constraints, "critical,CA:FALSE");
    if (!built || X509_sign(issued.get(), d->privateKey, EVP_sha256()) <= 0) {
        // From here on a failure clears the output, so the caller is not left with an earlier
        // certificate.
        certificate = nullptr;
        return fail(QStringLiteral("Failed to sign certificate."));
    }
    // release() stops the unique_ptr from freeing the certificate that is now handed over.
    certificate = issued.release();
    return Status();
}

// Makes a self-signed certificate for the held key, so generateKey() or a key loader has to run
// first. The certificate already held is replaced only after signing has succeeded.
Status TlsCerts::createCertificateAuthority(const QMap<QString, QString>& subject, long notBefore, long notAfter)
{
    Q_D(TlsCerts);
    if (!d->privateKey)
        return fail(QStringLiteral("No private key loaded."));
    Certificate authority(X509_new());
    if (!authority)
        return fail(QStringLiteral("Failed to allocate memory for public certificate."));
    if (Status status = TlsCertsPrivate::setRandomSerial(authority.get()))
        return status;
    // The subject has to be complete before stampCertificate(), which copies it as the issuer; a
    // self-signed certificate needs both names equal.
    if (Status status = addSubject(X509_get_subject_name(authority.get()), subject))
        return status;
    if (!stampCertificate(authority.get(), X509_get_subject_name(authority.get()), notBefore, notAfter))
        return fail(QStringLiteral("Invalid certificate validity period."));

    X509V3_CTX context;
    // No configuration database is attached, so extension values cannot refer to configuration
    // sections.
    X509V3_set_ctx_nodb(&context);
    // The certificate is its own issuer, so it is passed in both roles.
    X509V3_set_ctx(&context, authority.get(), authority.get(), nullptr, nullptr, 0);
    // The public key has to be set first: the "hash" identifier at the end of the chain is
    // computed from it.
    const bool built =
        X509_set_pubkey(authority.get(), d->privateKey) == 1
        && addCertificateExtension(authority.get(), &context, NID_basic_constraints, "critical,CA:TRUE")
        && addCertificateExtension(authority.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign")
        && addCertificateExtension(authority.get(), &context, NID_subject_key_identifier, "hash");
    if (!built || X509_sign(authority.get(), d->privateKey, EVP_sha256()) <= 0)
        return fail(QStringLiteral("Failed to sign certificate."));
    // Past the last step that can fail, so ownership moves from the unique_ptr to this object.
    d->certificate = authority.release();
    return Status();
}

// Compares text exactly, so address has to be dotted decimal without leading zeros, the form that
// localAddresses() produces.
bool TlsCerts::hasIpAddress(const QString& address) const
{
    Q_D(const TlsCerts);
    if (!d->certificate)
        return false;
    // Null without the extension; the count is then -1 and the answer is false.
    const GeneralNames names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(d->certificate, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
        // Four bytes make an IPv4 address. IPv6 entries have sixteen and are passed over, so an
        // IPv6 text is not found.
        if (name->type != GEN_IPADD || ASN1_STRING_length(name->d.iPAddress) != 4)
            continue;
        const unsigned char* bytes = ASN1_STRING_get0_data(name->d.iPAddress);
        // The stored bytes are binary and not text: 10, 0, 1, 2 become the four decimal parts in
        // that order.
        const QString text = QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
        if (text == address)
            return true;
    }
    return false;
}

// A time equal to now compares as earlier. A certificate is therefore valid from the very second
// of its start and no longer valid in the second of its end.
bool TlsCerts::isValidNow() const
{
    Q_D(const TlsCerts);
    if (!d->certificate)
        return false;
    // OpenSSL answers 0 for a time it cannot compare, which counts as outside.
    return X509_cmp_current_time(X509_get0_notBefore(d->certificate)) < 0
           && X509_cmp_current_time(X509_get0_notAfter(d->certificate)) > 0;
}

// False when either half is missing. A mismatch leaves an entry in OpenSSL's error queue, and
// since no Status is returned here, the queue is cleared directly.
bool TlsCerts::keyMatchesCertificate() const
{
    Q_D(const TlsCerts);
    const bool matches = d->privateKey && d->certificate && X509_check_private_key(d->certificate, d->privateKey) == 1;
    ERR_clear_error();
    return matches;
}

// Verifies this certificate against a store that holds the authority's certificate and nothing
// else, so the system's own trusted roots play no part. False when either certificate is missing.
bool TlsCerts::isIssuedBy(const TlsCerts& authority) const
{
    Q_D(const TlsCerts);
    const TlsPublicKey& authorityCertificate = authority.d_func()->certificate;
    if (!d->certificate || !authorityCertificate)
        return false;
    // The context refers to the store, so the store is declared first and destroyed last. Adding
    // the authority's certificate takes a reference of its own, so freeing the store leaves the
    // authority's object intact.
    const Store store(X509_STORE_new());
    const StoreContext context(X509_STORE_CTX_new());
    if (!store || !context || X509_STORE_add_cert(store.get(), authorityCertificate) != 1
        || X509_STORE_CTX_init(context.get(), store.get(), d->certificate, nullptr) != 1) {
        ERR_clear_error();
        return false;
    }
    // The authority need not be a root, and validity is checked apart, with its own message.
    X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
    // Only 1 means verified; 0 is a failed chain and a negative value an error, and both count as
    // not issued.
    const bool issued = X509_verify_cert(context.get()) == 1;
    ERR_clear_error();
    return issued;
}

} // namespace Zelvorin::Common
