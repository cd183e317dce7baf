#include "tls/KeyManager.h"

#include "CertificateChecks.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <memory>

using Zelvorin::Common::KeyManager;
using Zelvorin::Common::TlsCerts;
using Zelvorin::Core::Status;

using namespace CertificateChecks;

namespace {

const QString ipv6Address = QStringLiteral("fe80:000:000:000:000:000:000:001");

// Hands out the IPv4 addresses for protocol 0 and an IPv6 address for 1 and 2, as a host with both would.
KeyManager::AddressSource addressesOf(const QStringList& ipv4)
{
    return [ipv4](int protocol) {
        QStringList addresses;
        if (protocol != 1)
            addresses << ipv4;
        if (protocol != 0)
            addresses << ipv6Address;
        return addresses;
    };
}

int fileMode(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QList<int> subjectFields(const X509* certificate)
{
    QList<int> fields;
    const X509_NAME* name = X509_get_subject_name(certificate);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i)
        fields << OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, i)));
    return fields;
}

} // namespace

class tst_KeyManager : public QObject
{
    Q_OBJECT

private:
    QByteArray m_caCrt;
    QByteArray m_caKey;
    QByteArray m_otherCaCrt;
    QByteArray m_otherCaKey;

    std::unique_ptr<KeyManager> manager(const QStringList& addresses, bool withCaCrt = true, bool withCaKey = true)
    {
        auto keys = std::make_unique<KeyManager>();
        keys->setKeySize(testKeyBits);
        keys->setAddressSource(addressesOf(addresses));
        if (withCaCrt && keys->loadCaCrtFromBuffer(m_caCrt))
            return nullptr;
        if (withCaKey && keys->loadCaKeyFromBuffer(m_caKey))
            return nullptr;
        return keys;
    }

    static Status makeAuthority(const QString& name, QByteArray& crt, QByteArray& key)
    {
        TlsCerts authority;
        if (Status status = authority.generateKey(testKeyBits))
            return status;
        if (Status status = authority.createCertificateAuthority({{QStringLiteral("CN"), name}}, -60, oneYear))
            return status;
        if (Status status = authority.certificatePem(crt))
            return status;
        return authority.privateKeyPem(key);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!makeAuthority(QStringLiteral("Test CA"), m_caCrt, m_caKey));
        QVERIFY(!makeAuthority(QStringLiteral("Other CA"), m_otherCaCrt, m_otherCaKey));
    }

    void createNewKeys_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("two interfaces") << QStringList{"192.168.1.10", "10.200.0.129"};
        QTest::newRow("loopback for a test server") << QStringList{"127.0.0.1"};
        QTest::newRow("no interfaces") << QStringList();
    }

    void createNewKeys()
    {
        QFETCH(QStringList, addresses);
        const auto keys = manager(addresses);
        QVERIFY(keys);
        const Status status = keys->createNewKeys(0, oneYear);
        QVERIFY2(!status, qPrintable(status.message()));

        const TlsCerts& server = keys->serverCerts();
        QCOMPARE(EVP_PKEY_get_bits(server.privateKey()), testKeyBits);
        QVERIFY(server.keyMatchesCertificate());
        QVERIFY(server.isValidNow());
        for (const QString& address : addresses)
            QVERIFY2(server.hasIpAddress(address), qPrintable(address));
        QVERIFY(!server.hasIpAddress(QStringLiteral("192.168.1.11")));

        const X509* certificate = server.certificate();
        QCOMPARE(subjectFields(certificate), (QList<int>{NID_countryName, NID_localityName, NID_organizationName,
                                                         NID_organizationalUnitName, NID_stateOrProvinceName}));
        QStringList extensions{"keyUsage!", "extendedKeyUsage"};
        if (!addresses.isEmpty())
            extensions << "subjectAltName";
        extensions << "basicConstraints!";
        QCOMPARE(extensionNames(certificate), extensions);
        QCOMPARE(X509_check_ca(const_cast<X509*>(certificate)), 0);

        TlsCerts authority;
        QVERIFY(!authority.loadCertificate(m_caCrt));
        QVERIFY(server.isIssuedBy(authority));
        int days = 0;
        int seconds = 0;
        QVERIFY(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate), X509_get0_notAfter(certificate)));
        QCOMPARE(days, 365);
        QCOMPARE(seconds, 0);
    }

    void createNewKeysFailureKeepsPair_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("authority certificate lost") << "certificate" << "No public certificate loaded.";
        QTest::newRow("authority key lost") << "key" << "Failed to sign certificate.";
        QTest::newRow("address that is none") << "address" << "Failed to configure extension!";
        // clang-format on
    }

    void createNewKeysFailureKeepsPair()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, error);
        const auto keys = manager({QStringLiteral("10.0.0.1")});
        QVERIFY(!keys->createNewKeys(0, oneYear));
        QByteArray crtBefore;
        QByteArray keyBefore;
        keys->crt(crtBefore);
        keys->key(keyBefore);

        // A failed load leaves the authority without that object.
        if (breakage == QLatin1String("certificate"))
            QVERIFY(keys->loadCaCrtFromBuffer("garbage"));
        else if (breakage == QLatin1String("key"))
            QVERIFY(keys->loadCaKeyFromBuffer("garbage"));
        else
            keys->setAddressSource(addressesOf({QStringLiteral("not-an-address")}));

        const Status status = keys->createNewKeys(0, oneYear);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), error);
        QByteArray crtAfter;
        QByteArray keyAfter;
        keys->crt(crtAfter);
        keys->key(keyAfter);
        QCOMPARE(crtAfter, crtBefore);
        QCOMPARE(keyAfter, keyBefore);
    }

    void saveAndLoad_data()
    {
        QTest::addColumn<bool>("existingOpenFile");
        QTest::newRow("new files") << false;
        QTest::newRow("replacing a world-readable key file") << true;
    }

    void saveAndLoad()
    {
        QFETCH(bool, existingOpenFile);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString keyFile = dir.filePath(QStringLiteral("server.key"));
        const QString crtFile = dir.filePath(QStringLiteral("server.crt"));
        if (existingOpenFile) {
            QVERIFY(writeAll(keyFile, "old"));
            QVERIFY(::chmod(QFile::encodeName(keyFile).constData(), 0644) == 0);
        }
        const QStringList addresses{QStringLiteral("192.168.1.10"), QStringLiteral("172.16.5.200")};
        const auto keys = manager(addresses);
        QVERIFY(!keys->createNewKeys(0, oneYear));
        const Status saved = keys->save(keyFile, crtFile);
        QVERIFY2(!saved, qPrintable(saved.message()));
        QCOMPARE(fileMode(keyFile), 0600);

        QByteArray crt;
        QByteArray key;
        keys->crt(crt);
        keys->key(key);
        QVERIFY(key.startsWith("-----BEGIN PRIVATE KEY-----"));
        QCOMPARE(readAll(keyFile), key);
        QCOMPARE(readAll(crtFile), crt);

        // The host also has an IPv6 address: the pair holds only what createNewKeys wrote and still loads.
        const auto loader = manager(addresses);
        const Status loaded = loader->loadKeys(keyFile, crtFile);
        QVERIFY2(!loaded, qPrintable(loaded.message()));
        QByteArray loadedCrt;
        QByteArray loadedKey;
        loader->crt(loadedCrt);
        loader->key(loadedKey);
        QCOMPARE(loadedCrt, crt);
        QCOMPARE(loadedKey, key);
    }

    void loadKeysFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("missing key file") << "missing key" << 2 << "Failed to load private key '<key>'";
        QTest::newRow("missing certificate file") << "missing crt" << 2 << "Failed to load public certificate '<crt>'";
        QTest::newRow("key file is a directory") << "key directory" << 2 << "Failed to load private key '<key>'";
        QTest::newRow("corrupt key") << "corrupt key" << 1 << "Failed to load private key data into buffer";
        QTest::newRow("corrupt certificate") << "corrupt crt" << 1 << "Failed to load public certificate into buffer";
        QTest::newRow("key of another pair") << "other key" << 1
                                             << "Private key does not match the public certificate.";
        QTest::newRow("signed by another authority")
            << "other authority" << 1 << "Public certificate is not signed by the certificate authority.";
        QTest::newRow("address missing from certificate")
            << "new address" << 2 << "IP Address '172.16.0.1' not found in certificate.";
        QTest::newRow("starts in the future") << "future" << 1 << "Server keys are not valid during this time period.";
        QTest::newRow("expired") << "expired" << 1 << "Server keys are not valid during this time period.";
        // clang-format on
    }

    void loadKeysFailures()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString keyFile = dir.filePath(QStringLiteral("server.key"));
        const QString crtFile = dir.filePath(QStringLiteral("server.crt"));
        const QStringList addresses{QStringLiteral("192.168.1.10")};

        auto maker = manager(addresses);
        if (fault == QLatin1String("other authority")) {
            QVERIFY(!maker->loadCaCrtFromBuffer(m_otherCaCrt));
            QVERIFY(!maker->loadCaKeyFromBuffer(m_otherCaKey));
        }
        const long notBefore = fault == QLatin1String("future") ? 3600 : fault == QLatin1String("expired") ? -7200 : 0;
        const long notAfter = fault == QLatin1String("expired") ? -3600 : oneYear;
        QVERIFY(!maker->createNewKeys(notBefore, notAfter));
        QVERIFY(!maker->save(keyFile, crtFile));

        if (fault == QLatin1String("missing key"))
            QVERIFY(QFile::remove(keyFile));
        else if (fault == QLatin1String("missing crt"))
            QVERIFY(QFile::remove(crtFile));
        else if (fault == QLatin1String("key directory"))
            QVERIFY(QFile::remove(keyFile) && QDir(dir.path()).mkdir(QStringLiteral("server.key")));
        else if (fault == QLatin1String("corrupt key"))
            QVERIFY(writeAll(keyFile, readAll(keyFile).left(200)));
        else if (fault == QLatin1String("corrupt crt"))
            QVERIFY(writeAll(crtFile, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
        else if (fault == QLatin1String("other key")) {
            const auto other = manager(addresses);
            QVERIFY(!other->createNewKeys(0, oneYear));
            QByteArray otherKey;
            other->key(otherKey);
            QVERIFY(writeAll(keyFile, otherKey));
        }

        const auto loader =
            manager(fault == QLatin1String("new address") ? QStringList{addresses.first(), QStringLiteral("172.16.0.1")}
                                                          : addresses);
        const Status status = loader->loadKeys(keyFile, crtFile);
        QCOMPARE(status.message(),
                 error.replace(QLatin1String("<key>"), keyFile).replace(QLatin1String("<crt>"), crtFile));
        QCOMPARE(status.code(), code);
    }

    void saveFailures_data()
    {
        QTest::addColumn<bool>("withKeys");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("crtName");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("nothing to save") << false << "server.key" << "server.crt" << "No private key loaded.";
        QTest::newRow("key folder missing") << true << "missing/server.key" << "server.crt"
                                            << "Failed to write private key to file.";
        QTest::newRow("certificate folder missing") << true << "server.key" << "missing/server.crt"
                                                    << "Failed to write public certificate to file.";
        // clang-format on
    }

    void saveFailures()
    {
        QFETCH(bool, withKeys);
        QFETCH(QString, keyName);
        QFETCH(QString, crtName);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString keyFile = dir.filePath(keyName);
        const QString crtFile = dir.filePath(crtName);
        // A pair saved before must survive a failed save whole.
        QVERIFY(writeAll(dir.filePath(QStringLiteral("server.key")), "previous key"));
        QVERIFY(writeAll(dir.filePath(QStringLiteral("server.crt")), "previous certificate"));

        const auto keys = manager({QStringLiteral("10.0.0.1")});
        if (withKeys)
            QVERIFY(!keys->createNewKeys(0, oneYear));
        const Status status = keys->save(keyFile, crtFile);
        QCOMPARE(status.code(), 1);
        QCOMPARE(status.message(), error);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("server.key"))), QByteArray("previous key"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("server.crt"))), QByteArray("previous certificate"));
    }

    void outputsLeftUnchangedOnFailure()
    {
        KeyManager keys;
        QByteArray out("untouched");
        keys.caCrt(out);
        QCOMPARE(out, QByteArray("untouched"));
        keys.crt(out);
        QCOMPARE(out, QByteArray("untouched"));
        keys.key(out);
        QCOMPARE(out, QByteArray("untouched"));

        QVERIFY(keys.loadCaCrtFromBuffer("not a certificate"));
        keys.caCrt(out);
        QCOMPARE(out, QByteArray("untouched"));
        QVERIFY(!keys.loadCaCrtFromBuffer(m_caCrt));
        keys.caCrt(out);
        QCOMPARE(out, m_caCrt);
    }

    // What a test server does with the key manager: serve TLS on loopback to a client that trusts only the CA.
    void servesTlsOnLoopback()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt has no TLS backend here");
        constexpr int tlsKeyBits = 2048; // TLS refuses shorter RSA keys at the default security level
        TlsCerts authority;
        QVERIFY(!authority.generateKey(tlsKeyBits));
        QVERIFY(
            !authority.createCertificateAuthority({{QStringLiteral("CN"), QStringLiteral("Loopback CA")}}, -60, 3600));
        QByteArray caCrt;
        QByteArray caKey;
        QVERIFY(!authority.certificatePem(caCrt));
        QVERIFY(!authority.privateKeyPem(caKey));

        KeyManager keys;
        keys.setKeySize(tlsKeyBits);
        keys.setAddressSource([](int) { return QStringList{QStringLiteral("127.0.0.1")}; });
        QVERIFY(!keys.loadCaCrtFromBuffer(caCrt));
        QVERIFY(!keys.loadCaKeyFromBuffer(caKey));
        QVERIFY(!keys.createNewKeys(-60, 3600));
        QByteArray crt;
        QByteArray key;
        keys.crt(crt);
        keys.key(key);

        QSslConfiguration serverConfiguration = QSslConfiguration::defaultConfiguration();
        serverConfiguration.setLocalCertificate(QSslCertificate(crt));
        serverConfiguration.setPrivateKey(QSslKey(key, QSsl::Rsa));
        serverConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
        QSslServer server;
        server.setSslConfiguration(serverConfiguration);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));

        QSslConfiguration clientConfiguration = QSslConfiguration::defaultConfiguration();
        clientConfiguration.setCaCertificates({QSslCertificate(caCrt)});
        QSslSocket client;
        client.setSslConfiguration(clientConfiguration);
        QStringList errors;
        connect(&client, &QSslSocket::sslErrors, this, [&errors](const QList<QSslError>& found) {
            for (const QSslError& error : found)
                errors << error.errorString();
        });
        QSignalSpy encrypted(&client, &QSslSocket::encrypted);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(
            !encrypted.isEmpty() || !errors.isEmpty() || client.state() == QAbstractSocket::UnconnectedState, 30000);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(encrypted.size(), 1);
        QCOMPARE(client.peerCertificate(), QSslCertificate(crt));
    }

    void authorityFiles_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("present") << true;
        QTest::newRow("missing") << false;
    }

    void authorityFiles()
    {
        QFETCH(bool, present);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString crtFile = dir.filePath(QStringLiteral("ca.crt"));
        const QString keyFile = dir.filePath(QStringLiteral("ca.key"));
        if (present) {
            QVERIFY(writeAll(crtFile, m_caCrt));
            QVERIFY(writeAll(keyFile, m_caKey));
        }
        KeyManager keys;
        keys.setKeySize(testKeyBits);
        keys.setAddressSource(addressesOf({QStringLiteral("10.0.0.1")}));
        const Status crtStatus = keys.loadCaCrtFromFile(crtFile);
        const Status keyStatus = keys.loadCaKeyFromFile(keyFile);
        if (!present) {
            QCOMPARE(crtStatus.message(),
                     QStringLiteral("Failed to find or open public certificate '%1'.").arg(crtFile));
            QCOMPARE(keyStatus.message(), QStringLiteral("Failed to find or open private key '%1'.").arg(keyFile));
            QCOMPARE(keys.createNewKeys(0, oneYear).message(), QStringLiteral("No public certificate loaded."));
            return;
        }
        QVERIFY(!crtStatus);
        QVERIFY(!keyStatus);
        QVERIFY(!keys.createNewKeys(0, oneYear));
        QVERIFY(keys.serverCerts().hasIpAddress(QStringLiteral("10.0.0.1")));
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_KeyManager)
#include "tst_keymanager.moc"
