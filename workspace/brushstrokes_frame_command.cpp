/*
 * Paints a brush-stroke frame around the result image on a detached thread. It composes a
 * decorated display picture and a plain-bordered framed source, then commits both on the UI
 * thread. Busy ownership is taken with TryTakeBusy under the run's id before the thread starts.
 * EndFrameRun always gives it back, on success, failure, a destroyed command or a failed start. As
 * in auto-enhance, the worker holds a weak pointer to the command's State and the images by value.
 * gWorkers counts live worker threads.
 */
#include "workspace/brushstrokes_frame_command.h"

#include "effects/painting/brushstrokes_frame.h"
#include "engine/history/image_history.h"
#include "engine/repository/image_repository.h"
#include "engine/runtime/effect_lock.h"
#include "engine/runtime/effect_run.h"
#include "engine/runtime/engine_host.h"
#include "engine/runtime/progress.h"
#include "engine/runtime/ui_sync.h"
#include "platform/thread_start.h"
#include "platform/tick.h"
#include "platform/ui_bridge.h"

#include <QString>

#include <atomic>
#include <thread>

namespace pq {
namespace {

std::atomic<int> gWorkers{0};

// The frame worker's own progress: at most one report per 100 ms, queued.
class ThrottledProgress {
public:
    void operator()(int value)
    {
        const uint32_t now = platform::TickMs();
        // Unsigned subtraction stays correct when the tick counter wraps. Example: a report at
        // 5000 is followed by one at 5050, which is dropped because 50 ≤ 100.
        if (now - last_ <= 100)
            return;
        last_ = now;
        UpdateProgressBar(value);
    }

private:
    // Starting 101 ms back makes the first call report at once.
    uint32_t last_ = platform::TickMs() - 101;
};

// UI thread: hides the progress bar and frees the busy state when `runId`
// still holds it; performs a close refused meanwhile.
void EndFrameRun(uint64_t runId)
{
    EngineHost* host = InstalledEngineHost();
    if (!host)
        return;
    host->updateProgressBar(101);
    ReleaseBusy(*host, kBrushstrokesFrameNumber, runId);
    // A close refused during the run is carried out only when no effect at all holds busy.
    if (host->runningEffect() == -1 && host->closeRequested()) {
        host->setCloseRequested(false);
        host->closeWindow();
    }
}

} // namespace

struct BrushstrokesFrameCommand::State {
    Hooks hooks;

    // The hand-back: UI thread, while the command still exists.
    void commit(const gfx::Image& display, const gfx::Image& source)
    {
        EngineHost* host = InstalledEngineHost();
        // Null images (failure or out of memory) commit nothing; EndFrameRun still runs after
        // this.
        if (!host || display.isNull() || source.isNull())
            return;
        host->setResultImage(display);
        // The framed source goes through the hook, not the host, which is why run() refuses
        // without that hook.
        hooks.setSourceImage(source);
        if (hooks.fitView)
            hooks.fitView();
        host->redrawCanvas();
        if (ImageHistory* history = host->history())
            history->save(host->resultImage(), host->sourceImage());
    }
};

BrushstrokesFrameCommand::BrushstrokesFrameCommand(Hooks hooks) : state_(std::make_shared<State>())
{
    state_->hooks = std::move(hooks);
}

BrushstrokesFrameCommand::~BrushstrokesFrameCommand() = default;

BrushstrokesFrameCommand::Outcome BrushstrokesFrameCommand::run(QRgb color, int width, int brushSize)
{
    EngineHost* host = InstalledEngineHost();
    if (!host || !state_->hooks.setSourceImage)
        return Outcome::NoImage;
    gfx::Image result = host->resultImage();
    gfx::Image source = host->sourceImage();
    gfx::Image atlas = Repository().sharedImage(&ImageRepository::templateMatchingBrushes);
    if (result.isNull() || source.isNull() || atlas.isNull())
        return Outcome::NoImage;

    // A negative width counts as no frame. Example: a 1000×800 result with width 50 gives
    // 1100×900. The sums are 64-bit so a huge width cannot overflow before the kMaxSide test, and
    // the int casts only run after both sides have passed it.
    const int bw = std::max(width, 0);
    const int64_t outW = int64_t(result.width()) + 2 * int64_t(bw);
    const int64_t outH = int64_t(result.height()) + 2 * int64_t(bw);
    if (outW > gfx::kMaxSide || outH > gfx::kMaxSide || !gfx::IsSaneSize(int(outW), int(outH))) {
        host->showMessage(QStringLiteral("The framed picture would be too large (%1 x %2 pixels).")
                              .arg(outW)
                              .arg(outH));
        return Outcome::TooLarge;
    }

    // The run's generator and busy ownership; it answers to no Cancel.
    std::shared_ptr<EffectRunContext> ctx = EffectRunContext::begin(false, 0);
    int running = -1;
    // On refusal, running holds the number of the effect that owns busy, and that effect is named
    // in the message.
    if (!TryTakeBusy(*host, kBrushstrokesFrameNumber, ctx->runId, &running)) {
        host->showMessage(QStringLiteral("Please wait for \"") + host->effectName(running) +
                          QStringLiteral("\" to finish processing."));
        return Outcome::Busy;
    }
    host->updateProgressBar(0);

    // Kept for the start-failure path, which must release busy under the same id.
    const uint64_t runId = ctx->runId;
    std::weak_ptr<State> weak = state_;
    gWorkers.fetch_add(1);
    try {
        // Images are captured by value, so changes on the UI thread do not reach the worker.
        platform::StartThread([weak, ctx, result, source, atlas, color, bw, brushSize]() mutable {
            gfx::Image display, framedSource;
            try {
                const platform::ScopedRunContext scope(ctx.get());
                ThrottledProgress progress;
                const BrushstrokesFrameLayers layers =
                    PaintBrushstrokesFrame(result, atlas, color, bw, brushSize, std::ref(progress));
                // The display gets the decorated border over the result; the source gets the plain
                // border, so both stay the same size.
                display = ComposeFramed(result, layers.border, layers);
                framedSource = ComposeFramed(source, layers.plainBorder, layers);
                progress(95);
                // A half-made picture is never committed.
                if (ctx->outOfMemory.load())
                    display = framedSource = {};
            } catch (...) {
                display = framedSource = {};
            }
            try {
                SyncWithUi([&] {
                    if (const auto state = weak.lock())
                        state->commit(display, framedSource);
                    // Runs even when the command is gone, so busy is always released.
                    EndFrameRun(ctx->runId);
                });
            } catch (...) {
                // The UI is gone: nothing to hand back to.
            }
            // Nothing of the thread may outlive the count.
            display = framedSource = result = source = atlas = {};
            ctx.reset();
            weak.reset();
            gWorkers.fetch_sub(1);
        }).detach();
    } catch (...) {
        gWorkers.fetch_sub(1);
        // The thread never started, so busy is released here at once.
        EndFrameRun(runId);
        platform::LogError("Brushstrokes frame", platform::kCannotStartWorker);
        host->showMessage(QString::fromLatin1(platform::kCannotStartWorker));
        return Outcome::NotStarted;
    }
    return Outcome::Started;
}

int BrushstrokesFrameCommand::workerCount()
{
    return gWorkers.load();
}

} // namespace pq
