#pragma once

// Whether a stretch of a stamping run hands work to its crew's helpers or
// the lead does it alone. Helpers pay only while they get processors: on a
// machine busy with other programs, a helper that took a task and lost its
// processor keeps the lead waiting, and a run can end up slower than the
// lead alone. Stretches run helped while finishers wait for tasks helpers
// have taken for less than a quarter of the time the helpers work. Once
// they wait longer, the run compares: each stretch reports the work it did
// (scored points, laid pixels), and platform::HelpedOrAlone sends the next
// one the way that cost less per unit of work when last tried, trying the
// other way again now and then. A run whose helpers may cost more than they
// give even with processors to spare (many small tasks) compares from its
// first stretches on; a stretch whose work helpers cannot speed up runs
// alone and is left out of the weighing. Which way a stretch goes never
// changes what it computes.

#include "effects/shared/stamp_crew.h"
#include "platform/helped_or_alone.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace pq {

class StampPace {
public:
    // Comparing from the start, or once finishers wait long for helpers.
    explicit StampPace(const StampCrew& crew, bool comparing = false) : crew_(crew), comparing_(comparing) {}

    // Chooses the way of the next stretch; without `mayHelp` it runs alone
    // and is not weighed.
    void begin(bool mayHelp = true) { begin(crew_.helpedNs(), crew_.waitedNs(), Now(), mayHelp); }
    // Work the stretch did, in units of about the same cost.
    void add(int64_t units) { units_ += units; }
    // Weighs the stretch.
    void end() { end(crew_.helpedNs(), crew_.waitedNs(), Now()); }
    bool helped() const { return helped_; }
    // Whether the stretch begun tries a way not known to be the cheaper one
    // (platform::HelpedOrAlone::trying()): a caller may keep it short.
    bool trying() const { return trying_; }

    // The same with the crew's counts and the clock given.
    void begin(int64_t helpedNs, int64_t waitedNs, double ms, bool mayHelp = true)
    {
        weighed_ = mayHelp;
        helped_ = mayHelp && crew_.size() > 1 && (!comparing_ || choice_.helped());
        trying_ = mayHelp && crew_.size() > 1 && comparing_ && choice_.trying();
        helpedAt_ = helpedNs;
        waitedAt_ = waitedNs;
        startMs_ = ms;
        units_ = 0;
    }
    void end(int64_t helpedNs, int64_t waitedNs, double ms)
    {
        watch(trying_, startMs_, ms);
        if (crew_.size() < 2 || !weighed_)
            return;
        if (helped_ && 4 * (waitedNs - waitedAt_) > helpedNs - helpedAt_)
            comparing_ = true;
        choice_.ran(helped_, ms - startMs_, units_);
    }

    // The clock stretches are timed by, in milliseconds.
    static double Now();

private:
    static void watch(bool trying, double fromMs, double toMs);

    const StampCrew& crew_;
    platform::HelpedOrAlone choice_;
    bool comparing_ = false;
    bool helped_ = false;
    bool trying_ = false;
    bool weighed_ = true;
    int64_t helpedAt_ = 0, waitedAt_ = 0;
    double startMs_ = 0.0;
    int64_t units_ = 0;
};

// Tests: replaces the clock of StampPace::Now(); an empty function restores
// the steady clock. A run that paces itself looks at it after every step,
// so a clock that counts its looks can act at a chosen step.
void SetStampPaceClockForTests(std::function<double()> clock);

// Tests: sees every stretch a StampPace ends, as the pace saw it; an empty
// function removes the watch.
struct PacedStretch {
    bool trying = false; // a way not known to be the cheaper
    double fromMs = 0.0, toMs = 0.0; // the clock at its begin and end
};
void SetStampPaceWatchForTests(std::function<void(const PacedStretch&)> watch);

// How many placements the lead plans ahead: as many as it took in order
// between the last two that ended their plans early, doubled while runs go
// past that, and one when it works alone. It never changes what is laid.
class PlanReach {
public:
    explicit PlanReach(int most) : most_(most) {}
    int get() const { return reach_; }
    // A placement was taken (as planned or not).
    void counted() { ++sinceStop_; }
    // The front placement went as planned.
    void kept(bool alone)
    {
        if (!alone && sinceStop_ > reach_)
            reach_ = std::min(2 * reach_, most_);
    }
    // The front placement ended the plans behind it.
    void stopped(bool alone)
    {
        reach_ = alone ? 1 : std::clamp(sinceStop_, 1, most_);
        sinceStop_ = 0;
    }

private:
    int most_;
    int reach_ = 1;
    int sinceStop_ = 0;
};

} // namespace pq
