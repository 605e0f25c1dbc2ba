// The mosaics' colour test of seeds: it may only turn down shapes whose
// evaluation rejects, its sample bounds hold wherever a centre lies in its
// pixel, and it sits on the right side of its margin.
#include "image_compare.h"

#include "effects/stylize/space_filling/bit_plane.h"
#include "effects/stylize/space_filling/placement_context.h"
#include "effects/stylize/space_filling/seed_spread.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pq::stylize;

namespace {

// Calm patches with sharp borders between them and a little noise, so that
// shapes of every size are accepted in places and rejected for their spread
// in others.
struct SpreadFixture {
    // Neither side is a multiple of 16, so the tile grid below rounds up: (157 + 15) / 16 = 10
    // tiles across and (121 + 15) / 16 = 8 down, 80 counters in all.
    static constexpr int kW = 157, kH = 121;

    SpreadFixture()
        : picture(testimg::MakeImage(kW, kH, [](int x, int y) {
              // The patch index changes every 23 columns and every 17 rows. For example, x = 50
              // and y = 40 give (2 + 3 * 2) % 5 = 3.
              const int patch = (x / 23 + 3 * (y / 17)) % 5;
              // Adds a small offset from 0 to 6 to red and green, so that even inside one patch
              // the spread is not exactly zero.
              const int noise = (x * 37 + y * 91) % 7;
              // Red runs from 30 to 210 and green from 200 down to 60 across the five patches.
              // Blue alternates between 90 and 170 by the parity of the patch, so neighbouring
              // patches differ in every channel.
              return testimg::Premul(30 + 45 * patch + noise, 200 - 35 * patch + noise, 90 + (patch % 2) * 80);
          })),
          edges(size_t(kW) * kH, 0.0f), covered(kW, kH), tiles(size_t((kW + 15) / 16) * size_t((kH + 15) / 16), 0)
    {
        // The row pointers are all pushed before rows.data() is handed to the context. A later
        // push could reallocate the vector and leave ctx.srcRows pointing at freed memory.
        for (int y = 0; y < kH; ++y)
            rows.push_back(picture.row(y));
        // The context keeps raw pointers into this fixture's own members, so it is only valid
        // while this fixture object lives and is not copied.
        ctx.w = kW;
        ctx.h = kH;
        ctx.srcRows = rows.data();
        ctx.edgeMap = edges.data();
        ctx.covered = &covered;
        ctx.tileCoveredCount = tiles.data();
        // This is the same rounded-up count as the tiles vector's width, so tile (tx, ty) sits at
        // index ty * tilesX + tx.
        ctx.tilesX = (kW + 15) / 16;
        ctx.rowTables = false;
    }

    // Runs the real evaluation for the shape and keeps only its accept/reject verdict, throwing
    // away the colour it finds. The default case covers Triangle, and the disc evaluation takes no
    // rotation.
    bool evaluate(MosaicShape shape, const Candidate& c, float tolerance) const
    {
        ShapeColor found;
        switch (shape) {
        case MosaicShape::Square:
            return ctx.evaluateSquare(c.x, c.y, c.half, c.cosR, c.sinR, 1.0f, tolerance, found);
        case MosaicShape::Disc: return ctx.evaluateCircle(c.x, c.y, c.half, 1.0f, tolerance, found);
        default: return ctx.evaluateTriangle(c.x, c.y, c.half, c.cosR, c.sinR, 1.0f, tolerance, found);
        }
    }

    // Returns the pixel box that the matching evaluation would scan. The triangle's box is derived
    // from its three corners, which are computed from the centre, size and rotation.
    PixelBox box(MosaicShape shape, const Candidate& c) const
    {
        switch (shape) {
        case MosaicShape::Square: return ctx.squareBox(c.x, c.y, c.half, c.cosR, c.sinR);
        case MosaicShape::Disc: return ctx.circleBox(c.x, c.y, c.half);
        default: return ctx.triangleBox(c.x, c.y, c.half, CornersOf(c.x, c.y, c.half, c.cosR, c.sinR));
        }
    }

    // The samples the evaluation of c takes: lattice pixels of its box whose
    // centres pass the shape test (every pixel of the box up to size 2).
    int samples(MosaicShape shape, const Candidate& c) const
    {
        const PixelBox b = box(shape, c);
        // The lattice starts at the box's top-left pixel and steps by the same stride in x and y,
        // so at larger sizes only every second or third pixel is visited.
        const int step = PlacementContext::SampleStep(c.half);
        int n = 0;
        for (int y = b.y1; y <= b.y2; y += step)
            for (int x = b.x1; x <= b.x2; x += step) {
                // The shape test is made at the pixel's centre, not at its corner.
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // At size 2 or less every lattice pixel counts, whether or not its centre falls
                // inside the shape.
                bool in = c.half <= 2;
                if (!in) {
                    switch (shape) {
                    case MosaicShape::Square: in = PointInSquare(px, py, c.x, c.y, c.half, c.cosR, c.sinR); break;
                    case MosaicShape::Disc: in = PointInCircle(px, py, c.x, c.y, c.half); break;
                    default: in = PointInTriangle(px, py, c.x, c.y, c.half, c.cosR, c.sinR); break;
                    }
                }
                n += in ? 1 : 0;
            }
        return n;
    }

    gfx::Image picture;
    std::vector<const gfx::Pixel*> rows;
    std::vector<float> edges;
    BitPlane covered;
    std::vector<int> tiles;
    PlacementContext ctx;
};

// Spreads count angles evenly over one symmetry period: a quarter turn (π/2) for squares and a
// third of a turn (2π/3) for triangles. For example, a square with count 3 gets 0, π/6 and π/3.
// Discs always get the identity rotation.
struct Rotations {
    std::vector<float> cosR, sinR;
    Rotations(MosaicShape shape, int count)
    {
        const float range = shape == MosaicShape::Triangle ? 2.0943952f : 1.5707964f;
        for (int r = 0; r < count; ++r) {
            const float angle = float(r) / float(count) * range;
            cosR.push_back(shape == MosaicShape::Disc ? 1.0f : std::cos(angle));
            sinR.push_back(shape == MosaicShape::Disc ? 0.0f : std::sin(angle));
        }
    }
};

// For triangles, the radius passed to the spread is half the size; for the other shapes it is the
// size itself.
float InRadiusOf(MosaicShape shape, float size)
{
    return shape == MosaicShape::Triangle ? size * 0.5f : size;
}

// A centre on a pixel centre, or anywhere, some of them at the borders.
void SomeCentre(platform::Random& rng, int i, float& x, float& y)
{
    // Every third centre is placed on a pixel centre (+0.5). The others get a fraction in steps of
    // a thousandth, so centres also land near pixel edges.
    x = float(rng.random(SpreadFixture::kW)) + (i % 3 == 0 ? 0.5f : float(rng.random(1000)) / 1000.0f);
    y = float(rng.random(SpreadFixture::kH)) + (i % 3 == 0 ? 0.5f : float(rng.random(1000)) / 1000.0f);
}

} // namespace

TEST(MosaicSpread, TurnsDownOnlyShapesTheEvaluationRejects)
{
    SpreadFixture f;
    platform::Random rng(17);
    for (const MosaicShape shape : {MosaicShape::Square, MosaicShape::Disc, MosaicShape::Triangle}) {
        // Whole boxes, and shapes sampled every pixel, second and third.
        for (const float size : {1.5f, 2.0f, 3.3f, 5.9f, 9.0f, 14.5f, 21.0f}) {
            // Discs and whole-box sizes get a single rotation; larger squares and triangles get
            // three.
            const int count = shape == MosaicShape::Disc ? 1 : (size <= 2 ? 1 : 3);
            const Rotations rot(shape, count);
            for (const float tolerance : {60.0f, 400.0f, 2500.0f}) {
                // A new spread is built for each tolerance, because the tolerance is a constructor
                // argument rather than a per-call one.
                const SeedSpread spread(f.ctx, shape, size, InRadiusOf(shape, size), tolerance, rot.cosR, rot.sinR);
                int rejected = 0, turnedDown = 0;
                for (int i = 0; i < 400; ++i) {
                    float x = 0, y = 0;
                    SomeCentre(rng, i, x, y);
                    SeedSpread::Seed seed = spread.seed(x, y);
                    // The test asks both questions of the same seed: does the spread reject every
                    // rotation, and does it reject this rotation within this box?
                    const bool every = spread.rejectsEvery(seed);
                    for (int r = 0; r < count; ++r) {
                        Candidate c;
                        c.x = x;
                        c.y = y;
                        c.half = size;
                        c.cosR = rot.cosR[size_t(r)];
                        c.sinR = rot.sinR[size_t(r)];
                        const bool accepted = f.evaluate(shape, c, tolerance);
                        const bool down = spread.rejects(seed, r, f.box(shape, c));
                        // This is the property under test: a shape the evaluation accepts must
                        // never be turned down, either for its own rotation or by the
                        // all-rotations check.
                        ASSERT_FALSE(accepted && (down || every))
                            << "shape " << int(shape) << " size " << size << " at " << x << ", " << y << " rotation " << r;
                        rejected += accepted ? 0 : 1;
                        turnedDown += down ? 1 : 0;
                    }
                }
                // Where most shapes fail, the test catches a good part of them.
                if (rejected > 600 && shape != MosaicShape::Triangle && size > 2) {
                    // For example, rejected = 900 requires more than 300 turned down.
                    EXPECT_GT(turnedDown, rejected / 3) << "shape " << int(shape) << " size " << size;
                }
            }
        }
    }
}

TEST(MosaicSpread, SampleBoundsHoldAnywhereInTheCell)
{
    SpreadFixture f;
    platform::Random rng(5);
    for (const MosaicShape shape : {MosaicShape::Square, MosaicShape::Disc, MosaicShape::Triangle}) {
        for (const float size : {2.5f, 4.7f, 7.0f, 12.3f, 19.9f}) {
            // Five rotations give the bound a spread of angles; a disc has only the one rotation.
            const int count = shape == MosaicShape::Disc ? 1 : 5;
            const Rotations rot(shape, count);
            const SeedSpread spread(f.ctx, shape, size, InRadiusOf(shape, size), 100.0f, rot.cosR, rot.sinR);
            for (int i = 0; i < 3000; ++i) {
                // Well inside the picture: no box is clipped.
                const float x = 40.0f + float(rng.random(70)) + float(rng.random(4096)) / 4096.0f;
                // Every fourth row position lies exactly on a pixel centre.
                const float y = 40.0f + float(rng.random(40)) + (i % 4 == 0 ? 0.5f : float(rng.random(4096)) / 4096.0f);
                // Every seventh centre is snapped to its pixel's centre column, which tests the
                // case the cell bound must also cover.
                const float cx = i % 7 == 0 ? std::floor(x) + 0.5f : x;
                for (int r = 0; r < count; ++r) {
                    Candidate c;
                    c.x = cx;
                    c.y = y;
                    c.half = size;
                    c.cosR = rot.cosR[size_t(r)];
                    c.sinR = rot.sinR[size_t(r)];
                    const int n = f.samples(shape, c);
                    // The bound depends only on the rotation and the centre's cell. It must
                    // therefore hold for every centre position inside that cell, which is why the
                    // positions vary within pixels.
                    const int bound = spread.sampleBound(r, SeedSpread::CellOf(cx, y));
                    ASSERT_LE(n, bound) << "shape " << int(shape) << " size " << size << " at " << cx << ", " << y;
                    // Tight enough to be of use.
                    ASSERT_LE(bound, n + n / 2 + 6) << "shape " << int(shape) << " size " << size;
                }
            }
        }
    }
}

TEST(MosaicSpread, WholeBoxesRejectOnlyBeyondTheMargin)
{
    // Shapes of size 2 or less take their whole box, so the test sees their
    // exact spread: it turns them down only when the spread lies more than
    // its margin (0.25) above the tolerance.
    SpreadFixture f;
    // x = 23.3 sits at the patch border between columns 22 and 23 (23 / 23 = 1). A size of 1.7 is
    // at most 2, so the whole small box is sampled.
    const float x = 23.3f, y = 40.6f, size = 1.7f;
    const PixelBox box = f.ctx.smallBox(x, y, size);
    ColorSums sums;
    for (int j = box.y1; j <= box.y2; ++j)
        for (int i = box.x1; i <= box.x2; ++i)
            sums.add(f.rows[size_t(j)][i]);
    // This is the pixel count of the whole box, the n in the variance below.
    const int64_t n = int64_t(box.x2 - box.x1 + 1) * (box.y2 - box.y1 + 1);
    // This is the population variance of each channel, (Σv² − (Σv)² / n) / n, added up over red,
    // green and blue.
    const double exact = (double(sums.r2) - double(sums.r) * double(sums.r) / double(n)) / double(n) +
                         (double(sums.g2) - double(sums.g) * double(sums.g) / double(n)) / double(n) +
                         (double(sums.b2) - double(sums.b) * double(sums.b) / double(n)) / double(n);
    ASSERT_GT(exact, 10.0) << "the box must straddle two patches";
    const Rotations rot(MosaicShape::Square, 1);
    // Each call builds a new spread with one rotation and the tolerance under test, then asks
    // whether the seed rejects every rotation.
    auto rejects = [&](double tolerance) {
        const SeedSpread spread(f.ctx, MosaicShape::Square, size, size, float(tolerance), rot.cosR, rot.sinR);
        SeedSpread::Seed seed = spread.seed(x, y);
        return spread.rejectsEvery(seed);
    };
    // At 0.3 below the exact spread, the spread is more than 0.25 above the tolerance, so the seed
    // rejects. At 0.2 below it stays within the margin and must not reject.
    EXPECT_TRUE(rejects(exact - 0.3));
    EXPECT_FALSE(rejects(exact - 0.2));
    EXPECT_FALSE(rejects(exact + 1.0));
    Candidate c;
    c.x = x;
    c.y = y;
    c.half = size;
    // The evaluation itself rejects at 0.3 below and accepts 1.0 above, so the seed's rejection at
    // 0.3 below agrees with it.
    EXPECT_FALSE(f.evaluate(MosaicShape::Square, c, float(exact - 0.3)));
    EXPECT_TRUE(f.evaluate(MosaicShape::Square, c, float(exact + 1.0)));
}

TEST(MosaicSpread, RejectingEveryRotationMeansEachOfThem)
{
    SpreadFixture f;
    platform::Random rng(29);
    const Rotations rot(MosaicShape::Square, 6);
    // A size of 4.2 is above 2, so the spread works from its samples rather than whole boxes. The
    // tolerance of 150 lets some centres straddling patch borders fail in every rotation.
    const SeedSpread spread(f.ctx, MosaicShape::Square, 4.2f, 4.2f, 150.0f, rot.cosR, rot.sinR);
    int every = 0;
    for (int i = 0; i < 2000; ++i) {
        float x = 0, y = 0;
        SomeCentre(rng, i, x, y);
        SeedSpread::Seed seed = spread.seed(x, y);
        if (!spread.rejectsEvery(seed))
            continue;
        ++every;
        for (int r = 0; r < 6; ++r) {
            Candidate c;
            c.x = x;
            c.y = y;
            c.half = 4.2f;
            c.cosR = rot.cosR[size_t(r)];
            c.sinR = rot.sinR[size_t(r)];
            // A new seed is taken for each rotation, so no rotation is checked with a Seed that an
            // earlier rejects call has already been given.
            SeedSpread::Seed again = spread.seed(x, y);
            ASSERT_TRUE(spread.rejects(again, r, f.box(MosaicShape::Square, c))) << x << ", " << y << " rotation " << r;
        }
    }
    // Requiring over 100 hits out of 2000 keeps the test from passing only because rejectsEvery
    // was never true.
    EXPECT_GT(every, 100);
}
