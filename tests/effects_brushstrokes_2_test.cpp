#include "effect_test_support.h"
#include "image_compare.h"

#include "effects/painting/brushstrokes_2/brush_tip_mask.h"
#include "effects/painting/brushstrokes_2/brushstrokes_2.h"
#include "effects/painting/brushstrokes_2/draw_jump.h"
#include "effects/painting/brushstrokes_2/show_pace.h"
#include "effects/painting/brushstrokes_2/stroke_blend.h"
#include "effects/painting/brushstrokes_2/stroke_field.h"
#include "effects/painting/brushstrokes_2/stroke_passes.h"
#include "effects/painting/brushstrokes_2/stroke_path.h"
#include "effects/painting/brushstrokes_2/stroke_patch.h"
#include "effects/painting/brushstrokes_2/stroke_queue.h"
#include "effects/painting/brushstrokes_2/stroke_tiles.h"
#include "effects/painting/brushstrokes_2/third_choice.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

using namespace pqtest;
using testimg::Premul;

namespace {

// Stripes and a disc: clear edges for the strokes to follow; with alpha, a
// clear corner and a half-transparent band.
gfx::Image Scene(int w, int h, bool withAlpha = false)
{
    return testimg::MakeImage(w, h, [&](int x, int y) {
        const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 10;
        int r = disc ? 220 : ((x / 8) % 2 ? 40 : 120), g = disc ? 200 : 90 + y % 40, b = disc ? 30 : 160;
        int a = 255;
        if (withAlpha)
            a = x < 8 && y < 8 ? 0 : (y > h * 2 / 3 ? 120 : 255);
        return Premul(r, g, b, a);
    });
}

// The patch sources drawn one value at a time, each draw only when its
// choice calls for it.
void PlainPatchSources(const pq::PatchPlacement& p, platform::Random& rng, pq::PatchSources& s)
{
    const size_t size = size_t(p.maskW) * size_t(p.maskH);
    if (s.pixel.size() < size) {
        s.pixel.resize(size, -1);
        s.jitter.resize(size, 0);
    }
    for (int my = 0; my < p.maskH; ++my)
        for (int mx = 0; mx < p.maskW; ++mx) {
            const int px = p.x0 + mx, py = p.y0 + my;
            if (px < 0 || py < 0 || px >= p.w || py >= p.h)
                continue;
            const int jitter = rng.random(mx + my + 1) % 3 != 0 ? 25 : -rng.random(20);
            int32_t pixel = p.centre;
            if (rng.random(150) + p.bias >= p.centreChance) {
                const int reach = rng.random(100) < p.abstraction ? 3 : 1;
                const int sx = px + rng.random(2 * reach + 1) - reach;
                const int sy = py + rng.random(2 * reach + 1) - reach;
                pixel = std::clamp(sy, 0, p.h - 1) * p.w + std::clamp(sx, 0, p.w - 1);
            }
            s.pixel[size_t(my) * size_t(p.maskW) + size_t(mx)] = pixel;
            s.jitter[size_t(my) * size_t(p.maskW) + size_t(mx)] = int8_t(jitter);
        }
}

class Brushstrokes2Test : public EffectTest {
protected:
    Brushstrokes2Test() : EffectTest(pq::Brushstrokes2) {}
};

} // namespace

// ---- Tips, tiles and settings -------------------------------------------------

TEST(Brushstrokes2Pieces, WithoutATipImageTheMaskIsRadial)
{
    const pq::BrushTipMask mask = pq::LoadBrushAlphaMask(gfx::Image());
    ASSERT_EQ(mask.width, 32);
    ASSERT_EQ(mask.height, 32);
    EXPECT_EQ(mask.at(16, 16), 255);
    EXPECT_EQ(mask.at(16, 8), 128);
    EXPECT_EQ(mask.at(16, 0), 0);
    EXPECT_EQ(mask.at(0, 16), 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (std::hypot(x - 16, y - 16) >= 16.0) {
                ASSERT_EQ(mask.at(x, y), 0) << x << "," << y;
            }
}

TEST(Brushstrokes2Pieces, TipImagesGiveTheirAlpha)
{
    const gfx::Image tip = testimg::MakeImage(5, 4, [](int x, int y) { return Premul(0, 0, 0, x * 50 + y); });
    const pq::BrushTipMask mask = pq::LoadBrushAlphaMask(tip);
    ASSERT_EQ(mask.width, 5);
    ASSERT_EQ(mask.height, 4);
    EXPECT_EQ(mask.at(3, 2), 152);

    // Each row's span runs from its first alpha above 0 to its last; a
    // row of zeros has none.
    const gfx::Image sparse = testimg::MakeImage(6, 3, [](int x, int y) {
        const bool on = (y == 0 && x >= 1 && x <= 4 && x != 2) || (y == 2 && x == 5);
        return Premul(0, 0, 0, on ? 1 : 0);
    });
    const pq::BrushTipMask spans = pq::LoadBrushAlphaMask(sparse);
    EXPECT_EQ(spans.from(0), 1);
    EXPECT_EQ(spans.to(0), 5);
    EXPECT_EQ(spans.from(1), spans.to(1));
    EXPECT_EQ(spans.from(2), 5);
    EXPECT_EQ(spans.to(2), 6);
    const pq::BrushTipMask radial = pq::LoadBrushAlphaMask(gfx::Image());
    EXPECT_EQ(radial.from(16), 1);
    EXPECT_EQ(radial.to(16), 32);
    EXPECT_EQ(radial.from(0), radial.to(0));
}

TEST(Brushstrokes2Pieces, SourcesWithinTheTipsSpansAreThoseOfTheWholePatch)
{
    pq::PatchPlacement p;
    p.x0 = 5;
    p.y0 = 4;
    p.maskW = 32;
    p.maskH = 32;
    p.w = p.h = 60;
    p.centre = 30 * 60 + 30;
    p.bias = -50;
    p.centreChance = 85;
    p.abstraction = 25;
    const pq::BrushTipMask tip = pq::LoadBrushAlphaMask(gfx::Image());
    platform::Random rng(12);
    std::vector<uint32_t> states;
    pq::ChainPatchStates(p, rng, states);
    pq::PatchSources whole, spans;
    spans.pixel.assign(32 * 32, -7);
    spans.jitter.assign(32 * 32, 99);
    pq::SourcesFromStates(p, states.data(), whole);
    pq::SourcesFromStates(p, states.data(), spans, &tip);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t i = size_t(y * 32 + x);
            const bool in = x >= tip.from(y) && x < tip.to(y);
            ASSERT_EQ(spans.pixel[i], in ? whole.pixel[i] : -7) << x << "," << y;
            ASSERT_EQ(spans.jitter[i], in ? whole.jitter[i] : 99) << x << "," << y;
        }
}

TEST(Brushstrokes2Pieces, AJumpAlongTheDrawsLandsWhereDrawingEachWould)
{
    for (const uint32_t n : {0u, 1u, 2u, 255u, 256u, 257u, 65535u, 65536u, 70001u, 16777216u, 16777217u}) {
        platform::Random stepped(99);
        for (uint32_t k = 0; k < n; ++k)
            stepped.next();
        EXPECT_EQ(pq::StateAfterDraws(99, n), stepped.seed()) << n;
    }
}

TEST(Brushstrokes2Pieces, TheFieldsDirectionsAreThoseOfDrawingWeakEdgesInPixelOrder)
{
    // Edges strong and weak, worked out for every pixel as the field once
    // kept them: gradients of the strongest channel, and for each weak
    // pixel inside the border the next draw, in pixel order.
    const int w = 70, h = 45;
    const gfx::Image src = Scene(w, h);
    pq::PhotoPixels photo;
    for (int y = 0; y < h; ++y)
        photo.insert(photo.end(), src.row(y), src.row(y) + w);
    platform::Random rng(31), reference(31);
    const pq::StrokeField field = pq::BuildStrokeField(photo, w, h, rng, true);
    auto channel = [&](int x, int y, int s) { return int((photo[size_t(y * w + x)] >> s) & 0xFF); };
    auto strongest = [](const int v[3]) {
        int r = v[0];
        for (int c = 1; c < 3; ++c)
            if (std::abs(v[c]) > std::abs(r))
                r = v[c];
        return r;
    };
    int weak = 0, strong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                ASSERT_EQ(field.magnitude(x, y), 0) << x << "," << y;
                continue;
            }
            int gx[3], gy[3];
            for (int c = 0; c < 3; ++c) {
                const int s = 16 - 8 * c;
                gy[c] = 3 * channel(x - 1, y - 1, s) + 10 * channel(x, y - 1, s) + 3 * channel(x + 1, y - 1, s) -
                        3 * channel(x - 1, y + 1, s) - 10 * channel(x, y + 1, s) - 3 * channel(x + 1, y + 1, s);
                gx[c] = 3 * channel(x - 1, y - 1, s) + 10 * channel(x - 1, y, s) + 3 * channel(x - 1, y + 1, s) -
                        3 * channel(x + 1, y - 1, s) - 10 * channel(x + 1, y, s) - 3 * channel(x + 1, y + 1, s);
            }
            const int sx = strongest(gx), sy = strongest(gy);
            const int magnitude = (std::abs(sx) + std::abs(sy)) / 32;
            ASSERT_EQ(field.magnitude(x, y), magnitude) << x << "," << y;
            const float angle = magnitude >= 5 ? float(std::atan2(double(sy), double(sx))) + 1.5707f
                                               : float(reference.randomReal() * 6.28);
            ASSERT_EQ(field.angle(x, y), angle) << x << "," << y;
            ++(magnitude >= 5 ? strong : weak);
        }
    EXPECT_EQ(rng.seed(), reference.seed());
    EXPECT_GT(weak, 100);
    EXPECT_GT(strong, 100);
}

TEST(Brushstrokes2Pieces, IterationsCountOnlyUpToTheSlider)
{
    const auto most = pq::DeriveStrokeSettings(50, 10000, 25, 70, true, false);
    EXPECT_EQ(most.strokeMultiplier, 9);
    EXPECT_EQ(most.skipThreshold, 55);
    const auto least = pq::DeriveStrokeSettings(50, -10000, 25, 70, true, false);
    EXPECT_EQ(least.strokeMultiplier, 1);
    EXPECT_EQ(least.skipThreshold, 255);
    EXPECT_EQ(pq::DeriveStrokeSettings(100, 30, 25, 70, true, false).sizeDivisor, 18);
    EXPECT_EQ(pq::DeriveStrokeSettings(10000, 30, 25, 70, true, false).sizeDivisor, 1);
    EXPECT_FALSE(pq::DeriveStrokeSettings(50, 30, 25, 70, true, false).errorTestFromStart);
    EXPECT_TRUE(pq::DeriveStrokeSettings(50, 30, 25, 70, false, false).errorTestFromStart);
}

TEST(Brushstrokes2Pieces, TilesArePickedByTheirError)
{
    // 64 x 64: four tiles; only the last differs from the photo.
    const pq::PhotoPixels photo(64 * 64, 0xFF000000u);
    std::vector<gfx::Pixel> picture(64 * 64, 0xFF000000u);
    for (int y = 32; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            picture[size_t(y) * 64 + size_t(x)] = 0xFF0A0A0Au;
    pq::StrokeTiles tiles(64, 64);
    tiles.computeErrors(picture.data(), 64, photo);
    EXPECT_EQ(tiles.error(3), 32 * 32 * 30);
    EXPECT_EQ(tiles.error(0), 0);
    tiles.buildWeights();
    platform::Random rng(5);
    int last = 0;
    for (int k = 0; k < 1000; ++k)
        last += tiles.pick(rng) == 3;
    EXPECT_GT(last, 995);
}

TEST(Brushstrokes2Pieces, PatchDrawsMatchDrawingOneValueAtATime)
{
    // Inside the photo, across each border, larger than the photo; every
    // bias and reach setting, with near choices that always hold, never
    // hold, and miss one draw in 150 or all but one; over sources left by
    // an earlier patch.
    const int corners[][2] = {{10, 12}, {-9, 5}, {30, -7}, {45, 20}, {8, 50}, {-20, -20}};
    int checked = 0;
    for (const auto& c : corners)
        for (const int bias : {-50, 100})
            for (const int abstraction : {-5, 0, 25, 95, 100, 105, 150}) {
                pq::PatchPlacement p;
                p.x0 = c[0];
                p.y0 = c[1];
                p.maskW = 17;
                p.maskH = 13;
                p.w = 60;
                p.h = 55;
                p.centre = 30 * 60 + 31;
                p.bias = bias;
                p.abstraction = abstraction;
                p.centreChance = abstraction / 5 + 80;
                pq::PatchSources earlier;
                earlier.pixel.assign(size_t(p.maskW * p.maskH), 77);
                earlier.jitter.assign(size_t(p.maskW * p.maskH), -3);
                pq::PatchSources fast = earlier, plain = earlier;
                const uint32_t seed = uint32_t(checked * 7919 + 11);
                platform::Random a(seed), b(seed);
                pq::DrawPatchSources(p, a, fast);
                PlainPatchSources(p, b, plain);
                ASSERT_EQ(fast.pixel, plain.pixel) << c[0] << "," << c[1] << " " << bias << " " << abstraction;
                ASSERT_EQ(fast.jitter, plain.jitter) << c[0] << "," << c[1] << " " << bias << " " << abstraction;
                ASSERT_EQ(a.seed(), b.seed());
                ++checked;
            }
    // A new, larger mask: its new positions have no colour until drawn.
    pq::PatchSources grown;
    pq::PatchPlacement off;
    off.x0 = -100;
    off.maskW = off.maskH = 4;
    off.w = off.h = 10;
    platform::Random rng(1);
    pq::DrawPatchSources(off, rng, grown);
    EXPECT_EQ(grown.pixel, std::vector<int32_t>(16, -1));
    EXPECT_EQ(rng.seed(), 1u);
    EXPECT_EQ(pq::PatchColour(nullptr, -1, 25), 0u);
}

TEST(Brushstrokes2Pieces, TheJitterChoiceKeyMatchesTheDrawOnBothSidesOfEveryBound)
{
    // Around every state where random(n) steps to the next value, where the
    // key's rounding can cross a bound, and at the ends of the state range.
    int low = 0, atThird = 0, checked = 0;
    for (const uint32_t n : {1u, 2u, 3u, 7u, 80u, 133u, 159u, 1023u, 5000u, 65537u}) {
        const uint64_t step = pq::ThirdStep(n);
        auto check = [&](uint32_t s) {
            const bool third = ((uint64_t(s) * n) >> 32) % 3 == 0;
            const uint64_t raw = uint64_t(s) * step;
            low += (raw >> 32) == 0;
            atThird += ((raw - pq::kThirdBelow) >> 32) == 0;
            ++checked;
            return (pq::ThirdKey(s, step, n) < pq::kThirdBelow) == third;
        };
        for (uint64_t k = 0; k < std::min<uint64_t>(n, 400); ++k) {
            const uint64_t bound = ((k << 32) + n - 1) / n;
            for (int d = -3; d <= 3; ++d) {
                const int64_t s = int64_t(bound) + d;
                if (s >= 0 && s <= int64_t(UINT32_MAX)) {
                    ASSERT_TRUE(check(uint32_t(s))) << n << " " << s;
                }
            }
        }
        for (uint32_t s : {0u, 1u, 2u, UINT32_MAX, UINT32_MAX - 1})
            ASSERT_TRUE(check(s)) << n << " " << s;
        platform::Random rng(n);
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(check(rng.next())) << n;
    }
    // Both bands where the key is worked out exactly were met.
    EXPECT_GT(low, 5);
    EXPECT_GT(atThird, 5);
    EXPECT_GT(checked, 20000);
    EXPECT_EQ(pq::ThirdSteps(5000)[4999], pq::ThirdStep(4999));
    EXPECT_EQ(pq::ThirdSteps(10)[9], pq::ThirdStep(9));
}

TEST(Brushstrokes2Pieces, PicturesForTheWindowComeFurtherApartWhenTheCopyIsDear)
{
    pq::ShowPace pace;
    EXPECT_TRUE(pace.due(0));
    pace.shown(1000, 2); // a cheap copy: a tenth of a second apart
    EXPECT_FALSE(pace.due(1099));
    EXPECT_TRUE(pace.due(1100));
    pace.shown(1100, 2); // fifty times 2 ms is still a tenth
    EXPECT_EQ(pace.every(), 100u);
    pace.shown(2000, 3); // fifty times 3 ms
    EXPECT_FALSE(pace.due(2149));
    EXPECT_TRUE(pace.due(2150));
    pace.shown(UINT32_MAX - 10, 0); // across the tick's wrap
    EXPECT_FALSE(pace.due(88));
    EXPECT_TRUE(pace.due(89));
    pace.shown(0, UINT32_MAX); // no overflow
    EXPECT_EQ(pace.every(), UINT32_MAX / 50 * 50);
}

TEST(Brushstrokes2Pieces, AStrokesBoxHoldsEveryStampItsDirectionsGive)
{
    // Paths that bend as strokes do, and far more, starting anywhere and
    // on the turns of the sine and cosine, either way round.
    platform::Random rng(17);
    int loose = 0, looser = 0, checked = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const bool wild = trial % 5 == 0;
        const int steps = wild ? 150 : 8 + rng.random(43);
        const double bend = wild ? 0.05 : 0.003;
        float a = trial % 2 == 0 ? float(rng.randomReal() * 12.56 - 6.28)
                                 : float((rng.random(9) - 4) * 1.5707963 + rng.randomReal() * 0.02 - 0.01);
        float drift = float(rng.randomReal() * 3 * bend - 1.5 * bend), lowest = a, highest = a;
        std::vector<float> angles;
        for (int s = 0; s <= steps; ++s) {
            angles.push_back(a);
            lowest = std::min(lowest, a);
            highest = std::max(highest, a);
            if (wild || rng.random(100) > 80)
                drift = float(drift + rng.randomReal() * bend - bend / 2);
            a += drift;
        }
        const pq::PathReach r = pq::ReachOfPath(steps, lowest, highest);
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        for (int s = 0; s <= steps; ++s) {
            const int dx = pq::StampOffsetX(s, angles[size_t(s)]), dy = pq::StampOffsetY(s, angles[size_t(s)]);
            ASSERT_TRUE(dx >= r.x0 && dx <= r.x1 && dy >= r.y0 && dy <= r.y1) << trial << " " << s;
            x0 = std::min(x0, dx), x1 = std::max(x1, dx), y0 = std::min(y0, dy), y1 = std::max(y1, dy);
        }
        // As strokes bend, the box is mostly a pixel or two larger than its
        // stamps, a few more when the path crosses a turn.
        if (!wild) {
            ++checked;
            const int slack = std::max({x0 - r.x0, r.x1 - x1, y0 - r.y0, r.y1 - y1});
            loose += slack > 3;
            looser += slack > 16;
        }
    }
    EXPECT_GT(checked, 3000);
    EXPECT_LT(loose, checked / 5);
    EXPECT_EQ(looser, 0);
}

TEST(Brushstrokes2Pieces, PatchColoursAreJitteredAndClamped)
{
    const gfx::Pixel photo[] = {0xFF10F005u};
    EXPECT_EQ(pq::PatchColour(photo, 0, 25), 0x0029FF1Eu);
    EXPECT_EQ(pq::PatchColour(photo, 0, -19), 0x00DD00u);
}

TEST(Brushstrokes2Pieces, SoftBlendOfAllChannelsMatchesTheChannelFormula)
{
    // Per channel ((255 - o) d + o ((d (255 - a) + c a) div 255)) div 255.
    auto plain = [](gfx::Pixel d, gfx::Pixel c, int a, int o) {
        gfx::Pixel out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int dv = int((d >> shift) & 255), cv = int((c >> shift) & 255);
            const int c1 = (dv * (255 - a) + cv * a) / 255;
            out |= gfx::Pixel(((255 - o) * dv + o * c1) / 255) << shift;
        }
        return out;
    };
    int checked = 0;
    for (int a = 0; a <= 255; a += 3)
        for (int o = 0; o <= 255; o += 5)
            for (int v = 0; v <= 255; v += 17) {
                const gfx::Pixel d = 0x80000000u | gfx::Pixel(v) << 16 | gfx::Pixel(255 - v) << 8 | gfx::Pixel(v / 3);
                const gfx::Pixel c = gfx::Pixel((v * 7) % 256) << 16 | gfx::Pixel(255) << 8 | gfx::Pixel(v ^ 0x5A);
                ASSERT_EQ(pq::BlendSoft(d, pq::SpreadColour(c), uint64_t(a), uint64_t(o)), plain(d, c, a, o))
                    << a << " " << o << " " << v;
                ++checked;
            }
    EXPECT_EQ(checked, 86 * 52 * 16);
}

TEST(Brushstrokes2Pieces, AStrokeIsDrawnOnlyAfterEveryEarlierStrokeOverItsBlocks)
{
    // Strokes over random blocks of a 6 x 5 grid, drawn by three threads
    // and the generating one: no stroke starts while an earlier one over
    // one of its blocks is unfinished (their order over each block is
    // checked in stroke_rows_test), and every stroke is drawn once.
    constexpr int kColumns = 6, kRows = 5, kStrokes = 3000;
    struct Reach {
        int bx0, by0, bx1, by1;
    };
    std::vector<Reach> reach(kStrokes);
    std::vector<std::atomic<int>> state(kStrokes); // 0 waiting, 1 drawing, 2 drawn
    std::atomic<int> violations{0};
    pq::StrokeQueue queue(kColumns, kRows, 16);
    auto overlap = [](const Reach& a, const Reach& b) {
        return a.bx0 < b.bx1 && b.bx0 < a.bx1 && a.by0 < b.by1 && b.by0 < a.by1;
    };
    auto draw = [&](int64_t k) {
        for (int64_t e = std::max<int64_t>(0, k - 40); e < k; ++e) {
            if (overlap(reach[size_t(e)], reach[size_t(k)]) && state[size_t(e)].load() != 2)
                ++violations;
        }
        if (state[size_t(k)].exchange(1) != 0)
            ++violations;
        std::this_thread::yield();
        state[size_t(k)].store(2);
    };
    queue.open();
    std::vector<std::thread> drawers;
    for (int t = 0; t < 3; ++t)
        drawers.emplace_back([&] {
            for (int64_t k = queue.take(); k >= 0; k = queue.take()) {
                draw(k);
                queue.done(k);
            }
        });
    platform::Random rng(9);
    for (int k = 0; k < kStrokes; ++k) {
        if (queue.nextSlot(draw) < 0) {
            ADD_FAILURE() << "aborted";
            break;
        }
        // Reaches of 1 or 2 blocks each way: mostly apart, often touching.
        const int bx = rng.random(kColumns), by = rng.random(kRows);
        reach[size_t(k)] = {bx, by, std::min(kColumns, bx + 1 + rng.random(2)), std::min(kRows, by + 1 + rng.random(2))};
        EXPECT_EQ(queue.add(reach[size_t(k)].bx0, reach[size_t(k)].by0, reach[size_t(k)].bx1, reach[size_t(k)].by1), k);
        if (k % 500 == 499) {
            EXPECT_TRUE(queue.drain(draw)); // a pass's end
        }
    }
    EXPECT_TRUE(queue.drain(draw));
    queue.close();
    for (auto& d : drawers)
        d.join();
    EXPECT_EQ(violations.load(), 0);
    for (int k = 0; k < kStrokes; ++k)
        ASSERT_EQ(state[size_t(k)].load(), 2) << k;
}

TEST(Brushstrokes2Pieces, AQueueWithoutDrawingThreadsIsDrawnByItsGeneratingThread)
{
    // Two places: the third stroke's place waits for the first stroke,
    // which the generating thread then draws itself, in order.
    pq::StrokeQueue queue(2, 2, 2);
    std::vector<int64_t> order;
    auto draw = [&](int64_t k) { order.push_back(k); };
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(queue.nextSlot(draw), k % 2);
        queue.add(0, 0, 1, 1);
    }
    EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_TRUE(queue.drain(draw));
    EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    // Closed with nothing left: a drawing thread leaves at once.
    queue.close();
    EXPECT_EQ(queue.take(), -1);
    // Open again, a stroke over no block is taken at once.
    queue.open();
    EXPECT_EQ(queue.nextSlot(draw), 1);
    EXPECT_EQ(queue.add(0, 0, 0, 0), 5);
    EXPECT_EQ(queue.take(), 5);
    queue.done(5);
    EXPECT_TRUE(queue.drain(draw));
}

TEST(Brushstrokes2Pieces, AStrokeAfterAPassDrawnByTheGeneratingThreadWakesASleepingDrawingThread)
{
    pq::StrokeQueue queue(1, 1, 8);
    queue.open();
    auto drawHere = [](int64_t) {};
    // Enough strokes to wake a drawing thread, none there yet: the
    // generating thread draws them itself.
    for (int k = 0; k < 4; ++k) {
        ASSERT_GE(queue.nextSlot(drawHere), 0);
        queue.add(0, 0, 0, 0);
    }
    ASSERT_TRUE(queue.drain(drawHere));
    std::atomic<int64_t> drawnThere{-1};
    std::thread drawer([&] {
        for (int64_t k = queue.take(); k >= 0; k = queue.take()) {
            drawnThere.store(k);
            queue.done(k);
        }
    });
    // Asleep by now, mostly; either way the next stroke is its to draw.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(queue.nextSlot(drawHere), 0);
    EXPECT_EQ(queue.add(0, 0, 0, 0), 4);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (drawnThere.load() != 4 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(drawnThere.load(), 4);
    queue.abort();
    drawer.join();
}

TEST(Brushstrokes2Pieces, AWholePatchsSourcesOutsideAClipAreThoseOfTheWholePatch)
{
    pq::PatchPlacement p;
    p.x0 = 3;
    p.y0 = 2;
    p.maskW = 37;
    p.maskH = 29;
    p.w = p.h = 60;
    p.centre = 30 * 60 + 30;
    p.bias = 100;
    p.centreChance = 85;
    p.abstraction = 40;
    platform::Random rng(5);
    std::vector<uint32_t> states;
    pq::ChainPatchStates(p, rng, states);
    pq::PatchSources whole;
    pq::SourcesFromStates(p, states.data(), whole);
    // Clips touching each side, one in the middle, one empty, one the whole.
    const std::vector<pq::PatchClip> clips = {
        {0, 20, 0, 29}, {17, 37, 0, 29}, {0, 37, 0, 11}, {0, 37, 13, 29}, {5, 30, 6, 21}, {0, 0, 0, 0}, {0, 37, 0, 29}};
    for (const pq::PatchClip& c : clips) {
        pq::PatchSources outside;
        outside.pixel.assign(37 * 29, -7);
        outside.jitter.assign(37 * 29, 99);
        pq::WholeSourcesOutside(p, states.data(), outside, c);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) {
                const size_t i = size_t(y * 37 + x);
                const bool in = x >= c.mx0 && x < c.mx1 && y >= c.my0 && y < c.my1;
                ASSERT_EQ(outside.pixel[i], in ? -7 : whole.pixel[i]) << x << "," << y;
                ASSERT_EQ(outside.jitter[i], in ? 99 : whole.jitter[i]) << x << "," << y;
            }
    }
}

TEST(Brushstrokes2Pieces, AnAbortEndsEveryWaitOnTheQueue)
{
    pq::StrokeQueue queue(1, 1, 4);
    queue.open();
    std::atomic<int> left{0};
    // One thread asleep for a stroke, one waiting for the stroke its own
    // follows, which is never drawn.
    std::thread sleeper([&] {
        if (queue.take() == -1)
            ++left;
    });
    auto ignore = [](int64_t) {};
    ASSERT_EQ(queue.nextSlot(ignore), 0);
    queue.add(0, 0, 1, 1);
    ASSERT_EQ(queue.nextSlot(ignore), 1);
    queue.add(0, 0, 1, 1);
    std::thread follower;
    // Whichever thread took stroke 0 leaves it undrawn: the other waits.
    follower = std::thread([&] {
        if (queue.take() == -1)
            ++left;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.abort();
    sleeper.join();
    follower.join();
    EXPECT_GE(left.load(), 1);
    EXPECT_FALSE(queue.drain(ignore));
    EXPECT_EQ(queue.nextSlot(ignore), -1);
    EXPECT_EQ(queue.take(), -1);
}

// ---- The effect -------------------------------------------------------------

TEST_F(Brushstrokes2Test, TenByTenIsPaintedNineAcrossIsLeftAlone)
{
    const gfx::Surface small = run(Scene(10, 10), 50, 30, 25, 60, 70, false);
    EXPECT_EQ(small.row(5)[5] >> 24, 255u);
    EXPECT_EQ(host->lastProgress, 101);
    for (const auto& [w, h] : {std::pair{9, 30}, std::pair{30, 9}}) {
        host->lastProgress = -1;
        const gfx::Image src = Scene(w, h);
        gfx::Surface dest = gfx::Surface::make(src.size());
        dest.clearPixel(0x80402010u);
        auto ctx = pq::EffectRunContext::begin(false);
        platform::ScopedRunContext scope(ctx.get());
        pq::Brushstrokes2(src, dest, 50, 30, 25, 60, 70, false);
        EXPECT_EQ(PixelsOf(dest), std::vector<gfx::Pixel>(size_t(w) * h, 0x80402010u));
        EXPECT_EQ(host->lastProgress, -1);
    }
}

TEST_F(Brushstrokes2Test, ASemiTransparentSourceKeepsItsAlpha)
{
    const gfx::Image src = Scene(60, 45, true);
    for (const bool preview : {false, true}) {
        const gfx::Surface out = run(src, 50, 30, 25, 100, 70, preview);
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 60; ++x) {
                const gfx::Pixel p = out.row(y)[x], a = p >> 24;
                ASSERT_EQ(a, src.pixel(x, y) >> 24) << x << "," << y;
                ASSERT_LE((p >> 16) & 0xFF, a);
                ASSERT_LE((p >> 8) & 0xFF, a);
                ASSERT_LE(p & 0xFF, a);
            }
    }
}

TEST_F(Brushstrokes2Test, NoSaturationLeavesOnlyGreys)
{
    const gfx::Surface out = run(Scene(50, 40), 50, 30, 25, 0, 70, false);
    for (const gfx::Pixel p : PixelsOf(out)) {
        ASSERT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF) << testimg::Hex(p);
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << testimg::Hex(p);
    }
}

TEST_F(Brushstrokes2Test, TheSeedReproducesThePicture)
{
    const gfx::Image src = Scene(50, 40);
    EXPECT_EQ(PixelsOf(run(src, 50, 30, 25, 60, 70, false, 3)), PixelsOf(run(src, 50, 30, 25, 60, 70, false, 3)));
    EXPECT_NE(PixelsOf(run(src, 50, 30, 25, 60, 70, false, 3)), PixelsOf(run(src, 50, 30, 25, 60, 70, false, 4)));
}

TEST_F(Brushstrokes2Test, OverThePhotoItselfNoStrokeIsKept)
{
    // With "Erase background" off every stroke must bring the picture closer
    // to the photo; over the photo none can, so only the light sharpening
    // remains.
    const gfx::Image src = Scene(50, 40);
    host->eraseOn = false;
    host->result = src;
    const gfx::Surface out = run(src, 50, 30, 0, 50, 70, false);
    gfx::Surface expected = gfx::Surface::make(src.size());
    expected.writeImage(src, 0, 0);
    pq::SharpenSurface(gfx::Image(), expected, 10);
    EXPECT_EQ(PixelsOf(out), PixelsOf(expected));
}

TEST_F(Brushstrokes2Test, ScriptValuesFarOutsideTheSlidersEndSoon)
{
    const gfx::Image src = Scene(40, 30, true);
    const int cases[][5] = {{10000, 10000, 10000, 10000, 10000},
                            {-10000, -10000, -10000, -10000, -10000},
                            {10000, -10000, 10000, -10000, 10000},
                            {-10000, 10000, -10000, 10000, -10000}};
    for (const auto& c : cases) {
        const gfx::Surface out = run(src, c[0], c[1], c[2], c[3], c[4], false);
        EXPECT_EQ(out.row(20)[20] >> 24, src.pixel(20, 20) >> 24) << c[0];
    }
}

TEST_F(Brushstrokes2Test, ACancelledRunThrowsTheAbort)
{
    const gfx::Image src = Scene(40, 30);
    gfx::Surface dest = gfx::Surface::make(src.size());
    auto ctx = pq::EffectRunContext::begin(false);
    host->shared->cancel.request();
    platform::ScopedRunContext scope(ctx.get());
    EXPECT_THROW(pq::Brushstrokes2(src, dest, 50, 30, 25, 60, 70, false), pq::EAbort);
}

TEST_F(Brushstrokes2Test, OneThreadAndEightGiveTheSameBytes)
{
    // Large enough for many strokes per pass, so that waves hold several.
    const gfx::Image src = Scene(160, 120, true);
    const auto serial = testimg::RunSerially([&] { return PixelsOf(run(src, 80, 50, 40, 70, 90, false, 9)); });
    platform::ConfigureThreadPool(7, 7);
    const auto pooled = PixelsOf(run(src, 80, 50, 40, 70, 90, false, 9));
    platform::ConfigureDefaultThreadPool();
    EXPECT_EQ(serial, pooled);
}

TEST_F(Brushstrokes2Test, AHelperThatFailsEndsTheRunWithItsFailure)
{
    // Every pool worker fails as it starts: a run whose helpers came ends
    // with that failure instead of waiting for their strokes; one that
    // went on before any came gives its own, unchanged picture.
    const gfx::Image src = Scene(160, 120);
    const auto alone = testimg::RunSerially([&] { return PixelsOf(run(src, 50, 30, 25, 60, 70, false, 5)); });
    platform::ConfigureThreadPool(3, 3);
    platform::SetPoolWorkerHookForTests([] { throw std::bad_alloc(); });
    bool threw = false;
    for (int attempt = 0; attempt < 20 && !threw; ++attempt) {
        try {
            EXPECT_EQ(PixelsOf(run(src, 50, 30, 25, 60, 70, false, 5)), alone);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }
    platform::SetPoolWorkerHookForTests({});
    platform::ConfigureDefaultThreadPool();
    EXPECT_TRUE(threw);
}

TEST_F(Brushstrokes2Test, PicturesTheWindowStillHoldsAreNeverPaintedOver)
{
    // The underpainting and passes are shown, a second apart on this clock
    // (the copies themselves seem to take a second, so they come fifty
    // apart): they share two buffers, which the run (its saturation step
    // too) may fill again only once the window has let go of them.
    auto keeping = std::make_unique<KeepingHost>();
    pq::SetEngineHost(keeping.get());
    std::atomic<uint32_t> now{0};
    platform::SetTickSource([&] { return now += 1000; });
    run(Scene(90, 70), 50, 30, 25, 60, 70, false);
    pq::SetEngineHost(host.get());
    ASSERT_GE(keeping->shown.size(), 3u);
    for (size_t k = 0; k < keeping->shown.size(); ++k)
        EXPECT_EQ(keeping->shown[k].toQImage(), keeping->copies[k]) << "picture " << k;
    EXPECT_NE(keeping->copies[1], keeping->copies.back());
}
