#pragma once

// The soft brush tips of Brushstrokes 2 as alpha masks.

#include "gfx/image.h"

#include <cstdint>
#include <vector>

namespace pq {

struct BrushTipMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha; // row-major, width x height
    // Per row, the columns [from, to) outside which the alpha is 0 (from ==
    // to for a row of zeros); none: every column.
    std::vector<int> spanFrom, spanTo;

    uint8_t at(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
    int from(int y) const { return spanFrom.empty() ? 0 : spanFrom[size_t(y)]; }
    int to(int y) const { return spanTo.empty() ? width : spanTo[size_t(y)]; }
};

// The alpha of every pixel of a tip image; for a missing or empty image, a
// 32 x 32 radial tip: 255 at (16, 16) falling to 0 at distance 16. With
// the rows' spans.
BrushTipMask LoadBrushAlphaMask(const gfx::Image& tip);

} // namespace pq
