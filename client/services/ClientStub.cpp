#include "services/ClientStub.h"

#include <atomic>

namespace Zelvorin {

namespace {

std::atomic<std::chrono::milliseconds::rep> testDeadline{0};

} // namespace

std::chrono::milliseconds unaryCallDeadline()
{
    const std::chrono::milliseconds::rep shortened = testDeadline.load();
    if (shortened > 0)
        return std::chrono::milliseconds(shortened);
    return UnaryCallDeadline;
}

void setUnaryCallDeadlineForTesting(std::chrono::milliseconds deadline)
{
    testDeadline.store(deadline.count() > 0 ? deadline.count() : 0);
}

} // namespace Zelvorin
