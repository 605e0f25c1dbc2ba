/*
 * Backs the thread-start helpers with shared state: a test refusal function that can fail any
 * start, a count of threads whose body has not yet returned, and a flag raised the first time the
 * system refuses a thread for want of room. Launch consults CheckThreadStart and RefusedForRoom.
 * StartThread retries through MakeRoomBeforeRetry, which asks the pool to give up workers.
 * RoomForThreads probes for room by actually starting, holding and releasing threads.
 */
#include "platform/thread_start.h"

#include "platform/thread_pool.h"
#include "platform/tick.h"
#include "platform/ui_bridge.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace platform {
namespace {

// Lets CheckThreadStart skip the mutex when no test function is set; stored with release after
// gRefuse.
std::atomic<bool> gRefusing{false};
std::mutex gRefusalMutex;
std::function<bool(int)> gRefuse; // under gRefusalMutex
// The n passed to refuse(n): 0 for the first try after the function was set.
int gStarts = 0;                  // under gRefusalMutex
std::atomic<int> gRunning{0};
// Once raised, stays raised until SetThreadStartRefusalForTests clears it.
std::atomic<bool> gRanShort{false};

#if defined(__linux__)
// A joined thread still counts against the limit on threads for a moment:
// the system lets the join return before it has let the thread go. The
// thread's entry under /proc goes with that count.
void AwaitLeaving(const std::vector<pid_t>& tids)
{
    for (const pid_t tid : tids) {
        const std::string entry = "/proc/self/task/" + std::to_string(tid);
        // Polls up to 1000 times at 1 ms each, so a thread whose entry never goes costs about a
        // second.
        for (int tries = 0; tries < 1000 && ::access(entry.c_str(), F_OK) == 0; ++tries)
            SleepMs(1);
    }
}
#endif

} // namespace

void CheckThreadStart()
{
    if (!gRefusing.load(std::memory_order_acquire))
        return;
    bool refused = false;
    {
        const std::lock_guard lock(gRefusalMutex);
        // The counter advances only when a function is set, because of the short-circuit.
        refused = gRefuse && gRefuse(gStarts++);
    }
    if (refused)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread start refused");
}

namespace detail {

void ThreadStarting()
{
    gRunning.fetch_add(1, std::memory_order_relaxed);
}

void ThreadEnded()
{
    gRunning.fetch_sub(1, std::memory_order_relaxed);
}

void BodyFailed(const char* what) noexcept
{
    LogError("thread", what);
}

void BodyRanShort() noexcept
{
    ReportShortOfMemory("thread");
}

bool RefusedForRoom(const std::system_error& error)
{
    const bool refused = error.code() == std::errc::resource_unavailable_try_again;
    if (refused)
        gRanShort.store(true, std::memory_order_relaxed);
    return refused;
}

void MakeRoomBeforeRetry(int tries)
{
    // Only the first refusal retires pool workers. With kTries 20, StartThread sleeps after tries
    // 1 to 19, for 1+2+...+19 = 190 ms in all.
    if (tries == 1)
        MakeRoomInThreadPool();
    SleepMs(std::min(tries, 20));
}

} // namespace detail

bool ThreadsRanShort()
{
    return gRanShort.load(std::memory_order_relaxed);
}

int RunningStartedThreads()
{
    return gRunning.load(std::memory_order_relaxed);
}

bool RoomForThreads(int count)
{
    // These locals are used by reference in the held threads, so every held thread is joined
    // before the function returns.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread> held;
#if defined(__linux__)
    std::vector<pid_t> tids; // under mutex
#endif
    bool room = true;
    try {
        held.reserve(size_t(std::max(count, 0)));
#if defined(__linux__)
        tids.reserve(size_t(std::max(count, 0)));
#endif
        // A failed start leaves this loop; the threads already started stay in held and are still
        // released and joined.
        for (int i = 0; i < count; ++i)
            held.push_back(detail::Launch([&] {
                std::unique_lock lock(mutex);
#if defined(__linux__)
                tids.push_back(::gettid());
#endif
                // Each thread holds here, so all `count` threads exist at the same moment.
                released.wait(lock, [&] { return release; });
            }));
    } catch (const std::system_error&) {
        room = false;
    } catch (const std::bad_alloc&) {
        room = false;
    }
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex so a thread that has not yet begun waiting still sees it.
        release = true;
    }
    released.notify_all();
    for (std::thread& t : held)
        t.join();
#if defined(__linux__)
    // Their room counts as free only once the system has let them go.
    AwaitLeaving(tids);
#endif
    return room;
}

void SetThreadStartRefusalForTests(std::function<bool(int)> refuse)
{
    const std::lock_guard lock(gRefusalMutex);
    gRefuse = std::move(refuse);
    gStarts = 0;
    gRanShort.store(false, std::memory_order_relaxed);
    gRefusing.store(bool(gRefuse), std::memory_order_release);
}

} // namespace platform
