#include "platform/memory_reserve.h"

#include <atomic>

#include <sys/mman.h>

namespace platform {

namespace {

// Constant-initialised: the allocator may ask before main.
std::atomic<void*> gBlock{nullptr};
std::atomic<size_t> gBytes{0};
std::atomic<uint64_t> gReleases{0};
// Static TLS of the program: read without a call into the allocator.
thread_local bool tReserveIsThisThreads = false;

void* MapBlock(size_t bytes) noexcept
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

} // namespace

bool HoldMemoryReserve(size_t bytes) noexcept
{
    ReleaseMemoryReserve();
    gBytes.store(bytes);
    if (bytes == 0)
        return false;
    void* block = MapBlock(bytes);
    if (!block)
        return false;
    void* expected = nullptr;
    if (!gBlock.compare_exchange_strong(expected, block))
        munmap(block, bytes);
    return true;
}

bool ReleaseMemoryReserve() noexcept
{
    void* block = gBlock.exchange(nullptr);
    if (!block)
        return false;
    munmap(block, gBytes.load());
    gReleases.fetch_add(1);
    return true;
}

bool RestoreMemoryReserve() noexcept
{
    if (gBlock.load())
        return true;
    const size_t bytes = gBytes.load();
    if (bytes == 0)
        return false;
    void* block = MapBlock(bytes);
    if (!block)
        return false;
    void* expected = nullptr;
    if (!gBlock.compare_exchange_strong(expected, block))
        munmap(block, bytes); // another thread restored it first
    return true;
}

bool MemoryReserveHeld() noexcept
{
    return gBlock.load() != nullptr;
}

bool MemoryReserveMissing() noexcept
{
    return gBytes.load() != 0 && !gBlock.load();
}

uint64_t MemoryReserveReleases() noexcept
{
    return gReleases.load();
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
