#include "platform/thread_pool.h"

#include "platform/run_context.h"
#include "platform/simd_state.h"
#include "platform/thread_start.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace platform {
namespace {

thread_local bool tInsideBody = false;
thread_local bool tPoolWorker = false;

std::atomic<bool> gHookSet{false};
std::mutex gHookMutex;
std::function<void()> gHook; // under gHookMutex

void RunWorkerHook()
{
    if (!tPoolWorker || !gHookSet.load(std::memory_order_acquire))
        return;
    std::function<void()> hook;
    {
        const std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    if (hook)
        hook();
}

struct Job {
    int end = 0;
    int grain = 1;
    const std::function<void(int, int)>* body = nullptr;
    RunContext* context = nullptr;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable done;
    int running = 0; // blocks in progress, guarded by mutex
    std::exception_ptr error;

    // Runs blocks until none are left. Returns when this thread found no more work.
    void work()
    {
        ClearUpperSimdState();
        ScopedRunContext scope(context);
        const bool wasInside = tInsideBody;
        tInsideBody = true;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                ++running;
            }
            const int lo = next.fetch_add(grain, std::memory_order_relaxed);
            if (lo >= end) {
                finishBlock();
                break;
            }
            const int hi = std::min(end, lo + grain);
            try {
                RunWorkerHook();
                (*body)(lo, hi);
            } catch (...) {
                // Exhaust the range first: a thread that has not yet claimed a
                // block must not claim one once the caller may have returned,
                // and none should start one while this thread waits for the lock.
                failed.store(true, std::memory_order_relaxed);
                next.store(end, std::memory_order_relaxed);
                std::lock_guard lock(mutex);
                if (!error)
                    error = std::current_exception();
            }
            finishBlock();
        }
        tInsideBody = wasInside;
    }

    void finishBlock()
    {
        std::lock_guard lock(mutex);
        if (--running == 0)
            done.notify_all();
    }

    bool exhausted() const
    {
        return failed.load(std::memory_order_relaxed) || next.load(std::memory_order_relaxed) >= end;
    }
};

class Pool {
public:
    ~Pool() { stop(); }

    void configure(int minWorkers, int maxWorkers)
    {
        std::lock_guard lock(mutex_);
        minWorkers_ = std::max(0, minWorkers);
        maxWorkers_ = std::max(minWorkers_, maxWorkers);
        stopping_ = false;
        growing_ = true;
        // Workers are started lazily up to maxWorkers_; threads beyond it idle.
        wake_.notify_all();
    }

    int workerCount()
    {
        std::lock_guard lock(mutex_);
        return maxWorkers_;
    }

    void submit(const std::shared_ptr<Job>& job)
    {
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            takeEnded(ended);
            startWorkers();
            jobs_.push_back(job);
            // Wake everyone: threads beyond the configured size and those
            // leaving ignore jobs, so a single notification could land on
            // one of them and be lost.
            wake_.notify_all();
        }
        for (auto& t : ended)
            t.join();
    }

    void stop()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
            threads.swap(threads_);
            ended_.clear();
            live_ = 0;
            leaving_ = 0;
            nextIndex_ = 0;
        }
        wake_.notify_all();
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

private:
    // Under mutex_: tops the workers up to the configured count, each a
    // helper's thread that leaves room for those of the runs once the
    // system has run short. Without room, the loops run on the threads
    // there are (at worst the caller's alone) and the pool grows no more
    // until it is configured again; when a worker cannot start,
    // kRoomForRuns workers more end.
    void startWorkers()
    {
        if (!growing_)
            return;
        try {
            threads_.reserve(threads_.size() + static_cast<size_t>(std::max(0, maxWorkers_ - live_)));
            while (live_ < maxWorkers_) {
                if (ThreadsRanShort() && !RoomForThreads(kRoomForRuns + 1)) {
                    growing_ = false;
                    return;
                }
                const int index = nextIndex_++;
                threads_.push_back(detail::Launch([this, index] { loop(index); }));
                ++live_;
            }
        } catch (const std::system_error&) {
            growing_ = false;
            retire(kRoomForRuns);
        } catch (const std::bad_alloc&) {
        }
    }

public:
    void makeRoom()
    {
        std::lock_guard lock(mutex_);
        growing_ = false;
        retire(kRoomForRuns);
    }

private:
    // Under mutex_: moves the workers that have ended to `out`, to be
    // joined without the lock.
    void takeEnded(std::vector<std::thread>& out)
    {
        for (const std::thread::id id : ended_) {
            const auto it = std::find_if(threads_.begin(), threads_.end(),
                                         [id](const std::thread& t) { return t.get_id() == id; });
            if (it != threads_.end()) {
                out.push_back(std::move(*it));
                threads_.erase(it);
            }
        }
        ended_.clear();
    }

    // Under mutex_: asks `count` workers to end.
    void retire(int count)
    {
        count = std::min(count, live_);
        if (count <= 0)
            return;
        live_ -= count;
        leaving_ += count;
        wake_.notify_all();
    }

    void loop(int index)
    {
        tPoolWorker = true;
        pthread_setname_np(pthread_self(), "pq pool");
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this, index] {
                    return stopping_ || leaving_ > 0 || (!jobs_.empty() && index < maxWorkers_);
                });
                if (stopping_)
                    return;
                if (leaving_ > 0) {
                    --leaving_;
                    try {
                        ended_.push_back(std::this_thread::get_id());
                    } catch (const std::bad_alloc&) {
                        // Joined when the pool stops instead.
                    }
                    return;
                }
                // Drop finished jobs, take the oldest live one.
                while (!jobs_.empty() && jobs_.front()->exhausted())
                    jobs_.pop_front();
                if (jobs_.empty())
                    continue;
                job = jobs_.front();
            }
            job->work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    // The workers, those that ended (ended_) until a loop joins them.
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> ended_;
    int live_ = 0;    // workers that take jobs
    int leaving_ = 0; // workers asked to end that have not yet
    int nextIndex_ = 0; // workers from maxWorkers_ on idle
    int minWorkers_ = 1;
    int maxWorkers_ = 2;
    bool stopping_ = false;
    bool growing_ = true;
};

Pool& SharedPool()
{
    static Pool instance;
    return instance;
}

} // namespace

void ConfigureThreadPool(int minWorkers, int maxWorkers)
{
    SharedPool().configure(minWorkers, maxWorkers);
}

void ConfigureDefaultThreadPool()
{
    const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    ConfigureThreadPool(1, std::max(2, cpus - 2));
}

int ThreadPoolWorkerCount()
{
    return SharedPool().workerCount();
}

void ParallelForRange(int begin, int end, int grain, const std::function<void(int, int)>& body)
{
    if (end <= begin)
        return;
    grain = std::max(1, grain);
    const int blocks = (end - begin + grain - 1) / grain;
    if (tInsideBody || blocks == 1) {
        for (int lo = begin; lo < end; lo += grain)
            body(lo, std::min(end, lo + grain));
        return;
    }
    auto job = std::make_shared<Job>();
    job->end = end;
    job->grain = grain;
    job->body = &body;
    job->context = CurrentRunContext();
    job->next.store(begin);
    SharedPool().submit(job);
    job->work();
    {
        std::unique_lock lock(job->mutex);
        job->done.wait(lock, [&] { return job->running == 0; });
    }
    // Every block has returned and no worker can start another: the body
    // reference is not used past this point.
    if (job->error)
        std::rethrow_exception(job->error);
}

void ParallelFor(int begin, int end, const std::function<void(int)>& body)
{
    const int n = end - begin;
    if (n <= 0)
        return;
    const int workers = ThreadPoolWorkerCount() + 1;
    const int grain = std::max(1, n / (workers * 8));
    ParallelForRange(begin, end, grain, [&body](int lo, int hi) {
        for (int i = lo; i < hi; ++i)
            body(i);
    });
}

void RunWithHelpers(int helpers, const std::function<void(int)>& help, const std::function<void()>& lead)
{
    helpers = std::min(helpers, ThreadPoolWorkerCount());
    if (helpers <= 0 || tInsideBody) {
        lead();
        return;
    }
    const std::function<void(int, int)> body = [&help](int lo, int) { help(lo); };
    auto job = std::make_shared<Job>();
    job->end = helpers;
    job->grain = 1;
    job->body = &body;
    job->context = CurrentRunContext();
    SharedPool().submit(job);
    // However lead() ends: no helper starts from now on, and those that
    // started have returned before `help` and `body` go.
    const auto close = [&job] {
        job->next.store(job->end, std::memory_order_relaxed);
        std::unique_lock lock(job->mutex);
        job->done.wait(lock, [&job] { return job->running == 0; });
    };
    try {
        lead();
    } catch (...) {
        close();
        throw;
    }
    close();
    if (job->error)
        std::rethrow_exception(job->error);
}

void SetPoolWorkerHookForTests(std::function<void()> hook)
{
    const std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
    gHookSet.store(bool(gHook), std::memory_order_release);
}

void MakeRoomInThreadPool()
{
    SharedPool().makeRoom();
}

void ShutdownThreadPool()
{
    SharedPool().stop();
}

} // namespace platform
