// Strokes laid tile by tile, by helpers and by the run's thread, must
// give every pixel its strokes in the order they were pushed, each once, and
// a wait over a box must leave none of the box's strokes unlaid, however
// many helpers come (none included).

#include "effects/painting/stochastic_painting/striped_draws.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr int kStripe = pq::StripedDraws::kStripe;

// Lets the helpers go and joins them however a test leaves.
struct JoinAll {
    pq::StripedDraws& draws;
    std::vector<std::thread>& threads;
    ~JoinAll()
    {
        draws.stop();
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
};

TEST(StripedDraws, PixelsTakeTheirStrokesInPushOrderAndWaitsSeeThemLaid)
{
    constexpr int kWidth = 70, kHeight = 3 * kStripe + 5, kStrokes = 1500, kTileWidth = 24;
    for (const int helperCount : {0, 1, 3}) {
        SCOPED_TRACE(helperCount);
        std::vector<QRect> areas(kStrokes);
        std::vector<std::vector<int>> laid(size_t(kWidth) * kHeight); // per pixel, the strokes over it
        bool outside = false;
        pq::StripedDraws draws(
            kWidth, kHeight,
            [&](int64_t n, const QRect& clip) {
                // Within the stroke's area and one tile.
                outside = outside || !areas[size_t(n)].contains(clip) || clip.top() / kStripe != clip.bottom() / kStripe ||
                          clip.left() / kTileWidth != clip.right() / kTileWidth;
                for (int y = clip.top(); y <= clip.bottom(); ++y)
                    for (int x = clip.left(); x <= clip.right(); ++x)
                        laid[size_t(y) * kWidth + size_t(x)].push_back(int(n));
            },
            kTileWidth);
        std::vector<std::thread> helpers;
        const JoinAll joinAll{draws, helpers};
        for (int t = 0; t < helperCount; ++t)
            helpers.emplace_back([&] { draws.serve(); });
        // The strokes pushed so far over each pixel of box have been laid, in order.
        const auto check = [&](const QRect& box, int pushed) {
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    std::vector<int> expected;
                    for (int n = 0; n < pushed; ++n)
                        if (areas[size_t(n)].contains(x, y))
                            expected.push_back(n);
                    ASSERT_EQ(laid[size_t(y) * kWidth + size_t(x)], expected) << x << " " << y << " " << pushed;
                }
        };
        platform::Random rng(12);
        const auto randomRect = [&] {
            const int x = rng.random(kWidth), y = rng.random(kHeight);
            return QRect(x, y, 1 + rng.random(25), 1 + rng.random(45)) & QRect(0, 0, kWidth, kHeight);
        };
        for (int n = 0; n < kStrokes; ++n) {
            ASSERT_EQ(draws.reserve(), n);
            areas[size_t(n)] = randomRect();
            draws.push(areas[size_t(n)]);
            if (n % 11 == 0) {
                const QRect box = randomRect();
                ASSERT_TRUE(draws.await(box));
                check(box, n + 1);
            }
        }
        ASSERT_TRUE(draws.awaitAll());
        check(QRect(0, 0, kWidth, kHeight), kStrokes);
        EXPECT_FALSE(outside);
    }
}

TEST(StripedDraws, AHelperThatFailsStopsEveryWaitAtOnce)
{
    // A helper fails at the first stroke it lays and keeps its tile: the
    // run's thread, however it waits (for a box, for room in the ring, for
    // everything), is told and waits no more; the other helper goes home.
    constexpr int kWidth = 40, kHeight = 4 * kStripe;
    std::atomic<bool> failing{true};
    // The helper fails once every stroke is pushed, however early it was
    // woken to lay the first.
    std::atomic<bool> pushed{false};
    pq::StripedDraws draws(kWidth, kHeight, [&](int64_t, const QRect&) {
        if (failing.exchange(false)) {
            pushed.wait(false);
            throw std::bad_alloc();
        }
    });
    std::vector<std::thread> helpers;
    const JoinAll joinAll{draws, helpers};
    bool failed = false;
    std::thread failer([&] {
        try {
            draws.serve();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    // Also when an assertion below ends the test early.
    struct Release {
        std::atomic<bool>& pushed;
        std::thread& failer;
        void operator()() const
        {
            pushed = true;
            pushed.notify_all();
            if (failer.joinable())
                failer.join();
        }
        ~Release() { (*this)(); }
    } const release{pushed, failer};
    // Strokes over every tile, then the failing helper's end: it takes
    // the first one laid, since the test's thread lays none before.
    for (int n = 0; n < 2 * pq::StripedDraws::kWakeEvery; ++n) {
        ASSERT_EQ(draws.reserve(), n);
        draws.push(QRect(0, 0, kWidth, kHeight));
    }
    release();
    ASSERT_TRUE(failed);
    helpers.emplace_back([&] { draws.serve(); });
    EXPECT_FALSE(draws.await(QRect(0, 0, kWidth, kHeight)));
    EXPECT_FALSE(draws.awaitAll());
    EXPECT_EQ(draws.reserve(), -1);
}

TEST(StripedDraws, AHelperHeldUpInATileHoldsUpOnlyThatTile)
{
    // A helper stops in the middle of a tile's stroke (as one that lost its
    // processor would): the run's thread lays and waits for the other tile
    // on its own; the held tile's strokes follow once the helper goes on,
    // in order.
    constexpr int kTileWidth = 16, kWidth = 2 * kTileWidth, kHeight = kStripe;
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, released = false;
    const std::thread::id runThread = std::this_thread::get_id();
    std::vector<std::vector<int>> laid(kWidth); // per column, the strokes laid over it
    pq::StripedDraws draws(
        kWidth, kHeight,
        [&](int64_t n, const QRect& clip) {
            if (std::this_thread::get_id() != runThread && clip.left() < kTileWidth) {
                std::unique_lock lock(mutex);
                if (!holding) {
                    holding = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return released; });
                }
            }
            for (int x = clip.left(); x <= clip.right(); ++x)
                laid[size_t(x)].push_back(int(n));
        },
        kTileWidth);
    std::vector<std::thread> helpers;
    const JoinAll joinAll{draws, helpers};
    const QRect left(0, 0, kTileWidth, kHeight), right(kTileWidth, 0, kTileWidth, kHeight);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(draws.reserve(), n);
        draws.push(left);
    }
    helpers.emplace_back([&] { draws.serve(); });
    for (int n = 3; n < pq::StripedDraws::kWakeEvery; ++n) {
        ASSERT_EQ(draws.reserve(), n);
        draws.push(left); // wakes the helper
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    constexpr int kRight = 200;
    for (int n = 0; n < kRight; ++n) {
        ASSERT_GE(draws.reserve(), 0);
        draws.push(right);
        if (n % 17 == 0) {
            ASSERT_TRUE(draws.await(right));
        }
    }
    ASSERT_TRUE(draws.await(right));
    EXPECT_EQ(laid[size_t(kTileWidth)].size(), size_t(kRight));
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(draws.awaitAll());
    std::vector<int> first(pq::StripedDraws::kWakeEvery);
    for (int n = 0; n < pq::StripedDraws::kWakeEvery; ++n)
        first[size_t(n)] = n;
    EXPECT_EQ(laid[0], first);
}

TEST(StripedDraws, SleepingHelpersWakeOneAnotherForTheTilesThatWait)
{
    // Helpers asleep, strokes over three tiles: the run's thread wakes one;
    // each tile's first stroke is held until all three tiles are being
    // laid, so the helper woken must wake the others. Every stroke is laid
    // by a helper, the run's thread waiting for none.
    constexpr int kWidth = 10, kHeight = 3 * kStripe, kTiles = 3;
    constexpr auto kLongEnough = std::chrono::seconds(30); // only a fault waits that long
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> started(kTiles, false);
    int laid = 0;
    bool heldTooLong = false;
    pq::StripedDraws draws(kWidth, kHeight, [&](int64_t, const QRect& clip) {
        std::unique_lock lock(mutex);
        started[size_t(clip.top() / kStripe)] = true;
        changed.notify_all();
        const auto allStarted = [&] { return std::find(started.begin(), started.end(), false) == started.end(); };
        if (!heldTooLong)
            heldTooLong = !changed.wait_for(lock, kLongEnough, allStarted);
        ++laid;
        changed.notify_all();
    });
    std::vector<std::thread> helpers;
    const JoinAll joinAll{draws, helpers};
    for (int t = 0; t < kTiles; ++t)
        helpers.emplace_back([&] { draws.serve(); });
    // Not needed for the result: lets the helpers find nothing and sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int n = 0; n < pq::StripedDraws::kWakeEvery; ++n) {
        ASSERT_EQ(draws.reserve(), n);
        draws.push(QRect(0, 0, kWidth, kHeight));
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, kLongEnough, [&] { return laid == kTiles * pq::StripedDraws::kWakeEvery; }));
    EXPECT_FALSE(heldTooLong);
}

TEST(StripedDraws, AHelperThatClaimsATileWakesASleeperForAnEarlierOne)
{
    // Two tiles, one above the other. Helper A holds the top tile while
    // helper B comes, finds nothing it may take and sleeps; strokes then
    // come for both tiles, but A is awake, so the run's thread wakes nobody.
    // A lets go of the top tile with strokes left there and claims the
    // bottom one, the next from where it took the last: it must wake B for
    // the top tile before it. The bottom tile's strokes are held until the
    // top tile's are all laid, which only B can do.
    constexpr int kWidth = 10, kHeight = 2 * kStripe, kWake = pq::StripedDraws::kWakeEvery;
    constexpr auto kLongEnough = std::chrono::seconds(30); // only a fault waits that long
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, released = false, heldTooLong = false;
    int laidTop = 0, laid = 0;
    pq::StripedDraws draws(kWidth, kHeight, [&](int64_t, const QRect& clip) {
        std::unique_lock lock(mutex);
        if (clip.top() < kStripe) {
            if (!holding) {
                holding = true;
                changed.notify_all();
                changed.wait(lock, [&] { return released; });
            }
            ++laidTop;
        } else if (!heldTooLong) {
            heldTooLong = !changed.wait_for(lock, kLongEnough, [&] { return laidTop == 2 * kWake; });
        }
        ++laid;
        changed.notify_all();
    });
    std::vector<std::thread> helpers;
    const JoinAll joinAll{draws, helpers};
    // Also when an assertion below ends the test early.
    const auto release = [&] {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    const struct Release {
        const std::function<void()> release;
        ~Release() { release(); }
    } releaseAtEnd{release};
    const auto push = [&](const QRect& area) {
        ASSERT_GE(draws.reserve(), 0);
        draws.push(area);
    };
    helpers.emplace_back([&] { draws.serve(); });
    for (int n = 0; n < kWake; ++n)
        push(QRect(0, 0, kWidth, kStripe)); // wakes A
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kLongEnough, [&] { return holding; }));
    }
    helpers.emplace_back([&] { draws.serve(); });
    const auto deadline = std::chrono::steady_clock::now() + kLongEnough;
    while (draws.sleepingHelpers() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(draws.sleepingHelpers(), 1) << "B sleeps";
    for (int n = 0; n < kWake; ++n)
        push(QRect(0, 0, kWidth, kHeight));
    release();
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 2 * kLongEnough, [&] { return laid == 3 * kWake; }));
    EXPECT_FALSE(heldTooLong) << "B was never woken for the top tile";
}

TEST(StripedDraws, TheRunsThreadLaysEverythingWhenNoHelperComes)
{
    // More strokes than the ring holds, over one tile and over all: room
    // and waits are made by the run's thread alone; a helper that comes
    // after the stop returns at once.
    constexpr int kWidth = 20, kHeight = 2 * kStripe;
    std::vector<int> count(kHeight, 0); // strokes laid over each row
    pq::StripedDraws draws(kWidth, kHeight, [&](int64_t, const QRect& clip) {
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            ++count[size_t(y)];
    });
    constexpr int kStrokes = 3 * pq::StripedDraws::kRing;
    for (int n = 0; n < kStrokes; ++n) {
        ASSERT_EQ(draws.reserve(), n);
        draws.push(n % 2 ? QRect(0, 0, kWidth, kHeight) : QRect(0, kStripe - 1, 1, 1));
    }
    ASSERT_TRUE(draws.await(QRect(0, 0, 1, 1)));
    EXPECT_EQ(count[0], kStrokes / 2);
    ASSERT_TRUE(draws.awaitAll());
    EXPECT_EQ(count[size_t(kStripe - 1)], kStrokes);
    EXPECT_EQ(count[size_t(kStripe)], kStrokes / 2);
    draws.stop();
    draws.serve();
}

} // namespace
