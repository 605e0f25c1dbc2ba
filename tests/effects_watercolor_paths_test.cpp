// The watercolour painter's fast paths against the plain ones they stand
// for, over random and edge inputs.

#include "watercolor_test_pictures.h"

#include "effects/painting/watercolor/band_layers.h"
#include "effects/painting/watercolor/patch_fill.h"
#include "effects/painting/watercolor/polygon_coverage.h"
#include "effects/painting/watercolor/spoke_patch.h"
#include "effects/painting/watercolor/spoke_reach.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

using namespace pqtest::watercolor;

namespace {

// Seed colour for the even-numbered walks in EightStepWalkMatchesThePlainWalk, and the centre the
// fifth picture of WalkPictures scatters its pixels around.
constexpr gfx::Pixel kNear = 0xFF78828Cu; // (120, 130, 140)

// Pictures a spoke meets: blobs, hard colour edges, noise, and pixels of
// several alphas.
std::vector<gfx::Image> WalkPictures()
{
    std::vector<gfx::Image> out;
    out.push_back(Blobs(97, 61, 3));
    out.push_back(Blobs(64, 80, 4, true));
    // Cells are 9 wide and 7 tall, and x / 9 + y / 7 changes parity from one cell to the next. So
    // (8, 0) gives 0 (white) and (9, 0) gives 1 (blue), putting hard edges at fixed spacings.
    out.push_back(ImageOf(90, 70, [](int x, int y) { return (x / 9 + y / 7) % 2 ? Opaque(20, 60, 200) : kWhite; }));
    // A fixed seed makes the noise and near-colour pictures the same every run. The one stream
    // feeds both lambdas, so the second picture's pixels follow on from the first's draws.
    platform::Random rng(11);
    out.push_back(ImageOf(50, 50, [&](int, int) { return Opaque(rng.random(256), rng.random(256), rng.random(256)); }));
    // Colours close to kNear: step costs on both sides of every rise.
    out.push_back(ImageOf(80, 80, [&](int, int) {
        // rng.random(81) gives 0..80, so each channel lands within ±40 of its centre; green,
        // centred on 130, spans 90..170.
        auto near = [&](int v) { return v + rng.random(81) - 40; };
        return Opaque(near(120), near(130), near(140));
    }));
    out.push_back(ImageOf(40, 30, [&](int x, int) {
        // Columns where x % 5 == 0 get alpha 5; of the rest, x % 7 == 0 gets 200 and all others
        // 255. Column 35 takes 5 because the first test wins.
        const int a = x % 5 == 0 ? 5 : (x % 7 == 0 ? 200 : 255);
        // The channels a/2, a/3 and a/4 never exceed a, so each pixel is premultiplied. For a =
        // 200 this gives 0xC8644232.
        return gfx::Pixel(a) << 24 | gfx::Pixel(a / 2) << 16 | gfx::Pixel(a / 3) << 8 | gfx::Pixel(a / 4);
    }));
    return out;
}

} // namespace

TEST(WatercolorPaths, EightStepWalkMatchesThePlainWalk)
{
    // One stream drives every choice below, so the whole sequence of cases, field flags included,
    // follows from this seed.
    platform::Random rng(2024);
    int compared = 0;
    for (const gfx::Image& src : WalkPictures()) {
        // Edge thresholds -1, 0 and 400 are tried alongside middling ones.
        for (const int threshold : {-1, 0, 15, 60, 108, 140, 400}) {
            for (const bool transparent : {false, true}) {
                // The two trailing flags are drawn afresh for each field, so over the run both
                // walks are compared under varying flag combinations.
                const pq::SpokeField field(src, transparent, threshold, rng.random(2) == 0, rng.random(2) == 0);
                for (int n = 0; n < 300; ++n) {
                    // Spoke directions as the painter makes them, and axis ones
                    // whose positions land on halves.
                    const int spokes = 3 + rng.random(40);
                    // Every fifth spoke points along an axis (0, 90, 180 or 270 degrees). The
                    // others take a multiple of 2π/spokes computed in float and widened to double,
                    // so cos and sin see the same rounded angle.
                    const double angle = n % 5 == 0 ? double(rng.random(4)) * std::numbers::pi / 2
                                                    : double(float(rng.random(spokes)) *
                                                             float(2.0 * std::numbers::pi / spokes));
                    // rng.random(w + 4) - 2 spans -2..w+1, so walks also start up to two pixels
                    // outside the picture on each side.
                    const int x = rng.random(src.width() + 4) - 2, y = rng.random(src.height() + 4) - 2;
                    // Every seventh walk takes a random multiple of 4 up to 2^32 - 4 as its seed.
                    // Of the rest, even walks take kNear and odd ones take the pixel under the
                    // start, clamped to the nearest edge when the start lies outside.
                    const gfx::Pixel seed = n % 7 == 0   ? gfx::Pixel(rng.random(1 << 30)) * 4u
                                            : n % 2 == 0 ? kNear
                                                         : src.pixel(std::clamp(x, 0, src.width() - 1),
                                                                   std::clamp(y, 0, src.height() - 1));
                    // Every eleventh walk gets a budget of -1..2 to probe empty and tiny budgets.
                    // Otherwise the budget is 0..2999 on every third walk and 0..199 elsewhere.
                    const int budget = n % 11 == 0 ? rng.random(4) - 1 : rng.random(n % 3 == 0 ? 3000 : 200);
                    // Each walk starts half a pixel into the chosen pixel on both axes.
                    const double cx = x + 0.5, cy = y + 0.5;
                    // ASSERT ends the test at the first mismatch, and the message carries enough
                    // values to rebuild that case.
                    ASSERT_EQ(field.grow(cx, cy, std::cos(angle), std::sin(angle), budget, seed),
                              field.growPlain(cx, cy, std::cos(angle), std::sin(angle), budget, seed))
                        << "threshold " << threshold << " at " << x << "," << y << " angle " << angle << " budget "
                        << budget << " seed " << std::hex << seed;
                    ++compared;
                }
            }
        }
    }
    // 6 pictures × 7 thresholds × 2 transparency modes × 300 walks = 25200.
    EXPECT_EQ(compared, 6 * 7 * 2 * 300);
}

// A picture too big for the caches is walked in tiles, asked for ahead.
TEST(WatercolorPaths, TiledWalkMatchesThePlainWalk)
{
    const gfx::Image src = Blobs(1500, 1450, 8);
    const pq::SpokeField field(src, false, 108, false, false);
    platform::Random rng(6);
    for (int n = 0; n < 400; ++n) {
        // Twenty directions with the same float-rounded angles the painter uses, always starting
        // inside the picture.
        const double angle = double(float(rng.random(20)) * float(2.0 * std::numbers::pi / 20));
        const int x = rng.random(src.width()), y = rng.random(src.height());
        const gfx::Pixel seed = src.pixel(x, y);
        // Budgets up to 2999 let spokes run far across same-coloured blobs from their start.
        const int budget = rng.random(3000);
        ASSERT_EQ(field.grow(x + 0.5, y + 0.5, std::cos(angle), std::sin(angle), budget, seed),
                  field.growPlain(x + 0.5, y + 0.5, std::cos(angle), std::sin(angle), budget, seed))
            << x << "," << y << " angle " << angle << " budget " << budget;
    }
}


namespace {

// Star-shaped outlines as the painter grows them, odd ones with few or
// crossing edges, and boxes that cut them off or leave room around them.
struct OutlineCase {
    // Vertices in order around the outline, in pixel coordinates.
    std::vector<pq::PointF> polygon;
    // The pixel box the coverage is computed over; it may cut the polygon or leave a margin around
    // it.
    QRect box;
};

std::vector<OutlineCase> Outlines()
{
    platform::Random rng(99);
    // Scales randomReal() from its range onto lo..hi.
    auto real = [&](double lo, double hi) { return lo + (hi - lo) * rng.randomReal(); };
    std::vector<OutlineCase> out;
    for (int n = 0; n < 120; ++n) {
        // Every fourth outline has only 3 to 5 spokes; the others have 8 to 47.
        const int spokes = n % 4 == 0 ? 3 + rng.random(3) : 8 + rng.random(40);
        // Centres range a little past the 40×30 canvas used later, so some outlines hang off its
        // edges.
        const double cx = real(-5.0, 45.0), cy = real(-5.0, 35.0);
        // A third of the outlines get a longest spoke of only 1..4 pixels, making tiny shapes.
        const double longest = n % 3 == 0 ? real(1.0, 4.0) : real(4.0, 60.0);
        std::vector<pq::PointF> polygon;
        for (int k = 0; k < spokes; ++k) {
            // Each spoke gets a length from 1 to longest at evenly spaced angles, so the polygon
            // is star-shaped about (cx, cy).
            const double angle = 2.0 * std::numbers::pi * k / spokes, l = real(1.0, longest);
            polygon.push_back({float(cx + l * std::cos(angle)), float(cy + l * std::sin(angle))});
        }
        if (n % 10 == 0)
            std::swap(polygon[1], polygon[2]); // edges that cross
        // The box starts at floor(centre - longest) and spans int(2 * longest) + 2. For cx = 10.3
        // and longest = 4.5 it covers columns 5..15, which holds 10.3 ± 4.5.
        const QRect all(int(std::floor(cx - longest)), int(std::floor(cy - longest)), int(2 * longest) + 2,
                        int(2 * longest) + 2);
        // Odd outlines are cut to the 40×30 canvas; those lying wholly outside it come out empty
        // and are dropped below.
        const QRect box = n % 2 == 0 ? all : all.intersected(QRect(0, 0, 40, 30));
        if (!box.isEmpty())
            out.push_back({polygon, box});
    }
    // An axis-aligned 4×4 square whose edges lie on pixel boundaries, inside an 8×6 box.
    out.push_back({{{2.0f, 1.0f}, {6.0f, 1.0f}, {6.0f, 5.0f}, {2.0f, 5.0f}}, QRect(0, 0, 8, 6)});
    // A thin triangle only 0.75 pixels tall spanning 30 columns, in a box two rows high.
    out.push_back({{{0.5f, 0.5f}, {30.0f, 0.75f}, {3.0f, 1.25f}}, QRect(0, 0, 31, 2)}); // shallow edges
    return out;
}

// A premultiplied pixel of alpha a.
gfx::Pixel RandomPremultiplied(platform::Random& rng, int a)
{
    // Each colour channel is drawn from 0..a, so it never exceeds the alpha; a = 0 gives a fully
    // zero pixel.
    return gfx::Pixel(a) << 24 | gfx::Pixel(rng.random(a + 1)) << 16 | gfx::Pixel(rng.random(a + 1)) << 8 |
           gfx::Pixel(rng.random(a + 1));
}

} // namespace

TEST(WatercolorPaths, BandRowsMatchWholeRows)
{
    // Separate scratches for the whole-row and band paths, so neither can lean on results the
    // other left behind.
    pq::CoverageScratch whole, band;
    platform::Random rng(5);
    for (const OutlineCase& c : Outlines()) {
        pq::PolygonCoverage shape;
        shape.set(c.polygon, c.box);
        // Bands start 1..16 rows apart and run 1..16 rows, capped one past the box's last row. So
        // consecutive bands may overlap, leave gaps, or be a single row.
        for (int y0 = c.box.top(); y0 <= c.box.bottom(); y0 += 1 + rng.random(16)) {
            const int y1 = std::min(c.box.bottom() + 1, y0 + 1 + rng.random(16));
            // Called once per band, before any of that band's rows is read through selectedRow.
            shape.selectRows(y0, y1, band);
            for (int y = y0; y < y1; ++y) {
                shape.row(y, whole);
                shape.selectedRow(y, band);
                // Both paths are expanded to one byte per box column, so their run lists are
                // compared as plain coverage; columns no run reaches stay 0 in both.
                std::vector<uint8_t> a(size_t(c.box.width())), b(size_t(c.box.width()));
                // A run with a negative value takes each pixel's coverage from cov; otherwise its
                // value fills x0..x1-1.
                for (const auto& [runs, cov, out] : {std::tie(whole.runs, whole.cov, a), std::tie(band.runs, band.cov, b)})
                    for (const pq::CoverageRun& r : runs)
                        for (int x = r.x0; x < r.x1; ++x)
                            out[size_t(x)] = r.value < 0 ? cov[size_t(x)] : uint8_t(r.value);
                ASSERT_EQ(a, b) << "row " << y << " of band " << y0 << ".." << y1;
            }
        }
    }
}

TEST(WatercolorPaths, FilledRowsMatchPixelByPixel)
{
    platform::Random rng(17);
    pq::CoverageScratch s;
    for (const OutlineCase& c : Outlines()) {
        // Cut to the 40×30 canvas so every pixel in the box exists on the surface.
        const QRect box = c.box.intersected(QRect(0, 0, 40, 30));
        if (box.isEmpty())
            continue;
        pq::PolygonCoverage shape;
        shape.set(c.polygon, box);
        // 255 appears twice so opaque paint is tried with two random colours; 1 is the faintest
        // paint tried.
        for (const int alpha : {255, 255, 200, 31, 1}) {
            const gfx::Pixel paint = RandomPremultiplied(rng, alpha);
            gfx::Surface canvas = gfx::Surface::make(40, 30);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    canvas.row(y)[x] = RandomPremultiplied(rng, rng.random(3) == 0 ? 255 : rng.random(256));
            // The snapshot keeps the canvas as it was before the fill, since FillPatchPixel is
            // given each pixel's old value.
            const gfx::Image before = canvas.snapshot();
            pq::FillPatch(shape, paint, canvas);
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    ASSERT_EQ(canvas.row(y)[x], pq::FillPatchPixel(shape, x, y, paint, before.pixel(x, y), s))
                        << x << "," << y << " paint " << std::hex << paint;
        }
    }
}

// Pixels the reach test settles must have the coverage it claims: whole
// inside, none outside; the rest go to the coverage itself.
TEST(WatercolorPaths, ReachAgreesWithTheCoverage)
{
    platform::Random rng(31);
    pq::CoverageScratch s;
    int settled = 0, outline = 0;
    for (const int spokes : {3, 4, 5, 7, 12, 20, 33, 50}) {
        const float step = float(2.0 * std::numbers::pi / spokes);
        std::vector<double> cosines, sines;
        // There are spokes + 1 entries: the last holds the full turn, used below to bring the
        // outline back to spoke 0's length.
        for (int k = 0; k <= spokes; ++k) {
            cosines.push_back(std::cos(double(float(k) * step)));
            sines.push_back(std::sin(double(float(k) * step)));
        }
        const pq::SpokeSectors sectors(cosines, sines, spokes, step);
        for (int n = 0; n < 40; ++n) {
            // Spokes as grown: whole lengths, mostly close to their
            // neighbours', now and then far shorter.
            const int longest = 1 + rng.random(n % 4 == 0 ? 12 : 90);
            std::vector<int> lengths(static_cast<size_t>(spokes));
            int walk = longest;
            for (int& l : lengths) {
                // walk drifts by -3..+3 per spoke, kept within 1..longest. One spoke in eight
                // instead jumps to any length in 1..longest.
                walk = std::clamp(walk + rng.random(7) - 3, 1, longest);
                l = rng.random(8) == 0 ? 1 + rng.random(longest) : walk;
            }
            const int cx = rng.random(120), cy = rng.random(90);
            // The first point is spoke 0, straight to the right of the pixel centre.
            std::vector<pq::PointF> polygon{{float(cx + 0.5 + lengths[0]), float(cy + 0.5)}};
            // j = spokes uses lengths[0] with the full-turn angle, so the outline ends where it
            // began, up to float rounding.
            for (int j = 1; j <= spokes; ++j) {
                const double l = lengths[size_t(j % spokes)];
                polygon.push_back({float(cx + 0.5 + l * cosines[size_t(j)]), float(cy + 0.5 + l * sines[size_t(j)])});
            }
            // The box reaches one past the longest spoke on each side, 2 * longest + 3 across,
            // then is cut to the 120×90 picture.
            const QRect box = QRect(cx - longest - 1, cy - longest - 1, 2 * longest + 3, 2 * longest + 3)
                                  .intersected(QRect(0, 0, 120, 90));
            pq::PolygonCoverage shape;
            shape.set(polygon, box);
            const auto [shortest, most] = std::minmax_element(lengths.begin(), lengths.end());
            // The shortest spoke times cos of half the step bounds how near an edge between two
            // tips comes to the centre; both radii get a 2-pixel margin. With 4 spokes and a
            // shortest of 10, inner = 10·0.707 - 2 ≈ 5.07.
            const double inner = *shortest * std::cos(0.5 * double(step)) - 2.0, outer = *most + 2.0;
            pq::SpokeReach reach;
            // Radii are passed squared; a non-positive inner becomes 0.
            reach.set(sectors, polygon, cx, cy, box, inner > 0.0 ? float(inner * inner) : 0.0f,
                      float(outer * outer));
            // The scan runs one pixel beyond the box on every side. There coverage counts as 0, so
            // those pixels must come out Outside or Outline.
            for (int y = box.top() - 1; y <= box.bottom() + 1; ++y) {
                if (y >= box.top() && y <= box.bottom())
                    shape.rowPixels(y, s);
                for (int x = box.left() - 1; x <= box.right() + 1; ++x) {
                    const pq::Reach r = reach.at(sectors, x, y);
                    const bool inBox = box.contains(x, y);
                    const int cov = inBox ? s.cov[size_t(x - box.left())] : 0;
                    if (r == pq::Reach::Outline) {
                        ++outline;
                        continue;
                    }
                    // Pixels marked Outline are left to the coverage; every other pixel must be
                    // exactly 255 if Inside and 0 if Outside.
                    ASSERT_EQ(cov, r == pq::Reach::Inside ? 255 : 0)
                        << "spokes " << spokes << " pixel " << x << "," << y << " centre " << cx << "," << cy;
                    ++settled;
                }
            }
        }
    }
    // Only pixels the outline passes near need the coverage.
    EXPECT_GT(settled, 16 * outline);
}

// A band lays its patches as if each were filled whole after the ones
// before it, also where later opaque patches hide all or part of a row of
// an earlier one.
TEST(WatercolorPaths, BandLayersMatchPatchesFilledOneByOne)
{
    platform::Random rng(43);
    const std::vector<OutlineCase> outlines = Outlines();
    std::vector<pq::PolygonCoverage> shapes;
    // Shapes are cut to the 40×30 canvas the patches are laid on.
    for (const OutlineCase& c : outlines) {
        const QRect box = c.box.intersected(QRect(0, 0, 40, 30));
        if (box.isEmpty())
            continue;
        shapes.emplace_back();
        shapes.back().set(c.polygon, box);
    }
    // A square over the whole canvas and one over its middle rows hide
    // whole rows and parts of rows of the patches before them.
    const std::vector<pq::PointF> whole{{-1.0f, -1.0f}, {41.0f, -1.0f}, {41.0f, 31.0f}, {-1.0f, 31.0f}};
    // Covers columns 10..29 and rows 4..19, so in those rows it hides only part of each row.
    const std::vector<pq::PointF> middle{{10.0f, 4.0f}, {30.0f, 4.0f}, {30.0f, 20.0f}, {10.0f, 20.0f}};
    for (const auto* polygon : {&whole, &middle}) {
        shapes.emplace_back();
        // Both squares get the full canvas as their box; whole reaches one pixel past it on every
        // side, so it covers every pixel.
        shapes.back().set(*polygon, QRect(0, 0, 40, 30));
    }
    pq::BandLayers layers;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<pq::BandPatch> patches;
        const int count = 1 + rng.random(12);
        for (int k = 0; k < count; ++k) {
            // On every third trial with at least two patches, the second-to-last patch is one of
            // the two squares, with exactly one patch laid after it.
            const size_t pick = trial % 3 == 0 && k == count - 2 ? shapes.size() - 1 - size_t(rng.random(2))
                                                                  : size_t(rng.random(int(shapes.size())));
            // A third of the paints get alpha 1..255; the rest are opaque.
            const int alpha = rng.random(3) == 0 ? 1 + rng.random(255) : 255;
            patches.push_back({&shapes[pick], RandomPremultiplied(rng, alpha)});
        }
        gfx::Surface laid = gfx::Surface::make(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                laid.row(y)[x] = RandomPremultiplied(rng, rng.random(2) == 0 ? 255 : rng.random(256));
        gfx::Surface plain = gfx::Surface::make(40, 30);
        // plain starts as a copy of laid, then FillPatch applies the patches one after another in
        // order, which lay has to reproduce.
        plain.writeImage(laid.snapshot(), 0, 0);
        for (const pq::BandPatch& p : patches)
            pq::FillPatch(*p.shape, p.paint, plain);
        gfx::Pixel* bits = reinterpret_cast<gfx::Pixel*>(laid.bits());
        // The surface's stride is in bytes; lay takes it in pixels.
        const qsizetype stride = laid.stride() / qsizetype(sizeof(gfx::Pixel));
        // Bands of 16 rows: 0..15, then 16..29, the second cut short at row 30.
        for (int y0 = 0; y0 < 30; y0 += 16)
            layers.lay(patches, y0, std::min(30, y0 + 16), true, bits, stride);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(laid.row(y)[x], plain.row(y)[x]) << "trial " << trial << " pixel " << x << "," << y;
    }
}

// The reach ends at the box the coverage is worked out for, however far
// the outline goes beyond it.
TEST(WatercolorPaths, ReachEndsAtTheBoxOnEverySide)
{
    constexpr int kSpokes = 20;
    const float step = float(2.0 * std::numbers::pi / kSpokes);
    std::vector<double> cosines, sines;
    for (int k = 0; k <= kSpokes; ++k) {
        cosines.push_back(std::cos(double(float(k) * step)));
        sines.push_back(std::sin(double(float(k) * step)));
    }
    const pq::SpokeSectors sectors(cosines, sines, kSpokes, step);
    // Spokes of 40 about pixel (50, 50): everything within 30 of it lies
    // well inside.
    std::vector<pq::PointF> polygon{{50.5f + 40.0f, 50.5f}};
    for (int j = 1; j <= kSpokes; ++j)
        polygon.push_back({float(50.5 + 40.0 * cosines[size_t(j)]), float(50.5 + 40.0 * sines[size_t(j)])});
    const QRect box(45, 40, 11, 21); // columns 45..55, rows 40..60
    pq::SpokeReach reach;
    // Centre (50, 50) with squared bounds of 30² inside and 42² outside. The box's farthest
    // corner, (45, 40), lies only about 11.2 from the centre.
    reach.set(sectors, polygon, 50, 50, box, 30.0f * 30.0f, 42.0f * 42.0f);
    // The box's edges and corners must be Inside, though the outline reaches 40 out.
    for (const auto& [x, y] : {std::pair{45, 50}, {55, 50}, {50, 40}, {50, 60}, {45, 40}, {55, 60}})
        EXPECT_EQ(reach.at(sectors, x, y), pq::Reach::Inside) << x << "," << y;
    // One step past each edge and corner is still well within the inner radius, so only the box
    // can make these pixels Outside.
    for (const auto& [x, y] : {std::pair{44, 50}, {56, 50}, {50, 39}, {50, 61}, {44, 39}, {56, 61}})
        EXPECT_EQ(reach.at(sectors, x, y), pq::Reach::Outside) << x << "," << y;
}
