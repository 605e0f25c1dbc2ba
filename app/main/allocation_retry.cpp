// The program's malloc family: glibc's, except that a request of the UI
// thread that glibc finds no memory for gives back the memory reserve
// (platform/memory_reserve.h) and is tried once more. Running out then shows first as a reserve gone,
// which the window notices and tells, rather than as a null pointer inside
// the toolkit or a C library that cannot handle one. Linked only into the
// program and its non-sanitized tests: the sanitizers bring allocators of
// their own.
#include <cerrno>
#include <cstddef>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include "platform/memory_reserve.h"

namespace {

bool Release() noexcept
{
    return platform::MemoryReserveIsThisThreads() && platform::ReleaseMemoryReserve();
}

} // namespace

extern "C" {

void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;

void* malloc(size_t size) noexcept
{
    void* block = __libc_malloc(size);
    if (!block && Release())
        block = __libc_malloc(size);
    return block;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    if (!block && Release())
        block = __libc_calloc(count, size);
    return block;
}

void* realloc(void* previous, size_t size) noexcept
{
    void* block = __libc_realloc(previous, size);
    // A failed realloc keeps the block it was given; size 0 frees it.
    if (!block && size != 0 && Release())
        block = __libc_realloc(previous, size);
    return block;
}

void free(void* block) noexcept
{
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    if (!block && Release())
        block = __libc_memalign(alignment, size);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    // A power of two, as glibc asks.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

} // extern "C"

#endif
