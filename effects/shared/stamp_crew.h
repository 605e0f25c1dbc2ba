#pragma once

// The threads of one stamping run: the calling thread (the lead) and pool
// threads that stay for the whole run and take the small tasks any of them
// posts (a stamp's tries, the rows of a laid stamp, a band of a pass).
// Handing a task over then costs an atomic step and, when a member sleeps,
// one wake, instead of a loop started on the pool.
//
// Posted groups are taken from in the order they were posted (a group
// posted in front goes before the others). A member that finds no task
// looks again for a few microseconds, then sleeps. A post wakes a sleeper
// only when more tasks wait than the helpers looking and busy will soon
// take; a helper that takes a task while more wait wakes the next in the
// same way, so that a poster pays for one wake at most. A helper busy with
// a lasting task (a band of a pass) will not take another soon: it is not
// counted, so that each lasting task posted finds a member awake. A lead
// may leave helpers out for a while (setHelpers): they sleep apart and
// take no task posted meanwhile.
// A poster that finishes a group runs the tasks nobody has taken itself and
// waits only for those already running, so nothing ever waits for a helper
// to start: a helper that never comes or fails to start leaves its share to
// the others. The first exception of a group's tasks is rethrown by finish().

#include "platform/wait_signal.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace pq {

class StampCrew;

// Tasks 0 .. count - 1 of one body. Tasks of a group may run at once on
// several members, in any order; a group lives until every task it posted
// has run or been dropped (its destructor drops the untaken ones and waits).
class CrewTasks {
public:
    // `lasting`: each task runs long, posting tasks of its own meanwhile.
    CrewTasks(int count, std::function<void(int)> body, bool lasting = false);
    ~CrewTasks();
    CrewTasks(const CrewTasks&) = delete;
    CrewTasks& operator=(const CrewTasks&) = delete;

    int count() const { return count_; }
    // Every task has run or been dropped.
    bool done() const { return finished_.load(std::memory_order_acquire) == count_; }

private:
    friend class StampCrew;

    void run(int task);

    const int count_;
    const std::function<void(int)> body_;
    const bool lasting_;
    StampCrew* crew_ = nullptr; // while posted
    int next_ = 0;              // the next task to hand out, under the crew's lock
    std::atomic<int> finished_{0};
    std::atomic<bool> failed_{false};
    std::mutex errorMutex_;
    std::exception_ptr error_; // the first, under errorMutex_
};

class StampCrew {
public:
    // Runs lead(crew) on the calling thread beside at most `helpers` pool
    // threads (none when the pool has none or when called from a pool
    // body), which serve the crew until lead() returns or throws.
    static void Run(int helpers, const std::function<void(StampCrew&)>& lead);

    // Members, the lead included.
    int size() const { return size_; }
    // The calling thread's member number: 0 for the lead, 1 .. size() - 1
    // for helpers, -1 outside a crew.
    static int Member();

    // Hands the group's tasks to the crew; returns at once. A group is
    // posted once. Without `wake`, no sleeper is woken (see wake()).
    void post(CrewTasks& tasks, bool inFront = false, bool wake = true);
    // Wakes a sleeping member unless enough are looking or busy: after
    // posts made without waking, when their tasks are wanted soon.
    void wake();
    // Runs the group's untaken tasks on this thread (all of them, in order,
    // when it was never posted; when there are some, a sleeper is woken
    // for the tasks posted after them), then waits until every task has
    // run, and rethrows the first exception one of them raised.
    void finish(CrewTasks& tasks);
    // Drops the group's untaken tasks and waits for those running.
    void withdraw(CrewTasks& tasks);
    // Helpers that take tasks from now on, members 1 .. n (all of them at
    // first); the others sleep until they are wanted again.
    void setHelpers(int n);

    // What the helpers gave and what they cost, in nanoseconds so far:
    // the time they spent running tasks, and the time finishers spent
    // waiting for tasks they had taken.
    int64_t helpedNs() const { return helped_.load(std::memory_order_relaxed); }
    int64_t waitedNs() const { return waited_.load(std::memory_order_relaxed); }

private:
    StampCrew() = default;

    void serve(int member);
    // Takes one task (of `only` when given) and runs it; false when none.
    bool runOne(CrewTasks* only);
    void close();

    int size_ = 1;
    std::mutex mutex_;
    std::vector<CrewTasks*> posted_; // groups with tasks to hand out, in order
    std::atomic<int> open_{0};       // tasks waiting to be handed out
    std::atomic<int> looking_{0};    // helpers looking for tasks, awake
    std::atomic<int> busy_{0};       // helpers running a task that does not last
    std::atomic<int64_t> helped_{0}, waited_{0};
    std::atomic<bool> closed_{false};
    std::atomic<int> wanted_{255};  // helpers that take tasks
    platform::WaitSignal work_;     // members with nothing to do
    platform::WaitSignal parked_;   // helpers not wanted
    platform::WaitSignal finished_; // posters waiting for a group
};

} // namespace pq
