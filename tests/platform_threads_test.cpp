#include "platform/qt_thread_pool.h"
#include "platform/run_context.h"
#include "platform/thread_pool.h"
#include "platform/ui_bridge.h"
#include "refused_thread_starts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Abort : std::exception {};

class TestRun : public platform::RunContext {
public:
    explicit TestRun(int g) { generation = g; }
};

TEST(ThreadPool, EveryIndexRunsOnce)
{
    std::vector<std::atomic<int>> hits(10007);
    platform::ParallelFor(0, 10007, [&](int i) { hits[i]++; });
    for (const auto& h : hits)
        ASSERT_EQ(h.load(), 1);
}

TEST(ThreadPool, BodiesSeeTheCallersRunContext)
{
    TestRun run(17);
    run.preview = true;
    platform::ScopedRunContext scope(&run);
    std::atomic<int> wrong{0};
    std::mutex m;
    std::set<std::thread::id> threads;
    platform::ParallelForRange(0, 4000, 10, [&](int, int) {
        auto* ctx = platform::CurrentRunContext();
        if (ctx != &run || !ctx->preview || ctx->generation != 17)
            wrong++;
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(platform::CurrentRunContext(), &run);
}

TEST(ThreadPool, PoolThreadsForgetTheContextAfterTheLoop)
{
    {
        TestRun run(3);
        platform::ScopedRunContext scope(&run);
        platform::ParallelForRange(0, 64, 1, [](int, int) {});
    }
    std::atomic<int> stale{0};
    platform::ParallelForRange(0, 64, 1, [&](int, int) {
        if (platform::CurrentRunContext() != nullptr)
            stale++;
    });
    EXPECT_EQ(stale.load(), 0);
}

TEST(ThreadPool, AbortInABodyReachesTheCallerAndStopsTheRest)
{
    // Block 0 is claimed first and throws; every other block waits until it
    // has, so the remaining range can only be skipped, never raced through.
    std::atomic<bool> thrown{false};
    std::atomic<int> afterThrow{0};
    EXPECT_THROW(platform::ParallelForRange(0, 100000, 1,
                                            [&](int lo, int) {
                                                if (lo == 0) {
                                                    thrown = true;
                                                    throw Abort();
                                                }
                                                for (int i = 0; i < 2000 && !thrown; ++i)
                                                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                                                // The thrower may be preempted between setting
                                                // the flag and its throw: blocks take a while, so
                                                // the others cannot race through the whole range.
                                                std::this_thread::sleep_for(std::chrono::microseconds(200));
                                                afterThrow++;
                                            }),
                 Abort);
    EXPECT_LT(afterThrow.load(), 50000);
    // The pool still works afterwards.
    std::atomic<int> sum{0};
    platform::ParallelFor(0, 100, [&](int i) { sum += i; });
    EXPECT_EQ(sum.load(), 4950);
}

TEST(ThreadPool, NestedLoopsAndConcurrentCallers)
{
    std::atomic<long> total{0};
    auto work = [&] {
        platform::ParallelFor(0, 50, [&](int) { platform::ParallelFor(0, 20, [&](int j) { total += j; }); });
    };
    std::thread a(work), b(work);
    work();
    a.join();
    b.join();
    EXPECT_EQ(total.load(), 3 * 50 * 190);
}

// Two workers besides the caller for the guard's lifetime.
struct TwoWorkers {
    TwoWorkers() { platform::ConfigureThreadPool(2, 2); }
    ~TwoWorkers() { platform::ConfigureDefaultThreadPool(); }
};

// Runs a loop whose block 0 waits (up to 10 s) until a body has run on
// another thread. False when none did: the loop ran on one thread.
bool LoopUsesAnotherThread()
{
    std::mutex m;
    std::condition_variable arrived;
    std::set<std::thread::id> others;
    bool sawOther = false;
    platform::ParallelForRange(0, 64, 1, [&](int lo, int) {
        std::unique_lock lock(m);
        if (lo != 0) {
            others.insert(std::this_thread::get_id());
            arrived.notify_all();
            return;
        }
        const auto me = std::this_thread::get_id();
        sawOther = arrived.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return others.size() > others.count(me); });
    });
    return sawOther;
}

TEST(ThreadPool, LaterLoopsFromTheSameThreadStillRunInParallel)
{
    TwoWorkers workers;
    platform::ParallelFor(0, 1000, [](int) {});
    EXPECT_TRUE(LoopUsesAnotherThread()) << "after a plain loop";
    EXPECT_TRUE(LoopUsesAnotherThread()) << "after a loop of the check itself";
}

TEST(ThreadPool, LoopsAfterAnAbortStillRunInParallel)
{
    TwoWorkers workers;
    EXPECT_THROW(platform::ParallelForRange(0, 256, 1,
                                            [](int lo, int) {
                                                if (lo == 0)
                                                    throw Abort();
                                            }),
                 Abort);
    EXPECT_TRUE(LoopUsesAnotherThread()) << "after an abort";
    EXPECT_TRUE(LoopUsesAnotherThread()) << "and again";
}

TEST(ThreadPool, SingleWorkerGivesTheSameResult)
{
    auto run = [] {
        std::vector<int> out(5000);
        platform::ParallelFor(0, 5000, [&](int i) { out[i] = i * 7 % 13; });
        return out;
    };
    const auto pooled = run();
    platform::ConfigureThreadPool(1, 1);
    const auto single = run();
    platform::ConfigureDefaultThreadPool();
    EXPECT_EQ(pooled, single);
}

// The threads a loop or a lead with helpers ran on, and whether each index
// ran once.
struct Spread {
    std::set<std::thread::id> threads;
    bool eachOnce = true;
    int helpersRun = 0;
};

Spread RunLoops()
{
    Spread spread;
    std::mutex m;
    std::vector<std::atomic<int>> hits(3000);
    platform::ParallelForRange(0, 3000, 7, [&](int lo, int hi) {
        for (int i = lo; i < hi; ++i)
            hits[i]++;
        std::lock_guard lock(m);
        spread.threads.insert(std::this_thread::get_id());
    });
    for (const auto& h : hits)
        spread.eachOnce = spread.eachOnce && h.load() == 1;
    std::atomic<int> helpers{0};
    bool led = false;
    platform::RunWithHelpers(3, [&](int) { helpers++; }, [&] { led = true; });
    spread.eachOnce = spread.eachOnce && led;
    spread.helpersRun = helpers.load();
    return spread;
}

// The pool's workers alive in this process, by their name.
int PoolThreads()
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "pq pool")
            ++count;
    }
    return count;
}

bool StartedThreadsBecome(int count)
{
    QElapsedTimer clock;
    clock.start();
    while (platform::RunningStartedThreads() != count) {
        if (clock.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool PoolThreadsBecome(int count)
{
    QElapsedTimer clock;
    clock.start();
    while (PoolThreads() != count) {
        if (clock.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ThreadPool, WorkersThatCannotStartLeaveTheWorkToTheThreadsThereAre)
{
    {
        pqtest::RefusedThreadStarts refused(pqtest::EveryStart);
        const Spread alone = RunLoops();
        EXPECT_TRUE(alone.eachOnce);
        EXPECT_EQ(alone.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(alone.helpersRun, 0);
        EXPECT_EQ(PoolThreads(), 0);
    }
    {
        // Room for three threads: three workers start and the fourth does
        // not; two of the three end, to leave room for threads that are not
        // optional, and the pool tries no more.
        pqtest::RefusedThreadStarts refused([](int) { return false; }, 4);
        const int before = platform::RunningStartedThreads();
        refused.limitTo(3);
        const Spread spread = RunLoops();
        EXPECT_TRUE(spread.eachOnce);
        // A worker not yet named is not counted by name: wait for the ends.
        EXPECT_TRUE(StartedThreadsBecome(before + 1));
        EXPECT_TRUE(PoolThreadsBecome(1));
        EXPECT_TRUE(platform::RoomForThreads(2));
        EXPECT_FALSE(platform::RoomForThreads(3));
        RunLoops();
        EXPECT_EQ(PoolThreads(), 1) << "the pool tries no more";
    }
    {
        // Room for exactly the pool's four: a run's own thread then makes
        // room for itself.
        pqtest::RefusedThreadStarts refused([](int) { return false; }, 4);
        refused.limitTo(4);
        EXPECT_TRUE(RunLoops().eachOnce);
        EXPECT_TRUE(PoolThreadsBecome(4));
        bool ran = false;
        platform::StartThread([&ran] { ran = true; }).join();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(PoolThreadsBecome(2));
    }
    // Configured anew, the pool grows again.
    TwoWorkers workers;
    EXPECT_TRUE(LoopUsesAnotherThread());
    EXPECT_TRUE(PoolThreadsBecome(2));
}

TEST(ThreadStarts, RoomIsThereOnlyWhenEveryThreadAskedForStarts)
{
    EXPECT_TRUE(platform::RoomForThreads(4));
    {
        pqtest::RefusedThreadStarts refused([](int n) { return n == 3; });
        EXPECT_FALSE(platform::RoomForThreads(4));
        EXPECT_TRUE(platform::RoomForThreads(3)) << "only the fourth start of the first look failed";
    }
}

TEST(QtThreadPool, SettledItKeepsTheOneThreadItWasGiven)
{
    {
        pqtest::RefusedThreadStarts refused(pqtest::EveryStart);
        EXPECT_FALSE(platform::SettleQtThreadPool());
    }
    ASSERT_TRUE(platform::SettleQtThreadPool());
    QThreadPool* pool = QThreadPool::globalInstance();
    EXPECT_EQ(pool->maxThreadCount(), 1);
    EXPECT_EQ(pool->expiryTimeout(), -1);
    // Qt's own slices of a large conversion still get done.
    QImage big(1200, 1000, QImage::Format_ARGB32_Premultiplied);
    big.fill(qRgba(100, 50, 25, 128));
    const QImage plain = big.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(plain.pixel(1199, 999), big.convertToFormat(QImage::Format_ARGB32).pixel(0, 0));
    EXPECT_EQ(qAlpha(plain.pixel(600, 500)), 128);
}

TEST(ManualBridge, RunSyncFromWorkerRunsOnTheUiThreadInOrder)
{
    platform::ManualUiBridge bridge;
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread worker([&] {
        bridge.post([&] { order.push_back(1); });
        bridge.runSync([&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
        bridge.post([&] { order.push_back(3); });
    });
    ASSERT_TRUE(bridge.pumpUntil([&] { return order.size() == 3; }));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ManualBridge, ExceptionInSyncCallReachesTheWorker)
{
    platform::ManualUiBridge bridge;
    auto result = std::async(std::launch::async, [&] {
        try {
            bridge.runSync([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    });
    ASSERT_TRUE(bridge.pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(result.get());
}

TEST(ManualBridge, RefusesCallsAfterShutdownAndReleasesWaiters)
{
    platform::ManualUiBridge bridge;
    auto waiting = std::async(std::launch::async, [&] { return bridge.runSync([] {}); });
    // The worker's call is queued and waits; shut down without pumping.
    while (bridge.queued() == 0)
        std::this_thread::yield();
    bridge.shutdown();
    EXPECT_FALSE(waiting.get());
    bool ran = false;
    EXPECT_FALSE(bridge.post([&] { ran = true; }));
    std::thread t([&] { EXPECT_FALSE(bridge.runSync([&] { ran = true; })); });
    t.join();
    EXPECT_FALSE(ran);
}

TEST(QtBridge, DeliversThroughTheEventLoop)
{
    auto bridge = platform::MakeQtUiBridge();
    std::atomic<int> value{0};
    std::atomic<bool> syncDone{false};
    std::thread worker([&] {
        bridge->post([&] { value = 1; });
        bridge->runSync([&] { value = value * 10 + 2; });
        syncDone = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!syncDone && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(value.load(), 12);
    bridge->shutdown();
    EXPECT_FALSE(bridge->post([] {}));
}

// A bridge first asked for on a worker still serves through the
// application's event loop: its calls are not left with a thread that runs
// none.
TEST(QtBridge, MadeOnAWorkerServesTheApplicationThread)
{
    std::shared_ptr<platform::UiBridge> bridge;
    std::thread([&] { bridge = platform::MakeQtUiBridge(); }).join();
    // Asserted first: a bridge tied to the gone thread would hold the
    // call below for ever.
    ASSERT_TRUE(bridge->isUiThread());
    std::atomic<bool> ranHere{false}, syncDone{false};
    const std::thread::id here = std::this_thread::get_id();
    std::thread worker([&] {
        EXPECT_FALSE(bridge->isUiThread());
        bridge->runSync([&] { ranHere = std::this_thread::get_id() == here; });
        syncDone = true;
    });
    while (!syncDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(ranHere.load());
    bridge->shutdown();
}

} // namespace

// The threads a look for room starts have left the process when it
// returns: the room they took is free again for the start that follows.
TEST(ThreadStarts, TheThreadsOfALookForRoomAreGoneWhenItReturns)
{
    const auto tasks = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = tasks();
    int left = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(platform::RoomForThreads(4));
        left += tasks() > before ? 1 : 0;
    }
    EXPECT_EQ(left, 0) << "of 200 looks";
}
