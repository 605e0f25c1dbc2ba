#pragma once

// Where the stamps of a Brushstrokes 2 stroke go: stamp s lies s pixels
// from the start along the direction reached by then. The run's thread
// keeps only the directions; the drawing threads place the stamps, and the
// queue orders strokes by a box sure to hold every stamp.

#include <cmath>

namespace pq {

// Stamp s's offset from the start, for the direction `angle` it follows.
inline int StampOffsetX(int s, float angle)
{
    return int(std::floor(s * std::cos(double(angle))));
}
inline int StampOffsetY(int s, float angle)
{
    return int(std::floor(s * std::sin(double(angle))));
}

// Offsets that hold StampOffsetX/Y(s, a) for every s in 0..steps and every
// direction a in [lowest, highest] (inclusive bounds).
struct PathReach {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
PathReach ReachOfPath(int steps, float lowest, float highest);

} // namespace pq
