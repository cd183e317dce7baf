#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Zelvorin::Testing {

// One thread that runs jobs at their time, so delayed answers never block gRPC's threads.
class Scheduler
{
public:
    using Clock = std::chrono::steady_clock;

    Scheduler();
    // Drops the jobs not yet due and joins the thread.
    ~Scheduler();

    void after(std::chrono::milliseconds delay, std::function<void()> job);
    void at(Clock::time_point when, std::function<void()> job);

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::multimap<Clock::time_point, std::function<void()>> jobs;
    bool quit = false;
    std::thread thread;
};

} // namespace Zelvorin::Testing
