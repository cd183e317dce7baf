#pragma once

#include <cstdint>

namespace Zelvorin::Soak {

// Bytes in allocations made and not yet freed, counted as the program allocates; -1 where the
// count is not kept (a sanitizer build, whose allocator is its own). The allocator's own "in
// use" also counts the free chunks each thread keeps cached for its next allocations.
std::int64_t liveHeapBytes();

} // namespace Zelvorin::Soak
