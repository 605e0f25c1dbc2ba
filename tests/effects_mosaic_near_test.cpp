// The mosaics' planes of sure core rejections: a bit may only be set where
// a blocked pixel of its lattice phase lies within the core of every centre
// in the pixel, and the nearby ones are found.
#include "effects/stylize/space_filling/blocked_near.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pq::stylize;

namespace {

// A blocked pixel of the phase within `radius` of (cx, cy), by brute force.
bool BlockedWithin(const BitPlane& blocked, int w, int h, int step, int px, int py, double cx, double cy,
                   double radius)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x % step == px && y % step == py && blocked.get(x, y) &&
                std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                return true;
    return false;
}

} // namespace

TEST(MosaicNear, BitsOnlyWhereEveryCentreOfThePixelHasABlockedPixelInItsCore)
{
    constexpr int kW = 150, kH = 70; // words across the width, rows across pieces
    platform::Random rng(9);
    BitPlane blocked(kW, kH);
    for (int i = 0; i < 40; ++i)
        blocked.set(rng.random(kW), rng.random(kH));
    for (int step = 1; step <= 3; ++step)
        for (const double core : {0.5, 1.3, 2.99, 4.6, 9.2}) {
            BlockedNear near;
            near.build(blocked, kW, kH, step, core, false);
            // Cores smaller than half a pixel's diagonal have no planes.
            ASSERT_EQ(near.ready(), core > 0.7072);
            if (!near.ready())
                continue;
            int set = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    for (int py = 0; py < step; ++py)
                        for (int px = 0; px < step; ++px) {
                            if (!near.near(x, y, px, py))
                                continue;
                            ++set;
                            // The pixel's corners and a few points inside.
                            for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, {0.999, 0.0}, {0.0, 0.999},
                                                         {0.999, 0.999}, {0.5, 0.5}, {0.3, 0.8}}) {
                                ASSERT_TRUE(BlockedWithin(blocked, kW, kH, step, px, py, x + fx, y + fy, core))
                                    << "step " << step << " core " << core << " at " << x << "," << y;
                            }
                        }
            if (core > 1) {
                EXPECT_GT(set, 0) << "step " << step << " core " << core;
            }
        }
}

TEST(MosaicNear, FindsTheBlockedPixelsWellInsideTheCore)
{
    constexpr int kW = 200, kH = 90;
    platform::Random rng(13);
    BitPlane blocked(kW, kH);
    for (int i = 0; i < 60; ++i)
        blocked.set(rng.random(kW), rng.random(kH));
    for (int step = 1; step <= 3; ++step) {
        const double core = 6.5;
        BlockedNear near;
        near.build(blocked, kW, kH, step, core, true);
        // A blocked pixel of the phase within core - sqrt(2) of the pixel's
        // centre lies within core - sqrt(1/2) of every centre in the pixel.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int py = 0; py < step; ++py)
                    for (int px = 0; px < step; ++px)
                        if (BlockedWithin(blocked, kW, kH, step, px, py, x + 0.5, y + 0.5, core - 1.42)) {
                            ASSERT_TRUE(near.near(x, y, px, py)) << "step " << step << " at " << x << "," << y;
                        }
    }
}

TEST(MosaicNear, NoPlanesForCoresTooSmall)
{
    BitPlane blocked(40, 30);
    blocked.set(5, 5);
    BlockedNear near;
    near.build(blocked, 40, 30, 1, 0.6, false);
    EXPECT_FALSE(near.ready());
    near.build(blocked, 40, 30, 1, 0.71, false);
    EXPECT_TRUE(near.ready());
    EXPECT_TRUE(near.near(5, 5, 0, 0));
    EXPECT_FALSE(near.near(6, 5, 0, 0));
}

TEST(MosaicNear, EveryPhaseAtOnceIsTheirIntersection)
{
    // Tall enough for several pieces of rows; one object rebuilt for each
    // step in turn, as the levels do.
    constexpr int kW = 130, kH = 300;
    platform::Random rng(17);
    BitPlane blocked(kW, kH);
    for (int i = 0; i < 900; ++i)
        blocked.set(rng.random(kW), rng.random(kH));
    BlockedNear near;
    for (const int step : {3, 1, 2, 3})
        for (const bool helped : {false, true}) {
            near.build(blocked, kW, kH, step, 4.2, helped);
            ASSERT_TRUE(near.ready());
            int every = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    bool all = true;
                    for (int py = 0; py < step; ++py)
                        for (int px = 0; px < step; ++px)
                            all = all && near.near(x, y, px, py);
                    ASSERT_EQ(near.nearEvery(x, y), all) << "step " << step << " at " << x << "," << y;
                    every += all ? 1 : 0;
                }
            // Nine phases of a coarse lattice seldom all meet a blocked pixel.
            if (step < 3) {
                EXPECT_GT(every, 0) << "step " << step;
            }
            EXPECT_LT(every, kW * kH) << "step " << step;
        }
}
