/*
 * Adds red, green and blue values and their squares into ColorSums for pixels along lattice runs:
 * columns a, a + step, ... up to b of one row, optionally mapped through a column table. Where
 * AVX2 is present and not switched off by AllowWideRunSums, SumRuns uses eight-lane gathers.
 * Otherwise each run goes to SumRun in turn.
 */
#include "effects/stylize/space_filling/color_runs.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pq::stylize {
namespace {

// The flag is relaxed and atomic, so any thread may toggle it. SumRuns reads it on each call.
std::atomic<bool> wideRunSums{true};

#if defined(__x86_64__)

bool WideRunSums()
{
    // The CPU is checked once; the static holds the answer for later calls.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && wideRunSums.load(std::memory_order_relaxed);
}

// Adds the lane sums of R, G, B and their squares to `sums` and clears them.
__attribute__((target("avx2"))) void FlushLanes(__m256i (&acc)[6], ColorSums& sums)
{
    // The lanes are spilled to an aligned array and added in 64 bits before the accumulators are
    // cleared.
    alignas(32) uint32_t v[6][8];
    int64_t t[6] = {};
    for (int c = 0; c < 6; ++c) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(v[c]), acc[c]);
        for (int l = 0; l < 8; ++l)
            t[c] += v[c][l];
        acc[c] = _mm256_setzero_si256();
    }
    sums.r += t[0];
    sums.g += t[1];
    sums.b += t[2];
    sums.r2 += t[3];
    sums.g2 += t[4];
    sums.b2 += t[5];
}

// Eight lanes of sums over the groups taken so far; 32 bits hold the
// squares of 66051 pixels a lane.
__attribute__((target("avx2"))) void SumRunsWide(const gfx::Pixel* const* rows, const int* cols,
                                                 const LatticeRun* runs, int count, int step, ColorSums& sums)
{
    // Each group adds one pixel to a lane, and a square is at most 65025. Flushing every 60000
    // groups keeps lanes under the 66051-pixel limit.
    constexpr int kFlushGroups = 60000;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i offsets = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step));
    __m256i acc[6] = {};
    int groups = 0;
    for (int i = 0; i < count; ++i) {
        const LatticeRun& run = runs[i];
        // Example: a = 3, b = 12 and step 3 give 4 columns: 3, 6, 9 and 12.
        const int n = DivStep(run.b - run.a, step) + 1;
        const int* const row = reinterpret_cast<const int*>(rows[run.y]);
        for (int k = 0; k < n; k += 8) {
            // Lanes at or past n are masked off. Their gathers yield 0, so they add nothing; with
            // n = 4, only lanes 0 to 3 read.
            const __m256i take = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), lanes);
            __m256i at = _mm256_add_epi32(_mm256_set1_epi32(run.a + k * step), offsets);
            // With a column table, the lattice positions are indices into cols, and the gathered
            // entries are the real columns.
            if (cols)
                at = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), cols, at, take, 4);
            const __m256i p = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), row, at, take, 4);
            // Blue sits in the low byte, green and red above it; alpha is not summed.
            const __m256i pb = _mm256_and_si256(p, byte);
            const __m256i pg = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
            const __m256i pr = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
            acc[0] = _mm256_add_epi32(acc[0], pr);
            acc[1] = _mm256_add_epi32(acc[1], pg);
            acc[2] = _mm256_add_epi32(acc[2], pb);
            acc[3] = _mm256_add_epi32(acc[3], _mm256_mullo_epi32(pr, pr));
            acc[4] = _mm256_add_epi32(acc[4], _mm256_mullo_epi32(pg, pg));
            acc[5] = _mm256_add_epi32(acc[5], _mm256_mullo_epi32(pb, pb));
            if (++groups == kFlushGroups) {
                FlushLanes(acc, sums);
                groups = 0;
            }
        }
    }
    FlushLanes(acc, sums);
}

#endif

} // namespace

void SumRuns(const gfx::Pixel* const* rows, const int* cols, const LatticeRun* runs, int count, int step,
             ColorSums& sums)
{
#if defined(__x86_64__)
    if (WideRunSums()) {
        SumRunsWide(rows, cols, runs, count, step, sums);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        SumRun(rows[runs[i].y], cols, runs[i].a, runs[i].b, step, sums);
}

void AllowWideRunSums(bool on)
{
    wideRunSums.store(on, std::memory_order_relaxed);
}

} // namespace pq::stylize
