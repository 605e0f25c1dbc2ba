#pragma once

// The direction field that Brushstrokes 2's strokes follow.

#include "effects/painting/brushstrokes_2/photo_pixels.h"
#include "gfx/image.h"
#include "gfx/scratch_buffer.h"
#include "platform/random.h"

#include <cstdint>
#include <vector>

namespace pq {

// A pixel's edge: the strokes read both at once, so they share a cache line.
struct FieldPoint {
    float angle = 0.0f;  // radians: along the edge, or at random where it is weak
    int32_t magnitude = 0; // (|gx| + |gy|) / 32 of the strongest channel
};

struct StrokeField {
    int w = 0;
    int h = 0;
    // Row-major, in huge pages: a stroke's look-up lands anywhere.
    gfx::ScratchBuffer<FieldPoint> points{0};

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    size_t index(int x, int y) const { return size_t(y) * size_t(w) + size_t(x); }
    const FieldPoint& at(int x, int y) const { return points.data()[index(x, y)]; }
};

// Weighted (3, 10, 3) gradients of each channel of the source pixels
// (row-major, w x h), the strongest channel per direction; the angle turns
// a quarter from the gradient where the magnitude is 5 or more, else it is
// drawn from `rng` in pixel order. Border entries stay 0. Progress 0..5
// every 64 rows (full run) and a cancellation point there. Throws
// std::bad_alloc when memory is short.
StrokeField BuildStrokeField(const PhotoPixels& pixels, int w, int h, platform::Random& rng,
                             bool preview);

} // namespace pq
