/*
 * Runs auto-enhance on a copy of the source image on a detached thread and hands the result back
 * on the UI thread. The command owns a shared State; the worker holds only a weak pointer to it,
 * so a result arriving after the command is destroyed is dropped. State::finish applies a result
 * only when the host still shows the same source and has a result image, and it saves the pair to
 * history. State::pending counts runs not yet finished and drives showBusy. gWorkers counts live
 * worker threads across all commands.
 */
#include "workspace/auto_enhance_command.h"

#include "engine/services/auto_enhance.h"
#include "engine/runtime/engine_host.h"
#include "engine/history/image_history.h"
#include "engine/runtime/ui_sync.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"

#include <QString>

#include <atomic>
#include <thread>

namespace pq {
namespace {

// Raised before a thread is started and lowered as its last step.
std::atomic<int> gWorkers{0};

} // namespace

struct AutoEnhanceCommand::State {
    std::function<void(bool)> showBusy;
    int pending = 0;

    // The hand-back: UI thread, while the command still exists.
    void finish(const gfx::Image& source, const gfx::Image& result, bool failed)
    {
        EngineHost* host = InstalledEngineHost();
        // A result is applied only if the source is still the one the worker started from, so a
        // picture loaded meanwhile is not overwritten.
        if (host && failed) {
            host->showMessage(QStringLiteral("Auto-enhance failed"));
        } else if (host && !result.isNull() && host->sourceImage().sameAs(source) && !host->resultImage().isNull()) {
            host->setResultImage(result);
            host->redrawCanvas();
            if (ImageHistory* history = host->history())
                history->save(host->resultImage(), host->sourceImage());
        }
        // Every finish lowers the count, including failures and the start-failure path. Busy is
        // hidden once, when the last run ends.
        if (--pending == 0 && showBusy)
            showBusy(false);
    }
};

AutoEnhanceCommand::AutoEnhanceCommand(std::function<void(bool busy)> showBusy) : state_(std::make_shared<State>())
{
    state_->showBusy = std::move(showBusy);
}

AutoEnhanceCommand::~AutoEnhanceCommand() = default;

AutoEnhanceCommand::Outcome AutoEnhanceCommand::run()
{
    EngineHost* host = InstalledEngineHost();
    if (!host)
        return Outcome::NoImage;
    if (host->sourceImage().isNull() || host->resultImage().isNull()) {
        host->showMessage(QStringLiteral("no image loaded"));
        return Outcome::NoImage;
    }
    if (host->runningEffect() != -1) {
        host->showMessage(QStringLiteral("effect running"));
        return Outcome::EffectRunning;
    }

    gfx::Image source = host->sourceImage();
    // Post-increment: only the step from 0 to 1 shows busy, and later runs only raise the count.
    if (state_->pending++ == 0 && state_->showBusy)
        state_->showBusy(true);
    std::weak_ptr<State> weak = state_;
    gWorkers.fetch_add(1);
    try {
        platform::StartThread([weak, source]() mutable {
            gfx::Image result;
            bool failed = false;
            try {
                result = AutoEnhanceImage(source);
            } catch (...) {
                failed = true;
            }
            try {
                SyncWithUi([&] {
                    if (const auto state = weak.lock())
                        state->finish(source, result, failed);
                });
            } catch (...) {
                // The UI is gone: nothing to hand back to.
            }
            // Nothing of the thread may outlive the count.
            result = {};
            source = {};
            weak.reset();
            gWorkers.fetch_sub(1);
        }).detach();
    } catch (...) {
        gWorkers.fetch_sub(1);
        // A null result with failed false applies nothing and shows no message, but still balances
        // pending and the busy display.
        state_->finish(source, {}, false);
        platform::LogError("Auto-enhance", platform::kCannotStartWorker);
        host->showMessage(QString::fromLatin1(platform::kCannotStartWorker));
        return Outcome::NotStarted;
    }
    return Outcome::Started;
}

int AutoEnhanceCommand::pending() const
{
    return state_->pending;
}

int AutoEnhanceCommand::workerCount()
{
    return gWorkers.load();
}

} // namespace pq
