#include "effects/shared/stamp_crew.h"

#include "platform/cpu_hints.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <chrono>

namespace pq {
namespace {

thread_local int tMember = -1;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CrewTasks::CrewTasks(int count, std::function<void(int)> body, bool lasting)
    : count_(std::max(count, 0)), body_(std::move(body)), lasting_(lasting)
{
}

CrewTasks::~CrewTasks()
{
    if (crew_)
        crew_->withdraw(*this);
}

void CrewTasks::run(int task)
{
    if (failed_.load(std::memory_order_relaxed))
        return;
    try {
        body_(task);
    } catch (...) {
        const std::lock_guard lock(errorMutex_);
        if (!error_)
            error_ = std::current_exception();
        failed_.store(true, std::memory_order_relaxed);
    }
}

void StampCrew::Run(int helpers, const std::function<void(StampCrew&)>& lead)
{
    const int before = tMember;
    StampCrew crew;
    crew.size_ = 1 + std::clamp(std::min(helpers, platform::ThreadPoolWorkerCount()), 0, 255);
    tMember = 0;
    struct Restore {
        int member;
        ~Restore() { tMember = member; }
    } restore{before};
    if (crew.size_ == 1) {
        lead(crew);
        return;
    }
    platform::RunWithHelpers(
        crew.size_ - 1, [&crew](int h) { crew.serve(h + 1); },
        [&crew, &lead] {
            // However the lead ends, the helpers go home (late ones at once).
            const struct Close {
                StampCrew& crew;
                ~Close() { crew.close(); }
            } close{crew};
            lead(crew);
        });
}

int StampCrew::Member()
{
    return tMember;
}

void StampCrew::post(CrewTasks& tasks, bool inFront, bool wake)
{
    if (tasks.count_ == 0)
        return;
    {
        const std::lock_guard lock(mutex_);
        tasks.crew_ = this;
        if (inFront)
            posted_.insert(posted_.begin(), &tasks);
        else
            posted_.push_back(&tasks);
        open_.fetch_add(tasks.count_, std::memory_order_seq_cst);
    }
    if (wake)
        this->wake();
}

void StampCrew::wake()
{
    // Lookers take the next tasks, and busy helpers the ones after as they
    // end theirs: a sleeper is woken only for more tasks than the lookers
    // and two for each busy helper. The tasks are counted before the look at
    // the lookers, as a looker stops counting itself before its last look
    // at the tasks: either it sees them or it is woken.
    if (open_.load(std::memory_order_seq_cst) >
        looking_.load(std::memory_order_seq_cst) + 2 * busy_.load(std::memory_order_relaxed))
        work_.notifyOne();
}

bool StampCrew::runOne(CrewTasks* only)
{
    CrewTasks* group = nullptr;
    int task = 0;
    bool more = false;
    {
        const std::lock_guard lock(mutex_);
        // Tasks posted after setHelpers() are never taken by a helper it
        // left out, unless it finishes a group of its own.
        if (!only && tMember > wanted_.load(std::memory_order_relaxed))
            return false;
        for (auto it = posted_.begin(); it != posted_.end(); ++it) {
            if (only && *it != only)
                continue;
            group = *it;
            task = group->next_++;
            if (group->next_ == group->count_)
                posted_.erase(it);
            more = open_.fetch_sub(1, std::memory_order_seq_cst) > 1;
            break;
        }
    }
    if (!group)
        return false;
    // Helpers pass the tasks left on, so that a poster pays for one wake
    // at most.
    const bool helper = tMember > 0;
    const bool counted = helper && !group->lasting_;
    if (counted)
        busy_.fetch_add(1, std::memory_order_relaxed);
    if (more && helper)
        wake();
    if (helper) {
        const int64_t began = NowNs();
        group->run(task);
        helped_.fetch_add(NowNs() - began, std::memory_order_relaxed);
        if (counted)
            busy_.fetch_sub(1, std::memory_order_relaxed);
    } else {
        group->run(task);
    }
    // The group may go as soon as its last task is counted.
    const int count = group->count_;
    if (group->finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
        finished_.notify();
    return true;
}

void StampCrew::finish(CrewTasks& tasks)
{
    if (tasks.done()) {
        // Finished before.
    } else if (!tasks.crew_) {
        // Never posted: the tasks run here, in order.
        for (int i = 0; i < tasks.count_; ++i)
            tasks.run(i);
        tasks.finished_.store(tasks.count_, std::memory_order_release);
    } else {
        // A task of its own nobody has taken: the crew is behind, wake
        // someone for what is posted after it.
        if (runOne(&tasks)) {
            wake();
            while (runOne(&tasks)) {
            }
        }
        if (!tasks.done()) {
            const int64_t began = NowNs();
            finished_.waitUntil([&] { return tasks.done(); });
            waited_.fetch_add(NowNs() - began, std::memory_order_relaxed);
        }
        tasks.crew_ = nullptr;
    }
    if (tasks.failed_.load(std::memory_order_acquire)) {
        const std::lock_guard lock(tasks.errorMutex_);
        std::rethrow_exception(tasks.error_);
    }
}

void StampCrew::withdraw(CrewTasks& tasks)
{
    if (!tasks.crew_)
        return;
    int dropped = 0;
    {
        const std::lock_guard lock(mutex_);
        const auto it = std::find(posted_.begin(), posted_.end(), &tasks);
        if (it != posted_.end()) {
            dropped = tasks.count_ - tasks.next_;
            tasks.next_ = tasks.count_;
            posted_.erase(it);
            open_.fetch_sub(dropped, std::memory_order_relaxed);
        }
    }
    if (dropped > 0)
        tasks.finished_.fetch_add(dropped, std::memory_order_acq_rel);
    finished_.waitUntil([&] { return tasks.done(); });
    tasks.crew_ = nullptr;
}

void StampCrew::setHelpers(int n)
{
    wanted_.store(std::max(n, 0), std::memory_order_seq_cst);
    parked_.notify();
}

void StampCrew::serve(int member)
{
    tMember = member;
    for (;;) {
        if (closed_.load(std::memory_order_acquire))
            break;
        if (member > wanted_.load(std::memory_order_acquire)) {
            // A wake meant for a wanted helper goes on to the next.
            if (open_.load(std::memory_order_seq_cst) > 0)
                wake();
            parked_.waitUntil([&] {
                return member <= wanted_.load(std::memory_order_seq_cst) || closed_.load(std::memory_order_acquire);
            });
            continue;
        }
        if (runOne(nullptr))
            continue;
        // Looks a while before it sleeps, counted as looking: posts of no
        // more tasks than lookers then wake nobody.
        looking_.fetch_add(1, std::memory_order_seq_cst);
        bool seen = false;
        for (int i = 0; i < platform::WaitSignal::kSpins && !seen; ++i) {
            seen = open_.load(std::memory_order_acquire) > 0 || closed_.load(std::memory_order_acquire);
            if (!seen)
                platform::Pause();
        }
        looking_.fetch_sub(1, std::memory_order_seq_cst);
        if (seen)
            continue;
        work_.waitUntil([this] {
            return open_.load(std::memory_order_seq_cst) > 0 || closed_.load(std::memory_order_acquire);
        });
    }
    tMember = -1;
}

void StampCrew::close()
{
    closed_.store(true, std::memory_order_release);
    work_.notify();
    parked_.notify();
}

} // namespace pq
