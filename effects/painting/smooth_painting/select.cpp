#include "effects/painting/smooth_painting/select.h"

#include "effects/painting/smooth_painting/window_scan.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace pq {

// One stroke per window of the brush's size on a grid of step t: the
// window's lowest score, the first in scan order on ties; a chosen
// pixel is not chosen again. Scores are read as keys (score, row, column),
// eight bytes a pixel, so the least key is the first least score; the
// windows are scanned by window_scan, and the keys and the strokes are made
// in parallel around it.
std::span<SmoothStroke> SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize,
                                            SmoothScratch<int64_t>& scratch, platform::HelpedOrAlone& pace)
{
    const SmoothWindowGrid grid(w, h, brushSize);
    // The keys, column after column, then the taken keys, a row of
    // windows after another.
    const size_t rows = size_t(h), cells = size_t(w) * rows;
    int64_t* keys = scratch.reserve(cells + grid.windows());
    int64_t* taken = keys + cells;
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
    // strokes take their pixel's brush, colour and score afterwards, and
    // those scores become kNoScore. Each pixel is taken once at most, so the
    // strokes (16 bytes) fit where the keys were; stroke j goes to byte 16 j
    // and its taken key lies at byte 8 cells + 8 (r columns + i), i its
    // place in window row r. A row's strokes go after reading its keys in
    // order, which its own writes never reach: j < cells and j - i is at
    // most r columns. Rows run in parallel in waves whose strokes all end
    // before the first key of the wave.
    std::vector<size_t> first(counts.size() + 1, 0);
    for (size_t r = 0; r < counts.size(); ++r)
        first[r + 1] = first[r] + counts[r];
    const int half = brushSize / 2;
    std::byte* const space = reinterpret_cast<std::byte*>(keys);
    const auto makeRows = [&](int from, int to) {
        for (int r = from; r < to; ++r) {
            const std::byte* row = space + 8 * (cells + size_t(r) * size_t(grid.columns));
            for (size_t i = 0; i < counts[size_t(r)]; ++i) {
                int64_t key;
                std::memcpy(&key, row + 8 * i, sizeof(key));
                const int fx = int(key & 0xFFFF), fy = int((key >> 16) & 0xFFFF);
                Match& m = table[size_t(fy) * size_t(w) + size_t(fx)];
                // Scores of taken keys are below kNoScore.
                const SmoothStroke stroke{.x = fx - half,
                                          .brush = m.brush,
                                          .y = fy - half,
                                          .colour = 0xFF000000u | gfx::Pixel(m.r) << 16 | gfx::Pixel(m.g) << 8 | m.b,
                                          .score = int32_t(m.score)};
                std::memcpy(space + 16 * (first[size_t(r)] + i), &stroke, sizeof(stroke));
                m.score = kNoScore;
            }
        }
    };
    const int windowRows = int(counts.size());
    for (int r0 = 0; r0 < windowRows;) {
        const size_t keysFrom = cells + size_t(r0) * size_t(grid.columns);
        int r1 = r0 + 1;
        while (r1 < windowRows && 2 * first[size_t(r1) + 1] <= keysFrom)
            ++r1;
        platform::ParallelForRange(r0, r1, 8, makeRows);
        r0 = r1;
    }
    return {std::launder(reinterpret_cast<SmoothStroke*>(space)), first.back()};
}

void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes,
                         SmoothScratch<int64_t>& keys)
{
    platform::HelpedOrAlone pace;
    const std::span<const SmoothStroke> made = SelectSmoothStrokes(table, w, h, brushSize, keys, pace);
    strokes.assign(made.begin(), made.end());
}

void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes)
{
    SmoothScratch<int64_t> keys;
    SelectSmoothStrokes(table, w, h, brushSize, strokes, keys);
}

SmoothStroke* SortSmoothStrokes(SmoothStroke* strokes, size_t n, SmoothStroke* spare)
{
    const auto worseFirst = [](const SmoothStroke& a, const SmoothStroke& b) { return a.score > b.score; };
    // Each slice notes its range of inverted scores, or that a score is
    // negative and has no inverted one.
    const int slices = n < 65536 ? 1 : 16;
    std::vector<size_t> edge(size_t(slices) + 1);
    for (int i = 0; i <= slices; ++i)
        edge[size_t(i)] = n * size_t(i) / size_t(slices);
    std::vector<uint32_t> low(size_t(slices), UINT32_MAX), high(size_t(slices), 0);
    std::vector<char> fits(size_t(slices), 1);
    platform::ParallelFor(0, slices, [&](int i) {
        uint32_t lo = UINT32_MAX, hi = 0;
        for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k) {
            if (strokes[k].score < 0) {
                fits[size_t(i)] = 0;
                return;
            }
            const uint32_t inverted = uint32_t(INT32_MAX - strokes[k].score);
            lo = std::min(lo, inverted);
            hi = std::max(hi, inverted);
        }
        low[size_t(i)] = lo;
        high[size_t(i)] = hi;
    });
    if (slices == 1 || std::find(fits.begin(), fits.end(), 0) != fits.end()) {
        std::stable_sort(strokes, strokes + n, worseFirst);
        return strokes;
    }
    // Least significant digits of the inverted scores first, each slice
    // counting its digits and then placing its strokes in order, which
    // keeps ties in their order.
    const uint32_t base = *std::min_element(low.begin(), low.end());
    const uint32_t span = *std::max_element(high.begin(), high.end()) - base;
    constexpr int kDigitBits = 11;
    constexpr size_t kDigits = size_t(1) << kDigitBits;
    std::vector<size_t> place(size_t(slices) * kDigits);
    SmoothStroke* from = strokes;
    SmoothStroke* to = spare;
    for (int shift = 0; shift < 32 && (span >> shift) != 0; shift += kDigitBits) {
        const auto digit = [&](const SmoothStroke& s) {
            return size_t(((uint32_t(INT32_MAX - s.score) - base) >> shift) & (kDigits - 1));
        };
        platform::ParallelFor(0, slices, [&](int i) {
            size_t* count = place.data() + size_t(i) * kDigits;
            std::fill(count, count + kDigits, size_t(0));
            for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k)
                ++count[digit(from[k])];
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
            for (size_t k = edge[size_t(i)]; k < edge[size_t(i) + 1]; ++k)
                to[at[digit(from[k])]++] = from[k];
        });
        std::swap(from, to);
    }
    return from;
}

} // namespace pq
