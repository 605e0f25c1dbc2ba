#pragma once

// The draws of one underpainting stamp. Each mask position it lays makes
// a jitter choice, random(mx + my + 1), and, when that falls on a third, a
// jitter value, random(10): its colour is the stroke's colour minus the
// value, or plus fifteen off the third.

#include "effects/painting/brushstrokes_2/brush_tip_mask.h"

#include <cstdint>
#include <vector>

namespace pq {

// A mask position the stamp leaves alone.
constexpr uint8_t kNotLaid = 255;
// The colour choice of a position off the third (0..9 are the values).
constexpr uint8_t kPlusFifteen = 10;

// The positions of a mask with alpha above 0, in row order: where each
// lies in the mask (ascending) and the jitter choice's key step
// (ThirdStep).
struct LaidPositions {
    int width = 0, height = 0; // the mask's
    std::vector<uint32_t> at;
    std::vector<uint32_t> n; // mx + my + 1
    std::vector<uint64_t> steps;
};
LaidPositions LaidPositionsOf(const BrushTipMask& mask);

// The mask positions [mx0, mx1) x [my0, my1) of a stamp over the canvas.
struct StampClip {
    int mx0 = 0, mx1 = 0, my0 = 0, my1 = 0;
};

// The draws of the laid positions within `clip` from `state`, row by row,
// for a stamp over an opaque canvas: each position's colour choice into
// `colour` (a mask's worth; kNotLaid everywhere else). Returns the state
// after them.
uint32_t WalkLaidPositions(uint32_t state, const LaidPositions& laid, const StampClip& clip, uint8_t* colour);

} // namespace pq
