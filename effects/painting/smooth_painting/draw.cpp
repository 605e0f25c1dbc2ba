/*
 * Lays a stroke's colour over a band of canvas rows, weighted by the brush's alpha.
 * MakeSmoothStrokeInk prepares each brush once: the inked column range of every row, plus
 * four-pixel blocks from the first inked column with weights k and 255 - k repeated for each
 * channel. DrawAvx2 can then read those blocks in sequence with no per-pixel tests.
 * DrawSmoothStroke uses the block path only when every block column lands on the canvas, because
 * blocks run past the last inked pixel; otherwise DrawSmoothStrokePlain clips each row.
 * FindTopsWithin picks the strokes whose rows can reach a band.
 */
#include "effects/painting/smooth_painting/draw.h"

#include "effects/painting/smooth_painting/blend.h"

#include <immintrin.h>

#include <algorithm>

namespace pq {
namespace {

// SmoothBlend on four pixels in 16-bit lanes: the sum is at most 65152,
// where (v * 0x8081) >> 23 equals v / 255.
__attribute__((target("avx2"), always_inline)) inline __m256i Blend4(__m256i d, __m256i c, const uint16_t* k,
                                                                     const uint16_t* rest)
{
    // Each 16-bit lane holds one channel of one pixel, and k and rest give that pixel's weight in
    // all four of its lanes, so alpha is blended too. With k 0 and rest 255, v = 255 d + 127 and
    // the division returns d, leaving the pixel unchanged.
    const __m256i ck = _mm256_mullo_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k)));
    const __m256i dr = _mm256_mullo_epi16(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rest)));
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(ck, dr), _mm256_set1_epi16(127));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

__attribute__((target("avx2"), always_inline)) inline __m256i Widen(const gfx::Pixel* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) void DrawAvx2(const SmoothStroke& s, const SmoothStrokeInk& ink, gfx::Pixel* base,
                                              ptrdiff_t stride, int v0, int v1)
{
    const gfx::Pixel c = s.colour;
    // The colour's channels in 16-bit lanes in the order of the pixel's bytes in memory, one pixel
    // per 64-bit quarter, matching what Widen gives.
    const __m256i colour = _mm256_set1_epi64x(int64_t(uint64_t(c & 255u) | uint64_t((c >> 8) & 255u) << 16 |
                                                      uint64_t((c >> 16) & 255u) << 32 | uint64_t(c >> 24) << 48));
    const SmoothStrokeInk::Blocks* blocks = ink.blocks.data();
    const uint16_t* weights = ink.k.data();
    const uint16_t* rests = ink.rest.data();
    // v and the block columns are relative to the stroke's top-left corner. v0..v1 are already
    // clipped to the band and the inked rows, and the caller has checked that every block column
    // lies on the canvas.
    gfx::Pixel* corner = base + ptrdiff_t(s.y) * stride + s.x;
    for (int v = v0; v < v1; ++v) {
        const SmoothStrokeInk::Blocks b = blocks[v];
        gfx::Pixel* row = corner + ptrdiff_t(v) * stride + b.from;
        const uint16_t* k = weights + b.weightAt;
        const uint16_t* rest = rests + b.weightAt;
        // Eight pixels and their 32 weights a step.
        for (int i = 0; i < b.eights; ++i, row += 8, k += 32, rest += 32) {
            const __m256i lo = Blend4(Widen(row), colour, k, rest);
            const __m256i hi = Blend4(Widen(row + 4), colour, k + 16, rest + 16);
            // packus packs within each 128-bit half, giving quarters lo0, hi0, lo1, hi1; 0xD8
            // reorders them to 0, 2, 1, 3, putting the eight pixels back in order.
            const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), out);
        }
        if (b.fours != 0) {
            const __m256i lo = Blend4(Widen(row), colour, k, rest);
            // Packing lo with itself and reordering the same way leaves its four pixels, in order,
            // in the low half.
            const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, lo), 0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(out));
        }
    }
}

__attribute__((target("avx2"))) size_t FindTopsWithinAvx2(const int32_t* tops, size_t count, int lo, int hi,
                                                           uint32_t* out)
{
    const __m256i low = _mm256_set1_epi32(lo), high = _mm256_set1_epi32(hi);
    size_t n = 0, i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tops + i));
        const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(t, low), _mm256_cmpgt_epi32(high, t));
        // movemask_ps gives one bit per 32-bit lane, set where both compares held; clearing the
        // lowest bit each turn writes the indices in increasing order.
        for (unsigned bits = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(in))); bits != 0; bits &= bits - 1)
            out[n++] = uint32_t(i) + uint32_t(__builtin_ctz(bits));
    }
    // The last count % 8 tops, one at a time.
    for (; i < count; ++i)
        if (tops[i] > lo && tops[i] < hi)
            out[n++] = uint32_t(i);
    return n;
}

} // namespace

size_t FindTopsWithin(const int32_t* tops, size_t count, int lo, int hi, uint32_t* out)
{
    // The CPU check runs once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return FindTopsWithinAvx2(tops, count, lo, hi, out);
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        if (tops[i] > lo && tops[i] < hi)
            out[n++] = uint32_t(i);
    return n;
}

SmoothStrokeInk MakeSmoothStrokeInk(const SmoothBrush& brush)
{
    SmoothStrokeInk ink;
    const int size = brush.size;
    ink.size = size;
    ink.alpha = brush.alpha;
    // first starts at size and last at -1, so a row without ink keeps first > last and gets no
    // blocks.
    ink.first.assign(size_t(size), size);
    ink.last.assign(size_t(size), -1);
    ink.blockLeft = size;
    for (int v = 0; v < size; ++v) {
        const uint8_t* a = brush.alpha.data() + size_t(v) * size_t(size);
        for (int u = 0; u < size; ++u)
            if (a[u] != 0) {
                ink.first[size_t(v)] = std::min(ink.first[size_t(v)], u);
                ink.last[size_t(v)] = u;
            }
        const int first = ink.first[size_t(v)], last = ink.last[size_t(v)];
        // Four-pixel blocks covering first..last, rounded up. For example, first 2 and last 10 are
        // 9 pixels, so (8 + 4) / 4 = 3 blocks: one eight and one four, with weights for columns
        // 2..13.
        const int blocks = first > last ? 0 : (last - first + 4) / 4;
        ink.blocks.push_back({first, blocks / 2, blocks % 2, uint32_t(ink.k.size())});
        for (int u = first; u < first + 4 * blocks; ++u) {
            // Columns past last get k 0 and rest 255 and are not read from the brush, so blocks
            // may run past the brush's square; blockRight records how far.
            const uint16_t k = u <= last ? a[u] : 0;
            ink.k.insert(ink.k.end(), 4, k);
            ink.rest.insert(ink.rest.end(), 4, uint16_t(255 - k));
        }
        if (blocks > 0) {
            // inkBottom stays 0 until the first inked row, so inkTop takes that row and keeps it
            // afterwards.
            ink.inkTop = ink.inkBottom > 0 ? ink.inkTop : v;
            ink.inkBottom = v + 1;
            ink.blockLeft = std::min(ink.blockLeft, first);
            ink.blockRight = std::max(ink.blockRight, first + 4 * blocks);
        }
    }
    // With no ink anywhere blockLeft stays at size; both become 0, and inkTop = inkBottom = 0
    // gives DrawAvx2 no rows.
    if (ink.blockLeft > ink.blockRight)
        ink.blockLeft = ink.blockRight = 0;
    return ink;
}

__attribute__((target_clones("avx2", "default"))) void DrawSmoothStrokePlain(const SmoothStroke& s,
                                                                              const SmoothStrokeInk& ink,
                                                                              gfx::Pixel* base, ptrdiff_t stride,
                                                                              int width, int top, int bottom)
{
    const int size = ink.size;
    // u and v are brush columns and rows; clipping them to [u0, u1) and [v0, v1) keeps writes on
    // the canvas and in the band. For example, s.x = -3, width 100 and size 20 give columns 3..19.
    const int u0 = std::max(0, -s.x), u1 = std::min(size, width - s.x);
    const int v0 = std::max(0, top - s.y), v1 = std::min(size, bottom - s.y);
    for (int v = v0; v < v1; ++v) {
        // A row whose inked columns miss the clipped range is skipped.
        const int from = std::max(u0, ink.first[size_t(v)]), to = std::min(u1 - 1, ink.last[size_t(v)]);
        if (from > to)
            continue;
        gfx::Pixel* row = base + ptrdiff_t(s.y + v) * stride + s.x;
        SmoothBlendSpan(row + from, ink.alpha.data() + size_t(v) * size_t(size) + size_t(from), to - from + 1,
                        s.colour);
    }
}

void DrawSmoothStroke(const SmoothStroke& s, const SmoothStrokeInk& ink, gfx::Pixel* base, ptrdiff_t stride, int width,
                      int top, int bottom)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // Blocks write from blockLeft up to blockRight, past the last inked column, so the block path
    // needs that whole range on the canvas; otherwise the plain path clips each row.
    if (!avx2 || s.x + ink.blockLeft < 0 || s.x + ink.blockRight > width) {
        DrawSmoothStrokePlain(s, ink, base, stride, width, top, bottom);
        return;
    }
    // Rows are clipped to both the inked rows and the band; rows in between with no blocks write
    // nothing.
    DrawAvx2(s, ink, base, stride, std::max(ink.inkTop, top - s.y), std::min(ink.inkBottom, bottom - s.y));
}

} // namespace pq
