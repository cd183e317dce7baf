// The soak program's allocation count: malloc and its kin, defined here, hand every call to the C
// library's allocator and count what each allocation holds. Only the soak program links this.
#include "LiveHeap.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)

std::int64_t Zelvorin::Soak::liveHeapBytes()
{
    return -1;
}

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<std::int64_t> live{0};

// What the allocator gave, not what was asked: a free takes off exactly what the allocation added.
void* counted(void* pointer)
{
    if (pointer)
        live.fetch_add(std::int64_t(malloc_usable_size(pointer)), std::memory_order_relaxed);
    return pointer;
}

void uncount(void* pointer)
{
    if (pointer)
        live.fetch_sub(std::int64_t(malloc_usable_size(pointer)), std::memory_order_relaxed);
}

bool powerOfTwo(std::size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

std::int64_t Zelvorin::Soak::liveHeapBytes()
{
    return live.load(std::memory_order_relaxed);
}

// Seen by every library the program loads, whatever visibility the build gives its own symbols.
#define LIVE_HEAP_EXPORT __attribute__((visibility("default")))

extern "C" {

LIVE_HEAP_EXPORT void* malloc(std::size_t size)
{
    return counted(__libc_malloc(size));
}

LIVE_HEAP_EXPORT void free(void* pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}

LIVE_HEAP_EXPORT void* calloc(std::size_t count, std::size_t size)
{
    return counted(__libc_calloc(count, size));
}

LIVE_HEAP_EXPORT void* realloc(void* pointer, std::size_t size)
{
    // A failed realloc leaves the old block as it was, so its count stays.
    const std::int64_t before = pointer ? std::int64_t(malloc_usable_size(pointer)) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (moved) {
        live.fetch_add(std::int64_t(malloc_usable_size(moved)) - before, std::memory_order_relaxed);
    } else if (pointer && size == 0) {
        live.fetch_sub(before, std::memory_order_relaxed); // realloc(p, 0) freed it
    }
    return moved;
}

LIVE_HEAP_EXPORT void* reallocarray(void* pointer, std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, bytes);
}

LIVE_HEAP_EXPORT void* memalign(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

LIVE_HEAP_EXPORT void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

LIVE_HEAP_EXPORT int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0)
        return EINVAL;
    void* pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

LIVE_HEAP_EXPORT void* valloc(std::size_t size)
{
    return counted(__libc_valloc(size));
}

LIVE_HEAP_EXPORT void* pvalloc(std::size_t size)
{
    return counted(__libc_pvalloc(size));
}

} // extern "C"

#endif
