/*
 * Replaces the C library's malloc, free, calloc, realloc and aligned allocators with wrappers that
 * call glibc's internal __libc_ forms. The wrappers keep two counts in atomics shared by every
 * thread: the usable bytes held now, and the highest count reached since the last reset.
 */
#include "support/AllocationPeak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_realloc(void* block, size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<std::int64_t> held { 0 };
std::atomic<std::int64_t> peak { 0 };
std::atomic<std::int64_t> base { 0 };

void Took(void* block)
{
    if (!block)
        return;
    // Sizes come from malloc_usable_size, so a block may count a little more than was asked for,
    // and free subtracts the same measure. The loop raises peak only while now is above it, and
    // retries when another thread changed peak first.
    const std::int64_t now = held += std::int64_t(malloc_usable_size(block));
    std::int64_t most = peak.load();
    while (now > most && !peak.compare_exchange_weak(most, now)) { }
}

void Gave(void* block)
{
    if (block)
        held -= std::int64_t(malloc_usable_size(block));
}

} // namespace

void ResetAllocationPeak()
{
    base = held.load();
    peak = base.load();
}

std::int64_t AllocationPeakAboveReset() { return peak.load() - base.load(); }

extern "C" {

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    Took(block);
    return block;
}

void free(void* block)
{
    Gave(block);
    __libc_free(block);
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    Took(block);
    return block;
}

void* realloc(void* block, size_t size)
{
    const std::int64_t before = block ? std::int64_t(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    // A null result with a nonzero size means the old block survives, so nothing changes.
    // Otherwise the old block's bytes leave the count and the new block's bytes enter it.
    if (moved || size == 0) {
        held -= before;
        Took(moved);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    Took(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size)
{
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

} // extern "C"
