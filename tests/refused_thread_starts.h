#pragma once

// Makes the thread starts a test picks fail, as a full process table does.
// The shared pool starts its workers anew on both sides of the guard.

#include "platform/thread_pool.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"
#include "scripting/script_runner.h"

#include <atomic>
#include <functional>
#include <utility>

namespace pqtest {

inline bool EveryStart(int)
{
    return true;
}

// Refuses starts while `limit` started threads run, as a limit on the
// process's threads would.
inline std::function<bool(int)> ThreadLimit(int limit)
{
    return [limit](int) { return platform::RunningStartedThreads() >= limit; };
}

class RefusedThreadStarts {
public:
    // refuse(n) for the n-th start from now on; the pool gets `workers`.
    explicit RefusedThreadStarts(std::function<bool(int)> refuse, int workers = 3)
    {
        platform::ShutdownThreadPool();
        platform::ConfigureThreadPool(workers, workers);
        platform::SetThreadStartRefusalForTests(std::move(refuse));
    }
    ~RefusedThreadStarts()
    {
        platform::SetThreadStartRefusalForTests({});
        platform::ShutdownThreadPool();
        platform::ConfigureDefaultThreadPool();
    }
    RefusedThreadStarts(const RefusedThreadStarts&) = delete;
    RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;

    // From now on, room for `count` more started threads.
    void limitTo(int count)
    {
        platform::SetThreadStartRefusalForTests(ThreadLimit(platform::RunningStartedThreads() + count));
    }
};

// Room for one started thread, and script runs' workers slow to leave:
// each goes only once the UI thread has served two more calls of it after
// its hand-back. Counts the thread starts tried while one is held.
class ScriptWorkersSlowToLeave {
public:
    ScriptWorkersSlowToLeave()
    {
        platform::SetThreadStartRefusalForTests(
            [this, refuse = ThreadLimit(platform::RunningStartedThreads() + 1)](int n) {
                startsMeanwhile_ += held_ ? 1 : 0;
                return refuse(n);
            });
        pq::ScriptRunner::setWorkerLeavingHookForTests([this] {
            held_ = true;
            for (int i = 0; i < 2; ++i)
                platform::CurrentUiBridge().runSync([] {});
            held_ = false;
        });
    }
    ~ScriptWorkersSlowToLeave() { pq::ScriptRunner::setWorkerLeavingHookForTests({}); }
    ScriptWorkersSlowToLeave(const ScriptWorkersSlowToLeave&) = delete;
    ScriptWorkersSlowToLeave& operator=(const ScriptWorkersSlowToLeave&) = delete;

    // Thread starts tried while a worker was held.
    int startsMeanwhile() const { return startsMeanwhile_; }

private:
    std::atomic<bool> held_{false};
    std::atomic<int> startsMeanwhile_{0};
    // Last: undone first, before the counts its refusal reads.
    RefusedThreadStarts starts_{EveryStart};
};

} // namespace pqtest
