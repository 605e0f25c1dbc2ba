#pragma once

// The row loops of Brushstrokes 2's strokes: laying a stamp's row over the
// picture and summing how far the touched pixels are from the photo. Each
// has a plain form and, picked at start, wide forms (AVX2 eight pixels at a
// time, AVX-512 sixteen) with the same results.

#include "gfx/image.h"

#include <algorithm>
#include <cstdint>

namespace pq {

// One stamp of a stroke over the picture: its mask positions
// [mx0, mx1) x [my0, my1); row my of each plane at its pointer plus my
// times its stride (in elements), indexed by mask column.
struct StampRows {
    gfx::Pixel* picture = nullptr;
    qsizetype pictureStride = 0;
    const gfx::Pixel* photo = nullptr;
    qsizetype photoStride = 0;
    uint8_t* mark = nullptr;
    qsizetype markStride = 0;
    // When set, indexed as `mark`: a pixel's value before the first stamp
    // that lays it (where its mark was still 0).
    gfx::Pixel* saved = nullptr;
    const uint8_t* alpha = nullptr;     // the mask, maskWidth to a row
    const gfx::Pixel* colour = nullptr; // the patch, maskWidth to a row, any alpha byte
    int maskWidth = 0;
    int mx0 = 0, mx1 = 0, my0 = 0, my1 = 0;
    // Per mask row, columns [from, to) outside which the alpha is 0; none:
    // every column.
    const int* spanFrom = nullptr;
    const int* spanTo = nullptr;
    uint32_t opacity = 0; // 0..255
    bool hasAlpha = false;

    // The columns of mask row my to lay: [x0, x1), empty when x1 <= x0.
    int rowFrom(int my) const { return spanFrom ? std::max(mx0, spanFrom[my]) : mx0; }
    int rowTo(int my) const { return spanTo ? std::min(mx1, spanTo[my]) : mx1; }
};

// Lays the stamp: a position with mask alpha a > 0, unless `hasAlpha` and
// its photo pixel is transparent, becomes BlendSoft(picture, colour, a,
// opacity) and gets mark 1 (and, on its first mark, its old value saved).
// True when a position was laid.
bool LayStrokeStamp(const StampRows& s);
bool LayStrokeStampPlain(const StampRows& s);
// The wide forms, 8 (AVX2) or 16 (AVX-512) pixels at a time, when the
// processor has them; opacity 0..255.
bool CanLayWide(int lanes);
bool LayStrokeStampWide(const StampRows& s, int lanes);

// Puts back the saved value of every marked pixel of [from, to).
void RestoreMarked(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to);
void RestoreMarkedPlain(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to);
// A wide form (lanes as for CanLayWide).
void RestoreMarkedWide(const gfx::Pixel* saved, gfx::Pixel* row, const uint8_t* mark, int from, int to, int lanes);

// The colours of n patch sources (PatchColour).
void PatchColours(const gfx::Pixel* photo, const int32_t* pixel, const int8_t* jitter, int n, gfx::Pixel* out);
void PatchColoursPlain(const gfx::Pixel* photo, const int32_t* pixel, const int8_t* jitter, int n, gfx::Pixel* out);

// The sums |R - R'| + |G - G'| + |B - B'| from the photo of pixels [from, to)
// before (`old`) and after (`now`) a stroke.
struct StrokeErrors {
    int64_t before = 0, after = 0;
};
// Over the pixels with mark[x] != 0.
StrokeErrors MarkedRowErrors(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                             const uint8_t* mark, int from, int to);
StrokeErrors MarkedRowErrorsPlain(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                                  const uint8_t* mark, int from, int to);
// A wide form (lanes as for CanLayWide), for rows up to 2^20 pixels.
StrokeErrors MarkedRowErrorsWide(const gfx::Pixel* old, const gfx::Pixel* now, const gfx::Pixel* src,
                                  const uint8_t* mark, int from, int to, int lanes);

} // namespace pq
