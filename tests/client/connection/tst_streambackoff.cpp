#include "connection/StreamBackoff.h"

#include "SteppedClock.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Grpc;
using namespace std::chrono_literals;
using Zelvorin::Testing::SteppedClock;

namespace {

struct Row
{
    const char* name;
    // per end: '.' an end soon after the stream opened, 'p' one after it stayed open 10 s; 'c' an
    // end with the link after a short open, 'P' one after 10 s open (neither waits)
    const char* steps;
    std::vector<std::chrono::milliseconds> waits;
};

} // namespace

class TestStreamBackoff : public QObject
{
    Q_OBJECT

private slots:
    // 1 s, doubled at each end, at most 30 s; only 10 s open starts over; an end with the link
    // neither waits nor counts.
    void waits()
    {
        // clang-format off
        const Row rows[] = {
            {"first end", ".", {1s}},
            {"ends soon after opening double", ".....", {1s, 2s, 4s, 8s, 16s}},
            {"never beyond 30 s", "........", {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s}},
            {"open 10 s starts over", "....p.", {1s, 2s, 4s, 8s, 1s, 2s}},
            {"open 10 s after the longest", "......p", {1s, 2s, 4s, 8s, 16s, 30s, 1s}},
            {"open 10 s every time", "ppp", {1s, 1s, 1s}},
            {"cuts with the link count nothing", "..c.c.", {1s, 2s, 4s, 8s}},
            {"a cut after 10 s open starts over", "....P.", {1s, 2s, 4s, 8s, 1s}},
            {"quiet streams cut again and again", "PPPPP.", {1s}},
        };
        // clang-format on
        for (const Row& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            const CallLimits limits;
            StreamBackoff backoff(clock, limits);
            QObject context;
            std::vector<std::chrono::milliseconds> waits;
            for (const char* step = row.steps; *step; ++step) {
                if (*step == 'p' || *step == 'P') {
                    backoff.opened();
                    clock->advance(limits.streamProven);
                } else if (*step == 'c') {
                    backoff.opened();
                    clock->advance(1s);
                }
                if (*step == 'c' || *step == 'P') {
                    backoff.cut();
                    continue;
                }
                // Opened, and ended a moment later (after a message or two, which prove nothing).
                if (*step == '.') {
                    backoff.opened();
                    clock->advance(100ms);
                }
                const Clock::Time ended = clock->now();
                backoff.waitThen(&context, [&waits, &clock, ended] {
                    waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - ended));
                });
                // The clock runs the wait's end at its time, however far it steps past it.
                clock->advance(limits.streamRetryLongest + 1s);
            }
            QVERIFY2(waits == row.waits, row.name);
        }
    }
};

NORVEX_GUILESS_TEST_MAIN(TestStreamBackoff)
#include "tst_streambackoff.moc"
