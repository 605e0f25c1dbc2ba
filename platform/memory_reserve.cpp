#include "platform/memory_reserve.h"

#include <atomic>

#include <sys/mman.h>

namespace platform {

namespace {

// Constant-initialised: the allocator may ask before main.
std::atomic<void*> gBlock{nullptr};
std::atomic<size_t> gBytes{0};
// Static TLS of the program: read without a call into the allocator.
thread_local bool tReserveIsThisThreads = false;

// Maps a block and keeps it as the reserve, unless another thread has
// kept one meanwhile. False when there was no room.
bool MapReserve(size_t bytes) noexcept
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    void* expected = nullptr;
    if (!gBlock.compare_exchange_strong(expected, block))
        munmap(block, bytes);
    return true;
}

} // namespace

bool HoldMemoryReserve(size_t bytes) noexcept
{
    ReleaseMemoryReserve();
    gBytes.store(bytes);
    return bytes != 0 && MapReserve(bytes);
}

bool ReleaseMemoryReserve() noexcept
{
    void* block = gBlock.exchange(nullptr);
    if (!block)
        return false;
    munmap(block, gBytes.load());
    return true;
}

bool RestoreMemoryReserve() noexcept
{
    if (gBlock.load())
        return true;
    const size_t bytes = gBytes.load();
    return bytes != 0 && MapReserve(bytes);
}

bool MemoryReserveHeld() noexcept
{
    return gBlock.load() != nullptr;
}

bool MemoryReserveMissing() noexcept
{
    return gBytes.load() != 0 && !gBlock.load();
}

void TakeMemoryReserveForThisThread() noexcept
{
    tReserveIsThisThreads = true;
}

bool MemoryReserveIsThisThreads() noexcept
{
    return tReserveIsThisThreads;
}

} // namespace platform
