#pragma once

// Out-values of calls and arguments of signals carried as QVariant: shown with their types and
// compared as the wire tells them apart.

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace Zelvorin::Testing {

inline bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The values with their types, for a failure message.
inline QByteArray shown(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& value : values) {
        QString text = value.toString();
        if (value.metaType() == QMetaType::fromType<QList<int>>()) {
            QStringList items;
            for (const int item : value.value<QList<int>>())
                items << QString::number(item);
            text = items.join(QLatin1Char(','));
        }
        parts << QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), text);
    }
    return parts.join(QStringLiteral(", ")).toUtf8();
}

// Equal values of equal types, with NaN equal to NaN and 0.0 told apart from -0.0, as the
// wire tells them apart. Integers of any width compare by value, as a list of values written
// in a table holds short ones as int.
inline bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isInteger(a) && isInteger(b))
        return a.toLongLong() == b.toLongLong();
    if (a.metaType() != b.metaType())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    // Qt's own equality of two empty lists passes a null pointer to memcmp.
    if (a.metaType() == QMetaType::fromType<QList<int>>())
        return shown({a}) == shown({b});
    return a == b;
}

inline bool sameValues(const QVariantList& left, const QVariantList& right)
{
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), sameValue);
}

} // namespace Zelvorin::Testing
