#pragma once

// The tries of a stamp planned ahead of the one being laid, scored on the
// crew (stamp_crew.h) in parts of their sampled rows: a big stamp gives
// several parts, so that even one placement is shared out. Each part notes
// how many stamps were laid when it read the canvas (stamp_guard.h); a
// part that a stamp laid since has changed, or that was kept off a stamp
// being laid, is stale. rescore() hands the stale parts to the crew again
// after each laid stamp, and settle() scores whatever is still stale, so
// the sums it leaves are those of scoring each try whole on the canvas as
// it is then. Integer sums: how the rows are split never shows.

#include "effects/shared/stamp_gain.h"

#include <QPoint>
#include <QRect>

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

    ScoredTries();
    ~ScoredTries();
    ScoredTries(const ScoredTries&) = delete;
    ScoredTries& operator=(const ScoredTries&) = delete;

    // Parts of about `points` sampled points each (at most kMostParts, at
    // most one a sampled row) for a window `grid` sampled every `step`.
    static int PartsFor(const QRect& grid, int step, int64_t points);

    // `tries` tries over the sampled window `grid` (rows every `step` from
    // its top), whose pixel (u, v) lies over canvas pixel (u, v) + offset.
    void plan(int tries, int parts, const QRect& grid, int step, QPoint offset, Score score);
    // Scoring tasks, tries times parts.
    int tasks() const { return count_; }

    // Hands the parts to the crew (waking a sleeper only with `wake`).
    void post(StampCrew& crew, StampGuard& guard, bool wake);
    // Hands the crew the parts whose scoring has ended and that are stale.
    void rescore(StampCrew& crew);
    // Waits for the parts and scores the stale ones; the sums are final.
    void settle(StampCrew& crew, StampGuard& guard);
    // The sums of try i over its whole window, after settle().
    StampScore sum(int i) const;

private:
    struct Part {
        enum class State : uint8_t { Waiting, Scored, Blocked };
        StampScore score;
        int laid = 0;
        std::atomic<State> state{State::Waiting};
    };

    QRect rowsOf(int part) const;
    void scorePart(int t);
    bool stale(int t) const;

    int tries_ = 0, parts_ = 1, count_ = 0;
    QRect grid_;
    int step_ = 1;
    QPoint offset_;
    Score score_;
    StampGuard* guard_ = nullptr;
    std::unique_ptr<Part[]> scores_; // try i, part j at i * parts_ + j
    // Declared last: their tasks go (waiting for those running) before the
    // scores they write.
    std::unique_ptr<CrewTasks> tasks_;
    std::vector<std::unique_ptr<CrewTasks>> again_;
};

} // namespace pq
