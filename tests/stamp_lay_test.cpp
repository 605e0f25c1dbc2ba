// Laying a stamp in one pass over its rows (StampLay) against drawing it on
// a surface, relieving it and committing it, in blocks of any size and on
// a crew.
#include "effects/shared/brush_stamps.h"
#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_lay.h"
#include "image_compare.h"
#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using gfx::Pixel;

// Grain builds a size×size alpha plane: an elliptical falloff centred at (0.5·size, 0.45·size)
// with radii 0.4·size and 0.25·size, scaled by 420 so the middle saturates, less a ripple of ((5x
// + 3y) mod 13)·7, clamped to 0..255. For size 200 at (100, 90): r = 0, the ripple is (770 mod
// 13)·7 = 21, so 420 − 21 = 399 clamps to 255. Far from the centre the value clamps to 0, so the
// plane's rim is blank.
pq::StampCell Grain(int size = 200)
{
    std::vector<uint8_t> a(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x - size * 0.5) / (size * 0.4), dy = (y - size * 0.45) / (size * 0.25);
            const double r = std::sqrt(dx * dx + dy * dy);
            a[size_t(y) * size + x] = uint8_t(std::clamp(int((1.0 - r) * 420.0) - ((x * 5 + y * 3) % 13) * 7, 0, 255));
        }
    return pq::StampCell::fromPlane(size, size, a);
}

// Every pixel where (31x + 7y) mod 5 is 0 gets alpha 120 instead of 255 (for example (0, 0)), so
// laying is also compared over partly transparent canvas pixels.
gfx::Surface Canvas(int w, int h)
{
    gfx::Surface canvas = gfx::Surface::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = (x * 31 + y * 7) % 5 == 0 ? 120 : 255;
            canvas.row(y)[x] = testimg::Premul((x * 7) % 256, (y * 5) % 256, (x + y) % 256, a);
        }
    return canvas;
}

// Copies exactly width pixels from each row in order, so two results compare equal only if every
// visible pixel matches.
std::vector<Pixel> Pixels(const gfx::Surface& canvas)
{
    std::vector<Pixel> out;
    for (int y = 0; y < canvas.height(); ++y)
        out.insert(out.end(), canvas.row(y), canvas.row(y) + canvas.width());
    return out;
}

// One combination of the first test's loops; StampFor turns it into a Stamp.
struct Case {
    pq::StampSampling sampling;
    double size;
    double angle;
    QPoint at;
    bool relief;
};

// The stamp keeps a pointer to cell, so the cell must outlive it. trimToInk is on only above size
// 30, so size 9 runs untrimmed and the other sizes run trimmed.
pq::Stamp StampFor(const pq::StampCell& cell, const Case& c)
{
    pq::Stamp s;
    s.cell = &cell;
    s.colour = testimg::Premul(210, 90, 50, 240);
    s.opacity = 0.85f;
    s.angle = c.angle;
    s.width = s.height = c.size;
    s.sampling = c.sampling;
    s.trimToInk = c.size > 30.0;
    return s;
}

// The stamp laid the old way: DrawStamp, then the relief and the commit.
void LayOldWay(const pq::Stamp& stamp, int side, const QRect& clip, const QRect& window, bool relief,
               const QRect& reliefWindow, int size, gfx::Surface& canvas, QPoint at)
{
    // A fresh side×side scratch surface for each call. The stamp is drawn only inside clip, and
    // then either relieved and committed or committed as is onto the window at `at`.
    pq::StampSurface surface(side);
    pq::DrawStamp(surface, stamp, clip);
    if (relief)
        pq::ApplyReliefAndCommit(surface, size, 25, reliefWindow, window, canvas, at.x(), at.y());
    else
        pq::CommitStamp(surface, window, canvas, at.x(), at.y());
}

} // namespace

// Runs 3 samplings × 4 sizes × 3 angles × 4 positions × 2 relief choices. Each case lays the stamp
// the old way and through StampLay on identical canvases, and requires identical bytes.
TEST(StampLay, OnePassGivesTheBytesOfDrawingRelievingAndCommitting)
{
    const pq::StampCell cell = Grain();
    // c is the scratch surface's centre, 371 / 2 = 185.
    const int side = 371, c = side / 2;
    int checked = 0;
    for (pq::StampSampling sampling : {pq::StampSampling::Cubic, pq::StampSampling::LinearMipmap,
                                       pq::StampSampling::Nearest})
        for (double size : {9.0, 35.5, 120.0, 230.0})
            for (double angle : {0.0, 0.6, -2.4})
                for (QPoint at : {QPoint(160, 110), QPoint(2, 4), QPoint(318, 215), QPoint(-25, 90)})
                    for (bool relief : {false, true}) {
                        const Case k{sampling, size, angle, at, relief};
                        const pq::Stamp stamp = StampFor(cell, k);
                        // u is the window's half-width: size 120 gives lround(90) + 4 = 94, a
                        // window from 91 to 279. The max and min keep the window at least one
                        // pixel inside the surface.
                        const int u = int(std::lround(size * 0.75)) + 4;
                        const QRect window(QPoint(std::max(c - u, 1), std::max(c - u, 1)),
                                           QPoint(std::min(c + u, side - 2), std::min(c + u, side - 2)));
                        // The part of window that reaches the 320×220 canvas when surface point c
                        // is placed at `at`; positions such as (-25, 90) and (318, 215) cut it at
                        // canvas edges.
                        const QRect onCanvas = pq::WindowOnCanvas(window, c, at.x(), at.y(), 320, 220);
                        // The drawing clip is one pixel wider than the committed region on each
                        // side, but never outside window.
                        const QRect clip = onCanvas.adjusted(-1, -1, 1, 1).intersected(window);
                        // The relief works in window inset by one pixel, limited to what reaches
                        // the canvas.
                        const QRect reliefWindow = window.adjusted(1, 1, -1, -1).intersected(onCanvas);
                        gfx::Surface expected = Canvas(320, 220);
                        LayOldWay(stamp, side, clip, onCanvas, relief, reliefWindow, int(size), expected, at);
                        gfx::Surface got = Canvas(320, 220);
                        // Same inputs as the old way. relieve and onto are called before any rows
                        // are laid, and rows() is read only after that setup.
                        pq::StampLay lay(stamp, side, clip, onCanvas, at.x(), at.y());
                        if (relief)
                            lay.relieve(int(size), 25, reliefWindow);
                        lay.onto(got);
                        // Blocks of one, two and many rows, out of order.
                        const int n = lay.rows();
                        std::vector<std::pair<int, int>> blocks;
                        // Block heights cycle 1, 2, …, 7, 1, …, because b = b % 7 + 1. For n = 10
                        // the blocks are [0,1), [1,3), [3,6), [6,10). Together they cover every
                        // row exactly once. Reversing them lays bottom blocks first, so a match
                        // shows the result does not depend on block order.
                        for (int from = 0, b = 1; from < n; from += b, b = b % 7 + 1)
                            blocks.push_back({from, std::min(n, from + b)});
                        std::reverse(blocks.begin(), blocks.end());
                        for (const auto& [from, to] : blocks)
                            lay.layRows(from, to);
                        ASSERT_EQ(Pixels(got), Pixels(expected))
                            << int(sampling) << " size " << size << " angle " << angle << " at " << at.x() << ","
                            << at.y() << " relief " << relief;
                        ++checked;
                    }
    // 3 × 4 × 3 × 4 × 2 = 288, which confirms that no loop was skipped.
    EXPECT_EQ(checked, 288);
}

// One StampLay is attached to two canvases and laid once with lay(). Each canvas must end up with
// the old way's bytes, and reach() must give the canvas rectangle the stamp covers.
TEST(StampLay, LaysTheSamePixelsOnTwoCanvasesAndTellsWhatItReaches)
{
    const pq::StampCell cell = Grain();
    const Case k{pq::StampSampling::LinearMipmap, 80.0, 0.3, QPoint(20, 30), true};
    const pq::Stamp stamp = StampFor(cell, k);
    const int side = 301, c = side / 2;
    const QRect window(c - 60, c - 60, 121, 121);
    gfx::Surface a = Canvas(200, 150), b = Canvas(200, 150), expected = Canvas(200, 150);
    const QRect onCanvas = pq::WindowOnCanvas(window, c, 20, 30, 200, 150);
    // The reference uses onCanvas grown by one pixel as the clip, and onCanvas itself both as the
    // relief window and as the committed window.
    LayOldWay(stamp, side, onCanvas.adjusted(-1, -1, 1, 1), onCanvas, true, onCanvas, 80, expected, QPoint(20, 30));
    pq::StampLay lay(stamp, side, onCanvas.adjusted(-1, -1, 1, 1), onCanvas, 20, 30);
    lay.relieve(80, 25, onCanvas);
    lay.onto(a);
    lay.onto(b);
    lay.lay();
    EXPECT_EQ(Pixels(a), Pixels(expected));
    EXPECT_EQ(Pixels(b), Pixels(expected));
    // The window cut at the canvas's top-left corner.
    EXPECT_EQ(lay.reach(), QRect(QPoint(0, 0), QPoint(80, 90)));
    // Nothing lands off the canvas, and a cell with no ink lays nothing.
    pq::StampLay away(stamp, side, window, window, 900, 900);
    // At (900, 900) the window misses the 200×150 canvas, so there are no rows to lay and reach()
    // is empty.
    away.onto(a);
    EXPECT_EQ(away.rows(), 0);
    EXPECT_TRUE(away.reach().isEmpty());
    // An all-zero plane has no ink, so rows() is 0 even though at (100, 70) the window does land
    // on the canvas.
    const pq::StampCell blank = pq::StampCell::fromPlane(8, 8, std::vector<uint8_t>(64, 0));
    pq::Stamp none = stamp;
    none.cell = &blank;
    pq::StampLay nothing(none, side, window, window, 100, 70);
    nothing.onto(a);
    EXPECT_EQ(nothing.rows(), 0);
}

// Lays one large relieved stamp serially and then on a crew of pool threads; the bytes must agree.
TEST(StampLay, BlocksOnACrewGiveTheSerialBytes)
{
    const pq::StampCell cell = Grain(256);
    const Case k{pq::StampSampling::Cubic, 330.0, 1.2, QPoint(260, 240), true};
    const pq::Stamp stamp = StampFor(cell, k);
    const int side = 601, c = side / 2;
    const QRect window(c - 250, c - 250, 501, 501);
    gfx::Surface serial = Canvas(520, 480), crewed = Canvas(520, 480);
    pq::StampLay one(stamp, side, window, window, 260, 240);
    one.relieve(330, 30, window.adjusted(20, 20, -20, -20));
    one.onto(serial);
    one.lay();
    platform::ConfigureThreadPool(5, 5);
    // The StampLay is built inside the callback, so it only exists while the crew does. The test
    // expects the crew to report size 6.
    pq::StampCrew::Run(5, [&](pq::StampCrew& crew) {
        EXPECT_EQ(crew.size(), 6);
        pq::StampLay many(stamp, side, window, window, 260, 240);
        many.relieve(330, 30, window.adjusted(20, 20, -20, -20));
        many.onto(crewed);
        many.lay(&crew);
    });
    platform::ConfigureDefaultThreadPool();
    EXPECT_EQ(Pixels(crewed), Pixels(serial));
    // Makes sure the stamp changed the canvas, so the equality above is not between two untouched
    // canvases.
    EXPECT_NE(Pixels(serial), Pixels(Canvas(520, 480)));
}
