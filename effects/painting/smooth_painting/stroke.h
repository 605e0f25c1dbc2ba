#pragma once

// A stroke of smooth painting, from its selection to its drawing: sixteen
// bytes, so that a picture's strokes (one a pixel at most) take no more
// room than its select keys.

#include "gfx/image.h"

#include <cstdint>

namespace pq {

struct SmoothStroke {
    int32_t x : 24 = 0; // top-left corner of the brush; sides are below 2^16
    int32_t brush : 8 = 0;
    int32_t y = 0;
    gfx::Pixel colour = 0;
    int32_t score = 0; // below kNoScore
};
static_assert(sizeof(SmoothStroke) == 16);
static_assert(gfx::kMaxSide < (1 << 22));

} // namespace pq
