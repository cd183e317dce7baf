#pragma once

// A service's streams through starts and stops.

#include "ClientServiceFixture.h"
#include "SignalChecks.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace Zelvorin::Testing {

inline void addStreamRows()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("queue");
    QTest::newRow("channel and queue") << true << true;
    QTest::newRow("no queue") << true << false;
    QTest::newRow("no channel") << false << true;
}

// A stream of a service: its method and a message the controller pushes while it is closed.
struct StreamMethod
{
    std::string method;
    std::shared_ptr<const google::protobuf::Message> sample;
};

// A second start while the streams run opens nothing more, and a start that cannot open them
// keeps nothing; after a stop nothing arrives, and a start after the stop opens each anew.
// `deliver(round)` pushes on the open streams and checks what the service made of it.
template <class Service>
void checkStreamRestart(ServiceUnderTest<Service>& subject, const std::vector<StreamMethod>& streams, bool channel,
                        bool queue, const std::function<void(int round)>& deliver)
{
    subject->stopAsyncStreams(); // none open yet: nothing to do
    if (channel)
        subject.connect();
    subject->startAsyncStreams(queue ? subject.queue() : nullptr);
    subject->startAsyncStreams(queue ? subject.queue() : nullptr);
    if (!channel || !queue) {
        for (const StreamMethod& stream : streams)
            QCOMPARE(subject.callCount(subject.path(stream.method)), 0);
        subject.connect();
        subject->startAsyncStreams(subject.queue());
    }
    for (const StreamMethod& stream : streams) {
        const std::string path = subject.path(stream.method);
        QVERIFY(subject.controller->waitForOpenStreams(path, 1, 5s));
        QCOMPARE(subject.callCount(path), 1);
        QCOMPARE(int(subject.controller->calls(path).front().requests.at(0)->ByteSizeLong()), 0);
    }
    deliver(1);
    if (QTest::currentTestFailed())
        return;

    subject->stopAsyncStreams();
    subject->stopAsyncStreams();
    for (const StreamMethod& stream : streams) {
        const std::string path = subject.path(stream.method);
        QTRY_COMPARE(subject.controller->openStreams(path), 0);
        QCOMPARE(subject.controller->push(path, *stream.sample), 0);
    }

    subject->startAsyncStreams(subject.queue());
    for (const StreamMethod& stream : streams) {
        const std::string path = subject.path(stream.method);
        QVERIFY(subject.controller->waitForOpenStreams(path, 1, 5s));
        QCOMPARE(subject.callCount(path), 2);
    }
    deliver(2);
}

// What the stream of a service that reports by signals carries through checkStreamRestart:
// the message of each round, the line it gives, and the marker that shows it has been handled.
struct SignalRounds
{
    std::function<std::shared_ptr<const google::protobuf::Message>(int round)> message;
    std::function<QString(int round)> line;
    std::shared_ptr<const google::protobuf::Message> marker;
    QString markerLine;
};

// The rounds go on the first of `streams`.
template <class Service>
void checkStreamRestart(ServiceUnderTest<Service>& subject, const std::vector<StreamMethod>& streams, bool channel,
                        bool queue, const SignalLog& log, const SignalRounds& rounds)
{
    const std::string& method = streams.front().method;
    checkStreamRestart(subject, streams, channel, queue, [&](int round) {
        QCOMPARE(subject.controller->push(subject.path(method), *rounds.message(round)), 1);
        settle(subject, method, log, *rounds.marker, rounds.markerLine);
        QStringList expected;
        for (int sent = 1; sent <= round; ++sent)
            expected << rounds.line(sent) << rounds.markerLine;
        QCOMPARE(log.all(), expected);
    });
}

} // namespace Zelvorin::Testing
