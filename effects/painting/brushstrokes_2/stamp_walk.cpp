#include "effects/painting/brushstrokes_2/stamp_walk.h"

#include "effects/painting/brushstrokes_2/chain_picks.h"
#include "effects/painting/brushstrokes_2/third_choice.h"

#include <cstring>

namespace pq {
namespace {

// The generator's step and its powers: the state k draws ahead is
// s * kMul[k] + kAdd[k].
constexpr uint32_t kMul1 = 134775813u, kAdd1 = 1u;
constexpr uint32_t kMul2 = kMul1 * kMul1, kAdd2 = kAdd1 * kMul1 + 1u;
constexpr uint32_t kMul3 = kMul2 * kMul1, kAdd3 = kAdd2 * kMul1 + 1u;
constexpr uint32_t kMul4 = kMul3 * kMul1, kAdd4 = kAdd3 * kMul1 + 1u;

// The inverse of the step's multiplier modulo 2^32 (Newton's iteration
// doubles the bits that are right).
constexpr uint32_t InverseOf(uint32_t m)
{
    uint32_t x = m; // right in the low three bits for any odd m
    for (int i = 0; i < 5; ++i)
        x *= 2u - m * x;
    return x;
}
constexpr uint32_t kMulBack = InverseOf(kMul1);
static_assert(kMul1 * kMulBack == 1u);

// What random(n) returns from the state it advanced to.
inline uint32_t DrawOf(uint32_t state, uint32_t n)
{
    return uint32_t((uint64_t(state) * n) >> 32);
}

} // namespace

LaidPositions LaidPositionsOf(const BrushTipMask& mask)
{
    LaidPositions laid;
    const uint64_t* steps = ThirdSteps(mask.width + mask.height + 1);
    for (int my = 0; my < mask.height; ++my)
        for (int mx = 0; mx < mask.width; ++mx)
            if (mask.at(mx, my) != 0) {
                laid.at.push_back(uint32_t(my * mask.width + mx));
                laid.n.push_back(uint32_t(mx + my + 1));
                laid.steps.push_back(steps[mx + my + 1]);
            }
    return laid;
}

uint32_t WalkLaidPositions(uint32_t state, const LaidPositions& laid, uint8_t* colour, size_t area)
{
    std::memset(colour, kNotLaid, area);
    // s1 is a position's first draw; n1 and n2 the draws one and two after
    // it, one of which is the next position's first. They are stepped from
    // s1 before the choice is known, so that the chain waits on the key's
    // multiply and a pick alone.
    uint32_t s1 = state * kMul1 + kAdd1;
    uint32_t n1 = s1 * kMul1 + kAdd1, n2 = s1 * kMul2 + kAdd2;
    const size_t count = laid.at.size();
    const uint32_t* at = laid.at.data();
    const uint32_t* n = laid.n.data();
    const uint64_t* steps = laid.steps.data();
    for (size_t k = 0; k < count; ++k) {
        const uint64_t key = ThirdKey(s1, steps[k], n[k]);
        const uint32_t m3 = s1 * kMul3 + kAdd3, m4 = s1 * kMul4 + kAdd4;
        colour[at[k]] = uint8_t(PickBelow(key, kThirdBelow, DrawOf(n1, 10), kPlusFifteen));
        s1 = PickBelow(key, kThirdBelow, n2, n1);
        const uint32_t next1 = PickBelow(key, kThirdBelow, m3, n2);
        n2 = PickBelow(key, kThirdBelow, m4, m3);
        n1 = next1;
    }
    // The last draw made is the one before the next first draw.
    return (s1 - kAdd1) * kMulBack;
}

} // namespace pq
