/*
 * Paints the picture in 501 passes of strokes: the run's thread generates each pass's strokes in
 * order, and a thread pool draws them. generate makes every random draw a stroke needs (place,
 * path directions, opacity, and either its patch's colour sources or just the generator states
 * they come from) and stores it in one of kSlots reused Stroke places. The queue then hands
 * numbered strokes to drawing threads, which stamp them and, with the error test on, keep or
 * restore them. patch_ and unsettled_ carry patch sources from stroke to stroke in generation
 * order, so settlePatch must run before a clipped patch and holdUnsettled after each pass. Tile
 * errors and per-tile outcomes steer where later strokes land.
 */
#include "effects/painting/brushstrokes_2/stroke_passes.h"

#include "effects/painting/brushstrokes_2/stroke_path.h"
#include "effects/painting/brushstrokes_2/stroke_rows.h"
#include "engine/runtime/effect_api.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

// Passes 0..500. Tip changes, the start of the error test and the recomputing of tile errors all
// fall at fixed passes inside this range.
constexpr int kPasses = 501;
// Strokes generated ahead of the drawing: the queue's places.
constexpr int kSlots = 256;
// Counted over every try, skipped strokes included.
constexpr int kStrokesPerCheck = 25;
// A pass tries about area * strokeMultiplier / this strokes. A 1000 x 1000 picture with multiplier
// 3 gives 3,000,000 / 48,400 = 61, plus one.
constexpr int64_t kPixelsPerStroke = 48400;
// The range of a random angle, used where the centre lies on or beyond the one-pixel border where
// the field gives none.
constexpr double kFullTurn = 6.28;

// The passes that start a group in paint, where tile errors are worked out again with no stroke in
// flight. This makes the groups [0,5), [5,10), [10,15), [15,50), [50,200), [200,400) and
// [400,501).
bool RecomputesTiles(int pass)
{
    return pass == 5 || pass == 10 || pass == 15 || pass == 50 || pass == 200 || pass == 400;
}

} // namespace

StrokePassSettings DeriveStrokeSettings(int p1, int p2, int p3, int p5, bool erase, bool preview)
{
    // Iterations beyond the slider would throw hundreds of millions of
    // strokes at a large photo.
    const int iterations = std::clamp(p2, 0, 100);
    StrokePassSettings s;
    // For example, p1 = 50 gives 28 - 5 = 23. A p1 of 280 or more is held at 1, which keeps the
    // divisions in generate valid.
    s.sizeDivisor = std::max(1, 28 - p1 / 10);
    // With 25 iterations this gives 50 / 25 + 1 = 3 strokes per 48,400 pixels; with 100 iterations
    // it gives 9.
    s.strokeMultiplier = (2 * iterations) / 25 + 1;
    // With 30 iterations this is 195, so about two thirds of unguided strokes (195 of 290 draws)
    // are skipped; with 100 iterations it is 55.
    s.skipThreshold = 255 - 2 * iterations;
    s.abstraction = p3;
    // For p3 = 128 this is 1.5, so a kept stroke must bring its error below two thirds of what was
    // there.
    s.acceptFactor = float(p3 / 256.0 + 1.0);
    s.opacity = p5;
    // Painting over a picture tests every stroke from pass 0; otherwise preparePass turns the test
    // on at pass 15.
    s.errorTestFromStart = !erase;
    s.preview = preview;
    return s;
}

// stride_ counts pixels, so row y starts at bits_ + y * stride_.
StrokePasses::StrokePasses(gfx::Surface& picture, const PhotoPixels& photo, bool hasAlpha,
                           const StrokeField& field, const std::array<BrushTipMask, 3>& masks,
                           const StrokePassSettings& settings, WindowCopies& copies)
    : picture_(picture), bits_(picture.row(0)), stride_(picture.stride() / qsizetype(sizeof(gfx::Pixel))),
      photo_(photo), hasAlpha_(hasAlpha), field_(field), masks_(masks), s_(settings), w_(field.w), h_(field.h),
      tiles_(field.w, field.h), copies_(copies)
{
}

// Makes its draws in a fixed order, so the generator's sequence depends only on the field, the
// tiles and the settings. Returns false for a skipped stroke; the draws made up to that point stay
// consumed.
bool StrokePasses::generate(int pass, platform::Random& rng, Stroke& stroke)
{
    const int mw = mask_->width, mh = mask_->height;
    // Nine strokes in ten are guided to a tile; the rest land anywhere.
    const bool guided = rng.random(100) < 90;
    int x0 = 0, y0 = 0;
    if (guided) {
        // The offset inside the tile, less half the mask, puts the centre cx at random(kSize) +
        // kSize * column, always inside the picked tile.
        const int tile = tiles_.pick(rng);
        x0 = rng.random(StrokeTiles::kSize) + StrokeTiles::kSize * (tile % tiles_.columns()) - mw / 2;
        y0 = rng.random(StrokeTiles::kSize) + StrokeTiles::kSize * (tile / tiles_.columns()) - mh / 2;
    } else {
        // The centre falls in 0..w-2 by 0..h-2.
        x0 = rng.random(w_ - 1) - mw / 2;
        y0 = rng.random(h_ - 1) - mh / 2;
    }
    const int cx = x0 + mw / 2, cy = y0 + mh / 2;
    const bool inside = field_.inside(cx, cy);
    const int magnitude = inside ? field_.magnitude(cx, cy) : 0;
    // After pass 50, guided strokes over weak edges are skipped more as passes go on. At pass 400
    // the draw is random(50), so a magnitude of 10 survives only draws 0..10, 11 in 50.
    if (guided && pass > 50 && inside && magnitude < rng.random(pass / 8))
        return false;
    // An unguided stroke survives only a draw at or above skipThreshold.
    if (!guided && rng.random(290) < s_.skipThreshold)
        return false;
    // Later unguided strokes must also land inside, and face a test twice as strict, using pass /
    // 4.
    if (!guided && pass > 50 && (!inside || magnitude < rng.random(pass / 4)))
        return false;

    // angle() holds only inside the border; the clamps in where.centre keep outside centres on the
    // picture.
    const bool interior = cx >= 1 && cy >= 1 && cx <= w_ - 2 && cy <= h_ - 2;
    const float angle = interior ? field_.angle(cx, cy) : float(rng.randomReal() * kFullTurn);
    // With abstraction 25, centreChance is 85. A bias of -50 then gives nearFrom 135, so 15 of 150
    // near draws take a nearby pixel. A bias of 100 gives -15, so every position takes one.
    const int bias = rng.random(100) < 70 ? -50 : 100;
    float drift = float(rng.randomReal() * 0.009 - 0.0045);
    // At pass 0 with divisor 23 and magnitude 100: random(21) + 200 / 23 gives 8..28 stamps beyond
    // the first. A centre outside the picture always takes 10.
    const int steps =
        inside ? std::clamp(rng.random((500 - pass) / s_.sizeDivisor) + (2 * magnitude) / s_.sizeDivisor, 8, 150)
               : 10;
    // For opacity 70 at pass 0: random(35) + 8 gives 8..42. Each 30 passes add one to the range.
    stroke.opacity = std::clamp(rng.random(s_.opacity / 2 + pass / 30) + s_.opacity / 8, 1, 255);
    stroke.centreTile = inside ? tiles_.tileOf(cx, cy) : -1;
    stroke.mask = mask_;
    stroke.errorTest = errorTest_;

    // The patch: where each mask position over the picture takes its colour
    // from; the others keep the previous stroke's.
    PatchPlacement where;
    where.x0 = x0;
    where.y0 = y0;
    where.maskW = mw;
    where.maskH = mh;
    where.w = w_;
    where.h = h_;
    where.centre = int32_t(std::clamp(cy, 0, h_ - 1)) * w_ + std::clamp(cx, 0, w_ - 1);
    where.bias = bias;
    where.centreChance = s_.abstraction / 5 + 80;
    where.abstraction = s_.abstraction;
    // A whole patch keeps only its chain states, and the drawing thread works its sources out.
    // unsettled_ records that patch_ does not hold them yet, so this slot's states must stay until
    // settled.
    stroke.wholePatch = x0 >= 0 && y0 >= 0 && x0 + mw <= w_ && y0 + mh <= h_;
    stroke.where = where;
    if (stroke.wholePatch) {
        ChainPatchStates(where, rng, stroke.states);
        unsettled_ = &stroke;
    } else {
        // A clipped patch writes only its positions inside the picture and keeps patch_'s others,
        // so the pending whole patch's sources go into patch_ first. The copy is taken now, as the
        // next stroke changes patch_.
        settlePatch(ClipPatch(where));
        DrawPatchSources(where, rng, patch_);
        stroke.patch.pixel.assign(patch_.pixel.begin(), patch_.pixel.begin() + ptrdiff_t(mw) * mh);
        stroke.patch.jitter.assign(patch_.jitter.begin(), patch_.jitter.begin() + ptrdiff_t(mw) * mh);
    }

    // The path: each stamp s pixels from the start along the direction
    // reached so far, the direction bending by a drifting amount. Only the
    // directions are kept; the stroke's box holds every stamp they give.
    const int q = errorTest_ ? 80 : 85;
    // The drift moves when random(100) exceeds q: in 19 steps of 100 with the test on and 14
    // without. Each move is by up to d1 / 2 either way.
    const double d1 = errorTest_ ? 0.003 : 0.002;
    float a = angle, lowest = angle, highest = angle;
    // steps + 1 stamps; the first sits at the start with the initial angle.
    stroke.angles.resize(size_t(steps) + 1);
    for (int s = 0; s <= steps; ++s) {
        stroke.angles[size_t(s)] = a;
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
        if (rng.random(100) > q)
            drift = float(double(drift) + rng.randomReal() * d1 - d1 / 2);
        a += drift;
    }
    // The stamps' offsets are bounded from the lowest and highest angles. The box adds the mask's
    // size and is clipped to the picture.
    const PathReach reach = ReachOfPath(steps, lowest, highest);
    stroke.left = std::max(0, x0 + reach.x0);
    stroke.top = std::max(0, y0 + reach.y0);
    const int right = std::min(w_, x0 + reach.x1 + mw), bottom = std::min(h_, y0 + reach.y1 + mh);
    // When either side is empty, right is set to left, the one test runPass makes.
    stroke.right = right > stroke.left && bottom > stroke.top ? right : stroke.left;
    stroke.bottom = std::max(bottom, stroke.top);
    return true;
}

void StrokePasses::settlePatch(const PatchClip& drawn)
{
    if (unsettled_ == nullptr)
        return;
    // Only a patch from this thread's generate can be pending here, as settlePatch is called from
    // generate alone.
    const PatchPlacement& last = unsettled_->where;
    // The positions the new patch draws take its sources: only the others
    // need the last one's. A patch of another tip lies out otherwise.
    if (last.maskW == mask_->width && last.maskH == mask_->height)
        WholeSourcesOutside(last, unsettled_->states.data(), patch_, drawn);
    else
        SourcesFromStates(last, unsettled_->states.data(), patch_);
    // patch_ now holds its sources; clearing the mark keeps a later patch from laying them again.
    unsettled_ = nullptr;
}

void StrokePasses::holdUnsettled()
{
    // held_ already pending means the states moved there at an earlier pass's end.
    if (unsettled_ == nullptr || unsettled_ == &held_)
        return;
    held_.where = unsettled_->where;
    // The states are swapped in, not copied, and the slot that held them may then be reused by the
    // next pass.
    std::swap(held_.states, unsettled_->states);
    unsettled_ = &held_;
}

// Lays every stamp of the stroke and marks the pixels laid. With the test on, it keeps what they
// held so testAndKeep can compare or restore.
void StrokePasses::draw(const Stroke& stroke, TouchedPixels& touched)
{
    const BrushTipMask& mask = *stroke.mask;
    const int mw = mask.width, mh = mask.height;
    const PatchSources* patch = &stroke.patch;
    // Only the positions the tip covers: the stamps leave the others alone.
    if (stroke.wholePatch) {
        // Only the tip's spans are worked out, into this thread's scratch; patch_ on the
        // generating thread is not touched.
        SourcesFromStates(stroke.where, stroke.states.data(), touched.sources, &mask);
        patch = &touched.sources;
    }
    // Only each row's span from..to gets colours; the rest of the buffer is not read by the
    // stamps.
    touched.colours.resize(size_t(mw) * size_t(mh));
    for (int my = 0; my < mh; ++my) {
        const size_t at = size_t(my) * size_t(mw) + size_t(mask.from(my));
        PatchColours(photo_.data(), patch->pixel.data() + at, patch->jitter.data() + at,
                     mask.to(my) - mask.from(my), touched.colours.data() + at);
    }
    const int bw = stroke.right - stroke.left;
    const size_t box = size_t(bw) * size_t(stroke.bottom - stroke.top);
    // The mark is cleared over the whole box for each stroke. saved is only ever grown, since only
    // marked pixels are read back from it.
    touched.mark.assign(box, 0);
    // The picture as it was, where the stroke lays: for the test.
    if (stroke.errorTest && touched.saved.size() < box)
        touched.saved.resize(box);
    StampRows rows;
    rows.pictureStride = stride_;
    rows.photoStride = w_;
    rows.markStride = bw;
    rows.alpha = mask.alpha.data();
    rows.spanFrom = mask.spanFrom.empty() ? nullptr : mask.spanFrom.data();
    rows.spanTo = mask.spanTo.empty() ? nullptr : mask.spanTo.data();
    rows.colour = touched.colours.data();
    rows.maskWidth = mw;
    rows.opacity = uint32_t(stroke.opacity);
    rows.hasAlpha = hasAlpha_;
    bool any = false;
    for (size_t k = 0; k < stroke.angles.size(); ++k) {
        // Each stamp's top-left comes from its index and the angle reached at that stamp.
        const int sx = stroke.where.x0 + StampOffsetX(int(k), stroke.angles[k]);
        const int sy = stroke.where.y0 + StampOffsetY(int(k), stroke.angles[k]);
        // These ranges clip the mask to the picture; a stamp wholly off it gives an empty range.
        rows.mx0 = std::max(0, -sx);
        rows.mx1 = std::min(mw, w_ - sx);
        rows.my0 = std::max(0, -sy);
        rows.my1 = std::min(mh, h_ - sy);
        // Every plane at the stamp's top-left corner.
        rows.picture = bits_ + sy * stride_ + sx;
        rows.photo = photo_.data() + ptrdiff_t(sy) * w_ + sx;
        // mark and saved share the box's layout, counted from its top-left corner.
        const ptrdiff_t at = ptrdiff_t(sy - stroke.top) * bw + (sx - stroke.left);
        rows.mark = touched.mark.data() + at;
        rows.saved = stroke.errorTest ? touched.saved.data() + at : nullptr;
        any |= LayStrokeStamp(rows);
    }
    touched.any = any;
}

// Sums the error of the marked pixels before and after the stroke over its box. It then keeps the
// stroke and books the change per tile, or puts the old pixels back.
void StrokePasses::testAndKeep(const Stroke& stroke, const TouchedPixels& touched)
{
    if (!touched.any)
        return;
    const int bw = stroke.right - stroke.left;
    int64_t before = 0, after = 0;
    for (int y = stroke.top; y < stroke.bottom; ++y) {
        const gfx::Pixel* row = bits_ + y * stride_;
        // Each plane's pointer is shifted back by stroke.left, so MarkedRowErrors can index all of
        // them by picture column.
        const gfx::Pixel* old = touched.saved.data() + size_t(y - stroke.top) * size_t(bw) - stroke.left;
        const gfx::Pixel* src = photo_.data() + size_t(y) * size_t(w_);
        const uint8_t* mark = touched.mark.data() + size_t(y - stroke.top) * size_t(bw) - stroke.left;
        const StrokeErrors e = MarkedRowErrors(old, row, src, mark, stroke.left, stroke.right);
        before += e.before;
        after += e.after;
    }
    // The test is strict, so an equal error is a rejection. With factor 1.1 and a before of 1000:
    // an after of 800 gives 880 and is kept; an after of 950 gives 1045 and is rejected.
    const bool kept = double(after) * double(s_.acceptFactor) < double(before);
    if (kept) {
        // Each tile the box overlaps gets the change over its own part. The tiles keep a running
        // error this way, without a full recompute.
        const int size = StrokeTiles::kSize;
        for (int ty = stroke.top / size; ty <= (stroke.bottom - 1) / size; ++ty)
            for (int tx = stroke.left / size; tx <= (stroke.right - 1) / size; ++tx) {
                int64_t delta = 0;
                for (int y = std::max(stroke.top, ty * size); y < std::min(stroke.bottom, (ty + 1) * size); ++y) {
                    const gfx::Pixel* row = bits_ + y * stride_;
                    const gfx::Pixel* old =
                        touched.saved.data() + size_t(y - stroke.top) * size_t(bw) - stroke.left;
                    const gfx::Pixel* src = photo_.data() + size_t(y) * size_t(w_);
                    const uint8_t* mark = touched.mark.data() + size_t(y - stroke.top) * size_t(bw) - stroke.left;
                    const StrokeErrors e = MarkedRowErrors(old, row, src, mark, std::max(stroke.left, tx * size),
                                                           std::min(stroke.right, (tx + 1) * size));
                    delta += e.after - e.before;
                }
                if (delta != 0)
                    tiles_.addError(tiles_.tileOf(tx * size, ty * size), delta);
            }
    } else {
        // Rejected: only the marked pixels get their saved values back.
        for (int y = stroke.top; y < stroke.bottom; ++y)
            RestoreMarked(touched.saved.data() + size_t(y - stroke.top) * size_t(bw) - stroke.left, bits_ + y * stride_,
                          touched.mark.data() + size_t(y - stroke.top) * size_t(bw) - stroke.left, stroke.left,
                          stroke.right);
    }
    // Each stroke of a pass has its own order, so each drawing thread writes a different element.
    passOutcome_[size_t(stroke.order)] = kept ? StrokeOutcome::Kept : StrokeOutcome::Rejected;
}

void StrokePasses::drawStroke(Stroke& stroke)
{
    // One scratch per drawing thread, kept from stroke to stroke so its buffers are not
    // reallocated.
    thread_local TouchedPixels touched;
    draw(stroke, touched);
    if (stroke.errorTest)
        testAndKeep(stroke, touched);
}

void StrokePasses::drawQueued(StrokeQueue& queue)
{
    try {
        // k is the stroke's number in the queue; its slot is k % kSlots.
        for (int64_t k = queue.take(); k >= 0; k = queue.take()) {
            drawStroke(slots_[size_t(k % kSlots)]);
            // Releases the strokes that wait on this one because their boxes overlap it.
            queue.done(k);
        }
    } catch (...) {
        // Strokes waiting on this one would wait for ever.
        queue.abort();
        throw;
    }
}

void StrokePasses::report(int pass)
{
    // Pass 0 gives 20, pass 250 gives 60, and pass 500 gives 100.
    const int value = platform::Round(pass * 80.0 / 500.0) + 20;
    if (s_.preview) {
        SafeUpdatePreview(picture_, value);
    } else {
        SafeUpdateProgress(value);
        // A window shows a few pictures a second at most: a small picture's
        // passes would send it hundreds.
        if (pass % 10 == 0)
            copies_.showWhenDue(picture_);
    }
}

void StrokePasses::preparePass(int pass)
{
    // Tips change at the group starts 50 and 400, with no stroke of the earlier tip still in
    // flight.
    if (pass == 50)
        mask_ = &masks_[1];
    if (pass == 400)
        mask_ = &masks_[2];
    if (pass == 15)
        errorTest_ = true;
    // Weights are rebuilt each pass from what the tiles hold, before any of the pass's strokes
    // picks a tile.
    tiles_.buildWeights();
    CheckCancellation();
    if (pass % 5 == 0)
        report(pass);
}

bool StrokePasses::runPass(int pass, platform::Random& rng, StrokeQueue& queue)
{
    const int64_t area = int64_t(w_) * h_;
    // For 1000 x 1000 with multiplier 3: 61 + 1 = 62 tries, and 61 * 12 + 1 = 733 from pass 400.
    const int64_t total = (area * s_.strokeMultiplier / kPixelsPerStroke) * (pass >= 400 ? 12 : 1) + 1;
    const int size = StrokeTiles::kSize;
    passCentre_.clear();
    // Sized by the tries, an upper bound on the orders handed out.
    passOutcome_.assign(size_t(total), StrokeOutcome::None);
    for (int64_t k = 0; k < total; ++k) {
        if (k % kStrokesPerCheck == 0)
            CheckCancellation();
        // A negative slot means the queue was aborted.
        const int slot = queue.nextSlot(drawNumbered_);
        if (slot < 0)
            return false;
        Stroke& stroke = slots_[size_t(slot)];
        if (!generate(pass, rng, stroke) || stroke.right <= stroke.left)
            continue;
        stroke.order = int(passCentre_.size());
        passCentre_.push_back(stroke.centreTile);
        // The tile rectangle runs from the tile of left to one past the tile of right - 1, so the
        // end is exclusive.
        queue.add(stroke.left / size, stroke.top / size, (stroke.right - 1) / size + 1, (stroke.bottom - 1) / size + 1);
    }
    // Every stroke of the pass is drawn before its outcomes are read or its slots reused.
    if (!queue.drain(drawNumbered_))
        return false;
    // The next pass reuses the places: the last whole patch's states stay
    // until a patch needs its sources.
    holdUnsettled();
    // Failures and successes in stroke order, as drawing one after
    // another would leave them.
    for (size_t i = 0; i < passCentre_.size(); ++i) {
        // Counted on the run's thread after drain, in stroke order, so the tiles' counts do not
        // depend on which thread finished first.
        const int tile = passCentre_[i];
        // None means the stroke was not tested. A negative tile means its centre lay outside the
        // picture.
        if (tile < 0 || passOutcome_[i] == StrokeOutcome::None)
            continue;
        if (passOutcome_[i] == StrokeOutcome::Kept)
            tiles_.succeeded(tile);
        else
            tiles_.failed(tile);
    }
    return true;
}

void StrokePasses::paint(platform::Random& rng)
{
    CheckCancellation();
    // The errors the first passes' weights start from.
    tiles_.computeErrors(bits_, stride_, photo_);
    mask_ = &masks_[0];
    errorTest_ = s_.errorTestFromStart;
    slots_.resize(kSlots);
    // The queue gets this function, which draws stroke k from its slot.
    drawNumbered_ = [this](int64_t k) { drawStroke(slots_[size_t(k % kSlots)]); };
    StrokeQueue queue(tiles_.columns(), tiles_.rows(), kSlots);
    // The random draws stay on the run's thread; the pool's threads draw.
    // They stay from pass to pass until the tiles' errors are worked out
    // anew, which takes the whole pool.
    for (int first = 0; first < kPasses;) {
        // Runs from first up to the next pass that recomputes tile errors, or to the end.
        int last = first + 1;
        while (last < kPasses && !RecomputesTiles(last))
            ++last;
        // Pass 0's errors were already worked out above.
        if (RecomputesTiles(first))
            tiles_.computeErrors(bits_, stride_, photo_);
        queue.open();
        // The pool's helpers run drawQueued, while the run's thread generates the group's passes.
        platform::RunWithHelpers(
            platform::ThreadPoolWorkerCount(), [&](int) { drawQueued(queue); },
            [&] {
                try {
                    for (int pass = first; pass < last; ++pass) {
                        preparePass(pass);
                        if (!runPass(pass, rng, queue))
                            break;
                    }
                } catch (...) {
                    queue.abort();
                    throw;
                }
                // Closing ends the helpers' loops, so RunWithHelpers returns before the next group
                // recomputes the tiles.
                queue.close();
            });
        first = last;
    }
}

} // namespace pq
