#include "effects/stylize/space_filling/seed_picker.h"

#include "effects/stylize/space_filling/rng_ring.h"

#include "platform/thread_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace pq::stylize {
namespace {

constexpr int kTile = 16;
// A seed in a tile lands on its pixel 0, 2, ..., 14 or 16 in each direction
// (halves round to even), the last one in the next tile.
constexpr uint64_t kEvenProbes = 0x15555;
constexpr float kTwoPi = float(2 * std::numbers::pi);
// Draw state up to this size is looked up without hints.
constexpr size_t kCachedStateBytes = 256 * 1024;

// Draws looked at ahead of the one taken, and the states a pick keeps
// ready: the draws ahead and the one taken, at most four steps each.
constexpr int kAhead = 4;
constexpr uint32_t kReadySteps = 4 * (kAhead + 2);
static_assert(kReadySteps < RngRing::kBlock);

float DrawnFloat(uint32_t s)
{
    return float(double(s) / 4294967295.0);
}

} // namespace

SeedPicker::SeedPicker(const PlacementContext& ctx, float half, float contourFrac, int retries,
                       TileMemo& memo)
    : ctx_(ctx), half_(half), contourFrac_(contourFrac), retries_(retries), memo_(memo)
{
    const size_t tiles = ctx.tilesX > 0 ? size_t(ctx.tilesX) * size_t((ctx.h + kTile - 1) / kTile) : 0;
    if (memo_.dead_.size() != tiles) {
        memo_.dead_.assign(tiles, 0);
        memo_.free_.assign(tiles, OpenTile{});
        memo_.stamp_.assign(tiles, -1);
    }
    m_ = half * 1.42f;
    if (m_ > float(ctx.w) / 2 - 1)
        m_ = std::max(1.0f, float(ctx.w) / 2 - 1);
    if (m_ > float(ctx.h) / 2 - 1)
        m_ = std::max(1.0f, float(ctx.h) / 2 - 1);
    // The decision contourFrac > RngFloat holds for the states below the
    // first one where it fails: the drawn float never falls as s grows.
    uint64_t lo = 0, hi = uint64_t(1) << 32;
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (!(contourFrac > DrawnFloat(uint32_t(mid))))
            hi = mid;
        else
            lo = mid + 1;
    }
    contourBelow_ = lo;
    if (ctx.contourCount > 0) {
        contourMod_ = FastMod(uint32_t(ctx.contourCount));
        contourState_ = std::make_unique<std::atomic<uint32_t>[]>(size_t(ctx.contourCount));
        contourFree_ = std::make_unique<std::atomic<uint32_t>[]>(size_t(ctx.contourCount));
        for (int i = 0; i < ctx.contourCount; ++i)
            contourFree_[size_t(i)].store(kNoFreePixel, std::memory_order_relaxed);
    }
}

bool SeedPicker::tileDead(int t) const
{
    if (memo_.dead_[size_t(t)])
        return true;
    const int x = (t % ctx_.tilesX) * kTile, y0 = (t / ctx_.tilesX) * kTile;
    if (x + kTile > ctx_.w - 1 || y0 + kTile > ctx_.h - 1)
        return false;
    const size_t word = size_t(x) >> 6;
    const unsigned off = unsigned(x) & 63u;
    for (int y = y0; y <= y0 + kTile; y += 2) {
        uint64_t bits = ctx_.covered->word(y, word) >> off;
        if (off > 64 - kTile - 1)
            bits |= ctx_.covered->word(y, word + 1) << (64 - off);
        if ((bits & kEvenProbes) != kEvenProbes)
            return false;
    }
    memo_.dead_[size_t(t)] = 1;
    return true;
}

SeedPicker::OpenTile SeedPicker::probeTile(int t) const
{
    OpenTile tile;
    tile.whole = 1;
    if (tileDead(t))
        return tile;
    const int x = (t % ctx_.tilesX) * kTile, y0 = (t / ctx_.tilesX) * kTile;
    const size_t word = size_t(x) >> 6;
    const unsigned off = unsigned(x) & 63u;
    for (int j = 0; j <= kTile / 2; ++j) {
        const int y = y0 + 2 * j;
        uint64_t bits = ctx_.covered->word(y, word) >> off;
        if (off > 64 - kTile - 1)
            bits |= ctx_.covered->word(y, word + 1) << (64 - off);
        for (int i = 0; i <= kTile / 2; ++i)
            if (((bits >> (2 * i)) & 1u) == 0) {
                // Offsets (2 i, 2 j): column i, row j.
                const int bit = 9 * i + j;
                if (bit < 64)
                    tile.low |= uint64_t(1) << bit;
                else
                    tile.high |= uint32_t(1) << (bit - 64);
            }
    }
    return tile;
}

SeedPicker::OpenTile SeedPicker::memoTile(int t) const
{
    // Only asked for tiles whose probe stays inside the picture, so the
    // three neighbours exist.
    const int* counts = ctx_.tileCoveredCount;
    const int stamp = counts[t] + counts[t + 1] + counts[t + ctx_.tilesX] + counts[t + ctx_.tilesX + 1];
    if (memo_.stamp_[size_t(t)] != stamp) {
        memo_.free_[size_t(t)] = probeTile(t);
        memo_.stamp_[size_t(t)] = stamp;
    }
    return memo_.free_[size_t(t)];
}

void SeedPicker::refresh()
{
    ++generation_;
    const int count = std::max(0, ctx_.openTilesCount);
    openMod_ = FastMod(uint32_t(std::max(1, count)));
    openTiles_.assign(size_t(count), OpenTile{});
    const float right = float(ctx_.w - 1) - m_, bottom = float(ctx_.h - 1) - m_;
    // Each entry reads only coverage and writes only its own tile's bytes.
    // A few thousand tiles take less than handing them to the pool.
    platform::ParallelForRange(0, count, 4096, [&](int lo, int hi) {
        for (int i = lo; i < hi; ++i) {
            const int t = ctx_.openTiles[i];
            const int x = (t % ctx_.tilesX) * kTile, y = (t / ctx_.tilesX) * kTile;
            // Seeds from this tile are never moved by the border clamp and
            // land on the pixels probeTile() looks at.
            const bool inside = x + kTile < (1 << 22) && y + kTile < (1 << 22) && x + kTile <= ctx_.w - 1 &&
                                y + kTile <= ctx_.h - 1 && !(float(x) + 0.5f < m_) &&
                                !(float(x + kTile - 1) + 0.5f > right) && !(float(y) + 0.5f < m_) &&
                                !(float(y + kTile - 1) + 0.5f > bottom);
            if (inside)
                openTiles_[size_t(i)] = memoTile(t);
        }
    });
    // State that stays in the core's caches gains nothing from hints.
    const size_t bytes = size_t(count) * (sizeof(OpenTile) + sizeof(int)) +
                         size_t(std::max(0, ctx_.contourCount)) * (sizeof(QPoint) + sizeof(uint32_t));
    lookAhead_ = forcedLookAhead_ >= 0 ? forcedLookAhead_ != 0 : bytes > kCachedStateBytes;
    hopeless_.assign((size_t(count) + 63) / 64, 0);
    for (int i = 0; i < count; ++i) {
        const OpenTile& tile = openTiles_[size_t(i)];
        if (tile.whole && tile.low == 0 && tile.high == 0)
            hopeless_[size_t(i) >> 6] |= uint64_t(1) << (unsigned(i) & 63u);
    }
}

int SeedPicker::probeX(float v) const
{
    if (v < m_)
        v = m_;
    if (v > float(ctx_.w - 1) - m_)
        v = float(ctx_.w - 1) - m_;
    return std::clamp(RoundToInt(v), 0, ctx_.w - 1);
}

int SeedPicker::probeY(float v) const
{
    if (v < m_)
        v = m_;
    if (v > float(ctx_.h - 1) - m_)
        v = float(ctx_.h - 1) - m_;
    return std::clamp(RoundToInt(v), 0, ctx_.h - 1);
}

bool SeedPicker::freePixelIn(int x1, int y1, int x2, int y2, int& fx, int& fy) const
{
    const size_t wa = size_t(x1) >> 6, wb = size_t(x2) >> 6;
    const uint64_t first = ~uint64_t(0) << (unsigned(x1) & 63u);
    const uint64_t last = ~uint64_t(0) >> (63u - (unsigned(x2) & 63u));
    for (int y = y1; y <= y2; ++y)
        for (size_t i = wa; i <= wb; ++i) {
            const uint64_t free = ~ctx_.covered->word(y, i) & (i == wa ? first : ~uint64_t(0)) &
                                  (i == wb ? last : ~uint64_t(0));
            if (free != 0) {
                fx = int(i * 64) + std::countr_zero(free);
                fy = y;
                return true;
            }
        }
    return false;
}

bool SeedPicker::contourDead(int i) const
{
    std::atomic<uint32_t>& state = contourState_[size_t(i)];
    const uint32_t known = state.load(std::memory_order_relaxed);
    // Coverage only grows: a neighbourhood found covered stays covered.
    if ((known & 1u) != 0 || (known >> 1) == generation_)
        return (known & 1u) != 0;
    const QPoint p = ctx_.contourPts[i];
    // The free pixel found last time, while it stays free, keeps the
    // neighbourhood open without a look at the rest of it.
    std::atomic<uint32_t>& seen = contourFree_[size_t(i)];
    const uint32_t offset = seen.load(std::memory_order_relaxed);
    bool dead = false;
    if (offset == kNoFreePixel ||
        ctx_.covered->get(p.x() + int(int16_t(offset & 0xFFFFu)), p.y() + int(int16_t(offset >> 16)))) {
        // A seed from this point lies within half of it in each direction
        // (|cos|, |sin| <= 1), and clamping and rounding keep the order.
        const float px = float(p.x()), py = float(p.y());
        int fx = 0, fy = 0;
        dead = !freePixelIn(probeX(px - half_), probeY(py - half_), probeX(px + half_), probeY(py + half_), fx, fy);
        const int dx = fx - p.x(), dy = fy - p.y();
        if (!dead)
            seen.store(std::abs(dx) < 32768 && std::abs(dy) < 32768 ? (uint32_t(uint16_t(dx)) | uint32_t(dy) << 16)
                                                                     : kNoFreePixel,
                       std::memory_order_relaxed);
    }
    state.store((generation_ << 1) | (dead ? 1u : 0u), std::memory_order_relaxed);
    return dead;
}

uint32_t SeedPicker::scoutDraw(const RngRing& ring, uint32_t k) const
{
    bool fromContour = false;
    if (ctx_.contourCount > 0)
        fromContour = ring.at(++k) < contourBelow_;
    if (fromContour) {
        int i = 0;
        if (ctx_.contourCount > 1)
            i = int(contourMod_(ring.at(++k)));
        __builtin_prefetch(&contourState_[size_t(i)]);
        __builtin_prefetch(ctx_.contourPts + i);
        return k + 1;
    }
    if (ctx_.openTilesCount > 1) {
        const uint32_t i = openMod_(ring.at(++k));
        if (((hopeless_[size_t(i) >> 6] >> (i & 63u)) & 1u) == 0) {
            __builtin_prefetch(openTiles_.data() + i);
            __builtin_prefetch(ctx_.openTiles + i);
        }
    }
    return k + 2;
}

void SeedPicker::pick(uint32_t& rng, float& sx, float& sy) const
{
    DrawnSeed seed;
    pickRun(rng, &seed, 1, false, 0.0f, [] { return false; });
    sx = seed.x;
    sy = seed.y;
}

int SeedPicker::pickRun(uint32_t& rng, DrawnSeed* out, int count, bool drawsAngle, float angleRange,
                        bool (*cancelled)()) const
{
    RngRing ring(rng);
    uint32_t k = 0;
    const bool twoWays = ctx_.contourCount > 1 && ctx_.openTilesCount > 1;
    int drawn;
    if (lookAhead_)
        drawn = twoWays ? pickRunOf<true, true>(ring, k, out, count, drawsAngle, angleRange, cancelled)
                        : pickRunOf<true, false>(ring, k, out, count, drawsAngle, angleRange, cancelled);
    else
        drawn = twoWays ? pickRunOf<false, true>(ring, k, out, count, drawsAngle, angleRange, cancelled)
                        : pickRunOf<false, false>(ring, k, out, count, drawsAngle, angleRange, cancelled);
    rng = ring.at(k);
    return drawn;
}

// kTwoWays: more than one contour point and more than one open tile, so
// that every draw decides its kind and draws its index.
template <bool kLookAhead, bool kTwoWays>
int SeedPicker::pickRunOf(RngRing& ring, uint32_t& k, DrawnSeed* out, int count, bool drawsAngle, float angleRange,
                          bool (*cancelled)()) const
{
    // What the draws read, taken once for the whole run.
    const float m = m_, half = half_;
    const int w = ctx_.w, h = ctx_.h, tilesX = ctx_.tilesX;
    const int contourCount = ctx_.contourCount, openCount = ctx_.openTilesCount;
    const uint64_t contourBelow = contourBelow_;
    const FastMod contourMod = contourMod_, openMod = openMod_, columnMod(uint32_t(std::max(1, tilesX)));
    const QPoint* const contourPts = ctx_.contourPts;
    const int* const openIds = ctx_.openTiles;
    const OpenTile* const openTiles = openTiles_.data();
    const uint64_t* const hopeless = hopeless_.data();
    const BitPlane& covered = *ctx_.covered;
    const uint32_t generation = generation_;
    // The state the next draw starts from; its first is the one after.
    uint32_t at = k;
    uint32_t made = ring.made();
    auto next = [&] { return ring.at(++at); };
    // The draws expected next, their state already on its way to the
    // cache: the first `queued` from `head` on, then `scouted`.
    uint32_t expected[kAhead];
    int head = 0, queued = 0;
    uint32_t scouted = 0;
    int j = 0;
    for (; j < count; ++j) {
        if (j % 512 == 0 && cancelled())
            break;
        float x = 0, y = 0;
        for (int retries = retries_; retries >= 0; --retries) {
            // This draw's states and those of the draws looked at ahead;
            // the angle after a pick takes one of them.
            if (made - at <= kReadySteps) {
                ring.make();
                made = ring.made();
            }
            if constexpr (kLookAhead) {
                if (queued > 0 && expected[head] == at) {
                    head = (head + 1) % kAhead;
                    --queued;
                } else {
                    queued = 0;
                    scouted = scoutDraw(ring, at);
                }
                for (; queued < kAhead && queued < retries; ++queued) {
                    expected[(head + queued) % kAhead] = scouted;
                    scouted = scoutDraw(ring, scouted);
                }
            }
            // The last draw is the answer, free or not: it is always worked out.
            const bool last = retries == 0;
            bool fromContour = false;
            if (kTwoWays || contourCount > 0)
                fromContour = next() < contourBelow;
            if (fromContour) {
                int i = 0;
                if (kTwoWays || contourCount > 1)
                    i = int(contourMod(next()));
                const uint32_t s = next();
                if (!last) {
                    // As contourDead(i), its answer of this refresh read inline.
                    const uint32_t known = contourState_[size_t(i)].load(std::memory_order_relaxed);
                    const bool dead =
                        (known & 1u) != 0 || (known >> 1) == generation ? (known & 1u) != 0 : contourDead(i);
                    if (dead)
                        continue;
                }
                const QPoint p = contourPts[i];
                const float angle = DrawnFloat(s) * kTwoPi;
                x = float(p.x()) + half * std::cos(angle);
                y = float(p.y()) + half * std::sin(angle);
            } else if (!kTwoWays && openCount <= 0) {
                x = m + DrawnFloat(next()) * (float(w - 1) - 2 * m);
                y = m + DrawnFloat(next()) * (float(h - 1) - 2 * m);
            } else {
                int i = 0;
                if (kTwoWays || openCount > 1)
                    i = int(openMod(next()));
                if (!last && ((hopeless[size_t(i) >> 6] >> (unsigned(i) & 63u)) & 1u) != 0) {
                    // As below: both offsets drawn, none lands on a free pixel.
                    at += 2;
                    continue;
                }
                const OpenTile& tile = openTiles[size_t(i)];
                if (tile.whole) {
                    // A whole tile: both offsets are drawn; halves round to
                    // even, so offset k lands on pixel k + (k & 1).
                    const uint32_t kx = next() & (kTile - 1);
                    const uint32_t ky = next() & (kTile - 1);
                    const uint32_t bit = 9 * ((kx + 1) >> 1) + ((ky + 1) >> 1);
                    const bool free =
                        bit < 64 ? ((tile.low >> bit) & 1u) != 0 : ((tile.high >> (bit - 64)) & 1u) != 0;
                    if (!free && !last)
                        continue;
                    // Seeds from whole tiles are never moved by the border
                    // clamp.
                    const uint32_t t = uint32_t(openIds[i]), ty = columnMod.quotient(t);
                    x = float(int(t - ty * uint32_t(tilesX)) * kTile + int(kx)) + 0.5f;
                    y = float(int(ty) * kTile + int(ky)) + 0.5f;
                    break;
                }
                const uint32_t t = uint32_t(openIds[i]), ty = columnMod.quotient(t);
                const int tx = int(t - ty * uint32_t(tilesX));
                const int tw = std::min(w, (tx + 1) * kTile) - tx * kTile;
                const int th = std::min(h, (int(ty) + 1) * kTile) - int(ty) * kTile;
                x = float(tx * kTile + (tw > 1 ? int(next() % uint32_t(tw)) : 0)) + 0.5f;
                y = float(int(ty) * kTile + (th > 1 ? int(next() % uint32_t(th)) : 0)) + 0.5f;
            }
            if (x < m)
                x = m;
            if (x > float(w - 1) - m)
                x = float(w - 1) - m;
            if (y < m)
                y = m;
            if (y > float(h - 1) - m)
                y = float(h - 1) - m;
            const int px = std::clamp(RoundToInt(x), 0, w - 1);
            const int py = std::clamp(RoundToInt(y), 0, h - 1);
            if (!covered.get(px, py))
                break;
        }
        DrawnSeed& d = out[j];
        d.x = x;
        d.y = y;
        d.angle = drawsAngle ? DrawnFloat(next()) * angleRange : 0.0f;
    }
    k = at;
    return j;
}

} // namespace pq::stylize
