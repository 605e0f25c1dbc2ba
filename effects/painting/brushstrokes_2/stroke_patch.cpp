/*
 * Works out each mask position's colour source, a photo pixel index and a jitter, from a 32-bit
 * linear congruential generator. It does so either in one sweep (DrawPatchSourcesPlain) or in two
 * steps: ChainPatchStates walks the generator over the positions, storing the state each one
 * starts from and leaving the generator past all their draws, and SourcesFromStates later turns
 * those states into sources. A position takes two, three, five or six draws depending on its
 * jitter and near choices, so only those choices lie on the serial chain. Every other draw is
 * stepped straight from the position's state with precomputed jump constants. The source step has
 * plain, AVX2 and AVX-512 forms, the widest the processor supports being chosen once at run time.
 * Positions outside the picture, or outside the tip's spans when one is given, are never written,
 * so the buffers keep what earlier patches left there.
 */
#include "effects/painting/brushstrokes_2/stroke_patch.h"

#include "effects/painting/brushstrokes_2/chain_picks.h"
#include "effects/painting/brushstrokes_2/third_choice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace pq {
namespace {

// The generator's state k draws ahead is state * mul + add.
struct Ahead {
    // The default is zero steps: the state unchanged.
    uint32_t mul = 1, add = 0;
};

constexpr std::array<Ahead, 10> AheadSteps()
{
    std::array<Ahead, 10> steps{};
    // Entry k is one more step after entry k - 1: a * (mul * s + add) + 1, modulo 2^32 by unsigned
    // wrap. For example, entry 2 is {a * a, a + 1}.
    for (size_t k = 1; k < steps.size(); ++k)
        steps[k] = {steps[k - 1].mul * 134775813u, steps[k - 1].add * 134775813u + 1u};
    return steps;
}

constexpr std::array<Ahead, 10> kAhead = AheadSteps();

inline uint32_t After(uint32_t state, int k)
{
    // k must lie in 0..9; ChainStates steps as far as 9.
    return state * kAhead[size_t(k)].mul + kAhead[size_t(k)].add;
}

// a where mask is all ones, b where it is 0: no branch on a random choice.
inline uint32_t Select(uint32_t mask, uint32_t a, uint32_t b)
{
    return (a & mask) | (b & ~mask);
}

inline uint32_t MaskOf(bool v)
{
    // true gives 0xFFFFFFFF and false gives 0.
    return 0u - uint32_t(v);
}

// What random(n) returns from the state it advanced to.
inline int Value(uint32_t state, uint32_t n)
{
    // The high half of state * n lies in 0..n-1. For example, state 2^31 with n = 150 gives 75,
    // and n = 0 gives 0.
    return int((uint64_t(state) * n) >> 32);
}

} // namespace

void DrawPatchSourcesPlain(const PatchPlacement& where, platform::Random& rng, PatchSources& sources)
{
    // Leaves the generator past every drawn position's draws. Positions outside the picture take
    // no draws and keep what the buffers held.
    const size_t size = size_t(where.maskW) * size_t(where.maskH);
    if (sources.pixel.size() < size) {
        // Grown with -1 pixels and 0 jitters, never shrunk.
        sources.pixel.resize(size, -1);
        sources.jitter.resize(size, 0);
    }
    const int mx0 = std::max(0, -where.x0), mx1 = std::min(where.maskW, where.w - where.x0);
    const int my0 = std::max(0, -where.y0), my1 = std::min(where.maskH, where.h - where.y0);
    // A position takes a nearby pixel when its near draw reaches nearFrom, and the centre
    // otherwise.
    const int nearFrom = where.centreChance - where.bias;
    const int w = where.w;
    // The draws of one position are, in turn: a jitter choice; a jitter
    // value when the choice falls on a third; the centre-or-near choice;
    // for a near pixel, the reach choice and the two offsets. All six
    // possible states are stepped straight from the position's first, so
    // that only the two choices lie on the chain from one position to the
    // next, and nothing branches on a draw.
    uint32_t state = rng.seed();
    for (int my = my0; my < my1; ++my) {
        const int py = where.y0 + my;
        int32_t* pixel = sources.pixel.data() + size_t(my) * size_t(where.maskW);
        int8_t* jitter = sources.jitter.data() + size_t(my) * size_t(where.maskW);
        for (int mx = mx0; mx < mx1; ++mx) {
            const uint32_t s1 = After(state, 1), s2 = After(state, 2), s3 = After(state, 3);
            const uint32_t s4 = After(state, 4), s5 = After(state, 5), s6 = After(state, 6);
            // The bound mx + my + 1 grows across the patch. At the top-left position it is 1, so
            // the value is 0 and the choice always falls on a third.
            const uint32_t third = MaskOf(uint32_t(Value(s1, uint32_t(mx + my + 1))) % 3u == 0);
            // Near-pixel choices for either count of jitter draws.
            const uint32_t nearOne = MaskOf(Value(s2, 150) >= nearFrom);
            const uint32_t nearTwo = MaskOf(Value(s3, 150) >= nearFrom);
            const uint32_t near = Select(third, nearTwo, nearOne);
            // The next position starts 6 draws on (third, near), 3 (third, centre), 5 (not third,
            // near) or 2 (not third, centre).
            const uint32_t next = Select(third, Select(nearTwo, s6, s3), Select(nearOne, s5, s2));

            // A third takes a jitter of -19..0 from s2; any other position takes 25.
            jitter[mx] = int8_t(Select(third, uint32_t(-Value(s2, 20)), 25));
            const uint32_t reach = Select(third, s4, s3), sx = Select(third, s5, s4), sy = Select(third, s6, s5);
            const uint32_t far = MaskOf(Value(reach, 100) < where.abstraction);
            // A far reach offsets by -3..3, a near one by -1..1.
            const int dx = int(Select(far, uint32_t(Value(sx, 7) - 3), uint32_t(Value(sx, 3) - 1)));
            const int dy = int(Select(far, uint32_t(Value(sy, 7) - 3), uint32_t(Value(sy, 3) - 1)));
            // Clamped into the picture, so a position at the edge can take a border pixel.
            const int x = std::clamp(where.x0 + mx + dx, 0, w - 1), y = std::clamp(py + dy, 0, where.h - 1);
            // A centre position takes where.centre; its offsets were worked out without a branch
            // but go unused.
            pixel[mx] = int32_t(Select(near, uint32_t(y * w + x), uint32_t(where.centre)));
            state = next;
        }
    }
    rng.setSeed(state);
}


namespace {

// v % 3 == 0 for a 32-bit v: v times the inverse of 3 modulo 2^32 lands
// at or below (2^32 - 1) / 3 exactly for the multiples of 3.
inline bool DividesBy3(uint32_t v)
{
    // For example, v = 3 gives 3 * inverse, which wraps to 1 and is below the bound; v = 1 gives
    // the inverse itself, far above it.
    return v * kInverse3 <= kThirdAt;
}

// The lowest state whose draw below 150 reaches `from`, as a 64-bit bound
// (2^32: no state does): the near choice becomes one comparison.
uint64_t NearBound(int from)
{
    // From 0 or below every state reaches it, and the caller's all-near loop takes over; from 150
    // or above none does.
    if (from <= 0)
        return 0;
    if (from >= 150)
        return uint64_t(1) << 32;
    // This is from * 2^32 / 150 rounded up: from 135 gives 0.9 * 2^32 rounded up. Value(s, 150) >=
    // from holds exactly when s is at least this.
    return ((uint64_t(from) << 32) + 149) / 150;
}

// The state each position of rows my0..my1 - 1, columns mx0..mx1 - 1
// starts from, row by row into `states`; returns the state after them.
// Only the two choices lie on the chain. The next position's first three
// draws are carried along with its state, so that the chain waits on one
// multiply per position (the jitter choice's key) and a pick; the states a
// near pixel's draws reach are stepped only when one is taken.
uint32_t ChainStates(uint32_t state, int mx0, int mx1, int my0, int my1, int nearFrom, uint32_t* states)
{
    // Every state reaching nearAt takes the near pixel, matching the near choice in the position
    // loops.
    const uint64_t nearAt = NearBound(nearFrom);
    // Indexed by the jitter choice's bound mx + my + 1, which the row offset my + 1 and step[mx]
    // give.
    const uint64_t* steps = ThirdSteps(mx1 + my1 + 1);
    // a1 carries the current position's jitter-choice state, one step past its state.
    uint32_t a1 = After(state, 1);
    if (nearAt == 0) {
        // Every position takes a near pixel: five or six draws.
        for (int my = my0; my < my1; ++my) {
            const uint64_t* step = steps + my + 1;
            for (int mx = mx0; mx < mx1; ++mx) {
                *states++ = state;
                const uint64_t key = ThirdKey(a1, step[mx], uint32_t(mx + my + 1));
                const uint32_t x5 = After(state, 5), x6 = After(state, 6), x7 = After(state, 7);
                // These are the counts DrawPatchSourcesPlain gives when a near pixel is taken: six
                // draws for a third, five otherwise. a1 is then one step past the next state.
                state = PickBelow(key, kThirdBelow, x6, x5);
                a1 = PickBelow(key, kThirdBelow, x7, x6);
            }
        }
        return state;
    }
    if (nearAt > UINT32_MAX) {
        // None does: two or three draws.
        for (int my = my0; my < my1; ++my) {
            const uint64_t* step = steps + my + 1;
            for (int mx = mx0; mx < mx1; ++mx) {
                *states++ = state;
                const uint64_t key = ThirdKey(a1, step[mx], uint32_t(mx + my + 1));
                const uint32_t x2 = After(state, 2), x3 = After(state, 3), x4 = After(state, 4);
                // Without a near pixel: three draws for a third, two otherwise.
                state = PickBelow(key, kThirdBelow, x3, x2);
                a1 = PickBelow(key, kThirdBelow, x4, x3);
            }
        }
        return state;
    }
    // Mostly not: the near pixel's draws go on a branch of their own.
    uint32_t a2 = After(state, 2), a3 = After(state, 3);
    for (int my = my0; my < my1; ++my) {
        const uint64_t* step = steps + my + 1;
        for (int mx = mx0; mx < mx1; ++mx) {
            *states++ = state;
            const uint64_t key = ThirdKey(a1, step[mx], uint32_t(mx + my + 1));
            const uint32_t x4 = After(state, 4), x5 = After(state, 5), x6 = After(state, 6);
            const uint32_t nearDraw = PickBelow(key, kThirdBelow, a3, a2);
            // Taking the near pixel: the next state and its first three draws are stepped from
            // this position's state.
            if (nearDraw >= nearAt) [[unlikely]] {
                const uint32_t x7 = After(state, 7), x8 = After(state, 8), x9 = After(state, 9);
                state = PickBelow(key, kThirdBelow, x6, x5);
                a1 = PickBelow(key, kThirdBelow, x7, x6);
                a2 = PickBelow(key, kThirdBelow, x8, x7);
                a3 = PickBelow(key, kThirdBelow, x9, x8);
                continue;
            }
            // Taking the centre, the next state is the near draw itself. Its own first three draws
            // are the ones already held, moved along by one.
            state = nearDraw;
            a1 = PickBelow(key, kThirdBelow, x4, a3);
            a2 = PickBelow(key, kThirdBelow, x5, x4);
            a3 = PickBelow(key, kThirdBelow, x6, x5);
        }
    }
    return state;
}

__attribute__((target("avx2"), always_inline)) inline __m256i After8(__m256i state, int k)
{
    return _mm256_add_epi32(_mm256_mullo_epi32(state, _mm256_set1_epi32(int(kAhead[size_t(k)].mul))),
                            _mm256_set1_epi32(int(kAhead[size_t(k)].add)));
}

// Value of eight states for eight bounds.
__attribute__((target("avx2"), always_inline)) inline __m256i Value8(__m256i state, __m256i n)
{
    // The multiply takes each even lane's 32 bits into a 64-bit product. Shifting it right by 32
    // leaves the high half in the even lane.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(state, n), 32);
    // Odd lanes are moved down to multiply. Each product's high half then already sits in the odd
    // lane's place.
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(state, 32), _mm256_srli_epi64(n, 32));
    // 0xAA takes the odd lanes from the odd products.
    return _mm256_blend_epi32(even, odd, 0xAA);
}

__attribute__((target("avx2"), always_inline)) inline __m256i Select8(__m256i mask, __m256i a, __m256i b)
{
    // The blend picks by each byte's top bit; the masks here are whole-lane all-ones or all-zeros,
    // so it picks per lane.
    return _mm256_blendv_epi8(b, a, mask);
}

// The sources of one row's positions mx0..mx1 - 1 from their states, eight
// at a time, as DrawPatchSourcesPlain works each out; returns where the
// plain loop takes over.
__attribute__((target("avx2"))) int RowSourcesAvx2(const PatchPlacement& where, int my, int mx0, int mx1,
                                                   const uint32_t* states, int32_t* pixel, int8_t* jitter)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i n150 = _mm256_set1_epi32(150), n20 = _mm256_set1_epi32(20), n100 = _mm256_set1_epi32(100);
    const __m256i n7 = _mm256_set1_epi32(7), n3 = _mm256_set1_epi32(3), one = _mm256_set1_epi32(1);
    // Minus one, so that greater-than gives the plain loop's at-or-above.
    const __m256i nearFrom = _mm256_set1_epi32(where.centreChance - where.bias - 1);
    const __m256i abstraction = _mm256_set1_epi32(where.abstraction);
    const __m256i inverse3 = _mm256_set1_epi32(int(0xAAAAAAABu)), sign = _mm256_set1_epi32(int(0x80000000u));
    const __m256i third3 = _mm256_set1_epi32(int(0x55555555u ^ 0x80000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastX = _mm256_set1_epi32(where.w - 1), lastY = _mm256_set1_epi32(where.h - 1);
    const __m256i width = _mm256_set1_epi32(where.w), centre = _mm256_set1_epi32(where.centre);
    const __m256i py = _mm256_set1_epi32(where.y0 + my);
    int mx = mx0;
    for (; mx + 8 <= mx1; mx += 8) {
        // states[0] is mx0's, so the index counts from mx0.
        const __m256i state = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states + (mx - mx0)));
        const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(mx), lanes);
        const __m256i s1 = After8(state, 1), s2 = After8(state, 2), s3 = After8(state, 3);
        const __m256i s4 = After8(state, 4), s5 = After8(state, 5), s6 = After8(state, 6);
        const __m256i v1 = Value8(s1, _mm256_add_epi32(column, _mm256_set1_epi32(my + 1)));
        // Unsigned v * inverse <= (2^32 - 1) / 3, compared as signed.
        const __m256i third =
            _mm256_cmpgt_epi32(_mm256_add_epi32(third3, one), _mm256_xor_si256(_mm256_mullo_epi32(v1, inverse3), sign));
        const __m256i nearOne = _mm256_cmpgt_epi32(Value8(s2, n150), nearFrom);
        const __m256i nearTwo = _mm256_cmpgt_epi32(Value8(s3, n150), nearFrom);
        const __m256i near = Select8(third, nearTwo, nearOne);
        const __m256i jit = Select8(third, _mm256_sub_epi32(zero, Value8(s2, n20)), _mm256_set1_epi32(25));
        const __m256i reach = Select8(third, s4, s3), sx = Select8(third, s5, s4), sy = Select8(third, s6, s5);
        const __m256i far = _mm256_cmpgt_epi32(abstraction, Value8(reach, n100));
        const __m256i dx = Select8(far, _mm256_sub_epi32(Value8(sx, n7), n3), _mm256_sub_epi32(Value8(sx, n3), one));
        const __m256i dy = Select8(far, _mm256_sub_epi32(Value8(sy, n7), n3), _mm256_sub_epi32(Value8(sy, n3), one));
        const __m256i x = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(where.x0), column), dx), zero), lastX);
        const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(py, dy), zero), lastY);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, width), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel + mx), Select8(near, at, centre));
        // The eight jitters as bytes.
        const __m256i packed16 = _mm256_packs_epi32(jit, jit);
        const __m256i packed8 = _mm256_packs_epi16(packed16, packed16);
        const uint32_t lowHalf = uint32_t(_mm256_cvtsi256_si32(packed8));
        const uint32_t highHalf = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed8, 1)));
        const uint64_t bytes = uint64_t(lowHalf) | uint64_t(highHalf) << 32;
        std::memcpy(jitter + mx, &bytes, sizeof bytes);
    }
    // The first position not done; fewer than eight remain from there.
    return mx;
}

#define PQ_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))
// GCC 12 takes the undefined inputs of the plain AVX-512 forms for
// uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

PQ_AVX512 inline __m512i After16(__m512i state, int k)
{
    return _mm512_add_epi32(_mm512_mullo_epi32(state, _mm512_set1_epi32(int(kAhead[size_t(k)].mul))),
                            _mm512_set1_epi32(int(kAhead[size_t(k)].add)));
}

// Value of sixteen states for sixteen bounds.
PQ_AVX512 inline __m512i Value16(__m512i state, __m512i n)
{
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(state, n), 32);
    const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(state, 32), _mm512_srli_epi64(n, 32));
    return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}

// RowSourcesAvx2 sixteen positions at a time, the last ones masked.
PQ_AVX512 void RowSourcesAvx512(const PatchPlacement& where, int my, int mx0, int mx1, const uint32_t* states,
                                int32_t* pixel, int8_t* jitter)
{
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i n150 = _mm512_set1_epi32(150), n20 = _mm512_set1_epi32(20), n100 = _mm512_set1_epi32(100);
    const __m512i n7 = _mm512_set1_epi32(7), n3 = _mm512_set1_epi32(3), one = _mm512_set1_epi32(1);
    const __m512i nearFrom = _mm512_set1_epi32(where.centreChance - where.bias - 1);
    const __m512i abstraction = _mm512_set1_epi32(where.abstraction);
    const __m512i inverse3 = _mm512_set1_epi32(int(kInverse3)), thirdAt = _mm512_set1_epi32(int(kThirdAt));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lastX = _mm512_set1_epi32(where.w - 1), lastY = _mm512_set1_epi32(where.h - 1);
    const __m512i width = _mm512_set1_epi32(where.w), centre = _mm512_set1_epi32(where.centre);
    const __m512i py = _mm512_set1_epi32(where.y0 + my);
    for (int mx = mx0; mx < mx1; mx += 16) {
        const int n = std::min(16, mx1 - mx);
        // For example, n = 5 gives 0x1F.
        const __mmask16 live = n == 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1);
        // The masked load reads no state past the row's end; dead lanes are zero and their results
        // are never stored.
        const __m512i state = _mm512_maskz_loadu_epi32(live, states + (mx - mx0));
        const __m512i column = _mm512_add_epi32(_mm512_set1_epi32(mx), lanes);
        const __m512i s1 = After16(state, 1), s2 = After16(state, 2), s3 = After16(state, 3);
        const __m512i s4 = After16(state, 4), s5 = After16(state, 5), s6 = After16(state, 6);
        const __m512i v1 = Value16(s1, _mm512_add_epi32(column, _mm512_set1_epi32(my + 1)));
        const __mmask16 third = _mm512_cmple_epu32_mask(_mm512_mullo_epi32(v1, inverse3), thirdAt);
        const __mmask16 nearOne = _mm512_cmpgt_epi32_mask(Value16(s2, n150), nearFrom);
        const __mmask16 nearTwo = _mm512_cmpgt_epi32_mask(Value16(s3, n150), nearFrom);
        // The near choice from the third draw where the jitter choice falls on a third, from the
        // second elsewhere.
        const __mmask16 near = __mmask16((third & nearTwo) | (~third & nearOne));
        // The blend takes its second operand where the mask is set, so a third gets -Value(s2,
        // 20).
        const __m512i jit = _mm512_mask_blend_epi32(third, _mm512_set1_epi32(25), _mm512_sub_epi32(zero, Value16(s2, n20)));
        const __m512i reach = _mm512_mask_blend_epi32(third, s3, s4);
        const __m512i sx = _mm512_mask_blend_epi32(third, s4, s5), sy = _mm512_mask_blend_epi32(third, s5, s6);
        const __mmask16 far = _mm512_cmpgt_epi32_mask(abstraction, Value16(reach, n100));
        const __m512i dx = _mm512_mask_blend_epi32(far, _mm512_sub_epi32(Value16(sx, n3), one),
                                                   _mm512_sub_epi32(Value16(sx, n7), n3));
        const __m512i dy = _mm512_mask_blend_epi32(far, _mm512_sub_epi32(Value16(sy, n3), one),
                                                   _mm512_sub_epi32(Value16(sy, n7), n3));
        const __m512i x = _mm512_min_epi32(
            _mm512_max_epi32(_mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32(where.x0), column), dx), zero), lastX);
        const __m512i y = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(py, dy), zero), lastY);
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(y, width), x);
        _mm512_mask_storeu_epi32(pixel + mx, live, _mm512_mask_blend_epi32(near, centre, at));
        // Only live lanes are written. The narrowing truncates, and the values already fit a byte.
        _mm_mask_storeu_epi8(jitter + mx, live, _mm512_cvtepi32_epi8(jit));
    }
}

#pragma GCC diagnostic pop

bool HasAvx512()
{
    // Worked out once; all four extensions are needed.
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return avx512;
}

// The sources of positions mx0..mx1 - 1 of row my from their states.
void RowSourcesPlain(const PatchPlacement& where, int my, int mx0, int mx1, const uint32_t* states, int32_t* pixel,
                     int8_t* jitter)
{
    const int nearFrom = where.centreChance - where.bias;
    const int py = where.y0 + my;
    for (int mx = mx0; mx < mx1; ++mx) {
        // states[0] belongs to mx0.
        const uint32_t state = states[mx - mx0];
        const uint32_t s1 = After(state, 1), s2 = After(state, 2), s3 = After(state, 3);
        const uint32_t s4 = After(state, 4), s5 = After(state, 5), s6 = After(state, 6);
        const bool third = DividesBy3(uint32_t(Value(s1, uint32_t(mx + my + 1))));
        const bool near = third ? Value(s3, 150) >= nearFrom : Value(s2, 150) >= nearFrom;
        jitter[mx] = int8_t(third ? -Value(s2, 20) : 25);
        const uint32_t reach = third ? s4 : s3, sx = third ? s5 : s4, sy = third ? s6 : s5;
        const bool far = Value(reach, 100) < where.abstraction;
        const int dx = far ? Value(sx, 7) - 3 : Value(sx, 3) - 1;
        const int dy = far ? Value(sy, 7) - 3 : Value(sy, 3) - 1;
        const int x = std::clamp(where.x0 + mx + dx, 0, where.w - 1), y = std::clamp(py + dy, 0, where.h - 1);
        pixel[mx] = near ? y * where.w + x : where.centre;
    }
}

} // namespace

PatchClip ClipPatch(const PatchPlacement& where)
{
    PatchClip c;
    c.mx0 = std::max(0, -where.x0);
    // The max keeps an empty range from going negative. For example, x0 = w + 3 gives a min of -3,
    // so mx1 = mx0 = 0.
    c.mx1 = std::max(c.mx0, std::min(where.maskW, where.w - where.x0));
    c.my0 = std::max(0, -where.y0);
    c.my1 = std::max(c.my0, std::min(where.maskH, where.h - where.y0));
    return c;
}

void ChainPatchStates(const PatchPlacement& where, platform::Random& rng, std::vector<uint32_t>& states)
{
    const PatchClip c = ClipPatch(where);
    // One state per clipped position, row by row, across the clipped width.
    states.resize(size_t(c.mx1 - c.mx0) * size_t(c.my1 - c.my0));
    // An empty patch takes no draws, so the generator stays where it was.
    if (states.empty())
        return;
    rng.setSeed(ChainStates(rng.seed(), c.mx0, c.mx1, c.my0, c.my1, where.centreChance - where.bias, states.data()));
}

bool CanWorkSourcesWide(int lanes)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // Zero lanes, the plain loop, is always available.
    return lanes == 0 || (lanes == 8 && avx2) || (lanes == 16 && HasAvx512());
}

namespace {

// The sources of positions [mx0, mx1) of row my, `at` the state of mx0's.
void RowSources(const PatchPlacement& where, int my, int mx0, int mx1, const uint32_t* at, int32_t* pixel,
                int8_t* jitter, int lanes)
{
    if (mx0 >= mx1)
        return;
    // The AVX-512 form masks its own tail; the AVX2 form leaves its remainder to the plain loop.
    if (lanes == 16) {
        RowSourcesAvx512(where, my, mx0, mx1, at, pixel, jitter);
        return;
    }
    const int from = lanes == 8 ? RowSourcesAvx2(where, my, mx0, mx1, at, pixel, jitter) : mx0;
    RowSourcesPlain(where, my, from, mx1, at + (from - mx0), pixel, jitter);
}

void GrowSources(const PatchPlacement& where, PatchSources& sources)
{
    const size_t size = size_t(where.maskW) * size_t(where.maskH);
    if (sources.pixel.size() < size) {
        // Grown with -1 pixels and 0 jitters, never shrunk, as DrawPatchSourcesPlain does.
        sources.pixel.resize(size, -1);
        sources.jitter.resize(size, 0);
    }
}

int WideLanes()
{
    // The widest the processor supports, chosen once.
    static const int lanes = CanWorkSourcesWide(16) ? 16 : (CanWorkSourcesWide(8) ? 8 : 0);
    return lanes;
}

} // namespace

void SourcesFromStatesWide(const PatchPlacement& where, const uint32_t* states, PatchSources& sources,
                           const BrushTipMask* only, int lanes)
{
    GrowSources(where, sources);
    const PatchClip c = ClipPatch(where);
    const int across = c.mx1 - c.mx0;
    for (int my = c.my0; my < c.my1; ++my) {
        // The states are packed across the clipped width, each row's first belonging to c.mx0.
        const uint32_t* rowStates = states + size_t(my - c.my0) * size_t(across);
        int32_t* pixel = sources.pixel.data() + size_t(my) * size_t(where.maskW);
        int8_t* jitter = sources.jitter.data() + size_t(my) * size_t(where.maskW);
        // With a tip given, only its span in each row is worked out; other positions keep what the
        // buffer held.
        const int mx0 = only ? std::max(c.mx0, only->from(my)) : c.mx0;
        const int mx1 = only ? std::min(c.mx1, only->to(my)) : c.mx1;
        RowSources(where, my, mx0, mx1, rowStates + (mx0 - c.mx0), pixel, jitter, lanes);
    }
}

void SourcesFromStates(const PatchPlacement& where, const uint32_t* states, PatchSources& sources,
                       const BrushTipMask* only)
{
    SourcesFromStatesWide(where, states, sources, only, WideLanes());
}

void WholeSourcesOutside(const PatchPlacement& where, const uint32_t* states, PatchSources& sources,
                         const PatchClip& inside)
{
    // The states must cover the whole mask, maskW to a row, as a whole patch's do.
    GrowSources(where, sources);
    const int mw = where.maskW;
    for (int my = 0; my < where.maskH; ++my) {
        const uint32_t* rowStates = states + size_t(my) * size_t(mw);
        int32_t* pixel = sources.pixel.data() + size_t(my) * size_t(mw);
        int8_t* jitter = sources.jitter.data() + size_t(my) * size_t(mw);
        // Rows outside the drawn rows are worked out whole; the others only left of mx0 and from
        // mx1 on.
        if (my < inside.my0 || my >= inside.my1) {
            RowSources(where, my, 0, mw, rowStates, pixel, jitter, WideLanes());
            continue;
        }
        RowSources(where, my, 0, inside.mx0, rowStates, pixel, jitter, WideLanes());
        // The states start at column 0, so mx1's is inside.mx1 along the row.
        RowSources(where, my, inside.mx1, mw, rowStates + inside.mx1, pixel, jitter, WideLanes());
    }
}

void DrawPatchSources(const PatchPlacement& where, platform::Random& rng, PatchSources& sources)
{
    // The chain of states first, then every position's draws from its own.
    thread_local std::vector<uint32_t> states;
    // A per-thread buffer, reused from patch to patch, so it is not reallocated.
    ChainPatchStates(where, rng, states);
    SourcesFromStates(where, states.data(), sources);
}

} // namespace pq
