#include "tls/TlsCerts.h"

#include "CertificateChecks.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ui.h>
#include <openssl/x509v3.h>

#include <memory>

using Zelvorin::Common::TlsCerts;
using Zelvorin::Common::TlsPrivateKey;
using Zelvorin::Common::TlsPublicKey;
using Zelvorin::Common::TlsSigningRequest;
using Zelvorin::Core::Status;

using Subject = QMap<QString, QString>;
using ExtensionList = QList<QPair<int, QByteArray>>;

using namespace CertificateChecks;

namespace {


struct BioFree
{
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};

struct ReqFree
{
    void operator()(X509_REQ* request) const { X509_REQ_free(request); }
};

QString nameText(const X509_NAME* name)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, size);
}

QString extensionText(const X509_EXTENSION* extension)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    X509V3_EXT_print(bio.get(), const_cast<X509_EXTENSION*>(extension), 0, 0);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, size);
}

QString certificateExtension(const X509* certificate, int nid)
{
    const int index = X509_get_ext_by_NID(certificate, nid, -1);
    return index < 0 ? QString() : extensionText(X509_get_ext(certificate, index));
}

// Makes a raw request for the key with the extensions given as configuration text, signed by signer.
X509_REQ* rawRequest(EVP_PKEY* key, EVP_PKEY* signer, const ExtensionList& extensions)
{
    X509_REQ* request = X509_REQ_new();
    X509_REQ_set_pubkey(request, key);
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("rogue"), -1, -1, 0);
    STACK_OF(X509_EXTENSION)* list = sk_X509_EXTENSION_new_null();
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, nullptr, nullptr, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
        if (!extension)
            qFatal("test extension %d '%s' cannot be built", nid, value.constData());
        sk_X509_EXTENSION_push(list, extension);
    }
    X509_REQ_add_extensions(request, list);
    sk_X509_EXTENSION_pop_free(list, X509_EXTENSION_free);
    X509_REQ_sign(request, signer, EVP_sha256());
    return request;
}

// Whether OpenSSL accepts the certificate as a TLS server certificate for the IP address under the CA.
bool verifiesAsServer(const TlsPublicKey& certificate, const TlsPublicKey& authority, const char* ip)
{
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, authority);
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, certificate, nullptr);
    X509_STORE_CTX_set_purpose(context, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set1_ip_asc(X509_STORE_CTX_get0_param(context), ip);
    const bool verified = X509_verify_cert(context) == 1;
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    return verified;
}

// Stands in for the console: answers any passphrase prompt with the right passphrase and notes it, so a
// load that prompts shows here instead of waiting on a terminal.
bool passphraseAsked = false;

int answerPrompt(UI* ui, UI_STRING* prompt)
{
    passphraseAsked = true;
    if (UI_get_string_type(prompt) == UIT_PROMPT || UI_get_string_type(prompt) == UIT_VERIFY)
        return UI_set_result(ui, prompt, "secret") == 0 ? 1 : 0;
    return 1;
}

} // namespace

class tst_TlsCerts : public QObject
{
    Q_OBJECT

private:
    TlsCerts m_authority;
    TlsCerts m_server;
    TlsCerts m_stranger;
    UI_METHOD* m_console = nullptr;

    Status issue(TlsPublicKey& certificate, const QStringList& altNames, long notBefore = 0, long notAfter = oneYear)
    {
        TlsSigningRequest request;
        const Status status =
            m_server.createSigningRequest(request, {{QStringLiteral("CN"), QStringLiteral("server")}}, altNames);
        if (status)
            return status;
        return m_authority.signRequest(request, certificate, notBefore, notAfter);
    }

private slots:
    void initTestCase()
    {
        m_console = UI_create_method("test console");
        UI_method_set_reader(m_console, answerPrompt);
        UI_set_default_method(m_console);
        QVERIFY(!m_authority.generateKey(testKeyBits));
        QVERIFY(
            !m_authority.createCertificateAuthority({{QStringLiteral("CN"), QStringLiteral("Test CA")}}, 0, oneYear));
        QVERIFY(!m_server.generateKey(testKeyBits));
        QVERIFY(!m_stranger.generateKey(testKeyBits));
    }

    void cleanupTestCase()
    {
        UI_set_default_method(UI_OpenSSL());
        UI_destroy_method(m_console);
    }

    void generateKey_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("error");
        QTest::newRow("1024") << 1024 << QString();
        QTest::newRow("2048") << 2048 << QString();
        QTest::newRow("zero") << 0 << QStringLiteral("Failed to set number of bits for key generation.");
        QTest::newRow("negative") << -1024 << QStringLiteral("Failed to set number of bits for key generation.");
        QTest::newRow("too small") << 256 << QStringLiteral("Failed to set number of bits for key generation.");
        QTest::newRow("too large") << 100000 << QStringLiteral("Failed to set number of bits for key generation.");
    }

    void generateKey()
    {
        QFETCH(int, bits);
        QFETCH(QString, error);
        TlsCerts pair;
        QVERIFY(!pair.generateKey(1024));
        const EVP_PKEY* before = pair.privateKey();
        const X509* certificateBefore = pair.certificate();

        const Status status = pair.generateKey(bits);
        QCOMPARE(status.message(), error);
        QCOMPARE(status.code(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty()) {
            QVERIFY(static_cast<const EVP_PKEY*>(pair.privateKey()) == before);
            QVERIFY(static_cast<const X509*>(pair.certificate()) == certificateBefore);
            return;
        }
        QVERIFY(static_cast<const EVP_PKEY*>(pair.privateKey()) != before);
        QCOMPARE(EVP_PKEY_get_base_id(pair.privateKey()), EVP_PKEY_RSA);
        QCOMPARE(EVP_PKEY_get_bits(pair.privateKey()), bits);
        // The fresh certificate carries the new public key and nothing else.
        QVERIFY(pair.keyMatchesCertificate());
        QCOMPARE(X509_get_ext_count(pair.certificate()), 0);
        QVERIFY(!pair.isValidNow());
    }

    void pemRoundTrip()
    {
        QByteArray keyPem;
        QVERIFY(!m_server.privateKeyPem(keyPem));
        QVERIFY(keyPem.startsWith("-----BEGIN PRIVATE KEY-----\n"));
        QVERIFY(keyPem.endsWith("-----END PRIVATE KEY-----\n"));

        TlsPublicKey certificate;
        QVERIFY(!issue(certificate, {QStringLiteral("IP:10.1.2.3")}));
        TlsCerts source;
        source.setCertificate(certificate);
        QByteArray certificatePem;
        QVERIFY(!source.certificatePem(certificatePem));
        QVERIFY(certificatePem.startsWith("-----BEGIN CERTIFICATE-----\n"));

        TlsCerts copy;
        QVERIFY(!copy.loadPrivateKey(keyPem));
        QVERIFY(!copy.loadCertificate(certificatePem));
        QCOMPARE(EVP_PKEY_eq(copy.privateKey(), m_server.privateKey()), 1);
        QCOMPARE(X509_cmp(copy.certificate(), certificate), 0);
        QVERIFY(copy.keyMatchesCertificate());
        QVERIFY(copy.hasIpAddress(QStringLiteral("10.1.2.3")));

        QByteArray again;
        QVERIFY(!copy.privateKeyPem(again));
        QCOMPARE(again, keyPem);
    }

    void pemFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray keyPem;
        QByteArray certificatePem;
        QVERIFY(!m_authority.privateKeyPem(keyPem));
        QVERIFY(!m_authority.certificatePem(certificatePem));
        QFile keyFile(dir.filePath(QStringLiteral("ca.key")));
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(keyPem);
        keyFile.close();
        // A bundle: only the first certificate counts.
        QFile certificateFile(dir.filePath(QStringLiteral("ca crt.pem")));
        QVERIFY(certificateFile.open(QIODevice::WriteOnly));
        QByteArray serverPem;
        TlsPublicKey other;
        QVERIFY(!issue(other, {}));
        TlsCerts holder;
        holder.setCertificate(other);
        QVERIFY(!holder.certificatePem(serverPem));
        certificateFile.write(certificatePem + serverPem);
        certificateFile.close();

        // Relative paths resolve against the working directory.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        TlsCerts loaded;
        const Status keyStatus = loaded.loadPrivateKeyFile(QStringLiteral("ca.key"));
        const Status certificateStatus = loaded.loadCertificateFile(QStringLiteral("ca crt.pem"));
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY2(!keyStatus, qPrintable(keyStatus.message()));
        QVERIFY2(!certificateStatus, qPrintable(certificateStatus.message()));
        QCOMPARE(X509_cmp(loaded.certificate(), m_authority.certificate()), 0);
        QVERIFY(loaded.keyMatchesCertificate());
    }

    void pemOutputWithoutObject_data()
    {
        QTest::addColumn<bool>("afterFailedLoad");
        QTest::newRow("never loaded") << false;
        QTest::newRow("after failed load") << true;
    }

    void pemOutputWithoutObject()
    {
        QFETCH(bool, afterFailedLoad);
        TlsCerts pair;
        if (afterFailedLoad) {
            QVERIFY(!pair.generateKey(testKeyBits));
            QVERIFY(pair.loadPrivateKey("garbage"));
            QVERIFY(pair.loadCertificate("garbage"));
        }
        QByteArray out("untouched");
        Status status = pair.privateKeyPem(out);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), QStringLiteral("No private key loaded."));
        QCOMPARE(out, QByteArray("untouched"));
        status = pair.certificatePem(out);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), QStringLiteral("No public certificate loaded."));
        QCOMPARE(out, QByteArray("untouched"));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("keyPem");
        QTest::addColumn<QByteArray>("certificatePem");
        QByteArray certificatePem;
        QByteArray keyPem;
        m_authority.certificatePem(certificatePem);
        m_authority.privateKeyPem(keyPem);
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("garbage") << QByteArray("not a pem\n") << QByteArray("\x01\x02\x03");
        QTest::newRow("swapped") << certificatePem << keyPem;
        QTest::newRow("truncated") << keyPem.left(keyPem.size() / 2) << certificatePem.left(certificatePem.size() / 2);
        // An encrypted PEM must fail at once, not wait for a passphrase on the console.
        std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
        char passphrase[] = "secret";
        PEM_write_bio_PKCS8PrivateKey(bio.get(), m_authority.privateKey(), EVP_aes_128_cbc(), passphrase, 6, nullptr,
                                      nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        QByteArray legacyEncrypted = certificatePem;
        legacyEncrypted.replace("-----BEGIN CERTIFICATE-----\n",
                                "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n"
                                "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n");
        QTest::newRow("encrypted") << QByteArray(data, size) << legacyEncrypted;
    }

    void loadFailures()
    {
        QFETCH(QByteArray, keyPem);
        QFETCH(QByteArray, certificatePem);
        TlsCerts pair;
        QVERIFY(!pair.generateKey(testKeyBits));
        passphraseAsked = false;

        Status status = pair.loadPrivateKey(keyPem);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), QStringLiteral("Failed to load private key data into buffer"));
        QVERIFY(!pair.privateKey());

        status = pair.loadCertificate(certificatePem);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), QStringLiteral("Failed to load public certificate into buffer"));
        QVERIFY(!pair.certificate());
        QVERIFY(!passphraseAsked);
    }

    void loadFileFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("keyError");
        QTest::addColumn<QString>("certificateError");
        QTest::newRow("missing") << QStringLiteral("missing.pem") << QByteArray()
                                 << QStringLiteral("Failed to find or open private key '%1'.")
                                 << QStringLiteral("Failed to find or open public certificate '%1'.");
        QTest::newRow("directory") << QStringLiteral("folder") << QByteArray()
                                   << QStringLiteral("Failed to find or open private key '%1'.")
                                   << QStringLiteral("Failed to find or open public certificate '%1'.");
        QTest::newRow("garbage") << QStringLiteral("garbage.pem") << QByteArray("-----BEGIN nothing\n")
                                 << QStringLiteral("Failed to load private key '%1'")
                                 << QStringLiteral("Failed to load public certificate '%1'");
        QTest::newRow("empty") << QStringLiteral("empty.pem") << QByteArray("")
                               << QStringLiteral("Failed to load private key '%1'")
                               << QStringLiteral("Failed to load public certificate '%1'");
    }

    void loadFileFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, keyError);
        QFETCH(QString, certificateError);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (name != QLatin1String("missing.pem")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TlsCerts pair;
        QVERIFY(!pair.generateKey(testKeyBits));
        Status status = pair.loadPrivateKeyFile(path);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), keyError.arg(path));
        QVERIFY(!pair.privateKey());
        status = pair.loadCertificateFile(path);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), certificateError.arg(path));
        QVERIFY(!pair.certificate());
    }

    void signingRequest_data()
    {
        QTest::addColumn<QStringList>("altNames");
        QTest::addColumn<QString>("altNameText");
        QTest::newRow("no alternative names") << QStringList() << QString();
        QTest::newRow("two addresses") << QStringList{QStringLiteral("IP:192.168.1.10"), QStringLiteral("IP:10.0.0.1")}
                                       << QStringLiteral("IP Address:192.168.1.10, IP Address:10.0.0.1");
    }

    void signingRequest()
    {
        QFETCH(QStringList, altNames);
        QFETCH(QString, altNameText);
        TlsSigningRequest request;
        const Subject subject{{QStringLiteral("ST"), QStringLiteral("Bavaria")},
                              {QStringLiteral("C"), QStringLiteral("DE")},
                              {QStringLiteral("O"), QStringLiteral("Zelvorin, Inc.")},
                              {QStringLiteral("L"), QStringLiteral("München")},
                              {QStringLiteral("OU"), QStringLiteral("Antennas")}};
        const Status status = m_server.createSigningRequest(request, subject, altNames);
        QVERIFY2(!status, qPrintable(status.message()));

        X509_REQ* raw = request;
        QCOMPARE(nameText(X509_REQ_get_subject_name(raw)),
                 QStringLiteral("C = DE, L = München, O = \"Zelvorin, Inc.\", OU = Antennas, ST = Bavaria"));
        QCOMPARE(EVP_PKEY_eq(X509_REQ_get0_pubkey(raw), m_server.privateKey()), 1);
        QCOMPARE(X509_REQ_verify(raw, X509_REQ_get0_pubkey(raw)), 1);
        QCOMPARE(X509_REQ_get_signature_nid(raw), NID_sha256WithRSAEncryption);

        STACK_OF(X509_EXTENSION)* extensions = X509_REQ_get_extensions(raw);
        QStringList names;
        QString altNameFound;
        for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
            X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, i);
            const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
            names << QString::fromLatin1(OBJ_nid2sn(nid)) + (X509_EXTENSION_get_critical(extension) ? "!" : "");
            if (nid == NID_key_usage)
                QCOMPARE(extensionText(extension),
                         QStringLiteral("Digital Signature, Key Encipherment, Data Encipherment"));
            if (nid == NID_ext_key_usage)
                QCOMPARE(extensionText(extension), QStringLiteral("TLS Web Server Authentication"));
            if (nid == NID_subject_alt_name)
                altNameFound = extensionText(extension);
        }
        sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
        QStringList expected{QStringLiteral("keyUsage!"), QStringLiteral("extendedKeyUsage")};
        if (!altNames.isEmpty())
            expected << QStringLiteral("subjectAltName");
        QCOMPARE(names, expected);
        QCOMPARE(altNameFound, altNameText);
    }

    void signingRequestFailures_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<QStringList>("altNames");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("no key") << false << Subject() << QStringList() << QStringLiteral("No private key loaded.");
        QTest::newRow("bad address") << true << Subject() << QStringList { QStringLiteral("IP:300.1.1.1") }
                                     << QStringLiteral("Failed to configure extension!");
        QTest::newRow("unknown name type") << true << Subject() << QStringList { QStringLiteral("bogus") }
                                           << QStringLiteral("Failed to configure extension!");
        QTest::newRow("section reference") << true << Subject() << QStringList { QStringLiteral("@names") }
                                           << QStringLiteral("Failed to configure extension!");
        QTest::newRow("directory name section") << true << Subject() << QStringList { QStringLiteral("dirName:names") }
                                                << QStringLiteral("Failed to configure extension!");
        QTest::newRow("unknown subject field")
            << true << Subject { { QStringLiteral("NOPE"), QStringLiteral("x") } } << QStringList()
            << QStringLiteral("Failed to add subject entry 'NOPE'.");
        // clang-format on
    }

    void signingRequestFailures()
    {
        QFETCH(bool, withKey);
        QFETCH(Subject, subject);
        QFETCH(QStringList, altNames);
        QFETCH(QString, error);
        TlsCerts empty;
        const TlsCerts& pair = withKey ? m_server : empty;
        TlsSigningRequest request;
        const X509_REQ* before = request;
        const Status status = pair.createSigningRequest(request, subject, altNames);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), error);
        QVERIFY(static_cast<X509_REQ*>(request) == before);
    }

    void signRequest()
    {
        TlsPublicKey certificate;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Status status = issue(certificate, {QStringLiteral("IP:127.0.0.1"), QStringLiteral("IP:192.168.1.10")});
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(!status, qPrintable(status.message()));

        QCOMPARE(X509_get_version(certificate), 2L);
        QCOMPARE(X509_NAME_cmp(X509_get_issuer_name(certificate), X509_get_subject_name(m_authority.certificate())), 0);
        QCOMPARE(nameText(X509_get_subject_name(certificate)), QStringLiteral("CN = server"));
        QCOMPARE(EVP_PKEY_eq(X509_get0_pubkey(certificate), m_server.privateKey()), 1);
        QCOMPARE(X509_get_signature_nid(certificate), NID_sha256WithRSAEncryption);
        QCOMPARE(extensionNames(certificate),
                 (QStringList{"keyUsage!", "extendedKeyUsage", "subjectAltName", "basicConstraints!"}));
        QCOMPARE(certificateExtension(certificate, NID_basic_constraints), QStringLiteral("CA:FALSE"));

        // A positive serial of at most 20 bytes.
        BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
        QVERIFY(!BN_is_negative(serial));
        QVERIFY(BN_num_bytes(serial) <= 20);
        QVERIFY(BN_num_bits(serial) > 64);
        BN_free(serial);

        // Valid from the signing time for a year.
        int days = 0;
        int seconds = 0;
        QVERIFY(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate), X509_get0_notAfter(certificate)));
        QCOMPARE(qint64(days) * 86400 + seconds, qint64(oneYear));
        ASN1_TIME* lower = ASN1_TIME_set(nullptr, time_t(before));
        ASN1_TIME* upper = ASN1_TIME_set(nullptr, time_t(after));
        QVERIFY(ASN1_TIME_compare(lower, X509_get0_notBefore(certificate)) <= 0);
        QVERIFY(ASN1_TIME_compare(X509_get0_notBefore(certificate), upper) <= 0);
        ASN1_TIME_free(lower);
        ASN1_TIME_free(upper);

        QVERIFY(verifiesAsServer(certificate, m_authority.certificate(), "127.0.0.1"));
        QVERIFY(!verifiesAsServer(certificate, m_authority.certificate(), "127.0.0.2"));
        QVERIFY(!verifiesAsServer(certificate, m_stranger.certificate(), "127.0.0.1"));
    }

    void serialsDiffer()
    {
        TlsPublicKey first;
        TlsPublicKey second;
        QVERIFY(!issue(first, {}));
        QVERIFY(!issue(second, {}));
        QVERIFY(ASN1_INTEGER_cmp(X509_get0_serialNumber(first), X509_get0_serialNumber(second)) != 0);
    }

    void signRequestCopiesOnlyPeerExtensions_data()
    {
        QTest::addColumn<ExtensionList>("extensions");
        QTest::addColumn<QStringList>("issued");
        QTest::addColumn<QString>("altName");
        // clang-format off
        QTest::newRow("asks to be a CA")
            << ExtensionList { { NID_basic_constraints, "critical,CA:TRUE" },
                               { NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature" },
                               { NID_subject_alt_name, "IP:10.9.8.7" } }
            << QStringList { "subjectAltName", "basicConstraints!" } << "IP Address:10.9.8.7";
        QTest::newRow("asks to sign for OCSP and code")
            << ExtensionList { { NID_ext_key_usage, "serverAuth,OCSPSigning" }, { NID_ext_key_usage, "codeSigning" } }
            << QStringList { "basicConstraints!" } << "";
        QTest::newRow("asks for constraints and a revocation list")
            << ExtensionList { { NID_name_constraints, "permitted;IP:10.0.0.0/255.0.0.0" },
                               { NID_crl_distribution_points, "URI:http://crl.invalid/ca.crl" },
                               { NID_key_usage, "digitalSignature,keyAgreement" },
                               { NID_ext_key_usage, "serverAuth,clientAuth" } }
            << QStringList { "keyUsage", "extendedKeyUsage", "basicConstraints!" } << "";
        QTest::newRow("asks twice for names")
            << ExtensionList { { NID_subject_alt_name, "IP:10.0.0.1" }, { NID_subject_alt_name, "IP:10.0.0.2" } }
            << QStringList { "subjectAltName", "basicConstraints!" } << "IP Address:10.0.0.1";
        // clang-format on
    }

    void signRequestCopiesOnlyPeerExtensions()
    {
        QFETCH(ExtensionList, extensions);
        QFETCH(QStringList, issued);
        QFETCH(QString, altName);
        std::unique_ptr<X509_REQ, ReqFree> raw(rawRequest(m_server.privateKey(), m_server.privateKey(), extensions));
        TlsSigningRequest request(raw.get());
        TlsPublicKey certificate;
        const Status status = m_authority.signRequest(request, certificate, 0, oneYear);
        QVERIFY2(!status, qPrintable(status.message()));
        QCOMPARE(extensionNames(certificate), issued);
        QCOMPARE(X509_check_ca(certificate), 0);
        QVERIFY(!(X509_get_extension_flags(certificate) & EXFLAG_CA));
        QCOMPARE(certificateExtension(certificate, NID_subject_alt_name), altName);
    }

    void signRequestFailures_data()
    {
        QTest::addColumn<QString>("authorityState");
        QTest::addColumn<QString>("requestState");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("outputEmptied");
        // clang-format off
        QTest::newRow("authority without certificate") << "no certificate" << "valid"
                                                       << "No public certificate loaded." << false;
        QTest::newRow("authority without key") << "no key" << "valid" << "Failed to sign certificate." << true;
        QTest::newRow("authority key of another pair")
            << "wrong key" << "valid" << "Certificate authority key does not match its certificate." << false;
        QTest::newRow("request signed by another key")
            << "ok" << "forged" << "Certificate signing request signature is invalid." << false;
        QTest::newRow("empty request") << "ok" << "empty" << "Certificate signing request has no public key." << false;
        QTest::newRow("validity out of range") << "ok" << "valid long" << "Invalid certificate validity period."
                                               << false;
        // clang-format on
    }

    void signRequestFailures()
    {
        QFETCH(QString, authorityState);
        QFETCH(QString, requestState);
        QFETCH(QString, error);
        QFETCH(bool, outputEmptied);

        TlsCerts authority;
        if (authorityState != QLatin1String("no certificate"))
            authority.setCertificate(m_authority.certificate());
        if (authorityState == QLatin1String("ok"))
            authority.setPrivateKey(m_authority.privateKey());
        else if (authorityState == QLatin1String("wrong key"))
            authority.setPrivateKey(m_stranger.privateKey());

        TlsSigningRequest request;
        if (requestState.startsWith(QLatin1String("valid"))) {
            QVERIFY(!m_server.createSigningRequest(request, {}, {}));
        } else if (requestState == QLatin1String("forged")) {
            std::unique_ptr<X509_REQ, ReqFree> raw(rawRequest(m_server.privateKey(), m_stranger.privateKey(), {}));
            request = raw.get();
        }
        const long notAfter = requestState == QLatin1String("valid long") ? 400000L * 365 * 86400 : oneYear;

        TlsPublicKey previous;
        QVERIFY(!issue(previous, {}));
        TlsPublicKey certificate(previous);
        const Status status = authority.signRequest(request, certificate, 0, notAfter);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), error);
        if (outputEmptied)
            QVERIFY(!static_cast<const X509*>(certificate));
        else
            QVERIFY(static_cast<const X509*>(certificate) == static_cast<const X509*>(previous));
        // The authority's own pair is left alone.
        if (authorityState != QLatin1String("no certificate"))
            QVERIFY(static_cast<const X509*>(authority.certificate())
                    == static_cast<const X509*>(m_authority.certificate()));
    }

    void certificateAuthority()
    {
        const TlsPublicKey& authority = m_authority.certificate();
        QCOMPARE(X509_get_version(authority), 2L);
        QCOMPARE(X509_NAME_cmp(X509_get_subject_name(authority), X509_get_issuer_name(authority)), 0);
        QCOMPARE(extensionNames(authority), (QStringList{"basicConstraints!", "keyUsage!", "subjectKeyIdentifier"}));
        QCOMPARE(X509_check_ca(authority), 1);
        QCOMPARE(X509_verify(authority, m_authority.privateKey()), 1);
        QVERIFY(m_authority.isValidNow());

        TlsCerts keyless;
        const Status status = keyless.createCertificateAuthority({}, 0, oneYear);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), QStringLiteral("No private key loaded."));
    }

    void hasIpAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("listed");
        QTest::newRow("private") << "192.168.1.10" << true;
        QTest::newRow("high bytes") << "255.128.200.129" << true;
        QTest::newRow("low bytes") << "10.0.0.1" << true;
        QTest::newRow("not listed") << "192.168.1.1" << false;
        QTest::newRow("signed rendering") << "-1.-128.-56.-127" << false;
        QTest::newRow("leading zeros") << "192.168.001.010" << false;
        QTest::newRow("ipv6 never matches") << "::1" << false;
        QTest::newRow("dns entry is not an address") << "example.com" << false;
        QTest::newRow("empty") << "" << false;
    }

    void hasIpAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, listed);
        TlsPublicKey certificate;
        QVERIFY(
            !issue(certificate, {"IP:192.168.1.10", "IP:255.128.200.129", "IP:::1", "DNS:example.com", "IP:10.0.0.1"}));
        TlsCerts pair;
        pair.setCertificate(certificate);
        QCOMPARE(pair.hasIpAddress(address), listed);

        TlsPublicKey unnamed;
        QVERIFY(!issue(unnamed, {}));
        pair.setCertificate(unnamed);
        QVERIFY(!pair.hasIpAddress(address));
        QVERIFY(!TlsCerts().hasIpAddress(address));
    }

    void isValidNow_data()
    {
        QTest::addColumn<long>("notBefore");
        QTest::addColumn<long>("notAfter");
        QTest::addColumn<bool>("valid");
        QTest::newRow("from now for a year") << 0L << oneYear << true;
        QTest::newRow("started an hour ago") << -3600L << 3600L << true;
        QTest::newRow("starts in an hour") << 3600L << oneYear << false;
        QTest::newRow("ended an hour ago") << -7200L << -3600L << false;
        QTest::newRow("ends before it starts") << 3600L << -3600L << false;
    }

    void isValidNow()
    {
        QFETCH(long, notBefore);
        QFETCH(long, notAfter);
        QFETCH(bool, valid);
        TlsPublicKey certificate;
        QVERIFY(!issue(certificate, {}, notBefore, notAfter));
        TlsCerts pair;
        pair.setCertificate(certificate);
        QCOMPARE(pair.isValidNow(), valid);
    }

    void isValidNowWithoutCertificate()
    {
        TlsCerts pair;
        QVERIFY(!pair.isValidNow());
        QVERIFY(pair.loadCertificate("nothing"));
        QVERIFY(!pair.isValidNow());
    }

    void keyMatchesCertificate_data()
    {
        QTest::addColumn<QString>("keyOwner");
        QTest::addColumn<bool>("matches");
        QTest::newRow("own key") << "server" << true;
        QTest::newRow("other key") << "stranger" << false;
        QTest::newRow("no key") << "none" << false;
    }

    void keyMatchesCertificate()
    {
        QFETCH(QString, keyOwner);
        QFETCH(bool, matches);
        TlsPublicKey certificate;
        QVERIFY(!issue(certificate, {}));
        TlsCerts pair;
        pair.setCertificate(certificate);
        if (keyOwner == QLatin1String("server"))
            pair.setPrivateKey(m_server.privateKey());
        else if (keyOwner == QLatin1String("stranger"))
            pair.setPrivateKey(m_stranger.privateKey());
        QCOMPARE(pair.keyMatchesCertificate(), matches);
    }

    void isIssuedBy()
    {
        TlsPublicKey certificate;
        QVERIFY(!issue(certificate, {}, 3600, 7200));
        TlsCerts pair;
        pair.setCertificate(certificate);
        // Not yet valid, but issued by the authority all the same.
        QVERIFY(pair.isIssuedBy(m_authority));
        QVERIFY(!pair.isIssuedBy(m_stranger));
        QVERIFY(!pair.isIssuedBy(TlsCerts()));
        QVERIFY(!TlsCerts().isIssuedBy(m_authority));
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_TlsCerts)
#include "tst_tlscerts.moc"
