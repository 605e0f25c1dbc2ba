#pragma once

// How often a run hands the window a copy of its picture: a tenth of a
// second apart at least, and further apart when the copy is dear, so that
// copying a large picture on the run's thread takes at most a fiftieth of
// its time.

#include <algorithm>
#include <cstdint>

namespace pq {

class ShowPace {
public:
    static constexpr uint32_t kEveryMs = 100;
    static constexpr uint32_t kCostShare = 50;

    // Whether a copy is due at `now` (ms).
    bool due(uint32_t now) const { return !shown_ || now - last_ >= every_; }
    // A copy was made at `now` and took `costMs`.
    void shown(uint32_t now, uint32_t costMs)
    {
        shown_ = true;
        last_ = now;
        every_ = std::max(kEveryMs, std::min(costMs, UINT32_MAX / kCostShare) * kCostShare);
    }
    uint32_t every() const { return every_; }

private:
    bool shown_ = false;
    uint32_t last_ = 0;
    uint32_t every_ = kEveryMs;
};

} // namespace pq
