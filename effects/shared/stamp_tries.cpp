/*
 * Splits a stamp's tries into batches of crew tasks and keeps one score slot per try and part.
 * plan() sizes the parts and groups and builds the batches. post(), scoreHere() and settle() run
 * them, and each run goes through scoreTries(), which reads the canvas under the guard. rescore()
 * and settle() score again any part whose reading went stale, and settle() adds up the parts of
 * one try.
 */
#include "effects/shared/stamp_tries.h"

#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_guard.h"

#include <algorithm>

namespace pq {

ScoredTries::ScoredTries() = default;
ScoredTries::~ScoredTries() = default;

void ScoredTries::plan(int tries, const QRect& grid, int step, QPoint offset, Score score, int64_t points, bool group)
{
    grid_ = grid;
    step_ = std::max(step, 1);
    offset_ = offset;
    score_ = std::move(score);
    // Sampled rows from the top, every step_: height 10 with step 3 gives (10 - 1) / 3 + 1 = 4
    // rows (0, 3, 6, 9).
    const int rows = grid.isEmpty() ? 0 : (grid.height() - 1) / step_ + 1;
    const int64_t perTry = grid.isEmpty() ? 0 : int64_t(rows) * ((grid.width() - 1) / step_ + 1);
    tries_ = rows > 0 ? std::clamp(tries, 0, kMostTries) : 0;
    // Parts of a big try, or whole small tries to a task.
    parts_ = points > 0 ? int(std::clamp<int64_t>(perTry / points, 1, std::min(kMostParts, std::max(rows, 1)))) : 1;
    // Grouping happens only when a try is not split. Points 30000 over tries of 10000 puts 3 tries
    // in each task, at most 16.
    const int together =
        points > 0 && group && parts_ == 1 ? int(std::clamp<int64_t>(points / std::max<int64_t>(perTry, 1), 1, 16)) : 1;
    scores_ = std::make_unique<Part[]>(size_t(tries_ * parts_));
    batches_.clear();
    again_.clear();
    tasks_ = 0;
    for (int first = 0; first < tries_; first += together) {
        Batch& b = batches_.emplace_back();
        b.first = first;
        b.last = std::min(first + together, tries_);
        if (parts_ > 1)
            b.tasks = std::make_unique<CrewTasks>(parts_, [this, first](int j) { scoreTries(first, first + 1, j); });
        else
            b.tasks = std::make_unique<CrewTasks>(1, [this, first, last = b.last](int) { scoreTries(first, last, 0); });
        tasks_ += b.tasks->count();
    }
}

QRect ScoredTries::rowsOf(int part) const
{
    const int rows = (grid_.height() - 1) / step_ + 1;
    // Rows are shared out in proportion: 10 rows in 3 parts give [0,3), [3,6), [6,10). The
    // rectangle's bottom is the last sampled row, not the row before the next part.
    const int a = rows * part / parts_, b = rows * (part + 1) / parts_;
    return QRect(QPoint(grid_.left(), grid_.top() + a * step_), QPoint(grid_.right(), grid_.top() + (b - 1) * step_));
}

ScoredTries::Batch& ScoredTries::batchOf(int i)
{
    // Batches are in ascending order of tries, so the first one that ends after i holds it.
    for (Batch& b : batches_)
        if (i < b.last)
            return b;
    return batches_.back();
}

void ScoredTries::post(StampCrew& crew, StampGuard& guard, bool wake, int tries)
{
    guard_ = &guard;
    // A batch is posted at most once, and only if it starts before `tries`.
    for (Batch& b : batches_)
        if (!b.posted && b.first < tries) {
            crew.post(*b.tasks, false, false);
            b.posted = true;
        }
    if (wake && !batches_.empty())
        crew.wake();
}

void ScoredTries::scoreHere(StampCrew& crew, StampGuard& guard)
{
    guard_ = &guard;
    // Groups never posted run here, in order.
    for (Batch& b : batches_)
        crew.finish(*b.tasks);
}

void ScoredTries::scoreTries(int first, int last, int part)
{
    const QRect rows = rowsOf(part);
    const int member = StampCrew::Member();
    int laid = 0;
    // If the guard refuses the read, every try in this task is marked Blocked, so stale() reports
    // it and it gets scored again.
    if (!guard_->beginRead(member, rows.translated(offset_), laid)) {
        for (int i = first; i < last; ++i)
            scores_[size_t(i * parts_ + part)].state.store(Part::State::Blocked, std::memory_order_release);
        return;
    }
    // endRead runs on every way out of the scoring loop, including an exception from score_.
    const struct EndRead {
        StampGuard& guard;
        int member;
        ~EndRead() { guard.endRead(member); }
    } endRead{*guard_, member};
    for (int i = first; i < last; ++i) {
        Part& out = scores_[size_t(i * parts_ + part)];
        out.score = score_(i, rows);
        out.laid = laid;
        // The release store publishes score and laid before any acquire load sees Scored.
        out.state.store(Part::State::Scored, std::memory_order_release);
    }
}

bool ScoredTries::stale(int t) const
{
    const Part& part = scores_[size_t(t)];
    const Part::State state = part.state.load(std::memory_order_acquire);
    // A part still Waiting is not stale, because its reading has not happened yet.
    return state == Part::State::Blocked ||
           (state == Part::State::Scored && guard_->touchedSince(part.laid, rowsOf(t % parts_).translated(offset_)));
}

void ScoredTries::rescore(StampCrew& crew)
{
    // guard_ is null until post(), scoreHere() or settle() has run, so nothing can be stale before
    // then.
    if (!guard_)
        return;
    // Parts still to be scored the first time read the canvas as it is:
    // only ended ones can be stale.
    std::vector<int> parts;
    for (int t = 0; t < tries_ * parts_; ++t)
        if (stale(t))
            parts.push_back(t);
    if (parts.empty())
        return;
    for (const int t : parts)
        scores_[size_t(t)].state.store(Part::State::Waiting, std::memory_order_relaxed);
    const int n = int(parts.size());
    // again_ keeps these tasks alive until settle() finishes and clears them.
    auto& again = again_.emplace_back(std::make_unique<CrewTasks>(n, [this, parts = std::move(parts)](int s) {
        const int t = parts[size_t(s)];
        scoreTries(t / parts_, t / parts_ + 1, t % parts_);
    }));
    crew.post(*again, false, false);
}

StampScore ScoredTries::settle(int i, StampCrew& crew, StampGuard& guard, bool share)
{
    StampScore total;
    if (i < 0 || i >= tries_)
        return total;
    guard_ = &guard;
    Batch& batch = batchOf(i);
    // A try in parts nobody was given goes to the crew first.
    if (!batch.posted && share && crew.size() > 1 && batch.tasks->count() > 1) {
        crew.post(*batch.tasks, true);
        batch.posted = true;
    }
    crew.finish(*batch.tasks);
    for (const auto& again : again_)
        crew.finish(*again);
    again_.clear();
    // Nothing is laid meanwhile: what is scored now is final.
    std::vector<int> left;
    for (int j = 0; j < parts_; ++j) {
        const int t = i * parts_ + j;
        if (scores_[size_t(t)].state.load(std::memory_order_acquire) != Part::State::Scored || stale(t))
            left.push_back(j);
    }
    // A single stale part, or no sharing, is scored on the calling thread without posting.
    if (left.size() == 1 || !share || crew.size() == 1) {
        for (const int j : left)
            scoreTries(i, i + 1, j);
    } else if (!left.empty()) {
        CrewTasks again(int(left.size()), [&](int s) { scoreTries(i, i + 1, left[size_t(s)]); });
        crew.post(again, true);
        crew.finish(again);
    }
    // The parts are added as integers, so the total is the same however the rows were split.
    for (int j = 0; j < parts_; ++j) {
        const StampScore& part = scores_[size_t(i * parts_ + j)].score;
        total.errors.before += part.errors.before;
        total.errors.after += part.errors.after;
        total.errors.count += part.errors.count;
        total.matched += part.matched;
        total.matchedAfter += part.matchedAfter;
    }
    return total;
}

} // namespace pq
