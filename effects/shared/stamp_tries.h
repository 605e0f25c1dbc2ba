#pragma once

// The tries of a stamp planned ahead of the one being laid, scored on the
// crew (stamp_crew.h) in tasks of about the same number of sampled points:
// a big try is split into parts of its rows, so that even one placement is
// shared out, and small tries may go several to a task. Tries are handed
// out when planned or only when the lead gets to them; tries not handed
// out are scored when settled, one at a time, so that tries after one that
// ends the search are never scored. Each part notes how many stamps
// were laid when it read the canvas (stamp_guard.h); a part that a stamp
// laid since has changed, or that was kept off a stamp being laid, is
// stale. rescore() hands the stale parts to the crew again after each laid
// stamp, and settle() scores whatever of a try is still stale, so the sum
// it gives is that of scoring the try whole on the canvas as it is then.
// Integer sums: how the rows are split never shows.

#include "effects/shared/stamp_gain.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pq {

class CrewTasks;
class StampCrew;
class StampGuard;

class ScoredTries {
public:
    // Scores try i over `rows`, whole sampled rows of its window (stamp
    // surface coordinates). Called on any member of the crew.
    using Score = std::function<StampScore(int i, const QRect& rows)>;

    static constexpr int kMostParts = 8;
    static constexpr int kMostTries = 16;

    ScoredTries();
    ~ScoredTries();
    ScoredTries(const ScoredTries&) = delete;
    ScoredTries& operator=(const ScoredTries&) = delete;

    // `tries` tries (at most kMostTries) over the sampled window `grid`
    // (rows every `step` from its top), whose pixel (u, v) lies over canvas
    // pixel (u, v) + offset, in tasks of about `points` sampled points (0:
    // each try whole, for a lead alone); small tries go several to a task
    // only when `group`.
    void plan(int tries, const QRect& grid, int step, QPoint offset, Score score, int64_t points, bool group);
    // Scoring tasks.
    int tasks() const { return tasks_; }
    // Parts a try is split into.
    int parts() const { return parts_; }
    // Sampled points a try scores.
    int64_t points() const
    {
        return grid_.isEmpty() ? 0 : int64_t((grid_.height() - 1) / step_ + 1) * ((grid_.width() - 1) / step_ + 1);
    }

    // Hands the first `tries` tries to the crew (waking a sleeper only with
    // `wake`); those after them are handed out when settled.
    void post(StampCrew& crew, StampGuard& guard, bool wake, int tries = kMostTries);
    // Scores every try on the calling thread, none handed out: for a
    // member that plans and scores a placement ahead of the lead.
    void scoreHere(StampCrew& crew, StampGuard& guard);
    // Hands the crew the parts whose scoring has ended and that are stale.
    void rescore(StampCrew& crew);
    // The sums of try i over its whole window on the canvas as it is now:
    // its parts are scored if they were not (handed to the crew first when
    // `share`), waited for, and scored again where stale. Nothing may be
    // laid meanwhile.
    StampScore settle(int i, StampCrew& crew, StampGuard& guard, bool share = true);

private:
    struct Part {
        enum class State : uint8_t { Waiting, Scored, Blocked };
        StampScore score;
        int laid = 0;
        std::atomic<State> state{State::Waiting};
    };

    // Tries [first, last) in one group: the parts of one try, or several
    // whole tries in one task.
    struct Batch {
        int first = 0, last = 0;
        bool posted = false;
        std::unique_ptr<CrewTasks> tasks;
    };

    QRect rowsOf(int part) const;
    // Scores parts of try i (or several whole tries) as one reading.
    void scoreTries(int first, int last, int part);
    bool stale(int t) const;
    Batch& batchOf(int i);

    int tries_ = 0, parts_ = 1, tasks_ = 0;
    QRect grid_;
    int step_ = 1;
    QPoint offset_;
    Score score_;
    StampGuard* guard_ = nullptr;
    std::unique_ptr<Part[]> scores_; // try i, part j at i * parts_ + j
    // Declared last: their tasks go (waiting for those running) before the
    // scores they write.
    std::vector<Batch> batches_;
    std::vector<std::unique_ptr<CrewTasks>> again_; // parts scored again
};

// How many tries the last placements used (the rest were never needed):
// tries planned ahead beyond that many would likely be scored for nothing.
class TriesUsed {
public:
    void add(int used)
    {
        sum_ += used - last_[size_t(next_)];
        last_[size_t(next_)] = used;
        next_ = (next_ + 1) % kKept;
        count_ = std::min(count_ + 1, kKept);
    }
    // Their mean, rounded up, within 1..tries; all of them before any.
    int ahead(int tries) const
    {
        return count_ == 0 ? tries : std::clamp((sum_ + count_ - 1) / count_, 1, std::max(tries, 1));
    }

private:
    static constexpr int kKept = 16;
    std::array<int, kKept> last_{};
    int next_ = 0, count_ = 0, sum_ = 0;
};

} // namespace pq
