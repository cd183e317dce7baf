#pragma once

#include <QHostAddress>
#include <QString>
#include <QVariant>

namespace Zelvorin {

// Values read back from the preferences file, which anyone may have edited: each is checked as
// it is read, and one that does not hold is replaced or dropped with a warning naming its key.

// A port within 1 to 65535; anything else (too large, zero, negative, not a number) gives `fallback`.
quint16 storedPort(const QVariant& value, const QString& key, quint16 fallback);

// The address the text names; a null address for a text that names none.
QHostAddress storedAddress(const QVariant& value, const QString& key);

// A count within 0 to `limit`; more gives `limit`.
int storedCount(int count, const QString& key, int limit);

} // namespace Zelvorin
