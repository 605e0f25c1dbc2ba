#pragma once

// The direction field that Brushstrokes 2's strokes follow. The strokes
// look it up at a few points only (their centres), so it keeps per pixel
// just the edge strength and whether the edge is weak, and works a
// direction out when asked: along a strong edge from the photo's
// gradients again, across a weak one from the draw it took, found by its
// rank among the weak pixels.

#include "effects/painting/brushstrokes_2/photo_pixels.h"
#include "gfx/image.h"
#include "gfx/scratch_buffer.h"
#include "platform/random.h"

#include <cstdint>
#include <vector>

namespace pq {

class StrokeField {
public:
    int w = 0;
    int h = 0;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // (|gx| + |gy|) / 32 of the strongest channel; 0 on the border.
    int magnitude(int x, int y) const { return magnitude_.data()[size_t(y) * size_t(w) + size_t(x)]; }
    // Radians: along the edge where the magnitude is 5 or more, else at
    // random. Inside the border only.
    float angle(int x, int y) const;

private:
    friend StrokeField BuildStrokeField(const PhotoPixels&, int, int, platform::Random&, bool);

    const gfx::Pixel* photo_ = nullptr;
    gfx::ScratchBuffer<uint8_t> magnitude_{0};
    // One bit per weak pixel inside the border, rows of `words_` words, and
    // the weak pixels before each word.
    int words_ = 0;
    std::vector<uint64_t> weak_;
    std::vector<uint32_t> weakBefore_;
    uint32_t firstDraw_ = 0; // the generator's state before the weak pixels' draws
};

// Weighted (3, 10, 3) gradients of each channel of the source pixels
// (row-major, w x h, kept for the look-ups), the strongest channel per
// direction; the angle turns a quarter from the gradient where the
// magnitude is 5 or more, else it is drawn from `rng` in pixel order (the
// generator moves on past all those draws). Progress 0..5 every 64 rows
// (full run) and a cancellation point there. Throws std::bad_alloc when
// memory is short.
StrokeField BuildStrokeField(const PhotoPixels& pixels, int w, int h, platform::Random& rng, bool preview);

} // namespace pq
