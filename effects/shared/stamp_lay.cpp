/*
 * Lays one stamp straight onto one or two canvases, row by row, with no scratch surface. The
 * constructor fixes the surface side, clip and window and builds the draw plan. relieve and onto
 * must come before any laying: onto works out the landing rows from the first canvas, and rows()
 * is 0 until it has been called. layRows draws each row into a per-thread ring of three rows,
 * optionally relieves it, and composites it onto every canvas. lay and layCanvasRows pick which
 * rows to lay, and lay may split them into blocks for a crew.
 */
#include "effects/shared/stamp_lay.h"

#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_pixels.h"

#include <algorithm>
#include <vector>

namespace pq {
namespace {

// Stamps of fewer pixels are laid by one thread: handing blocks to the
// crew costs about as much as laying a thousand or two.
constexpr int64_t kCrewPixels = 3072;
// Rows of a block, at least: each block draws two rows more.
constexpr int kBlockRows = 12;

} // namespace

StampLay::StampLay(const Stamp& stamp, int side, const QRect& clip, const QRect& window, int x, int y)
    : stamp_(stamp), side_(std::max(side, 0)), clip_(clip.intersected(QRect(0, 0, side_, side_))), window_(window),
      x_(x), y_(y)
{
    // The centre is side_ / 2; for example, side 9 gives centre 4. Nothing is drawable on an empty
    // surface, on an empty clip, or when no plan can be built.
    drawable_ = side_ > 0 && !clip_.isEmpty() && MakeDrawPlan(stamp_, side_ / 2, plan_);
}

void StampLay::relieve(int size, int strength, const QRect& reliefWindow)
{
    relief_ = true;
    radius_ = ImpastoReliefRadius(size);
    strength_ = strength;
    // The relief never reads or writes the surface's edge pixels.
    reliefWindow_ = reliefWindow.intersected(QRect(1, 1, side_ - 2, side_ - 2));
}

void StampLay::onto(gfx::Surface& canvas)
{
    if (canvas.isNull() || canvasCount_ >= int(canvases_.size()))
        return;
    // At most two canvases are kept, each as a first-row pointer and a stride in pixels; any
    // further canvas is ignored.
    canvases_[size_t(canvasCount_++)] = {canvas.row(0), canvas.stride() / qsizetype(sizeof(gfx::Pixel))};
    if (canvasCount_ > 1)
        return;
    // Pixels outside the clip are transparent: nothing of them is laid.
    landing_ = WindowOnCanvas(window_.intersected(clip_), side_ / 2, x_, y_, canvas.width(), canvas.height());
}

int StampLay::rows() const
{
    return drawable_ && canvasCount_ > 0 && !landing_.isEmpty() ? landing_.height() : 0;
}

QRect StampLay::reach() const
{
    const int c = side_ / 2;
    // Turns the landing into canvas coordinates: with side 9, x = 100 and y = 50, a landing of
    // 0..8 by 0..8 becomes 96..104 by 46..54.
    return rows() > 0 ? landing_.translated(x_ - c, y_ - c) : QRect();
}

void StampLay::layRows(int from, int to) const
{
    from = std::max(from, 0);
    to = std::min(to, rows());
    if (from >= to)
        return;
    const int c = side_ / 2;
    // With a relief, one extra row and column is drawn on each side, because the relief reads the
    // alpha of its neighbours.
    const int margin = relief_ ? 1 : 0;
    // The surface pixels the laid ones and their reliefs read.
    const QRect drawn = clip_.intersected(landing_.adjusted(-margin, -margin, margin, margin));
    const QRect relieved = relief_ ? reliefWindow_.intersected(landing_) : QRect();
    // These are the columns the ring is cleared over: the landing widened by one on each side and
    // kept inside the surface.
    const int left = std::max(landing_.left() - 1, 0), right = std::min(landing_.right() + 1, side_ - 1);

    // Three rows, each clear outside the span last drawn into it.
    thread_local std::vector<gfx::Pixel> ring;
    if (ring.size() < size_t(3) * size_t(side_))
        ring.resize(size_t(3) * size_t(side_));
    struct Span {
        int lo = 1, hi = 0;
    };
    std::array<Span, 3> spans;
    // Maps any row, negative ones included, onto a ring slot 0..2; for example, -1 maps to 2.
    auto index = [](int v) { return size_t((v % 3 + 3) % 3); };
    auto slot = [&](int v) { return ring.data() + index(v) * size_t(side_); };
    for (int i = 0; i < 3; ++i)
        std::fill(ring.data() + size_t(i) * size_t(side_) + left, ring.data() + size_t(i) * size_t(side_) + right + 1,
                  0u);

    const int first = landing_.top() + from, last = landing_.top() + to - 1;
    // With first = 10 and a relief, drawnTo starts at 8, so drawUpTo(11) draws rows 9, 10 and 11.
    // Row 12 later reuses the slot of row 9.
    int drawnTo = first - margin - 1;
    auto drawUpTo = [&](int v) {
        while (drawnTo < v) {
            ++drawnTo;
            gfx::Pixel* out = slot(drawnTo);
            Span& span = spans[index(drawnTo)];
            if (span.lo <= span.hi)
                std::fill(out + span.lo, out + span.hi + 1, 0u);
            span = {};
            if (drawnTo >= drawn.top() && drawnTo <= drawn.bottom() &&
                StampRowSpan(plan_, drawn, drawnTo, span.lo, span.hi))
                DrawStampRow(plan_, stamp_.sampling, out, drawnTo, span.lo, span.hi);
            else
                span = {};
        }
    };
    for (int v = first; v <= last; ++v) {
        const bool relief = !relieved.isEmpty() && v >= relieved.top() && v <= relieved.bottom();
        // A relieved row needs the row below it already drawn.
        drawUpTo(relief ? v + 1 : v);
        // Outside the row's span every pixel is transparent: neither
        // relieved nor laid.
        const Span span = spans[index(v)];
        gfx::Pixel* row = slot(v);
        if (relief) {
            // Relieving row v before drawing row v + 1 keeps the result unchanged, because the
            // relief never changes alpha, which is all its neighbours read.
            const int lo = std::max(relieved.left(), span.lo), hi = std::min(relieved.right(), span.hi);
            if (lo <= hi)
                ReliefStampRow(row, slot(v - 1), slot(v + 1), c, v, lo, hi, radius_, strength_);
        }
        const int lo = std::max(landing_.left(), span.lo), hi = std::min(landing_.right(), span.hi);
        if (lo > hi)
            continue;
        for (int i = 0; i < canvasCount_; ++i) {
            const Canvas& canvas = canvases_[size_t(i)];
            // Surface pixel (u, v) lands on canvas pixel (x - c + u, y - c + v); the landing keeps
            // every such pixel inside the canvas.
            CommitStampRow(row + lo, canvas.pixels + (y_ - c + v) * canvas.stride + (x_ - c + lo), 0, hi - lo);
        }
    }
}

void StampLay::layCanvasRows(int top, int bottom) const
{
    const QRect reached = reach();
    if (reached.isEmpty())
        return;
    // Converts canvas rows to lay rows: with reach top 46, canvas rows 50..52 become layRows(4,
    // 7).
    layRows(std::max(top, reached.top()) - reached.top(), std::min(bottom, reached.bottom()) - reached.top() + 1);
}

void StampLay::lay(StampCrew* crew) const
{
    const int n = rows();
    if (n == 0)
        return;
    // The rows are laid here when there is no crew, the crew has one member, the stamp covers
    // fewer than 3072 pixels, or it has fewer than 24 rows.
    if (!crew || crew->size() < 2 || int64_t(n) * landing_.width() < kCrewPixels || n < 2 * kBlockRows) {
        layRows(0, n);
        return;
    }
    // For example, 100 rows on a crew of 4 make min(8, 8) = 8 blocks, the first covering rows
    // 0..11 and the second rows 12..24.
    const int blocks = std::min(n / kBlockRows, 2 * crew->size());
    // The task captures n and blocks by reference, so the tasks must be done before lay returns.
    CrewTasks tasks(blocks, [&](int b) {
        layRows(int(int64_t(n) * b / blocks), int(int64_t(n) * (b + 1) / blocks));
    });
    crew->post(tasks, true);
    crew->finish(tasks);
}

} // namespace pq
