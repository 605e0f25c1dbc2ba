// The row noise of Watercolor Flow eight points at a time. Every lane does
// the scalar noise's operations in the same order and precision (no fused
// multiply-adds), so each value is the one ValueNoise gives.

#include "effects/painting/watercolor_flow/noise.h"

#include <cmath>
#include <immintrin.h>

namespace pq::flow {
namespace {

// The row's lattice line: what ValueNoise works out from y alone.
struct LatticeRow {
    int iy = 0;
    float sy = 0.0f;
};

// For example, y = 2.25 gives iy = 2 and fy = 0.25, so the smoothstep weight sy is 0.0625 * 2.5 =
// 0.15625.
LatticeRow RowOf(float y)
{
    const float fy0 = std::floor(y);
    const int iy = int(fy0);
    const float fy = y - float(iy);
    return {iy, fy * fy * (3.0f - 2.0f * fy)};
}

// Hash2D of eight lattice columns on one lattice row, `rowPart` being that
// row's and the seed's share of the hash.
__attribute__((target("avx2"), always_inline)) inline __m256 HashWide(__m256i ix, uint32_t rowPart)
{
    // The 32-bit lane multiplies wrap modulo 2^32 like uint32_t arithmetic, and the shifts are
    // logical, so every lane matches unsigned scalar math.
    __m256i h = _mm256_add_epi32(_mm256_mullo_epi32(ix, _mm256_set1_epi32(374761393)),
                                 _mm256_set1_epi32(int(rowPart)));
    h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 13));
    h = _mm256_mullo_epi32(h, _mm256_set1_epi32(1274126177));
    h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
    // Masking to 24 bits keeps the value non-negative and exact through the signed int-to-double
    // conversion. It is divided in double precision and rounded to float once, which gives 0..1.
    h = _mm256_and_si256(h, _mm256_set1_epi32(0xFFFFFF));
    const __m256d scale = _mm256_set1_pd(16777215.0);
    const __m128 low = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(h)), scale));
    const __m128 high = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(h, 1)), scale));
    return _mm256_set_m128(high, low);
}

__attribute__((target("avx2"), always_inline)) inline __m256 ValueNoiseWide(__m256 x, const LatticeRow& row,
                                                                            int seed)
{
    // Truncating a value that is already floored gives the floor, so this matches
    // int(std::floor(x)) for each lane.
    const __m256i ix = _mm256_cvttps_epi32(_mm256_floor_ps(x));
    const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(ix));
    const __m256 sx = _mm256_mul_ps(_mm256_mul_ps(fx, fx),
                                    _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), fx)));
    // The row and seed share of the hash is worked out once as a scalar and broadcast, for lattice
    // rows iy and iy + 1.
    const uint32_t seedPart = uint32_t(seed) * 2048144777u;
    const uint32_t top = uint32_t(row.iy) * 668265263u - seedPart;
    const uint32_t bottom = uint32_t(row.iy + 1) * 668265263u - seedPart;
    const __m256i ix1 = _mm256_add_epi32(ix, _mm256_set1_epi32(1));
    const __m256 h00 = HashWide(ix, top), h10 = HashWide(ix1, top);
    const __m256 h01 = HashWide(ix, bottom), h11 = HashWide(ix1, bottom);
    const __m256 sy = _mm256_set1_ps(row.sy);
    // The order of these multiplies and adds is what keeps each lane bit-equal to the scalar
    // noise, so regrouping them can change the last bit.
    const __m256 upper = _mm256_add_ps(h00, _mm256_mul_ps(_mm256_sub_ps(h10, h00), sx));
    const __m256 lower = _mm256_add_ps(h01, _mm256_mul_ps(_mm256_sub_ps(h11, h01), sx));
    return _mm256_add_ps(_mm256_mul_ps(upper, _mm256_sub_ps(_mm256_set1_ps(1.0f), sy)), _mm256_mul_ps(lower, sy));
}

// The row's points x0 + k .. x0 + k + 7 scaled and shifted.
__attribute__((target("avx2"), always_inline)) inline __m256 PointsWide(int first, float scale, float shiftX)
{
    // The integer is added before converting to float, as float(x0 + k) does in the scalar tail.
    const __m256 x = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    return _mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(scale)), _mm256_set1_ps(shiftX));
}

template <bool Fractal>
__attribute__((target("avx2"))) int NoiseRowAvx2(int x0, int count, float scale, float shiftX, float y, int seed,
                                                  float* out)
{
    const LatticeRow row = RowOf(y);
    // Both lattice rows, for y and for the octave at 2.13 * y, are computed once per row, not once
    // per group of eight.
    const LatticeRow fine = RowOf(2.13f * y);
    int k = 0;
    // Only whole groups of eight are done here. With count 21, k returns as 16 and the scalar loop
    // finishes the last 5.
    for (; k + 8 <= count; k += 8) {
        const __m256 x = PointsWide(x0 + k, scale, shiftX);
        __m256 v = ValueNoiseWide(x, row, seed);
        if constexpr (Fractal) {
            const __m256 second = ValueNoiseWide(_mm256_mul_ps(_mm256_set1_ps(2.13f), x), fine, seed + 71);
            // The two octaves are weighted 2:1, so the second counts half as much as the first.
            v = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), v), second), _mm256_set1_ps(3.0f));
        }
        _mm256_storeu_ps(out + k, v);
    }
    return k;
}

template <bool Fractal>
void NoiseRow(int x0, int count, float scale, float shiftX, float y, int seed, float* out)
{
    // The CPU check runs once per instantiation. Without AVX2, k starts at 0 and the scalar loop
    // does the whole row.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    int k = avx2 ? NoiseRowAvx2<Fractal>(x0, count, scale, shiftX, y, seed, out) : 0;
    for (; k < count; ++k) {
        const float x = float(x0 + k) * scale + shiftX;
        out[k] = Fractal ? FractalNoise(x, y, seed) : ValueNoise(x, y, seed);
    }
}

} // namespace

void ValueNoiseRow(int x0, int count, float scale, float shiftX, float y, int seed, float* out)
{
    NoiseRow<false>(x0, count, scale, shiftX, y, seed, out);
}

void FractalNoiseRow(int x0, int count, float scale, float shiftX, float y, int seed, float* out)
{
    NoiseRow<true>(x0, count, scale, shiftX, y, seed, out);
}

} // namespace pq::flow
