#pragma once

// Hands strokes, generated one after another on one thread, to drawing
// threads in an order that gives the pixels of drawing them one after
// another: a stroke is drawn once every earlier stroke that reaches one of
// its blocks has been. Strokes that share no block never touch the same
// pixel.
//
// Strokes are numbered from 0 as they are added and taken in that order.
// Their data lives in `places` places the caller keeps, stroke k in place
// k % places; the generating thread fills a place only once the stroke
// there before has been drawn. Adding a stroke costs the generating thread
// no lock: it publishes a count, and wakes a sleeping drawing thread only
// once a few strokes wait, or for the first stroke since the queue was
// opened or drained, and no thread woken before is still on its way
// (whoever takes a stroke wakes the next). Waits sleep
// on platform::WaitSignal. The generating thread draws strokes itself
// whenever it would otherwise wait, so it never depends on a drawing
// thread coming.

#include "platform/wait_signal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace pq {

class StrokeQueue {
public:
    // Strokes over `columns` x `rows` blocks, at most `places` not yet drawn.
    StrokeQueue(int columns, int rows, int places);

    int places() const { return int(done_.size()); }

    // ---- The generating thread.
    // Drawing threads may take strokes (again, after close()).
    void open();
    // The place of the next stroke, once the stroke there before has been
    // drawn (by `draw` on this thread if need be); -1 when aborted.
    int nextSlot(const std::function<void(int64_t)>& draw);
    // Adds the stroke filled in at nextSlot(), over the blocks
    // [bx0, bx1) x [by0, by1); returns its number.
    int64_t add(int bx0, int by0, int bx1, int by1);
    int64_t added() const { return published_.load(std::memory_order_relaxed); }
    // Draws strokes with `draw` until every added stroke has been drawn;
    // false when aborted.
    bool drain(const std::function<void(int64_t)>& draw);
    // Drawing threads leave once nothing is left to take: after drain().
    void close();

    // ---- Any thread.
    // Ends at once: take() returns -1 and every wait ends.
    void abort();
    bool aborted() const { return aborted_.load(std::memory_order_acquire); }

    // ---- Drawing threads.
    // The next stroke, once every stroke it follows has been drawn, waiting
    // for one if need be; -1 once closed (and nothing is left) or aborted.
    int64_t take();
    // Stroke k, taken, has been drawn.
    void done(int64_t k);

private:
    // Claims the next added stroke not yet taken; -1 when there is none.
    int64_t claim();
    // Waits until the strokes k follows have been drawn; false when aborted.
    bool waitFollowed(int64_t k);
    bool drawn(int64_t k) const { return done_[size_t(k % int64_t(done_.size()))].load(std::memory_order_acquire) >= k; }
    // Claims, waits for and draws one stroke on this thread; false when
    // none was there to take.
    bool drawOne(const std::function<void(int64_t)>& draw);
    // Wakes a sleeping drawing thread unless one woken is not yet drawing:
    // a thread slow to get a processor is not woken again and again.
    void wakeOne();

    // A sleeping drawing thread is woken once this many strokes wait.
    static constexpr int64_t kWakeFor = 4;

    const int columns_;
    // Generating thread only: the last stroke added over each block.
    std::vector<int64_t> blockLast_;
    std::vector<int64_t> scratch_;
    bool fresh_ = true; // nothing added since the queue was opened or drained
    // Per place: the earlier strokes its stroke waits for (written before
    // the stroke is published), and the number of the last stroke drawn
    // there (-1: none).
    std::vector<std::vector<int64_t>> follows_;
    std::vector<std::atomic<int64_t>> done_;

    std::atomic<int64_t> published_{0}; // strokes added
    std::atomic<int64_t> next_{0};      // strokes taken
    std::atomic<int64_t> drawnCount_{0};
    std::atomic<bool> closed_{false}, aborted_{false};
    std::atomic<bool> waking_{false}; // a drawing thread was woken and has neither taken a stroke nor slept again
    platform::WaitSignal work_;  // drawing threads wait for strokes
    platform::WaitSignal drawn_; // waits for strokes to be drawn
};

} // namespace pq
