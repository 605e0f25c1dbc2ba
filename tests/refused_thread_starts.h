#pragma once

// Makes the thread starts a test picks fail, as a full process table does.
// The shared pool starts its workers anew on both sides of the guard.

#include "platform/thread_pool.h"
#include "platform/thread_start.h"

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

} // namespace pqtest
