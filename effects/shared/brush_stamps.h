#pragma once

// The brush-stamp machinery of the painting effects that stamp tinted brush
// cells onto their canvas (oil pastel, watercolour splashes, impasto
// brushstrokes):
//
//   stamp_cell.h    StampCell (a cell's alpha with mip levels), cutting a
//                   brush sheet (tested or counted), BrushOrientationAngle
//   stamp_draw.h    StampSurface, Stamp, DrawStamp (nearest, bilinear,
//                   mipmapped bilinear or Mitchell cubic; clipped, sampled)
//   stamp_pixels.h  PixelError, StampOver, WindowOnCanvas, CommitStamp,
//                   DrawStampOver (draw and commit in one pass),
//                   DrawStampOverGrid (the same on every step-th pixel),
//                   ApplyImpastoRelief
//   gradient_map.h  GradientMap, BuildGradientMap
//
// A typical try: ScoreStamp(stamp, side, window, step, target) with the
// gain's sampling step (the sums of PixelError(S, D) and
// PixelError(S, StampOver(T, D)) over the sampled window, as drawing it
// would give), and for the winner what DrawStamp(surface, best, window),
// ApplyImpastoRelief and CommitStamp give, laid in one pass by stamp_lay.
//
// The fast paths beside them: stamp_cell_cache cuts a sheet's cells (alpha
// planes, mipmaps, ink boxes) once per process; cubic stamps are drawn
// eight columns at a time (stamp_cubic_wide, the plain loop's arithmetic),
// bilinear ones by stamp_linear_wide, both taking their row constants from
// stamp_row_constants.h and handing each block to a sink of
// stamp_row_sinks.h, which stores it or sums its errors with the
// arithmetic of stamp_gain_wide.h, so scoring a try needs no surface. The
// relief and the commit work eight pixels at a time (stamp_relief_wide).
//
// How the effects share their work out: stamp_lay lays a chosen stamp in
// one pass over its rows (draw, relief and commit, no scratch surface), in
// blocks that several threads may lay at once; stamp_crew keeps pool
// threads for a whole run, taking the small tasks any member posts;
// stamp_tries scores a planned stamp's tries on the crew in parts of their
// rows, and stamp_guard keeps those readers off a stamp being laid and
// tells which scores a stamp laid since has spoiled; stamp_pace chooses,
// stretch by stretch, whether helpers pay.
//   stamp_lay.h     StampLay
//   stamp_crew.h    StampCrew, CrewTasks
//   stamp_tries.h   ScoredTries, TriesUsed
//   stamp_guard.h   StampGuard
//   stamp_pace.h    StampPace

#include "effects/shared/gradient_map.h"
#include "effects/shared/stamp_cell.h"
#include "effects/shared/stamp_draw.h"
#include "effects/shared/stamp_pixels.h"
#include "gfx/image.h"
#include "gfx/surface.h"

namespace pq {

// The canvas of a stamping effect. A preview clears Dest to transparent; a
// full run applies the canvas rule ("Erase background" on: transparent when
// the source has any pixel with alpha below 255, else opaque white; off:
// the current result under the new paint). Returns DoClear: true unless the
// effect paints over the current result. Raises EAbort when the UI is gone.
bool PrepareStampCanvas(const gfx::Image& source, gfx::Surface& dest, bool preview);

} // namespace pq
