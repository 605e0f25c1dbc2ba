// Bilinear stamps drawn eight columns at a time must give the plain loop's
// bytes, and scoring a stamp with no surface must give the sums of drawing
// it and summing its rows, for every sampling, angle, scale and step.

#include "effects/shared/brush_stamps.h"
#include "effects/shared/stamp_gain.h"
#include "effects/shared/stamp_plan.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

using gfx::Pixel;

namespace {

// Turns degrees into radians; rng.random(360) * kDegree gives whole-degree angles.
constexpr double kDegree = 3.14159265358979 / 180.0;

// Pseudo-random alpha, or a blob blank at its rim (whole blocks read no ink).
pq::StampCell TestCell(int w, int h, uint32_t seed, bool rim)
{
    // With rim set, only texels with x in [w/4, w − w/4) and y in [h/3, h − h/3) can hold ink, so
    // whole border blocks read no ink. Within the inked area, one texel in five is 0 and the rest
    // take a random byte.
    platform::Random rng(seed);
    std::vector<uint8_t> alpha(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!rim || (x >= w / 4 && x < w - w / 4 && y >= h / 3 && y < h - h / 3))
                alpha[size_t(y) * size_t(w) + size_t(x)] = rng.random(5) == 0 ? 0 : uint8_t(rng.random(256));
    // The last texel is forced to 255 for a full plane, so ink reaches the far corner, and to 0
    // for a rim plane, so its rim stays blank.
    alpha.back() = rim ? 0 : 255;
    return pq::StampCell::fromPlane(w, h, std::move(alpha));
}

// The wide-rows switch is global, so it is set for this draw and put back to true afterwards;
// leaving it off would change every later draw. The whole side×side surface is returned, undrawn
// pixels included, so strays outside the clip also count.
std::vector<Pixel> Drawn(const pq::Stamp& stamp, int side, const QRect& clip, int step, bool wide)
{
    pq::SetWideLinearRows(wide);
    pq::StampSurface surface(side);
    pq::DrawStamp(surface, stamp, clip, step);
    pq::SetWideLinearRows(true);
    std::vector<Pixel> out;
    for (int v = 0; v < side; ++v)
        out.insert(out.end(), surface.row(v), surface.row(v) + side);
    return out;
}

pq::Stamp StampOf(const pq::StampCell& cell, pq::StampSampling sampling, double size, double angle, float opacity)
{
    // height = 0.8·width, so the stamp is never square and the two axes scale differently.
    // trimToInk is always on.
    pq::Stamp stamp;
    stamp.cell = &cell;
    stamp.sampling = sampling;
    stamp.colour = 0xc8643219u;
    stamp.opacity = opacity;
    stamp.width = size;
    stamp.height = size * 0.8;
    stamp.angle = angle;
    stamp.trimToInk = true;
    return stamp;
}

// For each cell, sampling, size and step, draws the same stamp with the eight-column rows on and
// off and requires every byte of the surface to agree.
TEST(StampLinearRows, WideDrawMatchesPlainOverAnglesScalesAndSteps)
{
    const pq::StampCell cells[] = {TestCell(256, 256, 3, false), TestCell(96, 160, 4, true), TestCell(9, 7, 5, false)};
    platform::Random rng(12);
    for (const pq::StampCell& cell : cells)
        for (const auto sampling : {pq::StampSampling::Linear, pq::StampSampling::LinearMipmap})
            for (const double size : {3.0, 17.5, 64.0, 150.0, 301.0})
                for (const int step : {1, 2, 3, 5}) {
                    // Opacity is 0.45 only for step 3; otherwise it is full.
                    const pq::Stamp stamp = StampOf(cell, sampling, size, rng.random(360) * kDegree, step == 3 ? 0.45f : 1.0f);
                    const int side = 370;
                    // Step 1 draws over the whole surface. Larger steps use a clip starting at x =
                    // 31 + step, so the sampled grid starts at a different column for each step.
                    const QRect clip = step == 1 ? QRect(0, 0, side, side) : QRect(31 + step, 40, 251, 260);
                    const std::vector<Pixel> plain = Drawn(stamp, side, clip, step, false);
                    const std::vector<Pixel> wide = Drawn(stamp, side, clip, step, true);
                    ASSERT_EQ(plain, wide) << "size " << size << " step " << step;
                    // Only stamps larger than 10 must draw something; the size-3 stamps are
                    // compared without that check.
                    if (size > 10.0) {
                        EXPECT_NE(plain, std::vector<Pixel>(plain.size(), 0u)) << "nothing drawn";
                    }
                }
}

// A picture of valid premultiplied pixels, some transparent.
std::vector<Pixel> Picture(platform::Random& rng, int side)
{
    std::vector<Pixel> p(size_t(side) * size_t(side));
    for (Pixel& px : p) {
        // Alpha is 0 on one draw in four and otherwise 255 − random(60). Each colour channel is
        // drawn from random(a + 1).
        const int a = rng.random(4) == 0 ? 0 : 255 - rng.random(60);
        px = Pixel(a) << 24 | Pixel(rng.random(a + 1)) << 16 | Pixel(rng.random(a + 1)) << 8 | Pixel(rng.random(a + 1));
    }
    return p;
}

// The sums of drawing the stamp and summing its rows, as the effects did.
pq::StampScore DrawnScore(const pq::Stamp& stamp, int side, const QRect& clip, int step, const std::vector<Pixel>& s,
                          const std::vector<Pixel>& d, int penalty, int64_t& gain)
{
    // The reference score: draw onto a scratch surface, then walk every step-th row and column of
    // the clip's grid within the dirty rectangle, adding each row's error sums and its gain. The
    // gain is handed back through the out-parameter, and the returned score carries only the error
    // sums.
    pq::StampSurface surface(side);
    pq::DrawStamp(surface, stamp, clip, step);
    pq::StampScore score;
    gain = 0;
    // GridWithin limits the walk to the clip and to the pixels the drawing touched. It gives
    // inclusive bounds, hence the <= in the loop.
    const QRect grid = pq::GridWithin(clip, surface.dirtyRect(), step);
    for (int v = grid.top(); v <= grid.bottom(); v += step) {
        // source and canvas are side pixels wide, so row v starts at v × side.
        const Pixel* sr = s.data() + size_t(v) * size_t(side);
        const Pixel* dr = d.data() + size_t(v) * size_t(side);
        const pq::StampErrorSums e = pq::RowStampErrorsPlain(surface.row(v), sr, dr, grid.left(), grid.right(), step);
        score.errors.before += e.before;
        score.errors.after += e.after;
        score.errors.count += e.count;
        gain += pq::RowStampGainPlain(surface.row(v), sr, dr, grid.left(), grid.right(), step, true, penalty);
    }
    return score;
}

TEST(StampScore, MatchesDrawingAndSummingForEverySampling)
{
    const int side = 200;
    platform::Random rng(41);
    const std::vector<Pixel> source = Picture(rng, side);
    std::vector<Pixel> canvas = Picture(rng, side);
    // Every third canvas pixel equals the source, so the stamp also lands on pixels that already
    // match.
    for (size_t i = 0; i < canvas.size(); i += 3)
        canvas[i] = source[i]; // matched pixels: the penalty case
    const pq::StampCell cells[] = {TestCell(256, 256, 6, false), TestCell(64, 40, 7, true)};
    int cases = 0;
    for (const pq::StampCell& cell : cells)
        for (const auto sampling : {pq::StampSampling::Nearest, pq::StampSampling::Linear,
                                    pq::StampSampling::LinearMipmap, pq::StampSampling::Cubic})
            for (const double size : {4.0, 33.0, 120.0})
                for (const int step : {1, 2, 4})
                    for (const bool wide : {true, false}) {
                        const pq::Stamp stamp = StampOf(cell, sampling, size, rng.random(360) * kDegree, 0.8f);
                        // The clip's left edge moves with step, shifting the grid's columns.
                        const QRect clip = QRect(3 + step, 7, 181, 190);
                        int64_t gain = 0;
                        const pq::StampScore drawn = DrawnScore(stamp, side, clip, step, source, canvas, 15, gain);
                        pq::SetWideLinearRows(wide);
                        pq::SetWideCubicRows(wide);
                        // ScoreStamp reads the source and canvas buffers, both with row length
                        // side, and draws no surface.
                        const pq::StampTarget target{source.data(), side, canvas.data(), side, side / 2, side / 2};
                        const pq::StampScore scored = pq::ScoreStamp(stamp, side, clip, step, target);
                        pq::SetWideLinearRows(true);
                        pq::SetWideCubicRows(true);
                        EXPECT_EQ(scored.errors.before, drawn.errors.before) << size << " " << step;
                        EXPECT_EQ(scored.errors.after, drawn.errors.after) << size << " " << step;
                        EXPECT_EQ(scored.errors.count, drawn.errors.count) << size << " " << step;
                        // With the penalty on, the score's gain must equal the summed row gains.
                        // With it off, the gain must be errors before minus errors after.
                        EXPECT_EQ(scored.gain(true, 15), gain) << size << " " << step;
                        EXPECT_EQ(scored.gain(false, 15), drawn.errors.before - drawn.errors.after);
                        cases += drawn.errors.count > 0;
                    }
    // 2 cells × 4 samplings × 3 sizes × 3 steps × 2 = 144 cases; more than 120 of them must touch
    // at least one pixel for the comparisons to mean something.
    EXPECT_GT(cases, 120);
}

TEST(StampScore, MatchesDrawingAtRightAnglesAndBesideThem)
{
    // Rectangle edges along the rows or columns, or nearly: every row's
    // span, worked out either way, holds every pixel the drawing inks.
    const int side = 160;
    platform::Random rng(43);
    const std::vector<Pixel> source = Picture(rng, side);
    const std::vector<Pixel> canvas = Picture(rng, side);
    const pq::StampCell cells[] = {TestCell(64, 64, 8, false), TestCell(64, 40, 9, true)};
    int cases = 0;
    for (const pq::StampCell& cell : cells)
        for (const int quarter : {0, 1, 2, 3})
            for (const double beside : {0.0, 1e-9, -1e-9, 2e-6, -2e-6, 0.3})
                for (const double size : {9.0, 47.0, 101.0})
                    for (const int step : {1, 3}) {
                        const pq::Stamp stamp =
                            StampOf(cell, pq::StampSampling::Linear, size, quarter * 90.0 * kDegree + beside, 1.0f);
                        const QRect clip(2, 5, side - 4, side - 9);
                        int64_t gain = 0;
                        const pq::StampScore drawn = DrawnScore(stamp, side, clip, step, source, canvas, 15, gain);
                        const pq::StampTarget target{source.data(), side, canvas.data(), side, side / 2, side / 2};
                        const pq::StampScore scored = pq::ScoreStamp(stamp, side, clip, step, target);
                        EXPECT_EQ(scored.errors.count, drawn.errors.count) << quarter << " " << beside << " " << size;
                        EXPECT_EQ(scored.errors.after, drawn.errors.after) << quarter << " " << beside << " " << size;
                        EXPECT_EQ(scored.gain(true, 15), gain) << quarter << " " << beside << " " << size;
                        cases += drawn.errors.count > 0;
                    }
    // Every one of 2 × 4 × 6 × 3 × 2 = 288 cases must ink at least one pixel.
    EXPECT_EQ(cases, 2 * 4 * 6 * 3 * 2);
}

TEST(StampScore, NothingToScoreGivesZeroSums)
{
    // An all-zero 8×8 cell has no ink. Source and canvas are the same buffer, and the score must
    // have no counted pixels and no gain.
    const pq::StampCell blank = pq::StampCell::fromPlane(8, 8, std::vector<uint8_t>(64, 0));
    const std::vector<Pixel> pixels(100 * 100, 0xff808080u);
    const pq::StampTarget target{pixels.data(), 100, pixels.data(), 100, 50, 50};
    const pq::StampScore none = pq::ScoreStamp(StampOf(blank, pq::StampSampling::Cubic, 40.0, 0.0, 1.0f), 100,
                                               QRect(0, 0, 100, 100), 1, target);
    EXPECT_EQ(none.errors.count, 0);
    EXPECT_EQ(none.gain(true, 15), 0);
}

} // namespace
