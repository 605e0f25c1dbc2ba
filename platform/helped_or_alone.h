#pragma once

// Chooses, stretch by stretch of a long loop, whether it runs with pool
// helpers or alone. Helpers pay only while they get processors of their
// own: on a machine busy with other programs, threads that hand work to
// each other keep losing theirs, and a run can end up slower than one
// thread alone. Each stretch reports what its work cost; the next goes the
// way that was cheaper when last tried, and now and then a stretch tries
// the other way again, as the machine's load changes: kRetryEvery
// stretches after the last try, twice as many after each try that lost
// again (up to kLongestGap). A caller may keep such trying stretches short
// (trying()). Which way a stretch goes must not change what it computes.

#include <algorithm>
#include <cstdint>

namespace platform {

class HelpedOrAlone {
public:
    static constexpr int kRetryEvery = 8;
    static constexpr int kLongestGap = 64;

    // Whether the next stretch runs with its helpers.
    bool helped() const
    {
        if (cost_[1] < 0)
            return true;
        if (cost_[0] < 0)
            return false;
        return retryDue() ? !helpedCheaper() : helpedCheaper();
    }

    // Whether the next stretch tries a way not known to be the cheaper one
    // (not tried yet, or due for another try).
    bool trying() const { return cost_[1] < 0 || cost_[0] < 0 || retryDue(); }

    // A stretch run helped or alone took `ms` for `units` of work (none:
    // it tells nothing).
    void ran(bool helped, double ms, int64_t units)
    {
        const bool known = cost_[0] >= 0 && cost_[1] >= 0;
        const bool retried = known && retryDue();
        ++sinceTry_;
        if (units <= 0 || ms < 0)
            return;
        cost_[helped ? 1 : 0] = ms / double(units);
        if (!retried)
            return;
        sinceTry_ = 1;
        // The way tried lost again: try it less often.
        gap_ = helpedCheaper() == helped ? kRetryEvery : std::min(2 * gap_, kLongestGap);
    }

private:
    bool helpedCheaper() const { return cost_[1] <= cost_[0]; }
    bool retryDue() const { return sinceTry_ >= gap_; }

    double cost_[2] = {-1, -1}; // per unit alone, helped; -1 until tried
    int sinceTry_ = 0;          // stretches since the way not kept was last tried, that one included
    int gap_ = kRetryEvery;
};

} // namespace platform
