/*
 * Runs a parsed script on a detached worker thread and hands its end back to the UI thread.
 * request checks the document and the shared running flag, parses the text, snapshots commands,
 * images and context into a shared ScriptRun, and starts the worker. The worker runs ScriptEngine
 * and turns exceptions into an error text. It then passes the finished lambda through SyncWithUi,
 * which accepts a good result, calls the report's finish and then the document's runEnded. A
 * process-wide count of live workers, with a list of calls waiting for it to reach zero, lets
 * callers defer work until every worker has left.
 */
#include "scripting/script_runner.h"

#include "engine/runtime/effect_abort.h"
#include "engine/runtime/effect_run.h"
#include "engine/runtime/ui_sync.h"
#include "platform/run_context.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"
#include "scripting/script_engine.h"
#include "scripting/script_parser.h"

#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace pq {
namespace {

// Counts workers from any runner that have not left yet. It is raised before the thread starts and
// lowered by WorkerLeft, so it covers the hand-back too.
std::atomic<int> gScriptWorkers{0};

// Guards gWhenGone together with the zero check in whenWorkersGone. A call is therefore either
// queued where the last worker's swap will find it, or run at once.
std::mutex gGoneMutex;
std::vector<std::function<void()>> gWhenGone; // under gGoneMutex

// A worker counts itself off; the last one to go hands the calls that
// waited for it to the UI thread.
void WorkerLeft()
{
    // fetch_sub returns the value before the decrement, so only the worker that takes the count
    // from 1 to 0 goes on. With two workers, the first sees 2 and returns.
    if (gScriptWorkers.fetch_sub(1) != 1)
        return;
    std::vector<std::function<void()>> waiting;
    {
        const std::lock_guard lock(gGoneMutex);
        // The swap leaves the shared list empty for later waits and keeps the posts outside the
        // lock.
        waiting.swap(gWhenGone);
    }
    for (std::function<void()>& fn : waiting) {
        // A failed post is logged and the loop goes on, so one lost call does not stop the others.
        try {
            platform::CurrentUiBridge().post(std::move(fn));
        } catch (...) {
            platform::LogError("ScriptRunner", "a call waiting for the workers was lost");
        }
    }
}

std::mutex gLeavingHookMutex;
std::function<void()> gLeavingHook; // under gLeavingHookMutex

void RunLeavingHook()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(gLeavingHookMutex);
        // The hook is copied under the lock and called outside it, so a test may replace or clear
        // it while a worker is running it.
        hook = gLeavingHook;
    }
    if (hook)
        hook();
}

// Everything one run shares between the UI thread and its worker. The
// images are shared, not copied: they never change.
struct ScriptRun {
    std::vector<ScriptCommand> commands;
    gfx::Image source;
    // Both images are cleared by the worker once the engine is done, so the run stops holding them
    // before the hand-back.
    gfx::Image working;
    ScriptContext context;
    ScriptRunReport report;
    std::shared_ptr<EffectRunContext> effectRun;
    // Written by the worker, or by request when no thread starts, before finished reads it.
    ScriptRunResult result;
};

} // namespace

ScriptDocument::~ScriptDocument() = default;

ScriptRunner::ScriptRunner(ScriptDocument& document, ScriptHost& host, std::atomic<bool>& running)
    : document_(document), host_(host), running_(running)
{
}

int ScriptRunner::workerCount()
{
    return gScriptWorkers.load();
}

void ScriptRunner::whenWorkersGone(std::function<void()> fn)
{
    {
        const std::lock_guard lock(gGoneMutex);
        if (gScriptWorkers.load() > 0) {
            gWhenGone.push_back(std::move(fn));
            return;
        }
    }
    // fn runs outside the lock, so it may itself call whenWorkersGone without deadlocking on the
    // non-recursive mutex.
    fn();
}

void ScriptRunner::setWorkerLeavingHookForTests(std::function<void()> hook)
{
    const std::lock_guard lock(gLeavingHookMutex);
    gLeavingHook = std::move(hook);
}

bool ScriptRunner::request(const QString& text, ScriptRunReport report)
{
    // Every early refusal still calls finish once, keeping the rule of exactly one finish per
    // request.
    const auto refuse = [&report](const QString& error) {
        if (report.finish)
            report.finish(error);
        return false;
    };
    if (document_.sourceImage().isNull() || document_.resultImage().isNull())
        return refuse(QStringLiteral("No image loaded"));
    // The flag is shared with the batch, so a batch in progress also refuses a script here.
    if (running_.load())
        return refuse(QStringLiteral("Please wait for the current effect to finish."));
    const QString busy = document_.busyReason();
    if (!busy.isEmpty())
        return refuse(busy);

    ParsedScript parsed = ParseScriptText(text);
    // Only the first parse error is reported.
    if (!parsed.ok())
        return refuse(parsed.errors.first());
    if (parsed.commands.empty())
        return refuse(QStringLiteral("Script is empty"));

    // The run is shared by the worker lambda and finished, so it lives until both have let go.
    auto run = std::make_shared<ScriptRun>();
    run->commands = std::move(parsed.commands);
    run->context = document_.buildContext();
    run->source = document_.sourceImage();
    run->working = document_.resultImage();
    run->report = std::move(report);
    // Begun here, so that a Cancel from now on stops it and one made
    // before (a run still stopping) does not.
    run->effectRun = EffectRunContext::begin(false);
    document_.runStarting();
    // The flag is set on the UI thread before the worker exists, so a second request made at once
    // is refused.
    running_ = true;

    ScriptDocument& document = document_;
    ScriptHost& host = host_;
    std::atomic<bool>& runningFlag = running_;
    // Runs on the UI thread. It clears the flag first, so a request made from finish or runEnded
    // is not refused as busy. Then it accepts a good result, drops the run's images and context,
    // reports, and calls runEnded last.
    const auto finished = [run, &document, &runningFlag] {
        runningFlag = false;
        if (run->result.ok())
            document.acceptRun(run->result.result, run->result.resultSource);
        run->result.result = {};
        run->result.resultSource = {};
        if (run->report.finish)
            run->report.finish(run->result.error);
        run->context = {};
        document.runEnded();
    };

    // Counted before the thread starts, so whenWorkersGone cannot see zero while this worker is
    // about to run; the catch below undoes it.
    gScriptWorkers.fetch_add(1);
    try {
        platform::StartThread([run, &host, finished] {
            // Whatever happens in the run, the window hears of its end and
            // the worker counts itself off.
            try {
                platform::ScopedRunContext scope(run->effectRun.get());
                ScriptEngine engine(host);
                engine.setProgress([run](int step, int count, const QString& label) {
                    if (run->report.progress)
                        SyncWithUi([&] { run->report.progress(step, count, label); });
                });
                run->result = engine.run(run->commands, run->source, run->working, run->context);
            } catch (const std::bad_alloc&) {
                run->result = {};
                run->result.error = QStringLiteral("Not enough memory");
            } catch (const std::exception& error) {
                run->result = {};
                run->result.error = QString::fromLocal8Bit(error.what());
            }
            run->source = {};
            run->working = {};
            try {
                SyncWithUi(finished);
            } catch (const EAbort&) {
                // The window has gone: nobody is left to tell.
            } catch (...) {
                platform::LogError("ScriptRunner", "hand-back failed");
            }
            // The hook runs after the hand-back but before the count drops, so a test sees a
            // worker that has ended its run yet still counts.
            RunLeavingHook();
            WorkerLeft();
        }).detach();
    } catch (...) {
        // The thread never started. The count is undone, and finished runs right here on the UI
        // thread, calling finish once with the start error.
        WorkerLeft();
        running_ = false;
        run->result.error = QString::fromLatin1(platform::kCannotStartWorker);
        finished();
        return false;
    }
    return true;
}

} // namespace pq
