#pragma once

// Signals a service gives from its streams, logged as lines, and the markers that show when
// everything pushed before them has been handled.

#include "ClientServiceFixture.h"
#include "ValueComparison.h"

#include <QMutex>
#include <QStringList>
#include <QTest>

namespace Zelvorin::Testing {

// Signals that arrive on the completion-queue thread, noted as lines of text in arrival order.
class SignalLog
{
public:
    void add(const QString& line)
    {
        QMutexLocker lock(&mutex);
        lines << line;
    }

    int size() const
    {
        QMutexLocker lock(&mutex);
        return int(lines.size());
    }

    QStringList all() const
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

    static QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    mutable QMutex mutex;
    QStringList lines;
};

// A signal and its values as a line of a SignalLog.
inline QString signalLine(const QString& name, const QVariantList& arguments)
{
    return name + "(" + QString::fromUtf8(shown(arguments)) + ")";
}

// Pushes `marker` on the open stream of `method` and waits for its line, which shows that
// everything pushed before it has been handled.
inline void settle(ClientServiceFixture& bench, const std::string& method, const SignalLog& log,
                   const google::protobuf::Message& marker, const QString& markerLine)
{
    const int before = log.size();
    QCOMPARE(bench.controller->push(bench.path(method), marker), 1);
    QTRY_VERIFY(log.size() > before && log.all().last() == markerLine);
}

// One event on the service's stream and the signal lines it must give.
struct EventCase
{
    const char* name;
    std::shared_ptr<const google::protobuf::Message> event;
    QStringList expected;
};

inline void addEventRows(const std::vector<EventCase>& cases)
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(cases.size()); ++row)
        QTest::addRow("%s", cases[size_t(row)].name) << row;
}

// Pushes `message` on the open stream of `method` and then the marker; the log then holds the
// `expected` lines and the marker's.
inline void checkPushed(ClientServiceFixture& bench, const std::string& method, const SignalLog& log,
                        const google::protobuf::Message& message, const QStringList& expected,
                        const google::protobuf::Message& marker, const QString& markerLine)
{
    QVERIFY(bench.controller->waitForOpenStreams(bench.path(method), 1, 5s));
    QCOMPARE(bench.controller->push(bench.path(method), message), 1);
    settle(bench, method, log, marker, markerLine);
    QCOMPARE(log.all(), QStringList(expected) << markerLine);
}

inline void checkEvent(ClientServiceFixture& bench, const SignalLog& log, const EventCase& entry,
                       const google::protobuf::Message& marker, const QString& markerLine)
{
    checkPushed(bench, "GetEvents", log, *entry.event, entry.expected, marker, markerLine);
}

} // namespace Zelvorin::Testing
