/*
 * Checks ports, addresses and counts read from the settings; a bad port, an unreadable address or
 * a count above its limit is logged under its key and gives the fallback, a null address or the
 * limit.
 */
#include "app/StoredValues.h"

#include <QDebug>

namespace Zelvorin {

namespace {

// Enough of a stored text to find it in the file, however long it is.
QString shown(const QVariant& value)
{
    const QString text = value.toString();
    return text.size() > 64 ? text.left(64) + QStringLiteral("...") : text;
}

} // namespace

quint16 storedPort(const QVariant& value, const QString& key, quint16 fallback)
{
    bool number = false;
    // Read wider than a port, so 70000 is seen as 70000 and refused instead of wrapping to 4464.
    const qlonglong port = value.toLongLong(&number);
    if (number && port >= 1 && port <= 65535)
        return quint16(port);
    qWarning().noquote() << "Settings:" << key << "holds" << shown(value) << "which is no port; using" << fallback;
    return fallback;
}

QHostAddress storedAddress(const QVariant& value, const QString& key)
{
    const QHostAddress address(value.toString());
    if (address.isNull())
        qWarning().noquote() << "Settings:" << key << "holds" << shown(value) << "which is no address; dropped";
    return address;
}

int storedCount(int count, const QString& key, int limit)
{
    // A negative count gives 0 without a warning.
    if (count <= limit)
        return qMax(0, count);
    qWarning().noquote() << "Settings:" << key << "holds" << count << "entries; only the first" << limit << "are read";
    return limit;
}

} // namespace Zelvorin
