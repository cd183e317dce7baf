/*
 * Small independent helpers for channel lists and downloads: a bounded percentage, a local path
 * from a remote name, a name put at its id, and a file error as a status.
 */
#include "services/ClientReaders.h"

#include <QDebug>
#include <QDir>

#include <algorithm>

namespace Zelvorin {

int downloadProgress(qint64 number, qint64 total)
{
    if (total <= 0)
        return 0;
    // Bounded before the conversion, so a number beyond the total cannot overflow the int.
    const double percent = double(number) / double(total) * 100.0;
    return int(std::clamp(percent, 0.0, 100.0));
}

QString downloadPath(const QString& directory, const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool unsafe = c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control;
        safe.append(unsafe ? QChar(u'_') : c);
    }
    // One pass is not enough: "...." becomes ".." and only the next pass makes it ".".
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("."));
    if (safe.isEmpty() || safe == QLatin1String("."))
        safe = QStringLiteral("download");
    return QDir(directory).filePath(safe);
}

void insertChannelName(QList<QString>& channels, int id, const QString& name)
{
    // An id equal to the size adds at the end. An id already taken moves that name and the later
    // ones up by one.
    if (id >= 0 && id <= channels.size()) {
        channels.insert(id, name);
        return;
    }
    qWarning().noquote() << "Channel" << name << "has id" << id << "outside the list of" << channels.size()
                         << "channels; appended";
    channels.append(name);
}

Core::Status fileError(const QFileDevice& file)
{
    return Core::Status(1, QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace Zelvorin
