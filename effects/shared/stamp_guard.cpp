/*
 * Packs canvas rectangles into one 64-bit word of four 16-bit cell fields (left, top, right,
 * bottom) so readers and the single writer can announce windows atomically. Each side stores its
 * own announcement before loading the other's, both sequentially consistent, so at least one of
 * them sees the overlap. Laid rectangles are kept exactly in rects_ for touchedSince.
 */
#include "effects/shared/stamp_guard.h"

#include <algorithm>

namespace pq {
namespace {

// Capped one below 0xFFFF, so no packed rectangle can equal kNone, whose fields are all 0xFFFF.
constexpr int kLargestCell = 65534;

int Field(uint64_t packed, int i)
{
    return int((packed >> (16 * i)) & 0xFFFFu);
}

} // namespace

StampGuard::StampGuard(int readers, QSize canvas)
    : reading_(std::make_unique<std::atomic<uint64_t>[]>(size_t(std::max(readers, 1)))), readers_(std::max(readers, 1))
{
    const int64_t extent = std::max<int64_t>(std::max(canvas.width(), canvas.height()), 1);
    // Coarsens cells until the largest coordinate fits a field: an extent of 200000 gives 199999
    // >> 2 = 49999, so shift_ is 2.
    while ((extent - 1) >> shift_ > kLargestCell)
        ++shift_;
    for (int i = 0; i < readers_; ++i)
        reading_[size_t(i)].store(kNone, std::memory_order_relaxed);
}

uint64_t StampGuard::pack(const QRect& r) const
{
    // Negative coordinates fall to cell 0, and shifting floors, so the cell box always covers the
    // rectangle.
    auto cell = [this](int v) { return uint64_t(std::clamp(std::max(v, 0) >> shift_, 0, kLargestCell)); };
    return cell(r.left()) | cell(r.top()) << 16 | cell(r.right()) << 32 | cell(r.bottom()) << 48;
}

bool StampGuard::Overlap(uint64_t a, uint64_t b)
{
    // Inclusive on both axes: rectangles in the same or touching cells count as overlapping.
    return Field(a, 0) <= Field(b, 2) && Field(b, 0) <= Field(a, 2) && Field(a, 1) <= Field(b, 3) &&
           Field(b, 1) <= Field(a, 3);
}

bool StampGuard::beginRead(int reader, const QRect& window, int& laid)
{
    std::atomic<uint64_t>& mine = reading_[size_t(std::clamp(reader, 0, readers_ - 1))];
    const uint64_t packed = pack(window);
    // The announcement comes before the look at the writer, as the writer's
    // comes before its look at the readers: one of the two sees the other.
    mine.store(packed, std::memory_order_seq_cst);
    const uint64_t writing = writing_.load(std::memory_order_seq_cst);
    if (writing != kNone && Overlap(writing, packed)) {
        // The writer may be waiting on this slot; withdrawing and signalling lets it proceed.
        mine.store(kNone, std::memory_order_seq_cst);
        readDone_.notify();
        return false;
    }
    laid = laid_.load(std::memory_order_acquire);
    return true;
}

int StampGuard::awaitRead(int reader, const QRect& window)
{
    const uint64_t packed = pack(window);
    int laid = 0;
    // Rechecks through beginRead, because another stamp may have begun writing after the wait
    // ended.
    while (!beginRead(reader, window, laid))
        writeDone_.waitUntil([&] {
            const uint64_t writing = writing_.load(std::memory_order_seq_cst);
            return writing == kNone || !Overlap(writing, packed);
        });
    return laid;
}

void StampGuard::endRead(int reader)
{
    reading_[size_t(std::clamp(reader, 0, readers_ - 1))].store(kNone, std::memory_order_release);
    readDone_.notify();
}

void StampGuard::beginWrite(const QRect& rect)
{
    pending_ = rect;
    const uint64_t packed = pack(rect);
    // Published before scanning the readers, so any reader announcing later sees it and backs off.
    writing_.store(packed, std::memory_order_seq_cst);
    for (int i = 0; i < readers_; ++i) {
        const std::atomic<uint64_t>& other = reading_[size_t(i)];
        readDone_.waitUntil([&] {
            const uint64_t v = other.load(std::memory_order_seq_cst);
            return v == kNone || !Overlap(v, packed);
        });
    }
}

void StampGuard::endWrite()
{
    rects_.push_back(pending_);
    // Stored before writing_ clears, so a reader admitted afterwards counts this stamp among those
    // it sees.
    laid_.store(int(rects_.size()), std::memory_order_release);
    writing_.store(kNone, std::memory_order_seq_cst);
    writeDone_.notify();
}

bool StampGuard::touchedSince(int since, const QRect& window) const
{
    // Compares exact rectangles, not the coarser packed cells.
    for (size_t i = size_t(std::max(since, 0)); i < rects_.size(); ++i)
        if (rects_[i].intersects(window))
            return true;
    return false;
}

} // namespace pq
