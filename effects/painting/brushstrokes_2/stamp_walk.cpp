#include "effects/painting/brushstrokes_2/stamp_walk.h"

#include "effects/painting/brushstrokes_2/chain_picks.h"
#include "effects/painting/brushstrokes_2/third_choice.h"

#include <algorithm>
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
    laid.width = mask.width;
    laid.height = mask.height;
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

namespace {

// The walk along the laid positions. s1 is a position's first draw; n1 and
// n2 the draws one and two after it, one of which is the next position's
// first. They are stepped from s1 before the choice is known, so that the
// chain waits on the key's multiply and a pick alone.
class LaidWalk {
public:
    LaidWalk(uint32_t state, const LaidPositions& laid, uint8_t* colour)
        : s1_(state * kMul1 + kAdd1), laid_(laid), colour_(colour)
    {
        n1_ = s1_ * kMul1 + kAdd1;
        n2_ = s1_ * kMul2 + kAdd2;
    }

    // Positions [from, to) of the list.
    void walk(size_t from, size_t to)
    {
        uint32_t s1 = s1_, n1 = n1_, n2 = n2_;
        const uint32_t* at = laid_.at.data();
        const uint32_t* n = laid_.n.data();
        const uint64_t* steps = laid_.steps.data();
        for (size_t k = from; k < to; ++k) {
            const uint64_t key = ThirdKey(s1, steps[k], n[k]);
            const uint32_t m3 = s1 * kMul3 + kAdd3, m4 = s1 * kMul4 + kAdd4;
            colour_[at[k]] = uint8_t(PickBelow(key, kThirdBelow, DrawOf(n1, 10), kPlusFifteen));
            s1 = PickBelow(key, kThirdBelow, n2, n1);
            const uint32_t next1 = PickBelow(key, kThirdBelow, m3, n2);
            n2 = PickBelow(key, kThirdBelow, m4, m3);
            n1 = next1;
        }
        s1_ = s1;
        n1_ = n1;
        n2_ = n2;
    }

    // The last draw made is the one before the next first draw.
    uint32_t state() const { return (s1_ - kAdd1) * kMulBack; }

private:
    uint32_t s1_, n1_ = 0, n2_ = 0;
    const LaidPositions& laid_;
    uint8_t* colour_;
};

} // namespace

uint32_t WalkLaidPositions(uint32_t state, const LaidPositions& laid, const StampClip& clip, uint8_t* colour)
{
    std::memset(colour, kNotLaid, size_t(laid.width) * size_t(laid.height));
    LaidWalk walk(state, laid, colour);
    if (clip.mx0 <= 0 && clip.my0 <= 0 && clip.mx1 >= laid.width && clip.my1 >= laid.height) {
        walk.walk(0, laid.at.size());
        return walk.state();
    }
    // Each row's positions within the clip lie together in the list.
    const auto first = [&](int my, int mx) {
        const uint32_t place = uint32_t(my * laid.width + mx);
        return size_t(std::lower_bound(laid.at.begin(), laid.at.end(), place) - laid.at.begin());
    };
    for (int my = std::max(0, clip.my0); my < std::min(laid.height, clip.my1); ++my) {
        const int mx0 = std::max(0, clip.mx0), mx1 = std::min(laid.width, clip.mx1);
        if (mx0 < mx1)
            walk.walk(first(my, mx0), first(my, mx1));
    }
    return walk.state();
}

} // namespace pq
