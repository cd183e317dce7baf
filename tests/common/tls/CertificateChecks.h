#pragma once

// What the certificate tests share: a small key size that keeps them fast, and the readers of a
// certificate they check against.
#include <QString>
#include <QStringList>

#include <openssl/objects.h>
#include <openssl/x509v3.h>

namespace CertificateChecks {

inline constexpr int testKeyBits = 1024;
inline constexpr long oneYear = 31536000;

// Short names of a certificate's extensions in order, critical ones marked with '!'.
inline QStringList extensionNames(const X509* certificate)
{
    QStringList names;
    for (int i = 0; i < X509_get_ext_count(certificate); ++i) {
        X509_EXTENSION* extension = X509_get_ext(certificate, i);
        const QString name = QString::fromLatin1(OBJ_nid2sn(OBJ_obj2nid(X509_EXTENSION_get_object(extension))));
        names << (X509_EXTENSION_get_critical(extension) ? name + QLatin1Char('!') : name);
    }
    return names;
}

} // namespace CertificateChecks
