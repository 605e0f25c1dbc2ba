/*
 * Lays a stroke's stamps onto the picture, weighting each brush colour by the mask alpha and then
 * by the stroke's opacity. It also sums each stroke's colour error against the photo, puts back
 * the pixels a stroke covered, and turns patch sources into colours. A per-position mark plane
 * ties these together: laying a stamp sets the marks and, when a saved plane is given, copies each
 * pixel the first time it is marked; the error sums and the restores then read only marked
 * positions. Each operation has a plain loop, an AVX2 form and an AVX-512 form. The dispatchers
 * choose among them with processor checks that run once and are then cached.
 */
#include "effects/painting/brushstrokes_2/stroke_rows.h"

#include "effects/painting/brushstrokes_2/stroke_blend.h"
#include "effects/painting/brushstrokes_2/stroke_patch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

namespace pq {
namespace {

// The static runs the processor query only on the first call; C++ makes that first initialisation
// thread-safe, so drawing threads may call this concurrently.
bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// F covers the 512-bit integer work, BW the byte and 16-bit lane forms, and VL the masked 128-bit
// byte loads and stores on mark and alpha rows; all three are needed.
bool HasAvx512()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vl");
    return avx512;
}

// Sums the absolute differences of the three channels at bits 0, 8 and 16, ignoring alpha, so the
// result is 0..765; for example 0x102030 against 0x152010 gives 5 + 0 + 32 = 37.
inline int Error(gfx::Pixel p, gfx::Pixel s)
{
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        sum += std::abs(int((p >> shift) & 0xFF) - int((s >> shift) & 0xFF));
    return sum;
}

// Each 16-bit lane divided by 255, rounding down; exact up to 65025.
__attribute__((target("avx2"), always_inline)) inline __m256i Div255(__m256i v)
{
    // Computes (v + 1 + (v >> 8)) >> 8 in unsigned 16-bit lanes; for example 255 gives 1, 254
    // gives 0, and 65025 gives 65280 >> 8 = 255, with no overflow of the lane.
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(1)), _mm256_srli_epi16(v, 8)), 8);
}

// BlendSoft on four pixels whose channels fill the 16-bit lanes, `a` each
// pixel's mask alpha on its four lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendLanes(__m256i d, __m256i c, __m256i a, __m256i o)
{
    const __m256i full = _mm256_set1_epi16(255);
    // First mixes the picture toward the colour by the mask alpha; d * (255 - a) + c * a is at
    // most 255 * 255, so it fits the lane only while a stays within 0..255.
    const __m256i c1 = Div255(_mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, a)), _mm256_mullo_epi16(c, a)));
    // Then mixes the picture toward that result by the opacity, which must also stay within 0..255
    // for the same 16-bit bound to hold.
    return Div255(_mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, o)), _mm256_mullo_epi16(c1, o)));
}

// Bytes 0 or 1 for the eight bits of a lane mask, lowest lane first.
struct MarkBytes {
    uint64_t of[256];
    // Entry m has byte b set to 1 when bit b of m is set; for example m = 0b101 gives
    // 0x0000000000010001, which matches the one-byte-per-position layout of the mark plane.
    constexpr MarkBytes() : of()
    {
        for (int m = 0; m < 256; ++m) {
            uint64_t v = 0;
            for (int b = 0; b < 8; ++b)
                if (m & (1 << b))
                    v |= uint64_t(1) << (8 * b);
            of[m] = v;
        }
    }
};
constexpr MarkBytes kMarkBytes;

// BlendSoft of eight positions whose alphas are in `a32`, leaving those in
// `skip` as they were.
__attribute__((target("avx2"), always_inline)) inline __m256i LayEight(__m256i d, __m256i c, __m256i a32, __m256i skip,
                                                                       __m256i o)
{
    const __m256i zero = _mm256_setzero_si256();
    // The alpha on all four channel lanes of its pixel, in the order the
    // byte unpacking leaves the pixels.
    const __m256i a2 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
    // Byte unpacking works within each 128-bit half, so low holds pixels 0, 1, 4 and 5 and high
    // holds 2, 3, 6 and 7; unpacklo/hi_epi32 pair the alphas the same way, and packus restores the
    // original order.
    const __m256i low = BlendLanes(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(c, zero),
                                   _mm256_unpacklo_epi32(a2, a2), o);
    const __m256i high = BlendLanes(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(c, zero),
                                    _mm256_unpackhi_epi32(a2, a2), o);
    // Every blended pixel gets alpha 255; packus cannot saturate here because Div255 leaves each
    // lane at 255 or less.
    const __m256i out = _mm256_or_si256(_mm256_packus_epi16(low, high), _mm256_set1_epi32(int(0xFF000000u)));
    // Skipped lanes are all-ones bytes in skip, so blendv keeps the old picture pixel there and
    // the store writes it back unchanged.
    return _mm256_blendv_epi8(out, d, skip);
}

__attribute__((target("avx2"))) bool LayAvx2(const StampRows& s)
{
    const __m256i zero = _mm256_setzero_si256(), o = _mm256_set1_epi16(int16_t(s.opacity));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    bool any = false;
    for (int my = s.my0; my < s.my1; ++my) {
        gfx::Pixel* row = s.picture + my * s.pictureStride;
        const gfx::Pixel* src = s.photo + my * s.photoStride;
        uint8_t* mark = s.mark + my * s.markStride;
        const uint8_t* alpha = s.alpha + my * s.maskWidth;
        const gfx::Pixel* colour = s.colour + my * s.maskWidth;
        // Each row covers only the span [rowFrom, rowTo); alpha and colour are addressed by mask
        // width, while picture, photo and mark each use their own stride.
        const int x1 = s.rowTo(my);
        for (int x = s.rowFrom(my); x < x1; x += 8) {
            // The last block may stick out past the row's end: its extra
            // lanes are neither read nor written.
            const int n = std::min(8, x1 - x);
            const bool whole = n == 8;
            uint64_t a8 = 0;
            if (whole)
                std::memcpy(&a8, alpha + x, sizeof a8);
            else
                std::memcpy(&a8, alpha + x, size_t(n));
            // A whole block of zero alpha is passed over before any picture or mark memory is
            // read.
            if (a8 == 0)
                continue;
            // Lanes below n are all-ones; for example, with n = 3 only lanes 0..2 are live.
            const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
            const __m256i a32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(a8)));
            __m256i skip = _mm256_cmpeq_epi32(a32, zero);
            if (s.hasAlpha) {
                const int* at = reinterpret_cast<const int*>(src + x);
                const __m256i p = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                        : _mm256_maskload_epi32(at, live);
                // A photo pixel with alpha byte 0 is also skipped; lanes past n already count as
                // skipped, because their alpha bytes were left at zero.
                skip = _mm256_or_si256(skip, _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_srli_epi32(p, 24), zero), live));
            }
            const int skipped = _mm256_movemask_ps(_mm256_castsi256_ps(skip));
            if (skipped == 0xFF)
                continue;
            any = true;
            int* at = reinterpret_cast<int*>(row + x);
            const int* from = reinterpret_cast<const int*>(colour + x);
            // Mark bytes for the lanes laid now; for example skipped = 0xF0 gives ~skipped & 0xFF
            // = 0x0F and so 0x01010101.
            const uint64_t laid = kMarkBytes.of[~skipped & 0xFF];
            uint64_t before = 0;
            // Marks are OR-ed in, so positions marked by earlier stamps stay marked; a partial
            // block copies only n bytes, to stay within the row.
            if (whole) {
                std::memcpy(&before, mark + x, sizeof before);
                const uint64_t m8 = before | laid;
                std::memcpy(mark + x, &m8, sizeof m8);
            } else {
                std::memcpy(&before, mark + x, size_t(n));
                const uint64_t m8 = before | laid;
                std::memcpy(mark + x, &m8, size_t(n));
            }
            const __m256i d =
                whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)) : _mm256_maskload_epi32(at, live);
            // Lanes laid now and never before: mostly none, past a stroke's
            // first stamps.
            if (const uint64_t first = laid & ~before; s.saved && first != 0) {
                // Only positions not marked before get their current picture pixel saved, so the
                // saved plane keeps each position's value from before its first stamp and later
                // stamps never overwrite it.
                const __m256i lanesFirst = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(first))), zero);
                // The saved plane is addressed with the mark stride, so it has the mark plane's
                // layout.
                _mm256_maskstore_epi32(reinterpret_cast<int*>(s.saved + my * s.markStride + x), lanesFirst, d);
            }
            if (whole) {
                const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), LayEight(d, c, a32, skip, o));
            } else {
                const __m256i c = _mm256_maskload_epi32(from, live);
                _mm256_maskstore_epi32(at, live, LayEight(d, c, a32, skip, o));
            }
        }
    }
    return any;
}

#define PQ_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

constexpr uint16_t kAll16 = 0xFFFF;

PQ_AVX512 inline __m512i Div255x32(__m512i v)
{
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(v, _mm512_set1_epi16(1)), _mm512_srli_epi16(v, 8)), 8);
}

PQ_AVX512 inline __m512i BlendLanes512(__m512i d, __m512i c, __m512i a, __m512i o)
{
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i c1 =
        Div255x32(_mm512_add_epi16(_mm512_mullo_epi16(d, _mm512_sub_epi16(full, a)), _mm512_mullo_epi16(c, a)));
    return Div255x32(_mm512_add_epi16(_mm512_mullo_epi16(d, _mm512_sub_epi16(full, o)), _mm512_mullo_epi16(c1, o)));
}

// LayAvx2 sixteen pixels at a time: the lanes a stamp leaves alone are
// neither blended nor stored, the last block's lanes past mx1 not read.
PQ_AVX512 bool LayAvx512(const StampRows& s)
{
    const __m512i zero = _mm512_setzero_si512(), o = _mm512_set1_epi16(int16_t(s.opacity));
    const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
    const __m128i ones = _mm_set1_epi8(1);
    bool any = false;
    for (int my = s.my0; my < s.my1; ++my) {
        gfx::Pixel* row = s.picture + my * s.pictureStride;
        const gfx::Pixel* src = s.photo + my * s.photoStride;
        uint8_t* mark = s.mark + my * s.markStride;
        const uint8_t* alpha = s.alpha + my * s.maskWidth;
        const gfx::Pixel* colour = s.colour + my * s.maskWidth;
        const int x1 = s.rowTo(my);
        for (int x = s.rowFrom(my); x < x1; x += 16) {
            const int n = std::min(16, x1 - x);
            // The low n bits are set; for example n = 5 gives 0x1F.
            const __mmask16 live = n == 16 ? kAll16 : __mmask16((1u << n) - 1);
            const __m128i a8 = _mm_maskz_loadu_epi8(live, alpha + x);
            // A lane is laid when its alpha byte is nonzero; lanes past n load as zero and are
            // never laid.
            __mmask16 laid = _mm_test_epi8_mask(a8, a8);
            if (laid == 0)
                continue;
            if (s.hasAlpha) {
                const __m512i p = _mm512_maskz_loadu_epi32(laid, src + x);
                // Testing against the 0xFF000000 constant drops lanes whose photo alpha byte is
                // zero, which matches the AVX2 and plain skips.
                laid = _mm512_mask_test_epi32_mask(laid, p, opaque);
                if (laid == 0)
                    continue;
            }
            any = true;
            // Only laid lanes are loaded; the others read as zero, so first below counts only
            // lanes with no earlier mark.
            const __m128i before = _mm_maskz_loadu_epi8(laid, mark + x);
            _mm_mask_storeu_epi8(mark + x, laid, ones);
            // Lanes that are not laid read as zero and are blended into meaningless values, but
            // the masked store below never writes them.
            const __m512i d = _mm512_maskz_loadu_epi32(laid, row + x);
            // Lanes laid now and never before: mostly none, past a stroke's
            // first stamps.
            if (const __mmask16 first = __mmask16(laid & ~_mm_test_epi8_mask(before, before)); s.saved && first != 0)
                _mm512_mask_storeu_epi32(s.saved + my * s.markStride + x, first, d);
            const __m512i c = _mm512_maskz_loadu_epi32(laid, colour + x);
            // The alpha on all four channel lanes of its pixel, in the
            // order the byte unpacking leaves the pixels.
            // (The zero-masked forms: GCC 12 takes the plain ones' undefined
            // inputs for uninitialised values.)
            const __m512i a32 = _mm512_maskz_cvtepu8_epi32(kAll16, a8);
            const __m512i a2 = _mm512_or_si512(a32, _mm512_maskz_slli_epi32(kAll16, a32, 16));
            const __m512i low = BlendLanes512(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(c, zero),
                                              _mm512_maskz_unpacklo_epi32(kAll16, a2, a2), o);
            const __m512i high = BlendLanes512(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(c, zero),
                                               _mm512_maskz_unpackhi_epi32(kAll16, a2, a2), o);
            const __m512i out = _mm512_or_si512(_mm512_packus_epi16(low, high), opaque);
            // Unlike LayAvx2, skipped lanes are neither loaded nor written back.
            _mm512_mask_storeu_epi32(row + x, laid, out);
        }
    }
    return any;
}

PQ_AVX512 void RestoreAvx512(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to)
{
    for (int x = from; x < to; x += 16) {
        const int n = std::min(16, to - x);
        const __mmask16 live = n == 16 ? kAll16 : __mmask16((1u << n) - 1);
        const __m128i m = _mm_maskz_loadu_epi8(live, mark + x);
        // A nonzero mark byte puts the saved pixel back; unmarked lanes are left untouched.
        const __mmask16 marked = _mm_test_epi8_mask(m, m);
        if (marked)
            _mm512_mask_storeu_epi32(row + x, marked, _mm512_maskz_loadu_epi32(marked, saved + x));
    }
}

// Error of sixteen pixel pairs, per lane (ErrorOf).
PQ_AVX512 inline __m512i ErrorOf16(__m512i p, __m512i s)
{
    // Each saturating subtraction is zero wherever the other direction is positive, so their OR is
    // |p - s| per byte; maddubs and madd then add each pixel's three channel bytes into its 32-bit
    // lane.
    const __m512i diff = _mm512_or_si512(_mm512_subs_epu8(p, s), _mm512_subs_epu8(s, p));
    const __m512i masked = _mm512_and_si512(diff, _mm512_set1_epi32(0x00FFFFFF));
    return _mm512_madd_epi16(_mm512_maddubs_epi16(masked, _mm512_set1_epi8(1)), _mm512_set1_epi16(1));
}

// MarkedAvx2 sixteen pixels at a time; unmarked lanes read as zero pairs.
PQ_AVX512 StrokeErrors MarkedAvx512(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                                    const uint8_t* mark, int from, int to)
{
    __m512i before = _mm512_setzero_si512(), after = _mm512_setzero_si512();
    for (int x = from; x < to; x += 16) {
        const int n = std::min(16, to - x);
        const __mmask16 live = n == 16 ? kAll16 : __mmask16((1u << n) - 1);
        const __m128i m = _mm_maskz_loadu_epi8(live, mark + x);
        const __mmask16 marked = _mm_test_epi8_mask(m, m);
        if (marked == 0)
            continue;
        // Unmarked lanes load zero from both images, so their error is zero and they add nothing.
        const __m512i s = _mm512_maskz_loadu_epi32(marked, src + x);
        before = _mm512_add_epi32(before, ErrorOf16(_mm512_maskz_loadu_epi32(marked, old + x), s));
        after = _mm512_add_epi32(after, ErrorOf16(_mm512_maskz_loadu_epi32(marked, now + x), s));
    }
    // Adds the sixteen lane sums of each total into the scalar result.
    alignas(64) int32_t parts[2][16];
    _mm512_store_si512(parts[0], before);
    _mm512_store_si512(parts[1], after);
    StrokeErrors e;
    for (int i = 0; i < 16; ++i) {
        e.before += parts[0][i];
        e.after += parts[1][i];
    }
    return e;
}

__attribute__((target("avx2"))) void PatchColoursAvx2(const gfx::Pixel* photo, const int32_t* pixel,
                                                      const int8_t* jitter, int n, gfx::Pixel* out)
{
    const __m256i zero = _mm256_setzero_si256(), colourBytes = _mm256_set1_epi32(0x00010101);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < n; i += 8) {
        // The last block's lanes past n are neither read nor written.
        const int left = std::min(8, n - i);
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
        // Lanes past n are neither read nor written; `has` marks the live lanes whose source index
        // is 0 or more.
        const __m256i at = _mm256_maskload_epi32(pixel + i, live);
        const __m256i has = _mm256_and_si256(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(-1)), live);
        // Lanes without a pixel gather nothing and keep zero; their index is raised to 0 only to
        // keep the address arithmetic within the photo.
        const __m256i p = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(photo),
                                                      _mm256_max_epi32(at, zero), has, 4);
        uint64_t j8 = 0;
        // The jitter bytes are sign-extended, so -128..127 each fill a 32-bit lane.
        std::memcpy(&j8, jitter + i, size_t(left));
        const __m256i j = _mm256_cvtepi8_epi32(_mm_cvtsi64_si128(int64_t(j8)));
        // Each channel plus the jitter, saturating at 0 and 255; alpha 0.
        const __m256i up = _mm256_mullo_epi32(_mm256_max_epi32(j, zero), colourBytes);
        const __m256i down = _mm256_mullo_epi32(_mm256_max_epi32(_mm256_sub_epi32(zero, j), zero), colourBytes);
        // Alpha is cleared first, and up and down have a zero alpha byte, so the result's alpha is
        // 0, as in PatchColour.
        const __m256i c = _mm256_subs_epu8(_mm256_adds_epu8(_mm256_and_si256(p, _mm256_set1_epi32(0x00FFFFFF)), up), down);
        // AND-ing with has turns positions without a pixel into 0, as PatchColour does.
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), live, _mm256_and_si256(c, has));
    }
}

// RestoreMarked eight pixels at a time.
__attribute__((target("avx2"))) void RestoreAvx2(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from,
                                                 int to)
{
    int x = from;
    // Handles whole eight-position blocks here; the plain loop finishes the fewer than eight left
    // at the end.
    for (; x + 8 <= to; x += 8) {
        uint64_t m8;
        std::memcpy(&m8, mark + x, sizeof m8);
        if (m8 == 0)
            continue;
        const __m256i marked =
            _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(m8))), _mm256_setzero_si256());
        const __m256i old = _mm256_maskload_epi32(reinterpret_cast<const int*>(saved + x), marked);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), marked, old);
    }
    RestoreMarkedPlain(saved, row, mark, x, to);
}

// Error of eight pixel pairs, per lane.
__attribute__((target("avx2"), always_inline)) inline __m256i ErrorOf(__m256i p, __m256i s)
{
    const __m256i low3 = _mm256_set1_epi32(0x00FFFFFF);
    // |p - s| per byte, summed in groups of eight bytes: with alpha cleared,
    // each pixel's three channels.
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(p, s), _mm256_subs_epu8(s, p));
    const __m256i masked = _mm256_and_si256(diff, low3);
    // Sum the bytes of each 32-bit lane.
    const __m256i pairs = _mm256_maddubs_epi16(masked, _mm256_set1_epi8(1));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

__attribute__((target("avx2"))) int64_t LaneSum(__m256i v)
{
    // Widens the sum to 64 bits so that adding the eight lanes cannot overflow.
    alignas(32) int32_t parts[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), v);
    int64_t total = 0;
    for (int32_t p : parts)
        total += p;
    return total;
}

__attribute__((target("avx2"))) StrokeErrors MarkedAvx2(const gfx::Pixel* old, const gfx::Pixel* now,
                                                        const gfx::Pixel* src, const uint8_t* mark, int from, int to)
{
    __m256i before = _mm256_setzero_si256(), after = _mm256_setzero_si256();
    int x = from;
    // Lane sums stay far below 2^31: rows are short.
    for (; x + 8 <= to; x += 8) {
        uint64_t m8;
        std::memcpy(&m8, mark + x, sizeof m8);
        if (m8 == 0)
            continue;
        const __m256i marked = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(m8))),
                                                  _mm256_setzero_si256());
        // All eight pixels are loaded whatever their marks, which the loop bound keeps within
        // [from, to); the error of unmarked lanes is masked away afterwards.
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old + x));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + x));
        before = _mm256_add_epi32(before, _mm256_and_si256(ErrorOf(p0, s), marked));
        after = _mm256_add_epi32(after, _mm256_and_si256(ErrorOf(p1, s), marked));
    }
    // The tail after the last whole block goes through the plain loop, and its sums start the
    // result.
    StrokeErrors e = x < to ? MarkedRowErrorsPlain(old, now, src, mark, x, to) : StrokeErrors{};
    e.before += LaneSum(before);
    e.after += LaneSum(after);
    return e;
}

} // namespace

bool LayStrokeStampPlain(const StampRows& s)
{
    bool any = false;
    for (int my = s.my0; my < s.my1; ++my) {
        gfx::Pixel* row = s.picture + my * s.pictureStride;
        const gfx::Pixel* src = s.photo + my * s.photoStride;
        uint8_t* mark = s.mark + my * s.markStride;
        const uint8_t* alpha = s.alpha + my * s.maskWidth;
        const gfx::Pixel* colour = s.colour + my * s.maskWidth;
        const int x1 = s.rowTo(my);
        for (int x = s.rowFrom(my); x < x1; ++x) {
            // A zero alpha leaves the position untouched and unmarked, as does a transparent photo
            // pixel when hasAlpha is set.
            const uint64_t a = alpha[x];
            if (a == 0 || (s.hasAlpha && (src[x] >> 24) == 0))
                continue;
            any = true;
            // The pixel is saved only when the position is unmarked, so the saved value is the one
            // from before the stroke's first stamp there.
            if (s.saved && !mark[x])
                s.saved[my * s.markStride + x] = row[x];
            mark[x] = 1;
            // The return value reports whether any position was laid at all.
            row[x] = BlendSoft(row[x], SpreadColour(colour[x]), a, s.opacity);
        }
    }
    return any;
}

bool LayStrokeStamp(const StampRows& s)
{
    // Opacity above 255 would break the 16-bit bound the wide blends depend on, so such stamps
    // always take the plain loop.
    if (s.opacity > 255)
        return LayStrokeStampPlain(s);
    if (HasAvx512())
        return LayAvx512(s);
    if (HasAvx2())
        return LayAvx2(s);
    return LayStrokeStampPlain(s);
}

void RestoreMarkedWide(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to, int lanes)
{
    // Any value other than 16 takes the AVX2 form.
    if (lanes == 16)
        return RestoreAvx512(saved, row, mark, from, to);
    RestoreAvx2(saved, row, mark, from, to);
}

StrokeErrors MarkedRowErrorsWide(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                                  const uint8_t* mark, int from, int to, int lanes)
{
    return lanes == 16 ? MarkedAvx512(old, now, src, mark, from, to) : MarkedAvx2(old, now, src, mark, from, to);
}

bool CanLayWide(int lanes)
{
    // True only for 8 with AVX2 or for 16 with AVX-512; any other lane count gives false.
    return lanes == 8 ? HasAvx2() : lanes == 16 && HasAvx512();
}

bool LayStrokeStampWide(const StampRows& s, int lanes)
{
    // Any value other than 16 takes the AVX2 loop, with no opacity check here.
    if (lanes == 16)
        return LayAvx512(s);
    return LayAvx2(s);
}

void RestoreMarkedPlain(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to)
{
    for (int x = from; x < to; ++x)
        if (mark[x])
            row[x] = saved[x];
}

void RestoreMarked(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to)
{
    // Prefers AVX-512, then AVX2, then the plain loop.
    if (HasAvx512())
        return RestoreAvx512(saved, row, mark, from, to);
    if (HasAvx2())
        return RestoreAvx2(saved, row, mark, from, to);
    RestoreMarkedPlain(saved, row, mark, from, to);
}

void PatchColoursPlain(const gfx::Pixel* photo, const int32_t* pixel, const int8_t* jitter, int n, gfx::Pixel* out)
{
    // Writes one colour per source through PatchColour; n = 0 writes nothing.
    for (int i = 0; i < n; ++i)
        out[i] = PatchColour(photo, pixel[i], jitter[i]);
}

void PatchColours(const gfx::Pixel* photo, const int32_t* pixel, const int8_t* jitter, int n, gfx::Pixel* out)
{
    // Only the AVX2 form exists for colours; without AVX2 the plain loop is used even where
    // AVX-512 is present.
    if (!HasAvx2())
        return PatchColoursPlain(photo, pixel, jitter, n, out);
    PatchColoursAvx2(photo, pixel, jitter, n, out);
}

StrokeErrors MarkedRowErrorsPlain(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                                  const uint8_t* mark, int from, int to)
{
    // Counts only marked positions: before is the error of the old pixels against the photo, after
    // the error of the new ones.
    StrokeErrors e;
    for (int x = from; x < to; ++x) {
        if (!mark[x])
            continue;
        e.before += Error(old[x], src[x]);
        e.after += Error(now[x], src[x]);
    }
    return e;
}

StrokeErrors MarkedRowErrors(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                             const uint8_t* mark, int from, int to)
{
    // Lane sums stay below 2^31 for rows up to 2^20 pixels.
    if (to - from > (1 << 20))
        return MarkedRowErrorsPlain(old, now, src, mark, from, to);
    // Rows within the bound prefer AVX-512, then AVX2, then the plain loop.
    if (HasAvx512())
        return MarkedAvx512(old, now, src, mark, from, to);
    if (HasAvx2())
        return MarkedAvx2(old, now, src, mark, from, to);
    return MarkedRowErrorsPlain(old, now, src, mark, from, to);
}

} // namespace pq
