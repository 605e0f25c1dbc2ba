#include "effects/stylize/space_filling/rng_ring.h"

#include "effects/stylize/space_filling/placement_context.h"
#include "effects/stylize/space_filling/rng_jump.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pq::stylize {
namespace {

// A block is made as eight stretches of this many states.
constexpr uint32_t kStretch = RngRing::kBlock / 8;
static_assert(kStretch % 8 == 0);

std::atomic<bool> plainFill{false};

const RngJump& StretchJump()
{
    static const RngJump kJump{int(kStretch)};
    return kJump;
}

// Each stretch's first state: `first`, then a stretch's steps apart.
void StretchStarts(uint32_t first, uint32_t* starts)
{
    const RngJump& jump = StretchJump();
    starts[0] = first;
    for (int l = 1; l < 8; ++l)
        starts[l] = jump(starts[l - 1]);
}

#if defined(__x86_64__)

bool VectorFill()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !plainFill.load(std::memory_order_relaxed);
}

__attribute__((target("avx2"))) inline __m256i StepLanes(__m256i s)
{
    s = _mm256_xor_si256(s, _mm256_slli_epi32(s, 13));
    s = _mm256_xor_si256(s, _mm256_srli_epi32(s, 17));
    return _mm256_xor_si256(s, _mm256_slli_epi32(s, 5));
}

// Lane l of every stretch steps in its own lane; each group of eight steps
// is turned so that a stretch's eight states are stored side by side.
__attribute__((target("avx2"))) void FillLanes(uint32_t first, uint32_t* out)
{
    alignas(32) uint32_t starts[8];
    StretchStarts(first, starts);
    __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(starts));
    for (uint32_t g = 0; g < kStretch; g += 8) {
        __m256i r[8];
        r[0] = s;
        for (int t = 1; t < 8; ++t)
            r[t] = StepLanes(r[t - 1]);
        s = StepLanes(r[7]);
        // 8 x 8 transpose: row t lane l becomes row l lane t.
        const __m256i a0 = _mm256_unpacklo_epi32(r[0], r[1]), a1 = _mm256_unpackhi_epi32(r[0], r[1]);
        const __m256i a2 = _mm256_unpacklo_epi32(r[2], r[3]), a3 = _mm256_unpackhi_epi32(r[2], r[3]);
        const __m256i a4 = _mm256_unpacklo_epi32(r[4], r[5]), a5 = _mm256_unpackhi_epi32(r[4], r[5]);
        const __m256i a6 = _mm256_unpacklo_epi32(r[6], r[7]), a7 = _mm256_unpackhi_epi32(r[6], r[7]);
        const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
        const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
        const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
        const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
        const __m256i rows[8] = {
            _mm256_permute2x128_si256(b0, b4, 0x20), _mm256_permute2x128_si256(b1, b5, 0x20),
            _mm256_permute2x128_si256(b2, b6, 0x20), _mm256_permute2x128_si256(b3, b7, 0x20),
            _mm256_permute2x128_si256(b0, b4, 0x31), _mm256_permute2x128_si256(b1, b5, 0x31),
            _mm256_permute2x128_si256(b2, b6, 0x31), _mm256_permute2x128_si256(b3, b7, 0x31)};
        for (uint32_t l = 0; l < 8; ++l)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + l * kStretch + g), rows[l]);
    }
}

#else

bool VectorFill()
{
    return false;
}

void FillLanes(uint32_t, uint32_t*) {}

#endif

// The same states, a stretch at a time.
void FillPlain(uint32_t first, uint32_t* out)
{
    uint32_t starts[8];
    StretchStarts(first, starts);
    for (uint32_t l = 0; l < 8; ++l) {
        uint32_t s = starts[l];
        for (uint32_t k = 0; k < kStretch; ++k) {
            out[l * kStretch + k] = s;
            RngStep(s);
        }
    }
}

} // namespace

void RngRing::ForcePlainFill(bool plain)
{
    plainFill.store(plain, std::memory_order_relaxed);
}

void RngRing::make()
{
    uint32_t first = at(made_ - 1);
    RngStep(first);
    // State made_ sits at the start of one half of the ring.
    uint32_t* out = ring_ + ((made_ - 1) & kMask);
    if (VectorFill())
        FillLanes(first, out);
    else
        FillPlain(first, out);
    made_ += kBlock;
}

} // namespace pq::stylize
