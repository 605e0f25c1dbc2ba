#pragma once

// Whether the search's sub-passes run with pool helpers or alone. A helped
// sub-pass measures its own worth: its wall time against the time its
// pieces of work took, which is about what it would take alone. When the
// helpers bring too little (other programs hold the processors, so threads
// that hand work to each other keep waiting for theirs, or the work is too
// small to share), the sub-passes go alone and try helpers again after a
// while, a longer while each time that does not pay. Which way a sub-pass
// goes never changes what it computes.

#include <algorithm>

namespace pq::stylize {

class SearchPace {
public:
    // Helpers must make a sub-pass this much faster than its work alone.
    static constexpr double kMinGain = 1.25;
    // Sub-passes alone before helpers are tried again, at first and at most.
    static constexpr int kFirstWait = 8;
    static constexpr int kLongestWait = 128;

    bool helped() const { return helped_; }

    // A helped sub-pass took wallMs; its pieces of work took workMs in all.
    void ranHelped(double wallMs, double workMs)
    {
        if (!(wallMs >= 0) || !(workMs > 0))
            return;
        if (wallMs * kMinGain <= workMs) {
            wait_ = kFirstWait;
            return;
        }
        helped_ = false;
        aloneLeft_ = wait_;
        wait_ = std::min(kLongestWait, wait_ * 2);
    }

    // A sub-pass ran alone.
    void ranAlone()
    {
        if (--aloneLeft_ <= 0)
            helped_ = true;
    }

private:
    bool helped_ = true;
    int aloneLeft_ = 0;
    int wait_ = kFirstWait;
};

} // namespace pq::stylize
