#pragma once

// Whether the search's sub-passes run with pool helpers or alone. A helped
// sub-pass measures its own gain: the time its pieces of work took, which
// is about what it would take alone, over its wall time. The gains of the
// helped sub-passes in a row are smoothed, so that one sub-pass held up by
// chance does not decide. When helpers bring too little (other programs
// hold the processors, so threads that hand work to each other keep
// waiting for theirs, or the work is too small to share), the sub-passes go
// alone and try helpers again after a while, a longer while each time that
// does not pay. Which way a sub-pass goes never changes what it computes.

#include <algorithm>

namespace pq::stylize {

class SearchPace {
public:
    // Helpers must make the sub-passes this much faster than alone.
    static constexpr double kMinGain = 1.25;
    // Weight of a sub-pass's gain in the smoothed one.
    static constexpr double kWeight = 0.25;
    // Sub-passes alone before helpers are tried again, at first and at most.
    static constexpr int kFirstWait = 8;
    static constexpr int kLongestWait = 128;

    bool helped() const { return helped_; }

    // A helped sub-pass took wallMs; its pieces of work took workMs in all.
    void ranHelped(double wallMs, double workMs)
    {
        if (!(wallMs > 0) || !(workMs > 0))
            return;
        const double gain = workMs / wallMs;
        // The first sub-pass after a spell alone starts afresh.
        gain_ = gain_ < 0 ? gain : gain_ + kWeight * (gain - gain_);
        if (gain_ >= kMinGain) {
            wait_ = kFirstWait;
            return;
        }
        helped_ = false;
        gain_ = -1;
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
    double gain_ = -1; // smoothed gain of the helped sub-passes; -1: none yet
    int aloneLeft_ = 0;
    int wait_ = kFirstWait;
};

} // namespace pq::stylize
