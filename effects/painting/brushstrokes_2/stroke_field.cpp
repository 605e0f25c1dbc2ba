/*
 * Builds the stroke direction field. For each pixel it stores a gradient magnitude, taken from
 * whichever colour channel responds most strongly to a 3 x 3 kernel, and sets a bit where that
 * magnitude is below kStrongEdge. When asked, a strong pixel returns its gradient's angle plus a
 * quarter turn. A weak pixel instead uses the generator draw numbered by its rank among weak
 * pixels in row-major order, reached by jumping ahead from the seed. The build then moves the
 * run's generator past all of those draws, so later draws come out as if every weak pixel had
 * drawn.
 */
#include "effects/painting/brushstrokes_2/stroke_field.h"

#include "effects/painting/brushstrokes_2/draw_jump.h"
#include "engine/runtime/effect_api.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

namespace pq {
namespace {

constexpr int kRowsPerCheck = 64;
constexpr int kStrongEdge = 5;
constexpr float kQuarterTurn = 1.5707f;
constexpr double kFullTurn = 6.28;

inline int Strongest(int r, int g, int b)
{
    int v = r;
    if (std::abs(g) > std::abs(v))
        v = g;
    if (std::abs(b) > std::abs(v))
        v = b;
    return v;
}

// The strongest channel's gradients at (x, y), inside the border.
struct Gradient {
    int sx = 0, sy = 0;
    int magnitude() const { return (std::abs(sx) + std::abs(sy)) / 32; }
};

inline Gradient GradientAt(const gfx::Pixel* pixels, int w, int x, int y)
{
    const gfx::Pixel* up = pixels + size_t(y - 1) * size_t(w);
    const gfx::Pixel* mid = up + w;
    const gfx::Pixel* down = mid + w;
    int gy[3], gx[3];
    for (int c = 0; c < 3; ++c) {
        // The shifts 16, 8 and 0 select the three colour bytes.
        const int s = 16 - 8 * c;
        auto v = [s](const gfx::Pixel* row, int i) { return int((row[i] >> s) & 0xFF); };
        gy[c] = 3 * v(up, x - 1) + 10 * v(up, x) + 3 * v(up, x + 1) - 3 * v(down, x - 1) - 10 * v(down, x) -
                3 * v(down, x + 1);
        gx[c] = 3 * v(up, x - 1) + 10 * v(mid, x - 1) + 3 * v(down, x - 1) - 3 * v(up, x + 1) - 10 * v(mid, x + 1) -
                3 * v(down, x + 1);
    }
    // Strongest keeps the sign and, on a tie in absolute value, the earlier channel.
    return {Strongest(gx[0], gx[1], gx[2]), Strongest(gy[0], gy[1], gy[2])};
}

} // namespace

float StrokeField::angle(int x, int y) const
{
    const Gradient g = GradientAt(photo_, w, x, y);
    if (g.magnitude() >= kStrongEdge)
        return float(std::atan2(double(g.sy), double(g.sx))) + kQuarterTurn;
    // The rank is the number of weak pixels before (x, y): the earlier words' count plus the set
    // bits below x in its own word. For example, x = 70 uses word 1 and bits 0..5.
    const size_t word = size_t(y) * size_t(words_) + size_t(x / 64);
    const uint64_t below = (uint64_t(1) << (x % 64)) - 1;
    const uint32_t rank = weakBefore_[word] + uint32_t(std::popcount(weak_[word] & below));
    // The draw of the rank-th weak pixel, as randomReal() made it.
    const uint32_t state = StateAfterDraws(firstDraw_, rank + 1);
    // The state divided by 2^32 lies in [0, 1), which is scaled to an angle in [0, kFullTurn).
    return float(double(state) / 4294967296.0 * kFullTurn);
}

StrokeField BuildStrokeField(const PhotoPixels& pixels, int w, int h, platform::Random& rng, bool preview)
{
    StrokeField field;
    field.w = w;
    field.h = h;
    field.photo_ = pixels.data();
    field.magnitude_ = gfx::ScratchBuffer<uint8_t>(size_t(w) * size_t(h));
    if (!field.magnitude_)
        throw std::bad_alloc();
    uint8_t* magnitude = field.magnitude_.data();
    field.words_ = (w + 63) / 64;
    field.weak_.assign(size_t(field.words_) * size_t(h), 0);
    // The border, which the gradients leave out.
    std::fill_n(magnitude, size_t(w), uint8_t(0));
    std::fill_n(magnitude + size_t(h - 1) * size_t(w), size_t(w), uint8_t(0));
    // Blocks run over rows 1..63, then 64..127, and so on, and the last stops before row h - 1.
    // Only blocks starting on a multiple of 64 check for cancellation, so the first block does
    // not.
    for (int block = 1; block < h - 1; block = (block / kRowsPerCheck + 1) * kRowsPerCheck) {
        const int end = std::min(h - 1, (block / kRowsPerCheck + 1) * kRowsPerCheck);
        if (block % kRowsPerCheck == 0) {
            CheckCancellation();
            if (!preview)
                SafeUpdateProgress(platform::Round(double(block) * 5.0 / h));
        }
        platform::ParallelForRange(block, end, 8, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uint8_t* row = magnitude + size_t(y) * size_t(w);
                uint64_t* weak = field.weak_.data() + size_t(y) * size_t(field.words_);
                // The border columns, like the border rows, get no gradient and no weak bit.
                row[0] = row[w - 1] = 0;
                for (int x = 1; x < w - 1; ++x) {
                    const int m = GradientAt(pixels.data(), w, x, y).magnitude();
                    row[x] = uint8_t(m); // at most 2 * 16 * 255 / 32
                    if (m < kStrongEdge)
                        weak[x / 64] |= uint64_t(1) << (x % 64);
                }
            }
        });
    }
    // Weak pixels take their directions from the draws in pixel order.
    field.weakBefore_.resize(field.weak_.size());
    uint32_t count = 0;
    for (size_t i = 0; i < field.weak_.size(); ++i) {
        field.weakBefore_[i] = count;
        count += uint32_t(std::popcount(field.weak_[i]));
    }
    // firstDraw_ is the state before any weak pixel's draw, and the generator jumps past all
    // `count` of them.
    field.firstDraw_ = rng.seed();
    rng.setSeed(StateAfterDraws(rng.seed(), count));
    return field;
}

} // namespace pq
