// Smooth painting's stroke placement against a plain window-by-window scan.
#include "effects/painting/smooth_painting/select.h"

#include "platform/helped_or_alone.h"
#include "platform/random.h"
#include "platform/thread_pool.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <new>
#include <span>
#include <vector>

namespace {

// Every window scanned in full, in scan order.
std::vector<pq::SmoothStroke> PlainSelection(std::vector<pq::Match>& table, int w, int h, int size)
{
    const int half = size / 2, t = std::max(1, size / 10);
    std::vector<pq::SmoothStroke> strokes;
    for (int j = -(half / t); j <= (h + half) / t; ++j)
        for (int k = -(half / t); k <= (w + half) / t; ++k) {
            int64_t best = pq::kNoScore;
            int fx = -1, fy = -1;
            for (int y = std::max(0, j * t - half); y <= std::min(h - 1, j * t + half); ++y)
                for (int x = std::max(0, k * t - half); x <= std::min(w - 1, k * t + half); ++x)
                    if (table[size_t(y * w + x)].score < best) {
                        best = table[size_t(y * w + x)].score;
                        fx = x;
                        fy = y;
                    }
            if (fx < 0)
                continue;
            pq::Match& m = table[size_t(fy * w + fx)];
            if (m.a <= 4)
                continue;
            strokes.push_back({.x = fx - half,
                               .brush = m.brush,
                               .y = fy - half,
                               .colour = 0xFF000000u | gfx::Pixel(m.r) << 16,
                               .score = int32_t(m.score)});
            m.score = pq::kNoScore;
        }
    return strokes;
}

// Scores from a small range so that ties are everywhere, with holes
// (kNoScore) and faint pixels (alpha 4 or less) scattered in.
std::vector<pq::Match> RandomTable(int w, int h, uint32_t seed, int range)
{
    platform::Random rng(seed);
    std::vector<pq::Match> table(size_t(w) * size_t(h));
    for (pq::Match& m : table) {
        const int kind = rng.random(10);
        m.score = kind == 0 ? pq::kNoScore : rng.random(range);
        m.a = kind == 1 ? uint8_t(rng.random(5)) : 255;
        m.brush = rng.random(7);
        m.r = uint8_t(rng.random(256));
    }
    return table;
}

void ExpectSameSelection(int w, int h, int size, uint32_t seed, int range)
{
    std::vector<pq::Match> plainTable = RandomTable(w, h, seed, range);
    std::vector<pq::Match> table = plainTable;
    const std::vector<pq::SmoothStroke> expected = PlainSelection(plainTable, w, h, size);
    std::vector<pq::SmoothStroke> got(3);
    pq::SelectSmoothStrokes(table, w, h, size, got);
    ASSERT_EQ(got.size(), expected.size()) << w << "x" << h << " size " << size << " seed " << seed;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].x, expected[i].x);
        EXPECT_EQ(got[i].y, expected[i].y);
        EXPECT_EQ(got[i].brush, expected[i].brush);
        EXPECT_EQ(got[i].colour & 0xFFFF0000u, expected[i].colour);
        EXPECT_EQ(got[i].score, expected[i].score);
    }
    for (size_t i = 0; i < table.size(); ++i)
        ASSERT_EQ(table[i].score, plainTable[i].score) << "pixel " << i;
}

} // namespace

TEST(SmoothSelection, MatchesPlainScanWithTiesHolesAndFaintPixels)
{
    const int sizes[] = {8, 17, 25, 50};
    const int shapes[][2] = {{1, 1}, {7, 3}, {40, 31}, {97, 64}, {12, 150}};
    uint32_t seed = 1;
    for (const int size : sizes)
        for (const auto& shape : shapes)
            for (const int range : {3, 1000}) {
                ExpectSameSelection(shape[0], shape[1], size, seed++, range);
                if (testing::Test::HasFatalFailure())
                    return;
            }
}

TEST(SmoothSelection, EmptyTableGivesNoStrokes)
{
    std::vector<pq::Match> table(size_t(30) * 20);
    std::vector<pq::SmoothStroke> strokes;
    pq::SelectSmoothStrokes(table, 30, 20, 17, strokes);
    EXPECT_TRUE(strokes.empty());
}

namespace {

// The windows' scan on its own: every row of windows alone, or in a
// wavefront on the pool (with a stretch alone now and then), must take the
// keys the plain scan takes, in the same order.
struct ScanCase {
    int w, h, size;
    uint32_t seed;
    std::vector<pq::SmoothStroke> expected;

    ScanCase(int width, int height, int brush, uint32_t s) : w(width), h(height), size(brush), seed(s)
    {
        std::vector<pq::Match> table = RandomTable(w, h, seed, 4);
        expected = PlainSelection(table, w, h, size);
    }

    void expectScanAsPlain(bool helpedCheaper) const
    {
        std::vector<pq::Match> table = RandomTable(w, h, seed, 4);
        // The last stretches' costs: the cheaper way runs, the other every
        // eighth stretch.
        platform::HelpedOrAlone pace;
        pace.ran(true, helpedCheaper ? 1.0 : 9.0, 1);
        pace.ran(false, helpedCheaper ? 9.0 : 1.0, 1);
        pq::SmoothScratch<int64_t> keys;
        const std::span<const pq::SmoothStroke> got = pq::SelectSmoothStrokes(table, w, h, size, keys, pace);
        ASSERT_EQ(got.size(), expected.size()) << w << "x" << h << " size " << size;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(got[i].x == expected[i].x && got[i].y == expected[i].y && got[i].score == expected[i].score)
                << "stroke " << i;
    }
};

} // namespace

TEST(SmoothSelection, WavefrontRowsTakeWhatThePlainScanTakesOnAnyPool)
{
    // Ties everywhere, tall enough for ten stretches of rows, wide enough
    // for rows to run side by side (and one too narrow); brush steps of 1
    // and 2.
    const ScanCase cases[] = {{1200, 600, 17, 5}, {2300, 620, 25, 6}, {500, 300, 17, 7}};
    for (const int workers : {0, 1, 3, 7}) {
        platform::ConfigureThreadPool(workers, workers);
        for (const bool helpedCheaper : {true, false})
            for (const ScanCase& c : cases) {
                SCOPED_TRACE(testing::Message() << workers << " workers, size " << c.size << ", helped " << helpedCheaper);
                c.expectScanAsPlain(helpedCheaper);
            }
    }
    platform::ConfigureDefaultThreadPool();
}

TEST(SmoothSelection, HelpersThatFailOrComeLateNeverHoldTheScanUp)
{
    // Pool threads that fail before they start end the scan with their
    // failure; ones that come late find rows left or none. Either way the
    // scan ends, and what it took is right.
    const ScanCase c(1200, 300, 17, 3);
    platform::ConfigureThreadPool(3, 3);
    for (const bool failing : {true, false}) {
        platform::SetPoolWorkerHookForTests([failing] {
            if (failing)
                throw std::bad_alloc();
            platform::SleepMs(20);
        });
        bool threw = false;
        try {
            c.expectScanAsPlain(true);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_EQ(threw, failing);
    }
    platform::SetPoolWorkerHookForTests({});
    platform::ConfigureDefaultThreadPool();
}

TEST(SmoothSelection, StrokesMadeOverTheKeysAsNearlyEveryPixelIsTaken)
{
    // No holes and few ties: with a step of 1 nearly every pixel becomes a
    // stroke, so the strokes made over the keys catch up with the keys
    // still to be read; rows then go in small waves or one by one. Runs
    // alone and on a pool.
    for (const int workers : {0, 3}) {
        platform::ConfigureThreadPool(workers, workers);
        for (const int size : {8, 17}) {
            const int w = 90, h = 70;
            platform::Random rng(uint32_t(size + workers));
            std::vector<pq::Match> plainTable(size_t(w) * size_t(h));
            for (pq::Match& m : plainTable) {
                m.score = rng.random(1 << 20);
                m.a = 255;
                m.brush = rng.random(7);
                m.r = uint8_t(rng.random(256));
            }
            std::vector<pq::Match> table = plainTable;
            const std::vector<pq::SmoothStroke> expected = PlainSelection(plainTable, w, h, size);
            ASSERT_GT(expected.size(), table.size() * 9 / 10);
            pq::SmoothScratch<int64_t> keys;
            platform::HelpedOrAlone pace;
            const std::span<const pq::SmoothStroke> got = pq::SelectSmoothStrokes(table, w, h, size, keys, pace);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i) {
                SCOPED_TRACE(testing::Message() << workers << " workers, size " << size << ", stroke " << i);
                ASSERT_EQ(got[i].x, expected[i].x);
                ASSERT_EQ(got[i].y, expected[i].y);
                ASSERT_EQ(got[i].brush, expected[i].brush);
                ASSERT_EQ(got[i].colour & 0xFFFF0000u, expected[i].colour);
                ASSERT_EQ(got[i].score, expected[i].score);
            }
        }
    }
    platform::ConfigureDefaultThreadPool();
}
