#include "effects/painting/brushstrokes_2/stroke_field.h"

#include "engine/runtime/effect_api.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <algorithm>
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

} // namespace

StrokeField BuildStrokeField(const PhotoPixels& pixels, int w, int h, platform::Random& rng,
                             bool preview)
{
    StrokeField field;
    field.w = w;
    field.h = h;
    field.points = gfx::ScratchBuffer<FieldPoint>(size_t(w) * size_t(h));
    if (!field.points)
        throw std::bad_alloc();
    FieldPoint* points = field.points.data();
    // The border, which the gradients leave out.
    std::fill_n(points, size_t(w), FieldPoint{});
    std::fill_n(points + field.index(0, h - 1), size_t(w), FieldPoint{});
    for (int y = 1; y < h - 1; ++y)
        points[field.index(0, y)] = points[field.index(w - 1, y)] = FieldPoint{};
    for (int block = 1; block < h - 1; block = (block / kRowsPerCheck + 1) * kRowsPerCheck) {
        const int end = std::min(h - 1, (block / kRowsPerCheck + 1) * kRowsPerCheck);
        if (block % kRowsPerCheck == 0) {
            CheckCancellation();
            if (!preview)
                SafeUpdateProgress(platform::Round(double(block) * 5.0 / h));
        }
        platform::ParallelForRange(block, end, 8, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const gfx::Pixel* up = pixels.data() + size_t(y - 1) * size_t(w);
                const gfx::Pixel* mid = up + w;
                const gfx::Pixel* down = mid + w;
                for (int x = 1; x < w - 1; ++x) {
                    int gy[3], gx[3];
                    for (int c = 0; c < 3; ++c) {
                        const int s = 16 - 8 * c;
                        auto v = [s](const gfx::Pixel* row, int i) { return int((row[i] >> s) & 0xFF); };
                        gy[c] = 3 * v(up, x - 1) + 10 * v(up, x) + 3 * v(up, x + 1) - 3 * v(down, x - 1) -
                                10 * v(down, x) - 3 * v(down, x + 1);
                        gx[c] = 3 * v(up, x - 1) + 10 * v(mid, x - 1) + 3 * v(down, x - 1) - 3 * v(up, x + 1) -
                                10 * v(mid, x + 1) - 3 * v(down, x + 1);
                    }
                    const int sy = Strongest(gy[0], gy[1], gy[2]), sx = Strongest(gx[0], gx[1], gx[2]);
                    FieldPoint& p = points[field.index(x, y)];
                    p.magnitude = (std::abs(sx) + std::abs(sy)) / 32;
                    p.angle = p.magnitude >= kStrongEdge ? float(std::atan2(double(sy), double(sx))) + kQuarterTurn
                                                         : 0.0f;
                }
            }
        });
        // Weak edges take random directions, drawn in pixel order.
        for (int y = block; y < end; ++y)
            for (int x = 1; x < w - 1; ++x) {
                FieldPoint& p = points[field.index(x, y)];
                if (p.magnitude < kStrongEdge)
                    p.angle = float(rng.randomReal() * kFullTurn);
            }
    }
    return field;
}

} // namespace pq
