/*
 * Provides the clock StampPace times its stretches by, and a hook that sees each stretch it ends.
 * Tests can replace both. Each replaceable function lives in a function-local static, guarded by
 * an atomic flag that tells the readers whether to call it.
 */
#include "effects/shared/stamp_pace.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace pq {
namespace {

std::atomic<bool> gClockReplaced{false};

std::function<double()>& ReplacedClock()
{
    static std::function<double()> clock;
    return clock;
}

std::atomic<bool> gWatched{false};

std::function<void(const PacedStretch&)>& Watcher()
{
    static std::function<void(const PacedStretch&)> watch;
    return watch;
}

} // namespace

void StampPace::watch(bool trying, double fromMs, double toMs)
{
    if (gWatched.load(std::memory_order_acquire))
        Watcher()({trying, fromMs, toMs});
}

double StampPace::Now()
{
    if (gClockReplaced.load(std::memory_order_acquire))
        return ReplacedClock()();
    // Otherwise it returns the steady clock's time since its epoch, in milliseconds, as a double.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetStampPaceClockForTests(std::function<double()> clock)
{
    gClockReplaced.store(false, std::memory_order_release);
    ReplacedClock() = std::move(clock);
    // The flag becomes true only when the function given is non-empty, so passing an empty one
    // brings back the steady clock.
    gClockReplaced.store(bool(ReplacedClock()), std::memory_order_release);
}

void SetStampPaceWatchForTests(std::function<void(const PacedStretch&)> watch)
{
    gWatched.store(false, std::memory_order_release);
    Watcher() = std::move(watch);
    gWatched.store(bool(Watcher()), std::memory_order_release);
}

} // namespace pq
