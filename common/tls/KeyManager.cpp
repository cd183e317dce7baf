/*
 * Makes, checks and stores the key and certificate that a TLS server presents. The authority's
 * certificate has to be loaded before loadKeys() can verify against it, and its key as well before
 * createNewKeys() can sign. createNewKeys() generates a pair, has the authority sign a request for
 * it and puts the result in the server's TlsCerts. loadKeys() fills that same object from PEM
 * files and checks it against the authority, the host's addresses and the clock. save() and the
 * getters read from there.
 */
#include "tls/KeyManager.h"

#include "tls/LocalAddresses.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Zelvorin::Common {

using Core::Status;

class KeyManagerPrivate
{
public:
    // Declared in this order so the server pair is released before the authority's.
    TlsCerts ca;
    TlsCerts server;
    KeyManager::AddressSource addresses = localAddresses;
    int keySize = 4096;
};

namespace {

// The map is walked in key order, so the certificate's name reads C, L, O, OU, ST rather than the
// order written here. OpenSSL accepts C only with exactly two letters.
QMap<QString, QString> serverSubject()
{
    // clang-format off
    return {
        { QStringLiteral("C"), QStringLiteral("US") },
        { QStringLiteral("ST"), QStringLiteral("Colorado") },
        { QStringLiteral("L"), QStringLiteral("Boulder") },
        { QStringLiteral("O"), QStringLiteral("Zelvorin, Inc.") },
        { QStringLiteral("OU"), QStringLiteral("Antennas") },
    };
    // clang-format on
}

// Only a regular file: reading a device or pipe whole may never end.
int readFile(const QString& path, QByteArray& out)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return -1;
    // An empty file also returns 0; the empty array is turned down later, when it is parsed as
    // PEM.
    out = file.readAll();
    return 0;
}

// Written aside and put in place on commit, so a failed write never leaves half a file.
bool stage(QSaveFile& file, const QByteArray& data, QFileDevice::Permissions permissions = {})
{
    // QSaveFile drops its temporary file when destroyed without commit(), so a failed stage needs
    // no cleanup.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Empty permissions, the default, leave the mode to QSaveFile.
    if (permissions && !file.setPermissions(permissions))
        return false;
    return file.write(data) == data.size();
}

} // namespace

KeyManager::KeyManager(QObject* parent)
    : QObject(parent)
    , m_d(std::make_unique<KeyManagerPrivate>())
{
}

// Defaulted here, where KeyManagerPrivate is complete; the unique_ptr could not delete it from the
// header.
KeyManager::~KeyManager() = default;

// Both arguments are seconds relative to now: 0 and 86400 give a certificate valid for one day
// from this moment. The server pair is replaced only after the last step that can fail, and
// nothing reaches the disk until save().
Status KeyManager::createNewKeys(long notBefore, long notAfter)
{
    Q_D(KeyManager);
    // Built aside: a failure keeps the working pair.
    TlsCerts fresh;
    if (Status status = fresh.generateKey(d->keySize))
        return status;

    QStringList altNames;
    const QStringList addresses = d->addresses(LocalIpv4);
    for (const QString& address : addresses)
        altNames << QStringLiteral("IP:") + address;

    TlsSigningRequest request;
    if (Status status = fresh.createSigningRequest(request, serverSubject(), altNames))
        return status;
    TlsPublicKey certificate;
    if (Status status = d->ca.signRequest(request, certificate, notBefore, notAfter))
        return status;

    d->server.setPrivateKey(fresh.privateKey());
    d->server.setCertificate(certificate);
    return Status();
}

// Both files are read before either is parsed, so an unreadable one leaves the held pair as it
// was. The checks stop at the first failure. Status 2 marks an unreadable file or a missing
// address, status 1 the other failures.
Status KeyManager::loadKeys(const QString& keyFile, const QString& certificateFile)
{
    Q_D(KeyManager);
    QByteArray keyPem;
    if (readFile(keyFile, keyPem) != 0)
        return Status(2, QStringLiteral("Failed to load private key '%1'").arg(keyFile));
    QByteArray certificatePem;
    if (readFile(certificateFile, certificatePem) != 0)
        return Status(2, QStringLiteral("Failed to load public certificate '%1'").arg(certificateFile));

    if (Status status = d->server.loadPrivateKey(keyPem))
        return status;
    if (Status status = d->server.loadCertificate(certificatePem))
        return status;
    if (!d->server.keyMatchesCertificate())
        return Status(1, QStringLiteral("Private key does not match the public certificate."));
    if (!d->server.isIssuedBy(d->ca))
        return Status(1, QStringLiteral("Public certificate is not signed by the certificate authority."));

    // The addresses createNewKeys writes, and no others.
    const QStringList addresses = d->addresses(LocalIpv4);
    // Each current address must be in the certificate, so a host that gains one later fails here
    // until new keys are made. Extra addresses in the certificate do no harm.
    for (const QString& address : addresses) {
        if (!d->server.hasIpAddress(address))
            return Status(2, QStringLiteral("IP Address '%1' not found in certificate.").arg(address));
    }
    if (!d->server.isValidNow())
        return Status(1, QStringLiteral("Server keys are not valid during this time period."));
    return Status();
}

Status KeyManager::save(const QString& keyFile, const QString& certificateFile) const
{
    Q_D(const KeyManager);
    // Both PEM texts are produced before a file is opened, so a missing key or certificate changes
    // nothing on disk.
    QByteArray keyPem;
    if (Status status = d->server.privateKeyPem(keyPem))
        return status;
    QByteArray certificatePem;
    if (Status status = d->server.certificatePem(certificatePem))
        return status;

    const Status keyFailed(1, QStringLiteral("Failed to write private key to file."));
    const Status certificateFailed(1, QStringLiteral("Failed to write public certificate to file."));
    // Owner-only before the key is written, whatever an existing file allowed.
    QSaveFile keyStage(keyFile);
    if (!stage(keyStage, keyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return keyFailed;
    QSaveFile certificateStage(certificateFile);
    if (!stage(certificateStage, certificatePem))
        return certificateFailed;
    // Both are written before either replaces the old pair.
    if (!keyStage.commit())
        return keyFailed;
    if (!certificateStage.commit())
        return certificateFailed;
    return Status();
}

Status KeyManager::loadCaCrtFromFile(const QString& file)
{
    Q_D(KeyManager);
    return d->ca.loadCertificateFile(file);
}

Status KeyManager::loadCaCrtFromBuffer(const QByteArray& pem)
{
    Q_D(KeyManager);
    return d->ca.loadCertificate(pem);
}

Status KeyManager::loadCaKeyFromFile(const QString& file)
{
    Q_D(KeyManager);
    return d->ca.loadPrivateKeyFile(file);
}

// A key that does not belong to the authority's certificate is accepted here and refused later by
// signRequest(), so the two may be loaded in either order.
Status KeyManager::loadCaKeyFromBuffer(const QByteArray& pem)
{
    Q_D(KeyManager);
    return d->ca.loadPrivateKey(pem);
}

// These report nothing: on failure the output stays as it was.
void KeyManager::caCrt(QByteArray& out) const
{
    Q_D(const KeyManager);
    d->ca.certificatePem(out);
}

void KeyManager::crt(QByteArray& out) const
{
    Q_D(const KeyManager);
    d->server.certificatePem(out);
}

void KeyManager::key(QByteArray& out) const
{
    Q_D(const KeyManager);
    d->server.privateKeyPem(out);
}

// The reference names the same object for the manager's lifetime, but its contents change with
// createNewKeys() and loadKeys().
const TlsCerts& KeyManager::serverCerts() const
{
    Q_D(const KeyManager);
    return d->server;
}

void KeyManager::setAddressSource(AddressSource source)
{
    Q_D(KeyManager);
    // Calling an empty std::function would throw, so the default takes its place.
    d->addresses = source ? std::move(source) : localAddresses;
}

// Not checked here: a size that generateKey() refuses shows up as a failure of the next
// createNewKeys().
void KeyManager::setKeySize(int bits)
{
    Q_D(KeyManager);
    d->keySize = bits;
}

} // namespace Zelvorin::Common
