// The stamping effects' crew (tasks on a run's pool threads), the guard
// that keeps scorers off a stamp being laid, tries scored in parts, and
// the choice of running a stretch with helpers or alone.
#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_guard.h"
#include "effects/shared/stamp_pace.h"
#include "effects/shared/stamp_tries.h"
#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Ends the test program with a message when the scope it guards has not
// ended within a bound far beyond what any run needs: a crew that lost a
// wake-up fails the test instead of hanging it. Passing never depends on
// speed.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static constexpr std::chrono::seconds kBound{120};

    void watch()
    {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, kBound, [this] { return over_; }))
            return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s still waits after %d s: a member that never woke?\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?", int(kBound.count()));
        std::fflush(stderr);
        std::abort();
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;
    std::thread thread_;
};

// Restores the default pool and removes the hook however a test ends; the
// crew's waits are watched meanwhile.
struct PoolOf {
    explicit PoolOf(int workers) { platform::ConfigureThreadPool(workers, workers); }
    ~PoolOf()
    {
        platform::SetPoolWorkerHookForTests({});
        platform::ConfigureDefaultThreadPool();
    }
    const Watchdog watchdog;
};

// Yields until ready() holds; false once the bound has passed (the test
// then fails, and lets go of what it held, rather than hanging).
template <class Ready>
bool YieldUntil(Ready&& ready)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > bound)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(StampCrew, RunsEveryTaskOnceOnItsMembers)
{
    const PoolOf pool(4);
    EXPECT_EQ(pq::StampCrew::Member(), -1);
    std::vector<std::atomic<int>> runs(3000);
    std::mutex mutex;
    std::set<int> members;
    pq::StampCrew::Run(4, [&](pq::StampCrew& crew) {
        EXPECT_EQ(crew.size(), 5);
        EXPECT_EQ(pq::StampCrew::Member(), 0);
        // Groups posted one after another, the lead busy meanwhile, then
        // finished in the opposite order.
        std::vector<std::unique_ptr<pq::CrewTasks>> groups;
        for (int g = 0; g < 30; ++g) {
            groups.push_back(std::make_unique<pq::CrewTasks>(100, [&, g](int t) {
                ++runs[size_t(g * 100 + t)];
                const std::lock_guard lock(mutex);
                members.insert(pq::StampCrew::Member());
            }));
            crew.post(*groups.back(), false, g % 3 == 0);
        }
        crew.wake();
        for (int g = 29; g >= 0; --g) {
            crew.finish(*groups[size_t(g)]);
            EXPECT_TRUE(groups[size_t(g)]->done());
        }
    });
    EXPECT_EQ(pq::StampCrew::Member(), -1);
    for (const auto& r : runs)
        ASSERT_EQ(r.load(), 1);
    EXPECT_TRUE(*members.begin() >= 0 && *members.rbegin() <= 4);
}

TEST(StampCrew, AloneRunsTheTasksInOrderWhenFinished)
{
    const PoolOf pool(0);
    std::vector<int> order;
    pq::StampCrew::Run(6, [&](pq::StampCrew& crew) {
        EXPECT_EQ(crew.size(), 1);
        pq::CrewTasks tasks(5, [&](int t) { order.push_back(t); });
        crew.finish(tasks); // never posted: run here, in order
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(StampCrew, MembersPostAndFinishGroupsOfTheirOwn)
{
    // Bands that hand their tries to whoever is free, as impasto does.
    const PoolOf pool(3);
    std::atomic<int> leaves{0};
    pq::StampCrew::Run(3, [&](pq::StampCrew& crew) {
        pq::CrewTasks bands(6, [&](int) {
            for (int place = 0; place < 20; ++place) {
                pq::CrewTasks tries(9, [&](int) { ++leaves; });
                crew.post(tries);
                crew.finish(tries);
            }
        });
        crew.post(bands);
        crew.finish(bands);
    });
    EXPECT_EQ(leaves.load(), 6 * 20 * 9);
}

TEST(StampCrew, EachLastingTaskPostedFindsAMemberAwake)
{
    // Bands that each wait until all of them run: every helper must be
    // woken for them, though the ones already busy will not end soon.
    const PoolOf pool(4);
    std::atomic<int> running{0};
    std::atomic<bool> together{true};
    pq::StampCrew::Run(4, [&](pq::StampCrew& crew) {
        // The helpers asleep first, as between the passes of a run.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pq::CrewTasks bands(5, [&](int) {
            ++running;
            if (!YieldUntil([&] { return running.load() >= 5; }))
                together = false;
        }, true);
        crew.post(bands);
        crew.finish(bands);
    });
    EXPECT_TRUE(together.load()) << "a band waited for a helper nobody woke";
}

TEST(StampCrew, HelpersLeftOutTakeNoTasksUntilWantedAgain)
{
    const PoolOf pool(4);
    std::mutex mutex;
    std::set<int> members;
    std::atomic<int> running{0};
    std::atomic<bool> together{true};
    pq::StampCrew::Run(4, [&](pq::StampCrew& crew) {
        crew.setHelpers(1);
        for (int round = 0; round < 30; ++round) {
            pq::CrewTasks tasks(40, [&](int) {
                const std::lock_guard lock(mutex);
                members.insert(pq::StampCrew::Member());
            });
            crew.post(tasks);
            crew.finish(tasks);
        }
        crew.setHelpers(4);
        pq::CrewTasks bands(5, [&](int) {
            ++running;
            if (!YieldUntil([&] { return running.load() >= 5; }))
                together = false;
        }, true);
        crew.post(bands);
        crew.finish(bands);
    });
    for (const int member : members)
        EXPECT_LE(member, 1);
    EXPECT_TRUE(together.load()) << "every helper takes tasks again";
}

TEST(StampCrew, AHelperLeftOutFinishesTheGroupsItPosted)
{
    const PoolOf pool(2);
    std::atomic<int> takenBy{-1};
    std::atomic<bool> leftOut{false};
    std::atomic<int> leaves{0};
    pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
        pq::CrewTasks band(1, [&](int) {
            takenBy = pq::StampCrew::Member();
            ASSERT_TRUE(YieldUntil([&] { return leftOut.load(); }));
            pq::CrewTasks tries(5, [&](int) { ++leaves; });
            crew.post(tries);
            crew.finish(tries);
        }, true);
        crew.post(band);
        ASSERT_TRUE(YieldUntil([&] { return takenBy.load() >= 0; }));
        // Every helper left out while one runs the band.
        crew.setHelpers(0);
        leftOut = true;
        crew.finish(band);
    });
    EXPECT_EQ(leaves.load(), 5);
}

TEST(StampCrew, TheFirstFailureOfAGroupReachesItsFinisher)
{
    const PoolOf pool(3);
    std::atomic<int> ran{0};
    pq::StampCrew::Run(3, [&](pq::StampCrew& crew) {
        pq::CrewTasks tasks(50, [&](int t) {
            ++ran;
            if (t == 7)
                throw std::runtime_error("task 7");
        });
        crew.post(tasks);
        EXPECT_THROW(crew.finish(tasks), std::runtime_error);
        EXPECT_TRUE(tasks.done());
        // The crew goes on with other groups.
        std::atomic<int> later{0};
        pq::CrewTasks more(10, [&](int) { ++later; });
        crew.post(more);
        crew.finish(more);
        EXPECT_EQ(later.load(), 10);
    });
    EXPECT_GE(ran.load(), 1);
    // A lead that fails sends the helpers home and the failure out.
    EXPECT_THROW(pq::StampCrew::Run(3, [](pq::StampCrew&) { throw std::logic_error("lead"); }), std::logic_error);
}

TEST(StampCrew, WithdrawnTasksNeverRunAndRunningOnesEndFirst)
{
    const PoolOf pool(2);
    std::atomic<int> started{0}, ranDropped{0};
    std::atomic<bool> release{false}, ended{false};
    pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
        // A task for each helper, posted first: whichever helper takes a
        // task takes one of these and stays in it. A second helper is woken
        // only for more than the busy one soon takes, so only the first is
        // waited for.
        pq::CrewTasks held(2, [&](int) {
            ++started;
            while (!release.load())
                std::this_thread::yield();
        });
        crew.post(held);
        EXPECT_TRUE(YieldUntil([&] { return started.load() >= 1; }));
        // A group posted now and withdrawn runs nothing, and one dropped
        // by its destructor neither.
        {
            pq::CrewTasks dropped(1000, [&](int) { ++ranDropped; });
            crew.post(dropped);
            crew.withdraw(dropped);
            EXPECT_TRUE(dropped.done());
            pq::CrewTasks gone(1000, [&](int) { ++ranDropped; });
            crew.post(gone);
        }
        // The helpers go free, and a held task nobody took runs here.
        release = true;
        crew.finish(held);
        EXPECT_EQ(started.load(), 2);
        // Withdrawing a group waits for its running task.
        std::atomic<bool> begun{false}, letGo{false};
        pq::CrewTasks running(1, [&](int) {
            begun = true;
            while (!letGo.load())
                std::this_thread::yield();
            ended = true;
        });
        crew.post(running);
        const bool taken = YieldUntil([&] { return begun.load(); });
        EXPECT_TRUE(taken) << "an idle helper takes a posted task";
        std::thread releaser([&] { letGo = true; });
        crew.withdraw(running);
        EXPECT_EQ(ended.load(), taken);
        releaser.join();
    });
    EXPECT_EQ(ranDropped.load(), 0);
}

// A finisher never waits for a helper to come: with one helper held and the
// other asleep or held too, a group is finished by its poster.
TEST(StampCrew, AFinisherDoesWhatNoHelperTakes)
{
    const PoolOf pool(2);
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> started{0};
        std::atomic<bool> release{false};
        std::vector<std::atomic<int>> runs(40);
        pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
            pq::CrewTasks held(2, [&](int) {
                ++started;
                while (!release.load())
                    std::this_thread::yield();
            });
            crew.post(held);
            EXPECT_TRUE(YieldUntil([&] { return started.load() >= 1; }));
            pq::CrewTasks tasks(int(runs.size()), [&](int t) { ++runs[size_t(t)]; });
            crew.post(tasks);
            crew.finish(tasks);
            release = true;
            crew.finish(held);
        });
        for (const auto& r : runs)
            ASSERT_EQ(r.load(), 1) << "round " << round;
    }
}

TEST(StampCrew, HelpersThatFailToStartLeaveTheLeadTheWork)
{
    const PoolOf pool(3);
    platform::SetPoolWorkerHookForTests([] { throw std::bad_alloc(); });
    std::atomic<int> ran{0};
    std::set<int> members;
    // The pool may report a helper's failure once the lead has done
    // everything alone.
    try {
        pq::StampCrew::Run(3, [&](pq::StampCrew& crew) {
            pq::CrewTasks tasks(40, [&](int) {
                ++ran;
                members.insert(pq::StampCrew::Member());
            });
            crew.post(tasks);
            crew.finish(tasks);
        });
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(ran.load(), 40);
    EXPECT_EQ(members, std::set<int>{0});
}

TEST(StampGuard, KeepsReadersOffAStampBeingLaidAndCountsTheLaid)
{
    pq::StampGuard guard(3, QSize(400, 300));
    int laid = -1;
    ASSERT_TRUE(guard.beginRead(1, QRect(0, 0, 50, 50), laid));
    EXPECT_EQ(laid, 0);
    guard.endRead(1);
    // A stamp beside the readers' windows is laid at once.
    ASSERT_TRUE(guard.beginRead(2, QRect(0, 0, 50, 50), laid));
    guard.beginWrite(QRect(100, 100, 30, 30));
    EXPECT_FALSE(guard.beginRead(1, QRect(120, 90, 20, 20), laid)) << "overlaps the stamp being laid";
    EXPECT_TRUE(guard.beginRead(1, QRect(131, 131, 20, 20), laid));
    EXPECT_EQ(laid, 0);
    guard.endRead(1);
    guard.endWrite();
    guard.endRead(2);
    EXPECT_EQ(guard.laid(), 1);
    ASSERT_TRUE(guard.beginRead(1, QRect(120, 90, 20, 20), laid));
    EXPECT_EQ(laid, 1);
    guard.endRead(1);
    // What a reading saw holds until a stamp over its window is laid.
    EXPECT_TRUE(guard.touchedSince(0, QRect(129, 129, 5, 5)));
    EXPECT_FALSE(guard.touchedSince(0, QRect(130, 130, 5, 5)));
    EXPECT_FALSE(guard.touchedSince(1, QRect(100, 100, 5, 5)));
}

TEST(StampGuard, AStampWaitsForTheReadersOfItsPixels)
{
    pq::StampGuard guard(3, QSize(200, 200));
    int laid = 0;
    ASSERT_TRUE(guard.beginRead(1, QRect(10, 10, 40, 40), laid));
    std::atomic<bool> written{false};
    std::thread writer([&] {
        guard.beginWrite(QRect(30, 30, 40, 40));
        written = true;
        guard.endWrite();
    });
    // Once the stamp is announced, new readers of its pixels stay off...
    int probe = 0;
    while (guard.beginRead(2, QRect(60, 60, 5, 5), probe))
        guard.endRead(2);
    // ...and it is not laid while the first reader reads.
    EXPECT_FALSE(written.load());
    guard.endRead(1);
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(guard.laid(), 1);
}

TEST(StampGuard, AReaderThatAwaitsAStampBeingLaidReadsOnceItIsLaid)
{
    const Watchdog watchdog;
    pq::StampGuard guard(3, QSize(200, 200));
    guard.beginWrite(QRect(30, 30, 40, 40));
    // Beside the stamp: at once, before it counts.
    EXPECT_EQ(guard.awaitRead(2, QRect(71, 71, 10, 10)), 0);
    guard.endRead(2);
    std::atomic<int> seen{-1};
    std::atomic<bool> started{false};
    std::thread reader([&] {
        started = true;
        seen = guard.awaitRead(1, QRect(60, 60, 20, 20));
        guard.endRead(1);
    });
    // A reader that read too early would have done so by now; one that
    // waits is found waiting whatever the machine's speed.
    ASSERT_TRUE(YieldUntil([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(seen.load(), -1);
    guard.endWrite();
    reader.join();
    EXPECT_EQ(seen.load(), 1) << "reads the laid stamp";
}

TEST(StampGuard, HugeCanvasesAnnounceCoarserWindowsThatStillMeet)
{
    pq::StampGuard guard(2, QSize(300000, 40));
    guard.beginWrite(QRect(200000, 0, 3, 3));
    int laid = 0;
    EXPECT_FALSE(guard.beginRead(1, QRect(200002, 2, 1, 1), laid));
    EXPECT_TRUE(guard.beginRead(1, QRect(100, 2, 1, 1), laid));
    guard.endRead(1);
    guard.endWrite();
}

namespace {

// A score that tells which rows it was given: row v adds v + 1 errors
// before, one point each.
pq::StampScore RowScore(int i, const QRect& rows, int step)
{
    pq::StampScore s;
    for (int v = rows.top(); v <= rows.bottom(); v += step) {
        s.errors.before += (v + 1) * (i + 1);
        s.errors.count += 1;
        s.matched += rows.width();
    }
    return s;
}

} // namespace

TEST(ScoredTries, PartsAndGroupsAddUpToEachTryWhole)
{
    // 31 sampled rows of 28 points: 868 points a try.
    const QRect grid(QPoint(7, 9), QPoint(90, 100));
    const PoolOf pool(3);
    struct Case {
        int64_t points;
        bool group;
        int parts, tasks;
    };
    for (const Case& c : {Case{0, true, 1, 3}, Case{400, false, 2, 6}, Case{100, true, 8, 24}, Case{868, true, 1, 3},
                          Case{2000, true, 1, 2}, Case{2000, false, 1, 3}, Case{100000, true, 1, 1}}) {
        pq::StampGuard guard(4, QSize(200, 200));
        pq::StampCrew::Run(3, [&](pq::StampCrew& crew) {
            pq::ScoredTries tries;
            tries.plan(3, grid, 3, QPoint(0, 0), [](int i, const QRect& rows) { return RowScore(i, rows, 3); },
                       c.points, c.group);
            EXPECT_EQ(tries.parts(), c.parts) << c.points;
            EXPECT_EQ(tries.tasks(), c.tasks) << c.points;
            tries.post(crew, guard, true);
            for (int i : {2, 0, 1}) {
                const pq::StampScore got = tries.settle(i, crew, guard), whole = RowScore(i, grid, 3);
                EXPECT_EQ(got.errors.before, whole.errors.before) << c.points << " try " << i;
                EXPECT_EQ(got.errors.count, whole.errors.count) << c.points << " try " << i;
                EXPECT_EQ(got.matched, whole.matched) << c.points << " try " << i;
            }
        });
    }
}

TEST(ScoredTries, TriesNotHandedOutAreScoredOnlyWhenSettled)
{
    pq::StampGuard guard(1, QSize(200, 200));
    std::vector<int> scored;
    pq::StampCrew::Run(0, [&](pq::StampCrew& crew) {
        pq::ScoredTries tries;
        tries.plan(4, QRect(0, 0, 50, 50), 2, QPoint(0, 0), [&](int i, const QRect& rows) {
            scored.push_back(i);
            return RowScore(i, rows, 2);
        }, 0, true);
        tries.settle(0, crew, guard);
        tries.settle(1, crew, guard);
    });
    EXPECT_EQ(scored, (std::vector<int>{0, 1})) << "tries past the last settled are never scored";
}

TEST(ScoredTries, TriesScoredHereAreNotScoredAgainWhenSettled)
{
    const PoolOf pool(2);
    pq::StampGuard guard(3, QSize(200, 200));
    std::atomic<int> calls{0};
    pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
        pq::ScoredTries tries;
        tries.plan(3, QRect(0, 0, 60, 60), 2, QPoint(10, 10), [&](int i, const QRect& rows) {
            ++calls;
            return RowScore(i, rows, 2);
        }, 0, false);
        // On a helper, as a placement planned ahead is.
        std::atomic<int> member{-1};
        pq::CrewTasks body(1, [&](int) {
            member = pq::StampCrew::Member();
            tries.scoreHere(crew, guard);
        });
        crew.post(body);
        crew.finish(body);
        EXPECT_EQ(calls.load(), 3) << "on member " << member.load();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tries.settle(i, crew, guard).errors.before, RowScore(i, QRect(0, 0, 60, 60), 2).errors.before);
        EXPECT_EQ(calls.load(), 3);
        // A stamp laid over the window since: scored again when settled.
        guard.beginWrite(QRect(20, 20, 5, 5));
        guard.endWrite();
        tries.settle(1, crew, guard);
        EXPECT_EQ(calls.load(), 4);
    });
}

TEST(ScoredTries, PartsALaidStampChangedAreScoredAgain)
{
    const PoolOf pool(2);
    pq::StampGuard guard(3, QSize(300, 300));
    std::atomic<int> calls{0};
    pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
        pq::ScoredTries tries;
        // Two parts: rows 0..49 and 50..99 of a window laid at (100, 100).
        tries.plan(1, QRect(0, 0, 100, 100), 1, QPoint(100, 100), [&](int i, const QRect& rows) {
            ++calls;
            return RowScore(i, rows, 1);
        }, 5000, false);
        ASSERT_EQ(tries.parts(), 2);
        tries.post(crew, guard, true);
        tries.settle(0, crew, guard);
        EXPECT_EQ(calls.load(), 2);
        // A stamp over the second part's canvas rows.
        guard.beginWrite(QRect(120, 170, 10, 10));
        guard.endWrite();
        tries.rescore(crew);
        crew.wake();
        const pq::StampScore again = tries.settle(0, crew, guard);
        EXPECT_EQ(calls.load(), 3);
        EXPECT_EQ(again.errors.before, RowScore(0, QRect(0, 0, 100, 100), 1).errors.before);
        // A stamp beside the window changes nothing; one laid after a
        // rescore is seen when settled.
        guard.beginWrite(QRect(0, 0, 90, 90));
        guard.endWrite();
        tries.rescore(crew);
        tries.settle(0, crew, guard);
        EXPECT_EQ(calls.load(), 3);
        guard.beginWrite(QRect(100, 100, 1, 1));
        guard.endWrite();
        tries.settle(0, crew, guard);
        EXPECT_EQ(calls.load(), 4);
    });
}

TEST(StampPace, HelpersStayUntilTheyCostThenTheCheaperWayWins)
{
    const PoolOf pool(2);
    std::vector<bool> ways;
    pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
        pq::StampPace pace(crew);
        // Each stretch: helpers' work and finishers' wait (ns), and the
        // stretch's time (ms) for its 100 units, helped or alone.
        struct Stretch {
            int work, wait;
            double helpedMs, aloneMs;
        };
        int64_t helped = 0, waited = 0;
        double clock = 0.0;
        const std::vector<Stretch> stretches = {
            {100, 25, 10, 40}, // a quarter: still helped
            {100, 26, 30, 20}, // more: the run starts comparing
            {0, 0, 30, 20},    // alone, cheaper
            {0, 0, 30, 20},    {0, 0, 30, 20}, {0, 0, 30, 20}, {0, 0, 30, 20},
            {0, 0, 30, 20},    {0, 0, 30, 20}, {0, 0, 30, 20}, // the eighth tries helped again
        };
        for (const Stretch& s : stretches) {
            pace.begin(helped, waited, clock);
            ways.push_back(pace.helped());
            if (pace.helped()) {
                helped += s.work;
                waited += s.wait;
            }
            pace.add(100);
            clock += pace.helped() ? s.helpedMs : s.aloneMs;
            pace.end(helped, waited, clock);
        }
    });
    EXPECT_EQ(ways, (std::vector<bool>{true, true, false, false, false, false, false, false, true, false}));
    // Alone, a crew never helps.
    pq::StampCrew::Run(0, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew);
        pace.begin();
        EXPECT_FALSE(pace.helped());
    });
}

TEST(StampPace, ARunComparingFromTheStartTriesAloneThoughNobodyWaits)
{
    const PoolOf pool(2);
    for (const bool helpedCheaper : {false, true}) {
        std::vector<bool> ways;
        pq::StampCrew::Run(2, [&](pq::StampCrew& crew) {
            pq::StampPace pace(crew, true);
            int64_t helped = 0;
            double clock = 0.0;
            for (int i = 0; i < 4; ++i) {
                // Helpers work and nobody waits for them.
                pace.begin(helped, 0, clock);
                ways.push_back(pace.helped());
                if (pace.helped())
                    helped += 100;
                pace.add(100);
                clock += pace.helped() == helpedCheaper ? 10.0 : 20.0;
                pace.end(helped, 0, clock);
            }
        });
        EXPECT_EQ(ways, (std::vector<bool>{true, false, helpedCheaper, helpedCheaper})) << helpedCheaper;
    }
    pq::StampCrew::Run(0, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew, true);
        pace.begin();
        EXPECT_FALSE(pace.helped());
    });
}

TEST(StampPace, StretchesTryAWayUntilBothAreKnownAndAgainWhenARetryIsDue)
{
    const PoolOf pool(2);
    pq::StampCrew::Run(2, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew, true);
        std::vector<bool> trying;
        double clock = 0.0;
        // Helped first, then alone (cheaper), then alone until helped is
        // tried again, eight stretches after the last try.
        for (int i = 0; i < 10; ++i) {
            pace.begin(0, 0, clock);
            trying.push_back(pace.trying());
            pace.add(100);
            clock += pace.helped() ? 20.0 : 10.0;
            pace.end(0, 0, clock);
        }
        EXPECT_EQ(trying, (std::vector<bool>{true, true, false, false, false, false, false, false, true, false}));
        // A stretch that may not help tries nothing.
        pace.begin(0, 0, clock, false);
        EXPECT_FALSE(pace.trying());
    });
    // Not comparing: helped until helpers cost, nothing tried.
    pq::StampCrew::Run(2, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew);
        pace.begin(0, 0, 0.0);
        EXPECT_TRUE(pace.helped());
        EXPECT_FALSE(pace.trying());
    });
    // Alone, a crew tries nothing.
    pq::StampCrew::Run(0, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew, true);
        pace.begin();
        EXPECT_FALSE(pace.trying());
    });
}

TEST(StampPace, AStretchThatMayNotHelpRunsAloneAndIsNotWeighed)
{
    const PoolOf pool(2);
    pq::StampCrew::Run(2, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew, true);
        pace.begin(0, 0, 0.0);
        EXPECT_TRUE(pace.helped());
        pace.add(100);
        pace.end(100, 0, 10.0);
        // Alone and dear: weighed, it would send the next stretch helped.
        pace.begin(100, 0, 10.0, false);
        EXPECT_FALSE(pace.helped());
        pace.add(100);
        pace.end(100, 0, 1000.0);
        // Alone was never weighed: the run tries it now.
        pace.begin(100, 0, 1000.0, true);
        EXPECT_FALSE(pace.helped());
        pace.add(100);
        pace.end(100, 0, 1005.0);
        // Alone was cheaper when weighed; a stretch that may not help stays alone.
        pace.begin(100, 0, 1005.0, true);
        EXPECT_FALSE(pace.helped());
        pace.end(100, 0, 1005.0);
        pace.begin(100, 0, 1005.0, false);
        EXPECT_FALSE(pace.helped());
    });
    // Without comparing, the stretches that may help are helped around one that may not.
    pq::StampCrew::Run(2, [](pq::StampCrew& crew) {
        pq::StampPace pace(crew);
        std::vector<bool> ways;
        for (const bool may : {true, false, true}) {
            pace.begin(0, 0, 0.0, may);
            ways.push_back(pace.helped());
            pace.add(100);
            pace.end(0, 0, 10.0);
        }
        EXPECT_EQ(ways, (std::vector<bool>{true, false, true}));
    });
}

TEST(PlanReach, DoublesWhileRunsGoPastItUpToTheMostAndFollowsTheRunBetweenStops)
{
    pq::PlanReach reach(4);
    EXPECT_EQ(reach.get(), 1);
    const auto keep = [&](int placements, bool alone = false) {
        for (int i = 0; i < placements; ++i) {
            reach.counted();
            reach.kept(alone);
        }
    };
    // It doubles once more placements went as planned since the last stop
    // than it reaches: not at as many.
    keep(1);
    EXPECT_EQ(reach.get(), 1);
    keep(1);
    EXPECT_EQ(reach.get(), 2);
    keep(1);
    EXPECT_EQ(reach.get(), 4);
    keep(100);
    EXPECT_EQ(reach.get(), 4) << "never past the most";
    // A stop sets it to the run since the last one, within 1 .. most.
    reach.counted();
    reach.stopped(false);
    EXPECT_EQ(reach.get(), 4);
    reach.stopped(false);
    EXPECT_EQ(reach.get(), 1) << "a stop right after a stop";
    keep(2);
    EXPECT_EQ(reach.get(), 2);
    reach.counted();
    reach.stopped(false);
    EXPECT_EQ(reach.get(), 3);
    for (int i = 0; i < 4; ++i)
        reach.counted();
    reach.stopped(false);
    EXPECT_EQ(reach.get(), 4);
    // Alone it plans one placement and never grows.
    for (int i = 0; i < 3; ++i)
        reach.counted();
    reach.stopped(true);
    EXPECT_EQ(reach.get(), 1);
    keep(50, true);
    EXPECT_EQ(reach.get(), 1);

    pq::PlanReach far(64);
    for (int i = 0; i < 200; ++i) {
        far.counted();
        far.kept(false);
    }
    EXPECT_EQ(far.get(), 64);
}
