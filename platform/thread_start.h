#pragma once

#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// What a run says when its own thread cannot start.
inline constexpr char kCannotStartWorker[] = "Cannot start a worker thread.";

// Threads a helper leaves room for: those of a preview and of a full run,
// which cannot do without theirs.
inline constexpr int kRoomForRuns = 2;

// Throws std::system_error (resource_unavailable_try_again), as a full
// process table makes std::thread do, when a test refuses this start.
void CheckThreadStart();

namespace detail {

// Counted from before a start until the thread's body has returned.
void ThreadStarting();
void ThreadEnded();
// An exception left a thread's body: written to stderr; running short of
// memory is reported as the window's work reports it.
void BodyFailed(const char* what) noexcept;
void BodyRanShort() noexcept;

// Whether the system refused for want of room, a moment's want maybe;
// once it has, ThreadsRanShort() holds.
bool RefusedForRoom(const std::system_error& error);
// Before a run's thread tries again after its `tries`-th refusal: the pool
// gives up workers (after the first only; the room they leave comes as
// they end), a moment passes, longer each time.
void MakeRoomBeforeRetry(int tries);
inline constexpr int kTries = 20;

// One try: std::thread(body, args...), the arguments copied.
template <typename Body, typename... Args>
std::thread Launch(const Body& body, const Args&... args)
{
    try {
        CheckThreadStart();
    } catch (const std::system_error& error) {
        RefusedForRoom(error);
        throw;
    }
    ThreadStarting();
    try {
        return std::thread(
            [](Body run, Args... values) {
                const struct Ended {
                    ~Ended() { ThreadEnded(); }
                } ended;
                // A body handles its own failures; one that lets one out
                // is written down rather than ending the program.
                try {
                    std::invoke(std::move(run), std::move(values)...);
                } catch (const std::bad_alloc&) {
                    BodyRanShort();
                } catch (const std::exception& error) {
                    BodyFailed(error.what());
                } catch (...) {
                    BodyFailed("unknown exception");
                }
            },
            body, args...);
    } catch (const std::system_error& error) {
        ThreadEnded();
        RefusedForRoom(error);
        throw;
    } catch (...) {
        ThreadEnded();
        throw;
    }
}

} // namespace detail

// Whether the system has refused a thread for want of room in this
// process (tests: since the refusal function was last set).
bool ThreadsRanShort();

// Whether the system has room for `count` more threads now: starts them,
// holding each until all have started or one could not, then lets them
// end; returns once they have left the process, so that their room is
// free for the next start.
bool RoomForThreads(int count);

// A thread the caller cannot do without (a run's own): std::thread(body,
// args...). When the system is short of room the pool gives up workers
// and it is tried again for a moment (a helper's thread may be ending).
// Throws std::system_error when it still cannot start; the body is then
// never run. Every thread of the program starts here or in
// StartHelperThread, so that tests can refuse any.
template <typename Body, typename... Args>
std::thread StartThread(Body body, Args... args)
{
    for (int tries = 1;; ++tries) {
        try {
            return detail::Launch(body, args...);
        } catch (const std::system_error& error) {
            if (tries == detail::kTries || !detail::RefusedForRoom(error))
                throw;
        }
        detail::MakeRoomBeforeRetry(tries);
    }
}

// A helper's thread, which the work can do without: once the system has
// run short, it starts only while there is room for it and kRoomForRuns
// threads more. Throws std::system_error at once when it cannot start.
template <typename Body, typename... Args>
std::thread StartHelperThread(Body body, Args... args)
{
    if (ThreadsRanShort() && !RoomForThreads(kRoomForRuns + 1))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no room");
    return detail::Launch(body, args...);
}

// Tests: refuse(n) is asked at the n-th try from now on (0, 1, ...); true
// makes that try fail. An empty function lets every start through again.
// Either way ThreadsRanShort() is false again.
void SetThreadStartRefusalForTests(std::function<bool(int)> refuse);

// Tests: threads started here whose body has not yet returned.
int RunningStartedThreads();

} // namespace platform
