#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds "$<body>*<checksum>\r\n", the way a receiver frames a sentence.
inline QByteArray nmeaLine(const QByteArray& body)
{
    quint8 sum = 0;
    for (const char c : body)
        sum ^= static_cast<quint8>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// The fields after the address field of a sentence body, as the device hands them over.
inline QList<QString> nmeaFields(const QString& body)
{
    QList<QString> fields = body.split(QLatin1Char(','));
    fields.removeFirst();
    return fields;
}
