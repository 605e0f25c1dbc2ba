#include "effects/painting/smooth_painting/select.h"

#include "effects/painting/smooth_painting/window_scan.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pq {

// One stroke per window of the brush's size on a grid of step t: the
// window's lowest score, the first in scan order on ties; a chosen
// pixel is not chosen again. Scores are read as keys (score, row, column),
// eight bytes a pixel, so the least key is the first least score; the
// windows are scanned by window_scan, and the keys and the strokes are made
// in parallel around it.
void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes,
                         SmoothScratch<int64_t>& scratch, platform::HelpedOrAlone& pace)
{
    const SmoothWindowGrid grid(w, h, brushSize);
    // The keys, column after column, then the taken keys, a row of
    // windows after another.
    const size_t rows = size_t(h);
    int64_t* keys = scratch.reserve(size_t(w) * rows + grid.windows());
    int64_t* taken = keys + size_t(w) * rows;
    platform::ParallelForRange(0, (w + 7) / 8, 4, [&](int from, int to) {
        const int x0 = from * 8, x1 = std::min(w, to * 8);
        for (int y = 0; y < h; ++y) {
            const Match* m = table.data() + size_t(y) * size_t(w);
            for (int x = x0; x < x1; ++x)
                keys[size_t(x) * rows + size_t(y)] =
                    m[x].score < kNoScore ? m[x].score << 32 | int64_t(y) << 16 | x : kNoKey;
        }
    });
    std::vector<uint32_t> counts;
    ScanSmoothWindows(grid, table, keys, taken, counts, pace);
    // Only scores change in the table, and only of taken pixels, so the
    // strokes take their pixel's brush, colour and score afterwards, row of
    // windows by row in parallel, and those scores become kNoScore.
    std::vector<size_t> first(counts.size() + 1, 0);
    for (size_t r = 0; r < counts.size(); ++r)
        first[r + 1] = first[r] + counts[r];
    strokes.resize(first.back());
    const int half = brushSize / 2;
    platform::ParallelForRange(0, grid.rows, 8, [&](int from, int to) {
        for (int r = from; r < to; ++r) {
            const int64_t* row = taken + size_t(r) * size_t(grid.columns);
            for (size_t i = 0; i < counts[size_t(r)]; ++i) {
                const int fx = int(row[i] & 0xFFFF), fy = int((row[i] >> 16) & 0xFFFF);
                Match& m = table[size_t(fy) * size_t(w) + size_t(fx)];
                strokes[first[size_t(r)] + i] = {fx - half, fy - half, m.brush,
                                                 0xFF000000u | gfx::Pixel(m.r) << 16 | gfx::Pixel(m.g) << 8 | m.b,
                                                 m.score};
                m.score = kNoScore;
            }
        }
    });
}

void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes,
                         SmoothScratch<int64_t>& keys)
{
    platform::HelpedOrAlone pace;
    SelectSmoothStrokes(table, w, h, brushSize, strokes, keys, pace);
}

void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes)
{
    SmoothScratch<int64_t> keys;
    SelectSmoothStrokes(table, w, h, brushSize, strokes, keys);
}

void SmoothStrokeOrder(const std::vector<SmoothStroke>& strokes, std::vector<uint32_t>& order,
                       SmoothScratch<uint64_t>& keys)
{
    SmoothStrokeOrder(strokes, order, keys.reserve(2 * strokes.size()));
}

void SmoothStrokeOrder(const std::vector<SmoothStroke>& strokes, std::vector<uint32_t>& order, uint64_t* scratch)
{
    order.resize(strokes.size());
    SmoothStrokeOrder(strokes, order.data(), scratch);
}

void SmoothStrokeOrder(const std::vector<SmoothStroke>& strokes, uint32_t* order, uint64_t* scratch)
{
    const size_t n = strokes.size();
    constexpr int64_t kScoreLimit = int64_t(1) << 31;
    // One 8-byte key per stroke, (inverted score, index), built by slices
    // in parallel; each slice notes its range of inverted scores and
    // whether all its scores fit.
    const int slices = n < 65536 ? 1 : 16;
    std::vector<size_t> edge(size_t(slices) + 1);
    for (int i = 0; i <= slices; ++i)
        edge[size_t(i)] = n * size_t(i) / size_t(slices);
    std::vector<uint32_t> low(size_t(slices), UINT32_MAX), high(size_t(slices), 0);
    std::vector<char> fits(size_t(slices), 1);
    uint64_t* a = scratch;
    uint64_t* b = a + n;
    platform::ParallelFor(0, slices, [&](int i) {
        uint32_t lo = UINT32_MAX, hi = 0;
        for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k) {
            const int64_t score = strokes[k].score;
            if (score < 0 || score >= kScoreLimit) {
                fits[size_t(i)] = 0;
                return;
            }
            const uint32_t inverted = uint32_t(kScoreLimit - 1 - score);
            lo = std::min(lo, inverted);
            hi = std::max(hi, inverted);
            a[k] = uint64_t(inverted) << 32 | k;
        }
        low[size_t(i)] = lo;
        high[size_t(i)] = hi;
    });
    if (n >= (size_t(1) << 32) || std::find(fits.begin(), fits.end(), 0) != fits.end()) {
        for (size_t i = 0; i < n; ++i)
            order[i] = uint32_t(i);
        std::stable_sort(order, order + n,
                         [&](uint32_t x, uint32_t y) { return strokes[x].score > strokes[y].score; });
        return;
    }
    // Every key differs, so ascending keys are the order wanted. The keys
    // start in index order, so a stable sort by inverted score gives it: one
    // is sorted whole, more go through least significant digits first,
    // each slice counting its digits and then placing its keys in order.
    // The last digit places the indices straight into the order.
    bool placed = false;
    if (slices == 1) {
        std::sort(a, a + n);
    } else {
        const uint32_t base = *std::min_element(low.begin(), low.end());
        const uint32_t span = *std::max_element(high.begin(), high.end()) - base;
        constexpr int kDigitBits = 11;
        constexpr size_t kDigits = size_t(1) << kDigitBits;
        std::vector<size_t> place(size_t(slices) * kDigits);
        for (int shift = 0; shift < 32 && (span >> shift) != 0; shift += kDigitBits) {
            const auto digit = [&](uint64_t key) { return size_t(((uint32_t(key >> 32) - base) >> shift) & (kDigits - 1)); };
            const bool lastDigit = shift + kDigitBits >= 32 || (span >> (shift + kDigitBits)) == 0;
            platform::ParallelFor(0, slices, [&](int i) {
                size_t* count = place.data() + size_t(i) * kDigits;
                std::fill(count, count + kDigits, size_t(0));
                for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k)
                    ++count[digit(a[k])];
            });
            size_t total = 0;
            for (size_t d = 0; d < kDigits; ++d)
                for (size_t i = 0; i < size_t(slices); ++i) {
                    const size_t c = place[i * kDigits + d];
                    place[i * kDigits + d] = total;
                    total += c;
                }
            platform::ParallelFor(0, slices, [&](int i) {
                size_t* at = place.data() + size_t(i) * kDigits;
                if (lastDigit) {
                    for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k)
                        order[at[digit(a[k])]++] = uint32_t(a[k]);
                } else {
                    for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k)
                        b[at[digit(a[k])]++] = a[k];
                }
            });
            placed = lastDigit;
            std::swap(a, b);
        }
    }
    if (placed)
        return;
    platform::ParallelForRange(0, int((n + 4095) / 4096), 1, [&](int from, int to) {
        for (size_t k = size_t(from) * 4096; k < std::min(n, size_t(to) * 4096); ++k)
            order[k] = uint32_t(a[k]);
    });
}

} // namespace pq
