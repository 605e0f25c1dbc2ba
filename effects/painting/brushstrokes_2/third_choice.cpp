/*
 * Supplies ThirdStep multipliers indexed by n: a table built at compile time for n below 1024, and
 * beyond that a per-thread vector that is refilled only when a larger count is asked for.
 */
#include "effects/painting/brushstrokes_2/third_choice.h"

#include <array>
#include <cstddef>
#include <vector>

namespace pq {
namespace {

// Enough for a mask of 512 x 512.
constexpr int kTabled = 1024;

constexpr std::array<uint64_t, kTabled> TabledSteps()
{
    std::array<uint64_t, kTabled> steps{};
    for (int n = 1; n < kTabled; ++n)
        steps[size_t(n)] = ThirdStep(uint32_t(n));
    return steps;
}

constexpr std::array<uint64_t, kTabled> kSteps = TabledSteps();

} // namespace

uint64_t ExactThirdKey(uint32_t s, uint32_t n)
{
    const uint32_t draw = uint32_t((uint64_t(s) * n) >> 32);
    return draw % 3 == 0 ? 0 : ~uint64_t(0);
}

const uint64_t* ThirdSteps(int count)
{
    if (count <= kTabled)
        return kSteps.data();
    // A larger request on the same thread reallocates, so an earlier pointer from it no longer
    // holds.
    thread_local std::vector<uint64_t> more;
    if (more.size() < size_t(count)) {
        more.assign(size_t(count), 0);
        for (int n = 1; n < count; ++n)
            more[size_t(n)] = ThirdStep(uint32_t(n));
    }
    return more.data();
}

} // namespace pq
