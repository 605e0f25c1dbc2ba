#pragma once

// The scan of smooth painting's windows over the pixels' keys (score, row,
// column; eight bytes a pixel, stored column after column): row after row
// of windows, each taking its least key that no earlier window took. A
// window only meets windows whose columns come within a window's width, so
// rows of windows run side by side in a wavefront, each that many windows
// behind the row before it; stretches of rows run so or alone on the
// calling thread, whichever went faster when last tried.

#include "effects/painting/smooth_painting/match.h"
#include "platform/helped_or_alone.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pq {

// Sides are below 2^16 and scores below 2^31: a key is score << 32 | row
// << 16 | column, and kNoKey is past every score.
constexpr int64_t kNoKey = kNoScore << 32;

struct SmoothWindowGrid {
    int width = 0, height = 0;
    int half = 0, step = 1; // a window's half side, the grid's step
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0; // of windows

    SmoothWindowGrid(int w, int h, int brushSize);
    size_t windows() const { return size_t(rows) * size_t(columns); }
};

// Window row r takes its keys in scan order into taken[r * grid.columns ...]
// and their number into counts[r]; a taken pixel's key becomes kNoKey. A
// window takes nothing where every key is kNoKey or its least key's pixel
// has alpha 4 or less (that pixel keeps its key). `taken` has room for
// grid.windows() keys. `pace` chooses how stretches of rows run.
void ScanSmoothWindows(const SmoothWindowGrid& grid, std::span<const Match> table, int64_t* keys, int64_t* taken,
                       std::vector<uint32_t>& counts, platform::HelpedOrAlone& pace);

} // namespace pq
