#pragma once

#include "gfx/image.h"

#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// Writes `image` to `out` as an 8-bit PNG: RGB when `opaque` (every alpha
// is 255), else RGBA with the colours unpremultiplied as Qt's conversion
// to ARGB32 does; a pHYs chunk when the image records a resolution, as
// Qt's writer does; zlib `level` 1..9. Rows are filtered and deflated in
// strips of a fixed size on the thread pool, each strip's stream primed
// with the end of the one before: the bytes never depend on the thread
// count. False when `out` refuses a write; memory that runs short (zlib's
// included) throws std::bad_alloc.
bool WritePng(const Image& image, bool opaque, int level, QIODevice& out);

namespace png_detail {

// Image data goes out in IDAT chunks of this many bytes, the last shorter.
constexpr size_t kIdatBytes = size_t(1) << 18;

// Rows of a strip: at least 64, and about 1 MiB of filtered data.
int StripRows(size_t filteredRowBytes);

// The filter libpng's heuristic picks for one row of `rowBytes` bytes,
// `bpp` bytes a pixel, above `prior` (zeros for the first row): the least
// sum of the filtered bytes taken as signed, the earlier filter on a tie.
// `scratch` holds 5 * rowBytes bytes; `out` gets the filter type byte and
// the filtered row (rowBytes + 1).
void FilterRow(const uint8_t* row, const uint8_t* prior, size_t rowBytes, int bpp, uint8_t* scratch, uint8_t* out);

// The zlib stream header for a deflate level (window 32 KiB).
uint16_t ZlibHeader(int level);

} // namespace png_detail

} // namespace gfx
