#include "effects/painting/selective_mean.h"

#include "platform/thread_pool.h"

#include <algorithm>
#include <cstdlib>
#include <immintrin.h>

namespace pq {
namespace {

constexpr int kRadius = 2;
constexpr int kMaxDistance = 35;
constexpr gfx::Pixel kSolidAlpha = 128;

inline int Channel(gfx::Pixel p, int shift)
{
    return int((p >> shift) & 0xFF);
}

gfx::Pixel MeanAround(const gfx::Image& source, int x, int y)
{
    const gfx::Pixel centre = source.pixel(x, y);
    const int cr = Channel(centre, 16), cg = Channel(centre, 8), cb = Channel(centre, 0);
    const int x0 = std::max(0, x - kRadius), x1 = std::min(source.width() - 1, x + kRadius);
    const int y0 = std::max(0, y - kRadius), y1 = std::min(source.height() - 1, y + kRadius);
    int sr = 0, sg = 0, sb = 0, count = 0;
    for (int ny = y0; ny <= y1; ++ny) {
        const gfx::Pixel* row = source.row(ny);
        for (int nx = x0; nx <= x1; ++nx) {
            const gfx::Pixel p = row[nx];
            if ((p >> 24) < kSolidAlpha)
                continue;
            const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
            if (std::abs(r - cr) + std::abs(g - cg) + std::abs(b - cb) > kMaxDistance)
                continue;
            sr += r;
            sg += g;
            sb += b;
            ++count;
        }
    }
    // The centre always counts, so count is at least 1.
    return (centre & 0xFF000000u) | gfx::Pixel(sr / count) << 16 | gfx::Pixel(sg / count) << 8 |
           gfx::Pixel(sb / count);
}

__attribute__((target("avx2"), always_inline)) inline __m256i Quotient(__m256 count, __m256i sum)
{
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), count));
}

// Eight pixels of a row whose neighbourhoods lie inside the picture, from
// `centre` on (rows[2] holds them, rows[0..4] their neighbourhood's rows):
// the same sums and quotients as MeanAround, eight lanes at a time. Every
// sum stays below 2^16, so blue and red (green and alpha) share a lane in
// 16-bit halves. A quotient of sums below 6376 by counts up to 25 lies at
// least 1/25 from the next integer unless it is one, so single precision
// truncates it exactly.
__attribute__((target("avx2"))) void MeanEightAvx2(const gfx::Pixel* const rows[5], int centre, gfx::Pixel* out)
{
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + centre));
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i ones8 = _mm256_set1_epi8(1), ones16 = _mm256_set1_epi16(1);
    const __m256i limit = _mm256_set1_epi32(kMaxDistance);
    __m256i blueRed = _mm256_setzero_si256(), greenAlpha = _mm256_setzero_si256();
    __m256i count = _mm256_setzero_si256();
    for (int dy = 0; dy < 5; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[dy] + centre + dx));
            // Alpha 128 and up sets the lane's sign bit.
            const __m256i solid = _mm256_cmpgt_epi32(_mm256_setzero_si256(), p);
            const __m256i apart =
                _mm256_and_si256(_mm256_sub_epi8(_mm256_max_epu8(p, c), _mm256_min_epu8(p, c)), colour);
            const __m256i distance = _mm256_madd_epi16(_mm256_maddubs_epi16(apart, ones8), ones16);
            const __m256i taken = _mm256_andnot_si256(_mm256_cmpgt_epi32(distance, limit), solid);
            const __m256i q = _mm256_and_si256(p, taken);
            blueRed = _mm256_add_epi16(blueRed, _mm256_and_si256(q, evenBytes));
            greenAlpha = _mm256_add_epi16(greenAlpha, _mm256_and_si256(_mm256_srli_epi16(q, 8), evenBytes));
            count = _mm256_sub_epi32(count, taken);
        }
    const __m256 n = _mm256_cvtepi32_ps(count);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i b = Quotient(n, _mm256_and_si256(blueRed, low));
    const __m256i r = Quotient(n, _mm256_srli_epi32(blueRed, 16));
    const __m256i g = Quotient(n, _mm256_and_si256(greenAlpha, low));
    __m256i result = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
    result = _mm256_or_si256(result, _mm256_andnot_si256(colour, c));
    // Pixels below the alpha bound are copied.
    result = _mm256_blendv_epi8(c, result, _mm256_cmpgt_epi32(_mm256_setzero_si256(), c));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + centre), result);
}

// Row y; pixels whose neighbourhood lies inside the picture go eight at a
// time where the processor has AVX2.
void MeanRow(const gfx::Image& source, int y, gfx::Pixel* dst)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const int w = source.width(), h = source.height();
    const gfx::Pixel* row = source.row(y);
    int x = 0;
    if (avx2 && y >= kRadius && y < h - kRadius) {
        const gfx::Pixel* rows[5];
        for (int k = 0; k < 5; ++k)
            rows[k] = source.row(y - kRadius + k);
        for (; x < kRadius; ++x)
            dst[x] = (row[x] >> 24) >= kSolidAlpha ? MeanAround(source, x, y) : row[x];
        for (; x + 8 <= w - kRadius; x += 8)
            MeanEightAvx2(rows, x, dst);
    }
    for (; x < w; ++x)
        dst[x] = (row[x] >> 24) >= kSolidAlpha ? MeanAround(source, x, y) : row[x];
}

} // namespace

std::vector<gfx::Pixel> SelectiveMean(const gfx::Image& source)
{
    const int w = source.width(), h = source.height();
    std::vector<gfx::Pixel> out(size_t(w) * size_t(h));
    platform::ParallelForRange(0, h, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            MeanRow(source, y, out.data() + size_t(y) * size_t(w));
    });
    return out;
}

} // namespace pq
