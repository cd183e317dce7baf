/*
 * Checks who owns the raw OpenSSL object behind three TLS wrappers. Private keys and certificates
 * run through the same templates, with a kind struct supplying the wrapper type, a maker and a
 * reader; their copies are expected to share one object. Signing requests are expected to
 * duplicate it instead, so those tests compare pointers and DER bytes. Objects are read again
 * after another owner has gone, which is where a wrong release would show.
 */
#include "tls/TlsPrivateKey.h"
#include "tls/TlsPublicKey.h"
#include "tls/TlsSigningRequest.h"

#include <QTest>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

using Zelvorin::Common::TlsPrivateKey;
using Zelvorin::Common::TlsPublicKey;
using Zelvorin::Common::TlsSigningRequest;

namespace {

EVP_PKEY* newKey()
{
    // Both readable() checks compare against this bit count, so the numbers have to change
    // together.
    return EVP_RSA_gen(1024);
}

// What the tests need of each shared wrapper: a fresh raw object with content, and a check that
// reads through the raw pointer (so a released object shows under the address sanitizer).
struct KeyKind
{
    using Wrapper = TlsPrivateKey;
    using Raw = EVP_PKEY;
    static Raw* make() { return newKey(); }
    static bool readable(const Raw* key) { return EVP_PKEY_get_bits(key) == 1024; }
};

struct CertificateKind
{
    using Wrapper = TlsPublicKey;
    using Raw = X509;
    static Raw* make()
    {
        X509* certificate = X509_new();
        EVP_PKEY* key = newKey();
        // The certificate takes its own reference to the key, so the local one must still be freed
        // here.
        X509_set_pubkey(certificate, key);
        EVP_PKEY_free(key);
        return certificate;
    }
    // The get0 call lends a key that the certificate still owns, so there is nothing to free.
    static bool readable(const Raw* certificate) { return EVP_PKEY_get_bits(X509_get0_pubkey(certificate)) == 1024; }
};

X509_REQ* newRequest(EVP_PKEY* key)
{
    X509_REQ* request = X509_REQ_new();
    X509_REQ_set_pubkey(request, key);
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("request"), -1, -1, 0);
    // Signing comes last because the signature covers the subject and public key set above;
    // changing either afterwards would make X509_REQ_verify fail.
    X509_REQ_sign(request, key, EVP_sha256());
    return request;
}

QByteArray der(X509_REQ* request)
{
    unsigned char* data = nullptr;
    // Given a null pointer, OpenSSL allocates the buffer itself. QByteArray copies the bytes, so
    // the buffer can be freed before returning.
    const int size = i2d_X509_REQ(request, &data);
    const QByteArray bytes(reinterpret_cast<const char*>(data), size);
    OPENSSL_free(data);
    return bytes;
}

template <typename Kind>
void checkCopyShares()
{
    using Wrapper = typename Kind::Wrapper;
    // Held on the heap so that it can be destroyed while both copies live on; their reads
    // afterwards show that they keep the object alive.
    auto* original = new Wrapper(Kind::make());
    const Wrapper copy(*original);
    QVERIFY(static_cast<const typename Kind::Raw*>(copy) == static_cast<const typename Kind::Raw*>(*original));
    Wrapper assigned;
    assigned = *original;
    delete original;
    QVERIFY(copy);
    QVERIFY(Kind::readable(copy));
    QVERIFY(Kind::readable(assigned));
}

template <typename Kind>
void checkRawAssignment()
{
    using Wrapper = typename Kind::Wrapper;
    using Raw = typename Kind::Raw;
    Wrapper wrapper(Kind::make());
    Raw* raw = Kind::make();
    // The wrapper takes over raw, which is why nothing here frees it.
    wrapper = raw;
    QVERIFY(static_cast<Raw*>(wrapper) == raw);
    QVERIFY(Kind::readable(raw));
    // Assigning what it already holds must neither release nor double-own it.
    wrapper = raw;
    const auto& same = wrapper;
    wrapper = same;
    QVERIFY(static_cast<Raw*>(wrapper) == raw);
    QVERIFY(Kind::readable(wrapper));
    // The cast picks assignment from a raw pointer. Afterwards the held pointer is null, unlike in
    // a default-built wrapper, which holds a placeholder.
    wrapper = static_cast<Raw*>(nullptr);
    QVERIFY(static_cast<Raw*>(wrapper) == nullptr);
    QVERIFY(!wrapper);
}

template <typename Kind>
void checkDefault()
{
    using Wrapper = typename Kind::Wrapper;
    using Raw = typename Kind::Raw;
    const Wrapper wrapper;
    // An empty placeholder object: present, but nothing held.
    QVERIFY(static_cast<const Raw*>(wrapper) != nullptr);
    // The pointer is not null, yet the wrapper counts as empty: its truth value depends on
    // content, not on the pointer alone.
    QVERIFY(!wrapper);
    const Wrapper copy(wrapper);
    QVERIFY(!copy);
}

} // namespace

class tst_TlsHandle : public QObject
{
    Q_OBJECT

private slots:
    void sharedWrappers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("private key") << "key";
        QTest::newRow("certificate") << "certificate";
    }

    void sharedWrappers()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("key")) {
            // A failing QVERIFY returns only from its helper, so the remaining checks still run.
            checkDefault<KeyKind>();
            checkCopyShares<KeyKind>();
            checkRawAssignment<KeyKind>();
        } else {
            checkDefault<CertificateKind>();
            checkCopyShares<CertificateKind>();
            checkRawAssignment<CertificateKind>();
        }
    }

    void cellTakesOutParameter()
    {
        TlsPrivateKey key;
        // Read before the cell is overwritten; afterwards no other pointer to the placeholder
        // would be left to free it by.
        EVP_PKEY* placeholder = key;
        EVP_PKEY** cell = key;
        // As an OpenSSL call with an out-parameter would: what the cell held is the caller's to release.
        *cell = newKey();
        EVP_PKEY_free(placeholder);
        QVERIFY(key);
        QCOMPARE(EVP_PKEY_get_bits(key), 1024);

        const TlsPublicKey certificate;
        X509** certificateCell = certificate;
        QVERIFY(*certificateCell == static_cast<const X509*>(certificate));
    }

    void requestDuplicates_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("constructed from raw") << "construct";
        QTest::newRow("assigned from raw") << "assign raw";
        QTest::newRow("copy constructed") << "copy";
        QTest::newRow("copy assigned") << "assign copy";
    }

    void requestDuplicates()
    {
        QFETCH(QString, how);
        EVP_PKEY* key = newKey();
        X509_REQ* raw = newRequest(key);
        // Encoded now because raw is freed before the comparisons below.
        const QByteArray expected = der(raw);

        TlsSigningRequest request;
        if (how == QLatin1String("construct")) {
            request = TlsSigningRequest(raw);
        } else if (how == QLatin1String("assign raw")) {
            request = raw;
        } else {
            const TlsSigningRequest source(raw);
            if (how == QLatin1String("copy")) {
                const TlsSigningRequest copy(source);
                // The copy dies at the end of this block, so request passes the later checks only
                // if it made its own duplicate.
                request = static_cast<X509_REQ*>(copy);
                QVERIFY(static_cast<X509_REQ*>(copy) != static_cast<X509_REQ*>(source));
            } else {
                request = source;
                QVERIFY(static_cast<X509_REQ*>(request) != static_cast<X509_REQ*>(source));
            }
        }
        QVERIFY(static_cast<X509_REQ*>(request) != raw);
        // The caller still owns and releases its own request.
        X509_REQ_free(raw);
        QCOMPARE(der(request), expected);
        // The signature must survive duplication too, not just the fields.
        QCOMPARE(X509_REQ_verify(request, key), 1);
        EVP_PKEY_free(key);

        const auto& same = request;
        request = same;
        QCOMPARE(der(request), expected);
        // Here the source is the very object being replaced, so a release before the duplication
        // would read freed memory.
        request = static_cast<X509_REQ*>(request);
        QCOMPARE(der(request), expected);
    }

    void requestDefaultAndNull()
    {
        const TlsSigningRequest empty;
        QVERIFY(static_cast<X509_REQ*>(empty) != nullptr);
        TlsSigningRequest fromNull(nullptr);
        QVERIFY(static_cast<X509_REQ*>(fromNull) != nullptr);
        // Construction from null yields a placeholder, but assigning null leaves a null pointer,
        // and a copy of that stays null.
        fromNull = static_cast<X509_REQ*>(nullptr);
        QVERIFY(static_cast<X509_REQ*>(fromNull) == nullptr);
        const TlsSigningRequest copyOfNull(fromNull);
        QVERIFY(static_cast<X509_REQ*>(copyOfNull) == nullptr);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_TlsHandle)
#include "tst_tlshandle.moc"
