#pragma once

// Where smooth painting puts its strokes: one per window of the brush's
// size on a grid, at the window's best-fitting pixel.

#include "effects/painting/smooth_painting/match.h"
#include "effects/painting/smooth_painting/scratch.h"
#include "effects/painting/smooth_painting/stroke.h"
#include "platform/helped_or_alone.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pq {

// Windows of size S = brushSize centred on a grid of step max(1, S / 10),
// row by row, left to right: each takes its lowest score, the first in scan
// order on ties, unless every score there is kNoScore; a taken pixel's score
// becomes kNoScore. A pixel with alpha 4 or less is passed over but kept.
// `strokes` is cleared and filled in grid order.
void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes);
// The same with the scratch space (a key per pixel and per window) kept by
// the caller.
void SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize, std::vector<SmoothStroke>& strokes,
                         SmoothScratch<int64_t>& keys);
// The same with how the windows' scan ran so far (window_scan.h), the
// strokes made in the scratch space over the spent keys, where they stay
// until the space is next used.
std::span<SmoothStroke> SelectSmoothStrokes(std::span<Match> table, int w, int h, int brushSize,
                                            SmoothScratch<int64_t>& keys, platform::HelpedOrAlone& pace);

// Sorts strokes[0, n) into the order they are drawn in: highest score
// first, their order before on ties (a stable sort by descending score).
// They go back and forth between `strokes` and `spare` (room for n);
// returns the one they end in.
SmoothStroke* SortSmoothStrokes(SmoothStroke* strokes, size_t n, SmoothStroke* spare);

} // namespace pq
