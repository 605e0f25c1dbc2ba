#include "effects/shared/stamp_tries.h"

#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_guard.h"

#include <algorithm>

namespace pq {

ScoredTries::ScoredTries() = default;
ScoredTries::~ScoredTries() = default;

int ScoredTries::PartsFor(const QRect& grid, int step, int64_t points)
{
    if (grid.isEmpty() || step < 1 || points < 1)
        return 1;
    const int rows = (grid.height() - 1) / step + 1;
    const int64_t all = int64_t(rows) * ((grid.width() - 1) / step + 1);
    return int(std::clamp<int64_t>(all / points, 1, std::min(kMostParts, rows)));
}

void ScoredTries::plan(int tries, int parts, const QRect& grid, int step, QPoint offset, Score score)
{
    tries_ = std::max(tries, 0);
    grid_ = grid;
    step_ = std::max(step, 1);
    const int rows = grid.isEmpty() ? 0 : (grid.height() - 1) / step_ + 1;
    parts_ = std::clamp(parts, 1, std::max(std::min(kMostParts, rows), 1));
    count_ = grid.isEmpty() ? 0 : tries_ * parts_;
    offset_ = offset;
    score_ = std::move(score);
    scores_ = std::make_unique<Part[]>(size_t(count_));
    tasks_ = std::make_unique<CrewTasks>(count_, [this](int t) { scorePart(t); });
}

QRect ScoredTries::rowsOf(int part) const
{
    const int rows = (grid_.height() - 1) / step_ + 1;
    const int a = rows * part / parts_, b = rows * (part + 1) / parts_;
    return QRect(QPoint(grid_.left(), grid_.top() + a * step_), QPoint(grid_.right(), grid_.top() + (b - 1) * step_));
}

void ScoredTries::post(StampCrew& crew, StampGuard& guard, bool wake)
{
    guard_ = &guard;
    if (count_ > 0)
        crew.post(*tasks_, false, wake);
}

void ScoredTries::scorePart(int t)
{
    Part& out = scores_[size_t(t)];
    const QRect rows = rowsOf(t % parts_);
    const int member = StampCrew::Member();
    int laid = 0;
    if (!guard_->beginRead(member, rows.translated(offset_), laid)) {
        out.state.store(Part::State::Blocked, std::memory_order_release);
        return;
    }
    const struct EndRead {
        StampGuard& guard;
        int member;
        ~EndRead() { guard.endRead(member); }
    } endRead{*guard_, member};
    out.score = score_(t / parts_, rows);
    out.laid = laid;
    out.state.store(Part::State::Scored, std::memory_order_release);
}

bool ScoredTries::stale(int t) const
{
    const Part& part = scores_[size_t(t)];
    const Part::State state = part.state.load(std::memory_order_acquire);
    return state == Part::State::Blocked ||
           (state == Part::State::Scored && guard_->touchedSince(part.laid, rowsOf(t % parts_).translated(offset_)));
}

void ScoredTries::rescore(StampCrew& crew)
{
    if (!guard_)
        return;
    std::vector<int> parts;
    for (int t = 0; t < count_; ++t)
        if (stale(t))
            parts.push_back(t);
    if (parts.empty())
        return;
    for (const int t : parts)
        scores_[size_t(t)].state.store(Part::State::Waiting, std::memory_order_relaxed);
    const int n = int(parts.size());
    auto& again = again_.emplace_back(
        std::make_unique<CrewTasks>(n, [this, parts = std::move(parts)](int s) { scorePart(parts[size_t(s)]); }));
    crew.post(*again, false, false);
}

void ScoredTries::settle(StampCrew& crew, StampGuard& guard)
{
    guard_ = &guard;
    crew.finish(*tasks_);
    for (const auto& again : again_)
        crew.finish(*again);
    again_.clear();
    // Nothing is laid meanwhile: what is scored now is final.
    std::vector<int> left;
    for (int t = 0; t < count_; ++t)
        if (scores_[size_t(t)].state.load(std::memory_order_acquire) != Part::State::Scored || stale(t))
            left.push_back(t);
    if (left.size() == 1 || crew.size() == 1) {
        for (const int t : left)
            scorePart(t);
    } else if (!left.empty()) {
        CrewTasks again(int(left.size()), [&](int s) { scorePart(left[size_t(s)]); });
        crew.post(again, true);
        crew.finish(again);
    }
}

StampScore ScoredTries::sum(int i) const
{
    StampScore total;
    for (int j = 0; j < parts_ && i >= 0 && i < tries_; ++j) {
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
