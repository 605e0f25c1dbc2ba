/*
 * Precomputes a constant table holding the composed multiply-add for v * 256^d draws, for each
 * byte value v and each of the four byte positions d. StateAfterDraws applies one entry per byte
 * of n, lowest byte first.
 */
#include "effects/painting/brushstrokes_2/draw_jump.h"

#include <array>
#include <cstddef>

namespace pq {
namespace {

struct Step {
    uint32_t mul = 1, add = 0; // s -> s * mul + add
};

constexpr Step Then(Step a, Step b)
{
    // a is applied first: (s * a.mul + a.add) * b.mul + b.add, in wrapping 32-bit arithmetic.
    return {a.mul * b.mul, a.add * b.mul + b.add};
}

// kSteps[d][v]: v * 256^d draws.
constexpr std::array<std::array<Step, 256>, 4> MakeSteps()
{
    std::array<std::array<Step, 256>, 4> steps{};
    Step unit{134775813u, 1u};
    for (size_t d = 0; d < 4; ++d) {
        for (size_t v = 1; v < 256; ++v)
            steps[d][v] = Then(steps[d][v - 1], unit);
        unit = Then(steps[d][255], unit); // 256^(d + 1) draws
    }
    return steps;
}

constexpr std::array<std::array<Step, 256>, 4> kSteps = MakeSteps();

} // namespace

uint32_t StateAfterDraws(uint32_t state, uint32_t n)
{
    for (size_t d = 0; d < 4; ++d, n >>= 8) {
        const Step& s = kSteps[d][n & 0xFF];
        state = state * s.mul + s.add;
    }
    return state;
}

} // namespace pq
