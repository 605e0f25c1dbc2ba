#include "effects/painting/brushstrokes_2/underpainting.h"

#include "effects/painting/brushstrokes_2/chain_picks.h"
#include "effects/painting/brushstrokes_2/stamp_walk.h"
#include "effects/painting/brushstrokes_2/stroke_queue.h"
#include "effects/painting/brushstrokes_2/stroke_rows.h"
#include "effects/painting/brushstrokes_2/third_choice.h"
#include "engine/runtime/effect_api.h"
#include "gfx/resample.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pq {
namespace {

constexpr int kCell = 40;
constexpr uint32_t kLcgMul = 134775813u; // the run generator's step
// Blocks of the canvas that order the strokes' drawing, and the strokes
// generated ahead of it.
constexpr int kBlock = 32;
constexpr int kPlaces = 32;

// What random(n) returns from the state it advanced to.
inline uint32_t DrawOf(uint32_t state, uint32_t n)
{
    return uint32_t((uint64_t(state) * n) >> 32);
}

// Two steps at once.
constexpr uint32_t kLcgMul2 = kLcgMul * kLcgMul, kLcgAdd2 = kLcgMul + 1u;

constexpr int kMinHalf = 10;

inline int Channel(gfx::Pixel p, int shift)
{
    return int((p >> shift) & 0xFF);
}

// One stroke of the underpainting, its draws made: where its stamps go
// and, per stamp and mask position, which of its colours it lays.
struct UnderStroke {
    uint32_t opacity = 0;
    std::array<gfx::Pixel, 11> jittered{}; // minus 0..9, then plus 15
    std::vector<int> stampX, stampY;
    std::vector<uint8_t> colour; // per stamp, a mask's worth: index into jittered, or kNotLaid
};

class Underpainter {
public:
    Underpainter(gfx::Surface& under, const PhotoPixels& photo, bool hasAlpha, const StrokeField& field,
                 const BrushTipMask& mask)
        : bits_(under.row(0)), stride_(under.stride() / qsizetype(sizeof(gfx::Pixel))),
          uw_(under.width()), uh_(under.height()), photo_(photo), hasAlpha_(hasAlpha), field_(field), mask_(mask),
          thirdSteps_(ThirdSteps(mask.width + mask.height + 1)), laid_(LaidPositionsOf(mask))
    {
    }

    // The cells in order: the run's thread makes every draw, the pool's
    // threads lay the stamps.
    void paint(int opacitySlider, bool preview, platform::Random& rng)
    {
        StrokeQueue queue((uw_ + kBlock - 1) / kBlock, (uh_ + kBlock - 1) / kBlock, kPlaces);
        strokes_.resize(kPlaces);
        const auto layNumbered = [this](int64_t k) { lay(strokes_[size_t(k % kPlaces)]); };
        queue.open();
        platform::RunWithHelpers(
            platform::ThreadPoolWorkerCount(),
            [&](int) {
                try {
                    for (int64_t k = queue.take(); k >= 0; k = queue.take()) {
                        lay(strokes_[size_t(k % kPlaces)]);
                        queue.done(k);
                    }
                } catch (...) {
                    queue.abort();
                    throw;
                }
            },
            [&] {
                try {
                    generate(opacitySlider, preview, rng, queue, layNumbered);
                } catch (...) {
                    queue.abort();
                    throw;
                }
                queue.close();
            });
    }

private:
    void generate(int opacitySlider, bool preview, platform::Random& rng, StrokeQueue& queue,
                  const std::function<void(int64_t)>& layNumbered)
    {
        const int cellRows = uh_ / kCell;
        for (int gy = 0; gy <= cellRows; ++gy) {
            if (gy % 4 == 0) {
                CheckCancellation();
                if (!preview)
                    SafeUpdateProgress(platform::Round(gy * 15.0 / (cellRows + 1)) + 5);
            }
            for (int gx = 0; gx <= uw_ / kCell; ++gx) {
                CheckCancellation();
                const int place = queue.nextSlot(layNumbered);
                if (place < 0)
                    return;
                UnderStroke& stroke = strokes_[size_t(place)];
                int left = uw_, top = uh_, right = 0, bottom = 0;
                if (!drawStroke(gx, gy, opacitySlider, rng, stroke, left, top, right, bottom) || right <= left ||
                    bottom <= top)
                    continue;
                queue.add(left / kBlock, top / kBlock, (right - 1) / kBlock + 1, (bottom - 1) / kBlock + 1);
            }
        }
        // Aborted only by a failing thread, whose failure ends the run.
        static_cast<void>(queue.drain(layNumbered));
    }

    gfx::Pixel photoAt(int x, int y) const
    {
        const int w = field_.w, h = field_.h;
        return photo_[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))];
    }

    // The draws of the cell's stroke into `stroke`, and the part of the
    // canvas its stamps reach; false when the cell gets no stroke.
    bool drawStroke(int gx, int gy, int opacitySlider, platform::Random& rng, UnderStroke& stroke, int& left,
                    int& top, int& right, int& bottom)
    {
        const int w = field_.w, h = field_.h;
        const int x0 = kCell * gx, y0 = kCell * gy;
        const int px = std::clamp((mask_.width / 2 + x0) * 2, 0, w - 1);
        const int py = std::clamp((mask_.height / 2 + y0) * 2, 0, h - 1);
        const float angle0 = field_.angle(std::clamp(px, 1, w - 2), std::clamp(py, 1, h - 2));
        float drift = float(rng.randomReal() * 0.005 - 0.0025);
        stroke.opacity = uint32_t(std::clamp(rng.random(opacitySlider / 10) + 15, 0, 255));
        const gfx::Pixel colour = photoAt(px, py);
        if (hasAlpha_ && (colour >> 24) == 0)
            return false;
        const int steps = rng.random((uw_ + uh_) / 128) + rng.random(20) + 10;
        for (int j = 0; j <= 10; ++j) {
            const int add = j == kPlusFifteen ? 15 : -j;
            gfx::Pixel c = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                c |= gfx::Pixel(platform::ClampByte(Channel(colour, shift) + add)) << shift;
            stroke.jittered[size_t(j)] = c;
        }
        const size_t area = mask_.alpha.size();
        stroke.stampX.resize(size_t(steps) + 1);
        stroke.stampY.resize(size_t(steps) + 1);
        if (stroke.colour.size() < area * (size_t(steps) + 1))
            stroke.colour.resize(area * (size_t(steps) + 1));
        float angle = angle0;
        for (int s = 0; s <= steps; ++s) {
            const int sx = x0 + int(std::floor(s * std::cos(double(angle))));
            const int sy = y0 + int(std::floor(s * std::sin(double(angle))));
            if (rng.random(100) > 74)
                drift = float(double(drift) + rng.randomReal() * 0.003 - 0.0015);
            angle += drift;
            stroke.stampX[size_t(s)] = sx;
            stroke.stampY[size_t(s)] = sy;
            const int mx0 = std::max(0, -sx), mx1 = std::min(mask_.width, uw_ - sx);
            const int my0 = std::max(0, -sy), my1 = std::min(mask_.height, uh_ - sy);
            if (mx0 >= mx1 || my0 >= my1)
                continue;
            left = std::min(left, sx + mx0);
            top = std::min(top, sy + my0);
            right = std::max(right, sx + mx1);
            bottom = std::max(bottom, sy + my1);
            chainStamp(sx, sy, mx0, mx1, my0, my1, rng, stroke.colour.data() + area * size_t(s));
        }
        return true;
    }

    // Per laid mask position: a jitter choice, and a jitter value when the
    // choice falls on a third. Over an opaque canvas, along the tip's list
    // of laid positions (stamp_walk); else position by position, where the
    // photo is transparent too. Both states are stepped from the position's
    // first, so that nothing branches on a draw; the first draw of the next
    // position is carried along with the state, so that the chain is the
    // choice alone.
    void chainStamp(int sx, int sy, int mx0, int mx1, int my0, int my1, platform::Random& rng, uint8_t* colour) const
    {
        if (!hasAlpha_) {
            rng.setSeed(WalkLaidPositions(rng.seed(), laid_, {mx0, mx1, my0, my1}, colour));
            return;
        }
        uint32_t state = rng.seed();
        uint32_t s1 = state * kLcgMul + 1u;
        for (int my = my0; my < my1; ++my) {
            const uint8_t* m = mask_.alpha.data() + size_t(my) * size_t(mask_.width);
            uint8_t* c = colour + size_t(my) * size_t(mask_.width);
            const uint64_t* step = thirdSteps_ + my + 1;
            for (int mx = mx0; mx < mx1; ++mx) {
                const int ux = sx + mx, uy = sy + my;
                if (m[mx] == 0 || (hasAlpha_ && (photoAt(2 * ux, 2 * uy) >> 24) == 0)) {
                    c[mx] = kNotLaid;
                    continue;
                }
                const uint32_t s2 = s1 * kLcgMul + 1u, s3 = s1 * kLcgMul2 + kLcgAdd2;
                const uint64_t key = ThirdKey(s1, step[mx], uint32_t(mx + my + 1));
                c[mx] = uint8_t(PickBelow(key, kThirdBelow, DrawOf(s2, 10), kPlusFifteen));
                state = PickBelow(key, kThirdBelow, s2, s1);
                s1 = PickBelow(key, kThirdBelow, s3, s2);
            }
        }
        rng.setSeed(state);
    }

    // Any thread: lays the stroke's stamps in order.
    void lay(const UnderStroke& stroke)
    {
        thread_local std::vector<uint8_t> laidAlpha, marks;
        thread_local std::vector<gfx::Pixel> colours;
        const size_t area = mask_.alpha.size();
        laidAlpha.resize(area);
        colours.resize(area);
        marks.resize(area);
        StampRows rows;
        rows.pictureStride = stride_;
        rows.mark = marks.data();
        rows.markStride = mask_.width;
        rows.alpha = laidAlpha.data();
        rows.spanFrom = mask_.spanFrom.empty() ? nullptr : mask_.spanFrom.data();
        rows.spanTo = mask_.spanTo.empty() ? nullptr : mask_.spanTo.data();
        rows.colour = colours.data();
        rows.maskWidth = mask_.width;
        rows.opacity = stroke.opacity;
        for (size_t s = 0; s < stroke.stampX.size(); ++s) {
            const int sx = stroke.stampX[s], sy = stroke.stampY[s];
            rows.mx0 = std::max(0, -sx);
            rows.mx1 = std::min(mask_.width, uw_ - sx);
            rows.my0 = std::max(0, -sy);
            rows.my1 = std::min(mask_.height, uh_ - sy);
            if (rows.mx0 >= rows.mx1 || rows.my0 >= rows.my1)
                continue;
            const uint8_t* index = stroke.colour.data() + area * s;
            for (int my = rows.my0; my < rows.my1; ++my) {
                const size_t row = size_t(my) * size_t(mask_.width);
                for (int mx = rows.rowFrom(my); mx < rows.rowTo(my); ++mx) {
                    const uint8_t i = index[row + size_t(mx)];
                    laidAlpha[row + size_t(mx)] = i == kNotLaid ? 0 : mask_.alpha[row + size_t(mx)];
                    colours[row + size_t(mx)] = stroke.jittered[i == kNotLaid ? 0 : i];
                }
            }
            rows.picture = bits_ + sy * stride_ + sx;
            LayStrokeStamp(rows);
        }
    }

    gfx::Pixel* bits_;
    const qsizetype stride_;
    const int uw_, uh_;
    const PhotoPixels& photo_;
    const bool hasAlpha_;
    const StrokeField& field_;
    const BrushTipMask& mask_;
    const uint64_t* thirdSteps_;
    const LaidPositions laid_; // for a stamp over an opaque canvas
    std::vector<UnderStroke> strokes_; // the queue's places
};

} // namespace

void Underpaint(gfx::Surface& picture, const PhotoPixels& photo, bool hasAlpha, const StrokeField& field,
                const BrushTipMask& mask, int opacitySlider, bool preview, platform::Random& rng, WindowCopies& copies)
{
    const int w = field.w, h = field.h;
    const bool half = w / 2 >= kMinHalf && h / 2 >= kMinHalf;
    const int uw = half ? w / 2 : w, uh = half ? h / 2 : h;
    gfx::Surface under = gfx::Surface::make(uw, uh);
    if (under.isNull())
        return;
    under.clearPixel(0xFFFFFFFFu);
    Underpainter(under, photo, hasAlpha, field, mask).paint(opacitySlider, preview, rng);
    CheckCancellation();
    // Nothing writes the half-size canvas from here on: it is read in place.
    const gfx::Image stretched = gfx::Resize(gfx::Image::adopt(under.qimage()), w, h, gfx::Sampling::Linear);
    picture.writeImage(stretched, 0, 0);
    if (!preview)
        copies.show(picture);
}

} // namespace pq
