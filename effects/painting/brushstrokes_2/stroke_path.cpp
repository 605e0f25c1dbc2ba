#include "effects/painting/brushstrokes_2/stroke_path.h"

#include <algorithm>
#include <numbers>

namespace pq {
namespace {

// The least and greatest cosine over [lo, hi].
void CosineRange(double lo, double hi, double& least, double& greatest)
{
    constexpr double kPi = std::numbers::pi;
    least = std::min(std::cos(lo), std::cos(hi));
    greatest = std::max(std::cos(lo), std::cos(hi));
    if (hi - lo >= 2 * kPi) {
        least = -1;
        greatest = 1;
        return;
    }
    // The turns inside: +1 at even multiples of pi, -1 at odd ones.
    for (double k = std::ceil(lo / kPi); k * kPi <= hi; ++k) {
        if (std::fmod(k, 2.0) == 0)
            greatest = 1;
        else
            least = -1;
    }
}

} // namespace

PathReach ReachOfPath(int steps, float lowest, float highest)
{
    constexpr double kQuarter = std::numbers::pi / 2;
    double cosLeast = 0, cosGreatest = 0, sinLeast = 0, sinGreatest = 0;
    CosineRange(double(lowest), double(highest), cosLeast, cosGreatest);
    // sin a = cos(a - pi / 2).
    CosineRange(double(lowest) - kQuarter, double(highest) - kQuarter, sinLeast, sinGreatest);
    // s c spans [min(0, steps c_least), max(0, steps c_greatest)]; a pixel
    // more each way takes any rounding of the cosines and of the shift.
    PathReach r;
    r.x0 = int(std::floor(std::min(0.0, steps * cosLeast))) - 1;
    r.x1 = int(std::floor(std::max(0.0, steps * cosGreatest))) + 1;
    r.y0 = int(std::floor(std::min(0.0, steps * sinLeast))) - 1;
    r.y1 = int(std::floor(std::max(0.0, steps * sinGreatest))) + 1;
    return r;
}

} // namespace pq
