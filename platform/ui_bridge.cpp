/*
 * Implements the hand-off of work to the UI thread. A Qt bridge queues calls onto the application
 * thread through its event loop. A manual bridge runs queued calls on its creating thread only
 * when pumped. The process-wide bridge is made lazily under a mutex. Both bridges run a call
 * directly when already on the UI thread, refuse calls after shutdown, and pass runSync exceptions
 * to the caller, while posted calls go through RunCaught. Errors are written to stderr or sent to
 * the short-of-memory hook.
 */
#include "platform/ui_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace platform {

UiBridge::~UiBridge() = default;

void LogError(const char* context, const char* what)
{
    std::fprintf(stderr, "pastelloquin: %s: %s\n", context, what);
}

namespace {

// Atomic so that any reporting thread reads a hook set on another; null means LogError only.
std::atomic<void (*)(const char*) noexcept> gShortOfMemoryHook{nullptr};

} // namespace

void SetShortOfMemoryHook(void (*hook)(const char* context) noexcept)
{
    gShortOfMemoryHook = hook;
}

void ReportShortOfMemory(const char* context) noexcept
{
    if (auto* hook = gShortOfMemoryHook.load())
        hook(context);
    else
        LogError(context, "not enough memory");
}

namespace {

// Swallows every exception so that a posted call cannot unwind into the event loop or pump();
// bad_alloc goes to the hook.
void RunCaught(const std::function<void()>& fn, const char* context)
{
    try {
        fn();
    } catch (const std::bad_alloc&) {
        ReportShortOfMemory(context);
    } catch (const std::exception& e) {
        LogError(context, e.what());
    } catch (...) {
        LogError(context, "unknown exception");
    }
}

class QtUiBridge : public UiBridge {
public:
    // The calls are served by the application's thread, whichever thread
    // makes the bridge (the first to ask for one may be a worker).
    QtUiBridge() : context_(std::make_unique<QObject>())
    {
        // Without an application object the context stays on the constructing thread, which then
        // counts as the UI thread.
        if (const QCoreApplication* app = QCoreApplication::instance())
            context_->moveToThread(app->thread());
    }

    ~QtUiBridge() override { shutdown(); }

    bool isUiThread() const override { return QThread::currentThread() == context_->thread(); }

    bool runSync(std::function<void()> fn) override
    {
        if (shutDown_.load())
            return false;
        // A blocking queued call to the current thread's own object would wait on itself, so the
        // UI thread runs fn here.
        if (isUiThread()) {
            fn();
            return true;
        }
        // Locals captured by reference stay valid because the blocking connection returns only
        // after the lambda has run.
        std::exception_ptr error;
        std::atomic<bool> ran{false};
        QObject* target = context_.get();
        const bool queued = QMetaObject::invokeMethod(
            target,
            [&] {
                // Shutdown may come between queueing and running: ran stays false, so runSync
                // returns false.
                if (shutDown_.load())
                    return;
                ran = true;
                try {
                    fn();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
        // False when Qt could not queue the call or the call was skipped after shutdown.
        return queued && ran.load();
    }

    bool post(std::function<void()> fn) override
    {
        if (shutDown_.load())
            return false;
        if (isUiThread()) {
            RunCaught(fn, "UI call");
            return true;
        }
        return QMetaObject::invokeMethod(
            context_.get(),
            [this, fn = std::move(fn)] {
                if (!shutDown_.load())
                    RunCaught(fn, "queued UI call");
            },
            Qt::QueuedConnection);
    }

    // Sets only the flag; calls already queued still reach the event loop and return at once.
    void shutdown() override { shutDown_.store(true); }
    bool isShutDown() const override { return shutDown_.load(); }

private:
    std::unique_ptr<QObject> context_;
    std::atomic<bool> shutDown_{false};
};

std::mutex gBridgeMutex;
std::shared_ptr<UiBridge> gBridge;

} // namespace

UiBridge& CurrentUiBridge()
{
    std::lock_guard lock(gBridgeMutex);
    // Made by whichever thread asks first; the constructor moves its context to the application's
    // thread.
    if (!gBridge)
        gBridge = MakeQtUiBridge();
    return *gBridge;
}

void SetUiBridge(std::shared_ptr<UiBridge> bridge)
{
    std::lock_guard lock(gBridgeMutex);
    gBridge = std::move(bridge);
}

std::shared_ptr<UiBridge> MakeQtUiBridge()
{
    return std::make_shared<QtUiBridge>();
}

// ---- ManualUiBridge ----

struct ManualUiBridge::Task {
    std::function<void()> fn;
    // Marks a runSync task, whose exception is kept for the waiting caller instead of being
    // logged.
    bool sync = false;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;
};

ManualUiBridge::ManualUiBridge() : uiThread_(std::this_thread::get_id()) {}

ManualUiBridge::~ManualUiBridge()
{
    shutdown();
}

bool ManualUiBridge::isUiThread() const
{
    return std::this_thread::get_id() == uiThread_;
}

bool ManualUiBridge::runSync(std::function<void()> fn)
{
    if (isShutDown())
        return false;
    if (isUiThread()) {
        fn();
        return true;
    }
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    task->sync = true;
    std::unique_lock lock(mutex_);
    // Checked again under the lock, since shutdown may come after isShutDown().
    if (shutDown_)
        return false;
    queue_.push_back(task);
    changed_.notify_all();
    // Shutdown clears the queue, so the task may never run: done and ran stay false, and false is
    // returned.
    changed_.wait(lock, [&] { return task->done || shutDown_; });
    if (task->error)
        std::rethrow_exception(task->error);
    return task->ran;
}

bool ManualUiBridge::post(std::function<void()> fn)
{
    if (isShutDown())
        return false;
    if (isUiThread()) {
        RunCaught(fn, "UI call");
        return true;
    }
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    std::lock_guard lock(mutex_);
    if (shutDown_)
        return false;
    queue_.push_back(task);
    changed_.notify_all();
    return true;
}

void ManualUiBridge::shutdown()
{
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    // Waiting runSync callers wake on this notification and return false for their dropped tasks.
    queue_.clear();
    changed_.notify_all();
}

bool ManualUiBridge::isShutDown() const
{
    std::lock_guard lock(mutex_);
    return shutDown_;
}

size_t ManualUiBridge::queued() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

int ManualUiBridge::pump()
{
    int count = 0;
    while (pumpOne())
        ++count;
    return count;
}

bool ManualUiBridge::pumpOne()
{
    std::shared_ptr<Task> task;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty() || shutDown_)
            return false;
        task = queue_.front();
        queue_.pop_front();
    }
    if (task->sync) {
        try {
            // Runs outside the lock, so fn may itself post or queue further calls.
            task->fn();
        } catch (...) {
            task->error = std::current_exception();
        }
        task->ran = true;
    } else {
        RunCaught(task->fn, "queued UI call");
    }
    std::lock_guard lock(mutex_);
    // Set under the lock so that runSync's wait predicate sees it.
    task->done = true;
    changed_.notify_all();
    return true;
}

bool ManualUiBridge::pumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pump();
        if (pred())
            return true;
        std::unique_lock lock(mutex_);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // Wakes at least every 5 ms so pred is checked again even when nothing is queued.
        changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                            [&] { return !queue_.empty() || shutDown_; });
    }
    // A last pump and check after the deadline, so a call that arrived at the end still counts.
    pump();
    return pred();
}

} // namespace platform
