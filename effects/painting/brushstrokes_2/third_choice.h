#pragma once

// Whether random(n) drawn from a state falls on a multiple of 3, with one
// multiply on the draw chain instead of three steps (a multiply, a shift,
// the multiply by the inverse of 3).
//
// random(n) is floor(s n / 2^32) for the state s; it is a multiple of 3
// exactly when the fraction of s n / (3 * 2^32) is below 1/3. With
// step = ceil(n 2^32 / 3), key = s * step (mod 2^64) is that fraction
// times 2^64 plus less than 2^32: below kThirdBelow for a multiple of 3,
// at or above for any other draw, except in two bands 2^32 wide (one in
// 2^31 keys) where the rounding may cross a bound; there the key is worked
// out exactly.

#include <cstdint>

namespace pq {

// ceil(2^64 / 3).
constexpr uint64_t kThirdBelow = 0x5555555555555556ull;

// The multiplier for random(n), n >= 1.
constexpr uint64_t ThirdStep(uint32_t n)
{
    return ((uint64_t(n) << 32) + 2) / 3;
}

// The key of the exact draw: 0 when random(n) from s is a multiple of 3,
// all ones otherwise.
[[gnu::noinline, gnu::cold]] uint64_t ExactThirdKey(uint32_t s, uint32_t n);

// A key below kThirdBelow exactly when random(n) from s is a multiple of
// 3, step = ThirdStep(n).
inline uint64_t ThirdKey(uint32_t s, uint64_t step, uint32_t n)
{
    const uint64_t key = uint64_t(s) * step;
    // A call, not a select, so that the sure case waits on no more than
    // the multiply.
    if ((key >> 32) == 0 || ((key - kThirdBelow) >> 32) == 0) [[unlikely]]
        return ExactThirdKey(s, n);
    return key;
}

// The steps of n = 0 .. count - 1 (0 for n = 0), for a chain's rows.
const uint64_t* ThirdSteps(int count);

} // namespace pq
