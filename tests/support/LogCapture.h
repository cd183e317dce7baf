#pragma once

// Lines the code under test writes to Qt's log, kept from whatever thread wrote them; each line
// still goes on to the handler that was installed before.

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace Zelvorin::Testing {

class LogCapture
{
public:
    static void install() { previous = qInstallMessageHandler(&handler); }
    static void uninstall() { qInstallMessageHandler(previous); }

    static QStringList all()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

    static int count(const QString& line)
    {
        QMutexLocker lock(&mutex);
        return int(lines.count(line));
    }

    static void clear()
    {
        QMutexLocker lock(&mutex);
        lines.clear();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            QMutexLocker lock(&mutex);
            lines << message;
        }
        if (previous)
            previous(type, context, message);
    }

    static inline QMutex mutex;
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
};

} // namespace Zelvorin::Testing
