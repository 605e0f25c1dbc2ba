#pragma once

// Whether a stretch of a stamping run hands work to its crew's helpers or
// the lead does it alone. Helpers pay only while they get processors: on a
// machine busy with other programs, a helper that took a task and lost its
// processor keeps the lead waiting, and a run can end up slower than the
// lead alone. A stretch run helped weighs what the helpers did (their time
// on tasks) against what they cost (the time finishers waited for tasks
// they had taken); when they cost more, the next kAloneFor stretches run
// alone, then helpers are tried again. Which way a stretch goes never
// changes what it computes.

#include "effects/shared/stamp_crew.h"

#include <cstdint>

namespace pq {

class StampPace {
public:
    static constexpr int kAloneFor = 4;

    explicit StampPace(const StampCrew& crew) : crew_(crew) {}

    // Chooses the way of the next stretch.
    void begin() { begin(crew_.helpedNs(), crew_.waitedNs()); }
    // Weighs the stretch when it ran helped.
    void end() { end(crew_.helpedNs(), crew_.waitedNs()); }
    bool helped() const { return helped_; }

    // The same with the crew's counts given.
    void begin(int64_t helpedNs, int64_t waitedNs)
    {
        if (aloneLeft_ > 0)
            --aloneLeft_;
        helped_ = crew_.size() > 1 && aloneLeft_ == 0;
        helpedAt_ = helpedNs;
        waitedAt_ = waitedNs;
    }
    void end(int64_t helpedNs, int64_t waitedNs)
    {
        if (helped_ && waitedNs - waitedAt_ > helpedNs - helpedAt_)
            aloneLeft_ = kAloneFor + 1;
    }

private:
    const StampCrew& crew_;
    bool helped_ = false;
    int aloneLeft_ = 0;
    int64_t helpedAt_ = 0, waitedAt_ = 0;
};

} // namespace pq
