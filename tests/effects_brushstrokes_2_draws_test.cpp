// Brushstrokes 2's draw chains against drawing each value in turn.

#include "effects/painting/brushstrokes_2/brush_tip_mask.h"
#include "effects/painting/brushstrokes_2/stamp_walk.h"
#include "effects/painting/brushstrokes_2/third_choice.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The generator's state one draw before `state`.
uint32_t StateBefore(uint32_t state)
{
    uint32_t back = 134775813u;
    for (int i = 0; i < 5; ++i)
        back *= 2u - 134775813u * back;
    return (state - 1u) * back;
}

// A tip with holes, bare rows above its first laid position (fx, fy) and
// a bare column.
pq::BrushTipMask HoledTip(int w = 9, int h = 7, int fx = 4, int fy = 1)
{
    pq::BrushTipMask tip;
    tip.width = w;
    tip.height = h;
    tip.alpha.assign(size_t(w * h), 0);
    for (int y = fy; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((y > fy || x >= fx) && ((x == fx && y == fy) || (x != 6 && (x + 2 * y) % 5 != 0)))
                tip.alpha[size_t(y * w + x)] = uint8_t(20 + x + y);
    return tip;
}

// The stamp's draws one value at a time, within the clip: kNotLaid where
// the alpha is 0 or outside.
std::vector<uint8_t> PlainColours(const pq::BrushTipMask& tip, const pq::StampClip& clip, platform::Random& rng)
{
    std::vector<uint8_t> colour(tip.alpha.size(), pq::kNotLaid);
    for (int my = std::max(0, clip.my0); my < std::min(tip.height, clip.my1); ++my)
        for (int mx = std::max(0, clip.mx0); mx < std::min(tip.width, clip.mx1); ++mx)
            if (tip.at(mx, my) != 0)
                colour[size_t(my * tip.width + mx)] =
                    rng.random(mx + my + 1) % 3 == 0 ? uint8_t(rng.random(10)) : pq::kPlusFifteen;
    return colour;
}

void ExpectWalkMatchesPlain(const pq::BrushTipMask& tip, uint32_t seed, pq::StampClip clip = {0, 1 << 20, 0, 1 << 20})
{
    const pq::LaidPositions laid = pq::LaidPositionsOf(tip);
    std::vector<uint8_t> walked(tip.alpha.size(), 3);
    platform::Random plain(seed);
    const std::vector<uint8_t> expected = PlainColours(tip, clip, plain);
    EXPECT_EQ(pq::WalkLaidPositions(seed, laid, clip, walked.data()), plain.seed())
        << seed << " " << clip.mx0 << ".." << clip.mx1 << " " << clip.my0 << ".." << clip.my1;
    EXPECT_EQ(walked, expected) << seed << " " << clip.mx0 << ".." << clip.mx1 << " " << clip.my0 << ".." << clip.my1;
}

} // namespace

TEST(Brushstrokes2Draws, LaidPositionsAreTheTipsNonZeroOnesInRowOrder)
{
    const pq::BrushTipMask tip = HoledTip();
    const pq::LaidPositions laid = pq::LaidPositionsOf(tip);
    size_t k = 0;
    for (int my = 0; my < tip.height; ++my)
        for (int mx = 0; mx < tip.width; ++mx) {
            if (tip.at(mx, my) == 0)
                continue;
            ASSERT_LT(k, laid.at.size());
            EXPECT_EQ(laid.at[k], uint32_t(my * tip.width + mx));
            EXPECT_EQ(laid.n[k], uint32_t(mx + my + 1));
            EXPECT_EQ(laid.steps[k], pq::ThirdStep(uint32_t(mx + my + 1)));
            ++k;
        }
    EXPECT_EQ(k, laid.at.size());
    EXPECT_EQ(pq::LaidPositionsOf(pq::BrushTipMask()).at.size(), 0u);
}

TEST(Brushstrokes2Draws, AStampsWalkMatchesDrawingEachValue)
{
    const pq::BrushTipMask holed = HoledTip();
    const pq::BrushTipMask radial = pq::LoadBrushAlphaMask(gfx::Image());
    platform::Random seeds(5);
    for (int i = 0; i < 300; ++i) {
        ExpectWalkMatchesPlain(holed, seeds.next());
        ExpectWalkMatchesPlain(radial, seeds.next());
    }
    for (const uint32_t seed : {0u, 1u, UINT32_MAX})
        ExpectWalkMatchesPlain(holed, seed);
    // No laid position: no draw.
    pq::BrushTipMask bare;
    bare.width = bare.height = 3;
    bare.alpha.assign(9, 0);
    std::vector<uint8_t> colour(9, 0);
    EXPECT_EQ(pq::WalkLaidPositions(42, pq::LaidPositionsOf(bare), {0, 3, 0, 3}, colour.data()), 42u);
    EXPECT_EQ(colour, std::vector<uint8_t>(9, pq::kNotLaid));
}

TEST(Brushstrokes2Draws, AClippedStampWalksOnlyThePositionsOverTheCanvas)
{
    // Clipped on each side, to one row, one column and a single position,
    // at the mask's first and last columns, and to nothing.
    const pq::BrushTipMask tip = HoledTip();
    const pq::StampClip clips[] = {{2, 9, 0, 7}, {0, 5, 0, 7}, {0, 9, 3, 7}, {0, 9, 0, 4}, {1, 8, 2, 6},
                                   {0, 9, 4, 5}, {7, 8, 0, 7}, {8, 9, 0, 7}, {0, 1, 0, 7}, {5, 6, 3, 4},
                                   {4, 4, 0, 7}, {0, 9, 7, 7}, {-3, 12, -2, 9}};
    platform::Random seeds(17);
    for (const pq::StampClip& clip : clips)
        for (int i = 0; i < 40; ++i)
            ExpectWalkMatchesPlain(tip, seeds.next(), clip);
}

TEST(Brushstrokes2Draws, AStampsWalkMatchesDrawingEachValueWhereTheKeyIsWorkedOutExactly)
{
    // The first laid position's choice is random(n): its first draw on
    // either side of each state where the draw steps, where the key's
    // rounding may cross a bound.
    int inBand = 0;
    for (const uint32_t n : {2u, 4u, 5u, 7u, 8u, 10u, 11u, 13u, 14u, 16u, 17u, 19u, 20u}) {
        const pq::BrushTipMask tip = HoledTip(20, 4, int(n) - 1, 0);
        for (uint64_t k = 1; k < n; ++k) {
            const uint64_t bound = ((k << 32) + n - 1) / n;
            for (int d = -3; d <= 3; ++d) {
                const uint32_t first = uint32_t(bound + uint64_t(int64_t(d)));
                const uint64_t key = uint64_t(first) * pq::ThirdStep(n);
                inBand += (key >> 32) == 0 || ((key - pq::kThirdBelow) >> 32) == 0;
                ExpectWalkMatchesPlain(tip, StateBefore(first));
            }
        }
    }
    EXPECT_GE(inBand, 10);
}
