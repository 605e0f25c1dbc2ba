/*
 * Turns each paintable pixel into a pigment choice, then merges small patches of a single pigment
 * into their neighbours. LayPigments goes through the rows in blocks on the pool. For each pixel,
 * PaintPixel bends the position with the noise in WarpRow, and blends the sampled source with the
 * smoothed grid colour. It then ranks the used pigments by the distances PigmentDistances gives,
 * and writes pigment, density, margin and index planes. AbsorbIslands flood-fills the index plane
 * and rewrites those same planes for each small region it merges.
 */
#include "effects/painting/watercolor_flow/paint.h"

#include "effects/painting/watercolor_flow/noise.h"
#include "engine/runtime/effect_api.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <immintrin.h>
#include <vector>

namespace pq::flow {
namespace {

// Cancellation and progress are checked once per 64 rows, with progress running 20..72. For
// example, with h = 640, block 320 reports 20 + 26 = 46.
constexpr int kRowsPerBlock = 64;
constexpr float kNoBin = 1000.0f;
// This is a limit on the sum of absolute RGB differences between two palette entries that
// AbsorbIslands may merge.
constexpr float kMergeDistance = 0.55f;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline uint8_t Byte(float v, float scale)
{
    // Density 0.8 at scale 160 gives byte 128; results outside 0..255 are clamped.
    return uint8_t(std::clamp(platform::Round(scale * v), 0, 255));
}

inline float Chroma(const Rgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// The filtered source at a bent position, bilinear, 0..1.
Rgb SampleSource(const FlowPlanes& planes, float wx, float wy)
{
    // Clamping to w - 2 and h - 2 keeps the right and lower neighbours inside the plane, so this
    // needs w and h of at least 2. Beyond an edge, tx and ty clamp to 0 or 1, which repeats the
    // border pixel.
    const int ix = std::clamp(int(wx), 0, planes.w - 2), iy = std::clamp(int(wy), 0, planes.h - 2);
    const float tx = std::clamp(wx - float(ix), 0.0f, 1.0f), ty = std::clamp(wy - float(iy), 0.0f, 1.0f);
    const size_t i = size_t(iy) * size_t(planes.w) + size_t(ix);
    const gfx::Pixel p00 = planes.filtered[i], p10 = planes.filtered[i + 1];
    const gfx::Pixel p01 = planes.filtered[i + size_t(planes.w)], p11 = planes.filtered[i + size_t(planes.w) + 1];
    auto mix = [&](int shift) {
        auto c = [shift](gfx::Pixel p) { return float((p >> shift) & 0xFF) / 255.0f; };
        const float top = c(p00) + (c(p10) - c(p00)) * tx;
        const float bottom = c(p01) + (c(p11) - c(p01)) * tx;
        return top + (bottom - top) * ty;
    };
    // Bits 16, 8 and 0 are read as red, green and blue.
    return {mix(16), mix(8), mix(0)};
}

// The noise that bends a row's positions, one value per pixel.
struct WarpRow {
    std::vector<float> coarseX, fineX, coarseY, fineY;

    void fill(int w, int y, const FlowSettings& s)
    {
        for (auto* v : {&coarseX, &fineX, &coarseY, &fineY})
            v->resize(size_t(w));
        const float fy = float(y);
        // Separate seeds and offsets keep the X and Y bends independent. The coarse pair follows
        // warpFrequency; the fine pair is fixed at 0.055.
        FractalNoiseRow(0, w, s.warpFrequency, 0.0f, fy * s.warpFrequency, 41, coarseX.data());
        ValueNoiseRow(0, w, 0.055f, 0.0f, 0.055f * fy, 43, fineX.data());
        FractalNoiseRow(0, w, s.warpFrequency, 91.0f, fy * s.warpFrequency + 57.0f, 42, coarseY.data());
        ValueNoiseRow(0, w, 0.055f, 7.0f, 0.055f * fy + 13.0f, 44, fineY.data());
    }
};

// The palette's pigments in use, channel by channel, padded to a multiple
// of eight with pigments too far away to be picked.
struct UsedPigments {
    // bins holds the palette index of each used slot and is never padded, so its size is the real
    // pigment count. The other vectors are parallel to it, with padding added only at their ends.
    std::vector<int> bins;
    std::vector<float> r, g, b, chroma;

    explicit UsedPigments(const Palette& palette)
    {
        for (int j = 0; j < kBins; ++j)
            if (palette[size_t(j)].count > 0) {
                const PaletteEntry& p = palette[size_t(j)];
                bins.push_back(j);
                r.push_back(p.r);
                g.push_back(p.g);
                b.push_back(p.b);
                chroma.push_back(p.chroma);
            }
        while (r.size() % 8 != 0)
            for (auto* v : {&r, &g, &b, &chroma})
                v->push_back(kFarAway);
    }
    static constexpr float kFarAway = 1.0e6f;
};

// |p[0..7] - v|.
__attribute__((target("avx2"), always_inline)) inline __m256 Apart(const float* p, float v)
{
    // Clearing the sign bit with -0.0 gives the absolute value.
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(_mm256_loadu_ps(p), _mm256_set1_ps(v)));
}

// How far colour k (of the given chroma) lies from each pigment in use.
__attribute__((target("avx2"))) void PigmentDistancesAvx2(const UsedPigments& used, const Rgb& k, float chroma,
                                                          float* out)
{
    // This writes r.size() floats, a multiple of eight including the padding, so out must have
    // room for them.
    for (size_t j = 0; j < used.r.size(); j += 8) {
        // The sum is grouped as ((r + g) + b) + 0.6 * chroma, the same grouping the scalar loop
        // uses.
        const __m256 d = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(Apart(used.r.data() + j, k.r), Apart(used.g.data() + j, k.g)),
                          Apart(used.b.data() + j, k.b)),
            _mm256_mul_ps(_mm256_set1_ps(0.6f), Apart(used.chroma.data() + j, chroma)));
        _mm256_storeu_ps(out + j, d);
    }
}

void PigmentDistances(const UsedPigments& used, const Rgb& k, float chroma, float* out)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        PigmentDistancesAvx2(used, k, chroma, out);
        return;
    }
    for (size_t j = 0; j < used.bins.size(); ++j)
        out[j] = std::fabs(used.r[j] - k.r) + std::fabs(used.g[j] - k.g) + std::fabs(used.b[j] - k.b) +
                 0.6f * std::fabs(used.chroma[j] - chroma);
}

void PaintPixel(FlowPlanes& planes, const FlowGrid& grid, const Palette& palette, const UsedPigments& used,
                const FlowSettings& s, int x, int y, const WarpRow& warp)
{
    const size_t i = size_t(y) * size_t(planes.w) + size_t(x);
    const float c = float(grid.cellSize);
    const float fx = float(x), fy = float(y);
    const float e = grid.sample(grid.edge, fx / c, fy / c);
    // flat is 1 at e = 0 and reaches 0 from e = 0.625 on; at e = 0.3 it is 0.52 squared, about
    // 0.27. Edges therefore get almost none of the coarse bend.
    const float flat0 = std::clamp(1.0f - 1.6f * e, 0.0f, 1.0f);
    const float flat = flat0 * flat0;
    const float wobble = 0.6f * flat + 0.4f;
    const size_t at = size_t(x);
    // The coarse bend reaches ±s.warp * flat pixels, and the fine bend ±1.2 * wobble, where wobble
    // is 0.4..1.
    const float wx = fx + (warp.coarseX[at] - 0.5f) * 2.0f * s.warp * flat + (warp.fineX[at] - 0.5f) * 2.4f * wobble;
    const float wy = fy + (warp.coarseY[at] - 0.5f) * 2.0f * s.warp * flat + (warp.fineY[at] - 0.5f) * 2.4f * wobble;
    const Rgb src = SampleSource(planes, wx, wy);
    const float kx = std::clamp(wx / c, 0.0f, float(grid.gw - 1)), ky = std::clamp(wy / c, 0.0f, float(grid.gh - 1));
    Rgb k{grid.sample(grid.smoothed[0], kx, ky), grid.sample(grid.smoothed[1], kx, ky),
          grid.sample(grid.smoothed[2], kx, ky)};
    const float apart = std::fabs(src.r - k.r) + std::fabs(src.g - k.g) + std::fabs(src.b - k.b);
    // Where the source differs from the smoothed colour, k leans toward it: apart 0.06 or less
    // gives 0, and 0.46 or more gives 1. Near edges, e sets the lower bound.
    const float t = std::max(e, std::clamp(2.5f * apart - 0.15f, 0.0f, 1.0f));
    k = {k.r + (src.r - k.r) * t, k.g + (src.g - k.g) * t, k.b + (src.b - k.b) * t};
    const float chroma = Chroma(k);

    float d1 = kNoBin, d2 = kNoBin;
    int best = -1, second = -1;
    std::array<float, kBins> distances;
    PigmentDistances(used, k, chroma, distances.data());
    for (size_t u = 0; u < used.bins.size(); ++u) {
        const int j = used.bins[u];
        const float d = distances[u];
        if (d < d1) {
            d2 = d1;
            second = best;
            d1 = d;
            best = j;
        } else if (d < d2) {
            d2 = d;
            second = j;
        }
    }
    // This happens only when the palette has no used pigment, and then the pixel keeps the
    // kUnpainted index set by LayPigments.
    if (best < 0)
        return;
    const PaletteEntry& b = palette[size_t(best)];
    Rgb pig{b.r, b.g, b.b};
    float density = b.density;
    if (second >= 0) {
        const PaletteEntry& o = palette[size_t(second)];
        // A gap of 0 between the two distances mixes the pigments half and half. A gap of 0.1 or
        // more uses only the nearest, and a gap of 0.05 weights it 0.75.
        const float u = std::clamp((d2 - d1) / 0.1f, 0.0f, 1.0f);
        const float w = 0.5f + 0.5f * u;
        pig = {w * pig.r + (1.0f - w) * o.r, w * pig.g + (1.0f - w) * o.g, w * pig.b + (1.0f - w) * o.b};
        density = w * density + (1.0f - w) * o.density;
    }
    pig = {pig.r + (k.r - pig.r) * 0.25f, pig.g + (k.g - pig.g) * 0.25f, pig.b + (k.b - pig.b) * 0.25f};
    if (e > 0.02f) {
        // With e = 0.5 and detail 1, the pigment moves 30% toward the sampled source.
        const float pull = e * (0.5f * s.detail + 0.1f);
        pig = {pig.r + (src.r - pig.r) * pull, pig.g + (src.g - pig.g) * pull, pig.b + (src.b - pig.b) * pull};
    }
    planes.pigment[0][i] = Byte(pig.r, 255.0f);
    planes.pigment[1][i] = Byte(pig.g, 255.0f);
    planes.pigment[2][i] = Byte(pig.b, 255.0f);
    planes.density[i] = Byte(density, 160.0f);
    // The gap is stored times 800, so 0.05 becomes 40; a lone pigment gets 255, the widest margin.
    planes.margin[i] = second >= 0 ? Byte(d2 - d1, 800.0f) : 255;
    planes.index[i] = uint8_t(best);
}

} // namespace

void LayPigments(FlowPlanes& planes, const FlowGrid& grid, const Palette& palette, const FlowSettings& s,
                 bool preview)
{
    const UsedPigments used(palette);
    for (auto& p : planes.pigment)
        p.assign(planes.size(), 0);
    planes.density.assign(planes.size(), 0);
    planes.margin.assign(planes.size(), 0);
    planes.index.assign(planes.size(), kUnpainted);
    for (int block = 0; block < planes.h; block += kRowsPerBlock) {
        CheckCancellation();
        if (!preview)
            SafeUpdateProgress(20 + int(52 * int64_t(block) / planes.h));
        // Each pixel writes only its own slots, so rows can run in parallel without locking.
        // WarpRow is thread_local and is refilled for every row.
        platform::ParallelForRange(block, std::min(planes.h, block + kRowsPerBlock), 4, [&](int y0, int y1) {
            thread_local WarpRow warp;
            for (int y = y0; y < y1; ++y) {
                warp.fill(planes.w, y, s);
                for (int x = 0; x < planes.w; ++x)
                    if (planes.paintable(size_t(y) * size_t(planes.w) + size_t(x)))
                        PaintPixel(planes, grid, palette, used, s, x, y, warp);
            }
        });
    }
    CheckCancellation();
    if (!preview)
        SafeUpdateProgress(72);
}

void AbsorbIslands(FlowPlanes& planes, const Palette& palette, int64_t maxSize)
{
    // A limit of 1 or less merges nothing.
    if (maxSize <= 1)
        return;
    const int w = planes.w, h = planes.h;
    std::vector<uint8_t> visited(planes.size(), 0);
    std::vector<int> stack;
    std::vector<int> region;
    region.reserve(size_t(std::min<int64_t>(maxSize + 1, int64_t(planes.size()))));
    std::array<int, kBins> bordering{};
    for (size_t start = 0; start < planes.size(); ++start) {
        const uint8_t own = planes.index[start];
        if (visited[start] || own == kUnpainted)
            continue;
        bordering.fill(0);
        region.clear();
        int64_t count = 0;
        visited[start] = 1;
        stack.push_back(int(start));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            // After maxSize pixels the count keeps growing while region does not. The whole
            // component is still visited and marked, so a large one is skipped once and never
            // scanned again.
            if (++count <= maxSize)
                region.push_back(i);
            const int x = i % w, y = i / w;
            auto look = [&](int j) {
                const uint8_t other = planes.index[size_t(j)];
                if (other == own) {
                    if (!visited[size_t(j)]) {
                        visited[size_t(j)] = 1;
                        stack.push_back(j);
                    }
                } else if (other != kUnpainted) {
                    // A neighbouring pixel counts once for each side it shares with the region, so
                    // a long shared border weighs more.
                    ++bordering[other];
                }
            };
            if (x > 0)
                look(i - 1);
            if (x < w - 1)
                look(i + 1);
            if (y > 0)
                look(i - w);
            if (y < h - 1)
                look(i + w);
        }
        if (count > maxSize)
            continue;
        int bin = -1;
        // The bin with the most contacts wins, and the strict comparison sends ties to the lowest
        // index.
        for (int j = 0; j < kBins; ++j)
            if (bordering[size_t(j)] > 0 && (bin < 0 || bordering[size_t(j)] > bordering[size_t(bin)]))
                bin = j;
        if (bin < 0)
            continue;
        const PaletteEntry& to = palette[size_t(bin)];
        const PaletteEntry& from = palette[own];
        if (std::fabs(to.r - from.r) + std::fabs(to.g - from.g) + std::fabs(to.b - from.b) > kMergeDistance)
            continue;
        const uint8_t r = Byte(to.r, 255.0f), g = Byte(to.g, 255.0f), b = Byte(to.b, 255.0f);
        const uint8_t density = Byte(to.density, 160.0f);
        // Merged pixels take the palette entry's own colour and density, not a per-pixel mix.
        // Regions found later already see this new index when they count their neighbours.
        for (const int i : region) {
            planes.index[size_t(i)] = uint8_t(bin);
            planes.pigment[0][size_t(i)] = r;
            planes.pigment[1][size_t(i)] = g;
            planes.pigment[2][size_t(i)] = b;
            planes.density[size_t(i)] = density;
            planes.margin[size_t(i)] = 255;
        }
    }
}

} // namespace pq::flow
