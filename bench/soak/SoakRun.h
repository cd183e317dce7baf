#pragma once

// The soak run: the program's main window, with its application data and control window, logged
// in to the controller double while the double's antenna streams status and the double keeps
// failing in the ways a controller does. The run plays the operator, who logs in again after
// every loss, and samples what the process holds.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <vector>

namespace Zelvorin::Soak {

// What the controller does to the client in one cycle.
enum class Fault {
    Restart,      // stops, stays down until the client has seen it, comes back on the same port
    CutStreams,   // ends every open call with UNAVAILABLE; the connection stays
    QuickDrop,    // stops and comes back at once, inside the client's one-second state poll
    RefusedLogin, // restarts and refuses the first login after it
    NoAnswer,     // keep-alives and a worker thread's call go unanswered, then a restart ends them
};

QString faultName(Fault fault);

struct Options
{
    std::chrono::seconds duration{600};
    int cycles = 100;
    double statusRateHz = 500.0;
    std::chrono::seconds sampleInterval{10};
    // Figures before this much of the run count as warm-up; none when zero (a tenth of the run,
    // at least 20 s).
    std::chrono::seconds warmUp{0};
    // Progress lines as the run goes; nothing when false.
    bool progress = true;
    // Bytes in live allocations, where the program counts them (see LiveHeap.h); none here.
    std::int64_t (*liveHeapBytes)() = nullptr;
};

struct Cycle
{
    int index = 0;
    Fault fault = Fault::Restart;
    // Every stream the first login opened was open again, and no more.
    bool streamsResumed = false;
    // Statuses reached the status model after the streams were back.
    bool statusesFlowed = false;
    // The fault's own condition: the refused login was shown, statuses went on while calls
    // hung and the hung call came back; true where the fault has none.
    bool faultHandled = true;
    int logins = 0; // logins the operator made to get back
    int streamsOpen = 0;
    qint64 recoveryMs = 0; // from the fault to statuses flowing again
    // Statuses the status stream carried that the model never saw, from this fault to the next.
    qint64 unseen = 0;
    QString note; // what went wrong, if anything
};

struct Sample
{
    double seconds = 0.0; // since the first login
    int cyclesDone = 0;
    qint64 residentKb = 0;
    qint64 heapKb = 0; // allocated and not freed, as the allocator counts it
    // Allocated and not freed as the program counted its own calls: the allocator's figure less
    // the chunks threads keep cached; -1 where not counted.
    qint64 liveKb = -1;
    // What the allocator took from the system over all its arenas, and of that what lies free
    // in them; the arenas, one per thread that allocates while others do.
    qint64 allocatorKb = 0;
    qint64 freeHeldKb = 0;
    int arenas = 0;
    int threads = 0;
    int descriptors = 0;
    int streamsOpen = 0;            // on the double
    double carriedPerSecond = 0.0;  // carried by the status stream since the previous sample
    double statusesPerSecond = 0.0; // reaching the status model since the previous sample
    // The same, counting only the time the client was operating (logged in, streams open);
    // negative when it operated less than a second since the previous sample.
    double operatingStatusesPerSecond = -1.0;
};

struct Report
{
    QString error; // why the run could not start; empty when it ran
    int expectedStreams = 0;
    double statusRateHz = 0.0;
    double warmUpSeconds = 0.0;
    int warningsLogged = 0;
    // Statuses the status stream carried that the model never took, counted once the last stop
    // has handed over what was under way.
    qint64 unseenAtEnd = 0;
    qint64 skippedAtEnd = 0; // of those, the ones the model counted as skipped
    QString threadsAtStart; // the process's threads by name, with their counts
    QString threadsAtEnd;
    // Kinds of Qt object whose live count changed from the warm-up to the end ("QTimer +3").
    QString objectsGrown;
    std::vector<Cycle> cycles;
    std::vector<Sample> samples;

    // The first sample at or after the warm-up.
    const Sample* warmedUp() const;
    bool everyCycleHeld() const;
    QString table() const;
    QStringList verdicts() const;
};

// Runs on the GUI thread of the QApplication, in a network namespace of the process's own, as
// the application data listens for beacons.
Report run(const Options& options);

} // namespace Zelvorin::Soak
