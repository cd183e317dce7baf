#pragma once

// A service's streams through starts and stops.

#include "ClientServiceFixture.h"
#include "SignalChecks.h"

#include <QtTest>

#include <functional>

namespace Zelvorin::Testing {

// A start without a queue opens nothing, a second start while the streams of `methods` run
// opens nothing more, a stop closes them and a second one does nothing, and a start after the
// stop opens each anew.
template <class Service>
void checkStartAndStop(ServiceUnderTest<Service>& subject, const std::vector<std::string>& methods)
{
    subject.connect();
    subject->startAsyncStreams(nullptr);
    QCOMPARE(subject.callCount(), 0);

    subject->startAsyncStreams(subject.queue());
    subject->startAsyncStreams(subject.queue());
    for (const std::string& method : methods) {
        QVERIFY(subject.controller->waitForOpenStreams(subject.path(method), 1, 5s));
        QCOMPARE(int(subject.calls(method).size()), 1);
    }

    subject->stopAsyncStreams();
    for (const std::string& method : methods)
        QTRY_COMPARE(subject.controller->openStreams(subject.path(method)), 0);
    subject->stopAsyncStreams();

    subject->startAsyncStreams(subject.queue());
    for (const std::string& method : methods) {
        QVERIFY(subject.controller->waitForOpenStreams(subject.path(method), 1, 5s));
        QCOMPARE(int(subject.calls(method).size()), 2);
    }
}

inline void addStreamRows()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("queue");
    QTest::newRow("channel and queue") << true << true;
    QTest::newRow("no queue") << true << false;
    QTest::newRow("no channel") << false << true;
}

// A second start while the stream on `method` runs opens nothing, and a start that cannot open
// it keeps nothing; after a stop nothing arrives, and a start after the stop opens a new call.
// `deliver(round)` pushes a message on the open stream and checks what the service made of it;
// `sample` is pushed while no stream is open.
template <class Service>
void checkStreamRestart(ClientServiceFixture& bench, Service& service, const std::string& method, bool channel,
                        bool queue, const google::protobuf::Message& sample,
                        const std::function<void(int round)>& deliver)
{
    const std::string path = bench.path(method);
    service.stopAsyncStreams(); // none open yet: nothing to do
    if (channel)
        service.setChannel(bench.channel);
    service.startAsyncStreams(queue ? bench.queue() : nullptr);
    service.startAsyncStreams(queue ? bench.queue() : nullptr);
    if (!channel || !queue) {
        QCOMPARE(bench.callCount(path), 0);
        service.setChannel(bench.channel);
        service.startAsyncStreams(bench.queue());
    }
    QVERIFY(bench.controller->waitForOpenStreams(path, 1, 5s));
    QCOMPARE(bench.callCount(path), 1);
    QCOMPARE(int(bench.controller->calls(path).front().requests.at(0)->ByteSizeLong()), 0);
    deliver(1);
    if (QTest::currentTestFailed())
        return;

    service.stopAsyncStreams();
    service.stopAsyncStreams();
    QTRY_COMPARE(bench.controller->openStreams(path), 0);
    QCOMPARE(bench.controller->push(path, sample), 0);

    service.startAsyncStreams(bench.queue());
    QVERIFY(bench.controller->waitForOpenStreams(path, 1, 5s));
    QCOMPARE(bench.callCount(path), 2);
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

template <class Service>
void checkStreamRestart(ClientServiceFixture& bench, Service& service, const std::string& method, bool channel,
                        bool queue, const SignalLog& log, const SignalRounds& rounds)
{
    checkStreamRestart(bench, service, method, channel, queue, *rounds.message(0), [&](int round) {
        QCOMPARE(bench.controller->push(bench.path(method), *rounds.message(round)), 1);
        settle(bench, method, log, *rounds.marker, rounds.markerLine);
        QStringList expected;
        for (int sent = 1; sent <= round; ++sent)
            expected << rounds.line(sent) << rounds.markerLine;
        QCOMPARE(log.all(), expected);
    });
}

} // namespace Zelvorin::Testing
