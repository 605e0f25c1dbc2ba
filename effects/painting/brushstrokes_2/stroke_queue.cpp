#include "effects/painting/brushstrokes_2/stroke_queue.h"

#include <algorithm>
#include <utility>

namespace pq {

StrokeQueue::StrokeQueue(int columns, int rows, int places)
    : columns_(std::max(columns, 0)), blockLast_(size_t(columns_) * size_t(std::max(rows, 0)), -1),
      follows_(size_t(std::max(places, 1))), done_(size_t(std::max(places, 1)))
{
    for (auto& d : done_)
        d.store(-1, std::memory_order_relaxed);
}

void StrokeQueue::open()
{
    fresh_ = true;
    closed_.store(false, std::memory_order_release);
}

int StrokeQueue::nextSlot(const std::function<void(int64_t)>& draw)
{
    const int64_t k = published_.load(std::memory_order_relaxed);
    const int64_t before = k - int64_t(done_.size());
    while (before >= 0 && !drawn(before)) {
        if (aborted())
            return -1;
        // The stroke there is drawn by now, or taken by a thread drawing it.
        if (!drawOne(draw))
            drawn_.waitUntil([&] { return drawn(before) || aborted(); });
    }
    return aborted() ? -1 : int(k % int64_t(done_.size()));
}

int64_t StrokeQueue::add(int bx0, int by0, int bx1, int by1)
{
    const int64_t k = published_.load(std::memory_order_relaxed);
    scratch_.clear();
    for (int by = by0; by < by1; ++by)
        for (int bx = bx0; bx < bx1; ++bx) {
            int64_t& last = blockLast_[size_t(by) * size_t(columns_) + size_t(bx)];
            if (last >= 0)
                scratch_.push_back(last);
            last = k;
        }
    std::sort(scratch_.begin(), scratch_.end());
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
    std::vector<int64_t>& follows = follows_[size_t(k % int64_t(done_.size()))];
    follows.clear();
    for (const int64_t e : scratch_)
        if (!drawn(e))
            follows.push_back(e);
    published_.store(k + 1, std::memory_order_release);
    // The first stroke after a drain wakes a drawing thread at once: a
    // small picture's pass has only a few, all generated before kWakeFor
    // would be reached.
    if (std::exchange(fresh_, false) || k + 1 - next_.load(std::memory_order_relaxed) >= kWakeFor)
        wakeOne();
    return k;
}

void StrokeQueue::wakeOne()
{
    if (!waking_.load(std::memory_order_relaxed) && !waking_.exchange(true, std::memory_order_acq_rel))
        work_.notifyOne();
}

int64_t StrokeQueue::claim()
{
    int64_t k = next_.load(std::memory_order_relaxed);
    while (k < published_.load(std::memory_order_acquire))
        if (next_.compare_exchange_weak(k, k + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return k;
    return -1;
}

bool StrokeQueue::waitFollowed(int64_t k)
{
    for (const int64_t e : follows_[size_t(k % int64_t(done_.size()))])
        if (!drawn(e))
            drawn_.waitUntil([&] { return drawn(e) || aborted(); });
    return !aborted();
}

bool StrokeQueue::drawOne(const std::function<void(int64_t)>& draw)
{
    const int64_t k = claim();
    if (k < 0)
        return false;
    if (!waitFollowed(k))
        return true;
    draw(k);
    done(k);
    return true;
}

bool StrokeQueue::drain(const std::function<void(int64_t)>& draw)
{
    const int64_t end = published_.load(std::memory_order_relaxed);
    // What is left goes to whoever is awake, this thread among them; one
    // sleeper is woken for more than one stroke (and wakes the next while
    // enough are left).
    if (end - next_.load(std::memory_order_relaxed) > 1)
        wakeOne();
    for (;;) {
        if (aborted())
            return false;
        if (drawOne(draw))
            continue;
        drawn_.waitUntil([&] {
            return drawnCount_.load(std::memory_order_acquire) == end || aborted() ||
                   next_.load(std::memory_order_relaxed) < end;
        });
        if (drawnCount_.load(std::memory_order_acquire) == end) {
            fresh_ = true;
            return !aborted();
        }
    }
}

void StrokeQueue::close()
{
    closed_.store(true, std::memory_order_release);
    work_.notify();
}

void StrokeQueue::abort()
{
    aborted_.store(true, std::memory_order_release);
    work_.notify();
    drawn_.notify();
}

int64_t StrokeQueue::take()
{
    for (;;) {
        if (aborted())
            return -1;
        const int64_t k = claim();
        if (k >= 0) {
            if (waking_.load(std::memory_order_relaxed))
                waking_.store(false, std::memory_order_relaxed);
            // More are waiting: this thread, not the generating one, pays
            // for waking another.
            if (published_.load(std::memory_order_relaxed) - next_.load(std::memory_order_relaxed) >= kWakeFor)
                wakeOne();
            return waitFollowed(k) ? k : -1;
        }
        if (closed_.load(std::memory_order_acquire))
            return -1;
        // A thread woken to draw that found the strokes drawn already is no
        // longer on its way: the next stroke may wake a sleeper again.
        if (waking_.load(std::memory_order_relaxed))
            waking_.store(false, std::memory_order_relaxed);
        work_.waitUntil([&] {
            return aborted() || closed_.load(std::memory_order_acquire) ||
                   next_.load(std::memory_order_relaxed) < published_.load(std::memory_order_acquire);
        });
    }
}

void StrokeQueue::done(int64_t k)
{
    done_[size_t(k % int64_t(done_.size()))].store(k, std::memory_order_release);
    drawnCount_.fetch_add(1, std::memory_order_acq_rel);
    drawn_.notify();
}

} // namespace pq
