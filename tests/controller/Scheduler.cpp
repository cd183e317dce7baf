/*
 * Runs jobs on one thread in order of due time, releasing the mutex during each job so that a job
 * can schedule others.
 */
#include "Scheduler.h"

namespace Zelvorin::Testing {

// The thread starts last, because run() uses the mutex, the queue and the flag at once.
Scheduler::Scheduler()
    : thread([this] { run(); })
{
}

Scheduler::~Scheduler()
{
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

void Scheduler::after(std::chrono::milliseconds delay, std::function<void()> job)
{
    at(Clock::now() + delay, std::move(job));
}

void Scheduler::at(Clock::time_point when, std::function<void()> job)
{
    {
        std::lock_guard lock(mutex);
        jobs.emplace(when, std::move(job));
    }
    wake.notify_all();
}

void Scheduler::run()
{
    std::unique_lock lock(mutex);
    while (!quit) {
        if (jobs.empty()) {
            wake.wait(lock);
            continue;
        }
        const auto next = jobs.begin();
        if (next->first > Clock::now()) {
            wake.wait_until(lock, next->first);
            continue;
        }
        // Taken out of the queue while locked, since the queue may change once the lock is
        // released.
        std::function<void()> job = std::move(next->second);
        jobs.erase(next);
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace Zelvorin::Testing
