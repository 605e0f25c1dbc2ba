/*
 * Runs a parsed script on a working image, one command at a time, and hands back the result or a
 * "Line N: ..." error. run() first resets the per-run state: the context, the named slots with
 * "src" and "dst" preset, the working image and the text state. It then sends each command through
 * execute() to a do* method. That method either replaces working_, edits a slot, or changes a
 * window setting through the host inside onUi. Every failure arrives as an exception that run()
 * turns into the error text. After each run the erase-background setting is put back, and after a
 * failed one so is the picture that was on display when the run began.
 */
#include "scripting/script_engine.h"

#include "engine/runtime/effect_abort.h"
#include "engine/runtime/effect_run.h"
#include "engine/runtime/effect_runtime.h"
#include "engine/runtime/ui_sync.h"
#include "gfx/surface.h"
#include "platform/run_context.h"
#include "scripting/script_failure.h"
#include "scripting/script_host.h"
#include "scripting/script_steps.h"

#include <QFileInfo>

#include <new>

namespace pq {
namespace {

QString LineError(int line, const QString& text)
{
    return QStringLiteral("Line ") + QString::number(line) + QStringLiteral(": ") + text;
}

// The parser lowercases slot names, so a script's SAVE SRC or LOAD Dst reaches these same entries.
const QString kSourceSlot = QStringLiteral("src");
const QString kResultSlot = QStringLiteral("dst");

} // namespace

ScriptEngine::ScriptEngine(ScriptHost& host) : host_(host) {}

ScriptEngine::~ScriptEngine() = default;

// Each host call goes through here; the callers catch the EAbort it can raise.
void ScriptEngine::onUi(const std::function<void()>& fn)
{
    SyncWithUi(fn);
}

ScriptRunResult ScriptEngine::run(const std::vector<ScriptCommand>& script, const gfx::Image& source,
                                  const gfx::Image& working, const ScriptContext& context)
{
    ScriptRunResult result;
    // Both checks come before any state or host setting is touched.
    if (script.empty()) {
        result.error = QStringLiteral("Script is empty");
        return result;
    }
    if (source.isNull() || working.isNull()) {
        result.error = QStringLiteral("No image loaded");
        return result;
    }
    // Everything per run is reset, so no slot, pending skipped canvas sync or FONT setting from an
    // earlier run carries over.
    context_ = context;
    slots_.clear();
    slots_[kSourceSlot] = source;
    slots_[kResultSlot] = working;
    working_ = working;
    skipCanvasSyncOnce_ = false;
    text_ = TextState();

    // A run started inside an existing effect run shares its cancel state; otherwise it begins its
    // own, which own keeps alive until run returns.
    std::shared_ptr<EffectRunContext> own;
    EffectRunContext* run = CurrentRun();
    if (!run) {
        own = EffectRunContext::begin(false);
        run = own.get();
    }
    platform::ScopedRunContext scope(run);

    bool savedErase = true;
    gfx::Image shownAtStart;
    try {
        // Taken before any command can change them: the erase flag is put back after every run,
        // the displayed picture after a failed one.
        onUi([&] {
            savedErase = host_.eraseBackground();
            shownAtStart = host_.displayedResult();
        });
    } catch (const EAbort&) {
        result.error = QStringLiteral("Cancelled by user");
        return result;
    }

    // Kept outside the loop so each catch can name the script line of the command that threw, not
    // its index.
    int line = 0;
    try {
        const int count = int(script.size());
        for (int i = 0; i < count; ++i) {
            const ScriptCommand& command = script[size_t(i)];
            line = command.lineNumber;
            // Progress is 1-based and comes before the command: for 5 commands the calls go (1,5)
            // to (5,5).
            if (progress_)
                progress_(i + 1, count, ScriptStepText(command));
            if (run->isCancelled())
                throw EAbort();
            execute(command, *run);
        }
        // The result also carries the src slot, which SWAP and RESIZE may have changed.
        result.result = working_;
        const auto src = slots_.find(kSourceSlot);
        result.resultSource = src != slots_.end() ? src->second : gfx::Image();
    } catch (const EAbort&) {
        result.error = QStringLiteral("Cancelled by user");
    } catch (const ScriptFailure& failure) {
        result.error = LineError(line, failure.message());
    } catch (const std::bad_alloc&) {
        result.error = LineError(line, QStringLiteral("Not enough memory"));
    } catch (const std::exception& e) {
        result.error = LineError(line, QString::fromUtf8(e.what()));
    } catch (...) {
        result.error = LineError(line, QStringLiteral("Unexpected error"));
    }

    // A failed run hands back no pictures, even when some commands had finished.
    const bool failed = !result.ok();
    if (failed) {
        result.result = {};
        result.resultSource = {};
    }
    try {
        onUi([&] {
            host_.setEraseBackground(savedErase);
            if (failed)
                host_.showResult(shownAtStart);
        });
    } catch (const EAbort&) {
        // The window has gone: nothing left to restore.
    }
    // Drops this engine's share of the images between runs.
    working_ = {};
    slots_.clear();
    return result;
}

void ScriptEngine::execute(const ScriptCommand& c, EffectRunContext& run)
{
    using Kind = ScriptCommandKind;
    switch (c.kind) {
    case Kind::Effect: doEffect(c, run); break;
    case Kind::Save: doSave(c); break;
    case Kind::Load: doLoad(c); break;
    case Kind::Swap: doSwap(); break;
    case Kind::Reset: doReset(); break;
    case Kind::Blend: doBlend(c); break;
    case Kind::Texture: doTexture(c); break;
    // FRAME picks the brushstrokes border or the image frame by the flag the parser set.
    case Kind::Frame: c.details().brushstrokesFrame ? doBrushstrokesFrame(c) : doFrame(c); break;
    case Kind::Text: doText(c); break;
    case Kind::Font: doFont(c); break;
    case Kind::Resize: doResize(c); break;
    case Kind::Clear: doClear(c); break;
    case Kind::Contour: doContour(c); break;
    case Kind::LutFile: doLutFile(c); break;
    case Kind::LutEmbedded: doLutEmbedded(c); break;
    case Kind::Enhance: doEnhance(); break;
    }
}

void ScriptEngine::doEffect(const ScriptCommand& c, EffectRunContext& run)
{
    if (working_.isNull())
        throw ScriptFailure(QStringLiteral("No working image for EFFECT"));
    // The effect paints over a copy of the working image, so a number
    // without a routine passes the picture through.
    gfx::Surface surface = gfx::Surface::fromImage(working_);
    if (surface.isNull())
        throw ScriptFailure(QStringLiteral("Could not create surface"));
    // What effects that paint over the result find on display.
    if (skipCanvasSyncOnce_)
        skipCanvasSyncOnce_ = false;
    else
        onUi([&] { host_.showResult(working_); });
    ProcessEffectOnSurface(working_, surface, c.effectNumber, c.p1, c.p2, c.p3, c.p4, c.p5, false);
    // An effect that saw the cancel and returned anyway did not finish.
    if (run.isCancelled())
        throw EAbort();
    gfx::Image painted = surface.snapshot();
    if (painted.isNull())
        throw ScriptFailure(QStringLiteral("Could not create surface"));
    // The surface, not the image it was made from, holds what the effect painted.
    working_ = painted;
}

void ScriptEngine::doSave(const ScriptCommand& c)
{
    if (working_.isNull())
        throw ScriptFailure(QStringLiteral("No working image to SAVE"));
    // SAVE overwrites a slot of the same name, src and dst included.
    slots_[c.slotName()] = working_;
}

void ScriptEngine::doLoad(const ScriptCommand& c)
{
    const auto slot = slots_.find(c.slotName());
    // A slot holding a null image counts as missing.
    if (slot == slots_.end() || slot->second.isNull())
        throw ScriptFailure(QStringLiteral("Slot \"") + c.slotName() + QStringLiteral("\" not found"));
    working_ = slot->second;
}

void ScriptEngine::doSwap()
{
    // Working becomes the new src and the old src moves to dst, while working_ itself stays: src A
    // and working W give src W, dst A, working W.
    const auto src = slots_.find(kSourceSlot);
    const gfx::Image previous = src != slots_.end() ? src->second : gfx::Image();
    slots_[kSourceSlot] = working_;
    slots_[kResultSlot] = previous;
}

void ScriptEngine::doReset()
{
    const auto src = slots_.find(kSourceSlot);
    if (src == slots_.end() || src->second.isNull())
        throw ScriptFailure(QStringLiteral("\"src\" slot not found (should never happen)"));
    // Shows the picture being replaced and sets the flag, so the next EFFECT leaves that picture
    // on display instead of showing src.
    if (!working_.isNull()) {
        onUi([&] { host_.showResult(working_); });
        skipCanvasSyncOnce_ = true;
    }
    working_ = src->second;
}

void ScriptEngine::doClear(const ScriptCommand& c)
{
    // p1 is 1 for CLEAR and 0 for NOCLEAR.
    onUi([&] { host_.setEraseBackground(c.p1 == 1); });
}

void ScriptEngine::doContour(const ScriptCommand& c)
{
    onUi([&] {
        // The colour is passed on only when contours are switched on.
        host_.setDrawContours(c.p1 == 1);
        if (c.p1 == 1)
            host_.setContourColor(c.details().contourColor);
    });
}

void ScriptEngine::doLutFile(const ScriptCommand& c)
{
    // The effect takes a missing file for no choice and leaves the picture
    // as it is; a script that names one has failed.
    const QString path = c.lutFilePath();
    // Checked before the host is told, so a missing file fails this line.
    if (!QFileInfo::exists(path))
        throw ScriptFailure(QStringLiteral("LUT file \"") + path + QStringLiteral("\" not found"));
    onUi([&] { host_.setLUTFile(path); });
}

void ScriptEngine::doLutEmbedded(const ScriptCommand& c)
{
    onUi([&] { host_.setEmbeddedLUT(c.lutEmbeddedName()); });
}

} // namespace pq
