/*
 * Tests the effect runtime through the RuntimeTest fixture: brush-sheet choice by effect number,
 * aborted, failed and out-of-memory runs, engine shutdown, per-run cancellation on pool threads,
 * preview window geometry, the canvas step, and end reports. ScopedEffectOverride swaps in a test
 * routine for an effect number for the length of its scope. Runs are started with ProcessEffect
 * and awaited with waitIdle or pumpUntil. The host then shows what the runtime did through its
 * result, history, messages, effectNumber and close fields. Some routines block on the fixture's
 * gate, so a test can act while a run is still inside its routine.
 */
#include "runtime_test_fixture.h"

using namespace pqtest;
using namespace pqtest::runtime;

namespace {
// Written by RecordSheet during a run and read back by the test; cleared at the end so no image is
// held between tests.
gfx::Image gSeenSheet;
int gSeenCount = 0;
void RecordSheet(const gfx::Image&, gfx::Surface&, int, int, int, int, int, bool)
{
    // Records the sheet and count that the runtime set on the current run before calling the
    // routine.
    gSeenSheet = pq::CurrentRun()->brushSheet;
    gSeenCount = pq::CurrentRun()->brushCount;
}
} // namespace

TEST_F(RuntimeTest, TheBrushSheetStepPicksTheSheetAndCount)
{
    pq::ImageRepository& repo = pq::Repository();
    // Repository() is shared state, so a copy is kept and restored at the end of the test.
    const pq::ImageRepository saved = repo;
    repo.defaultBrushes = SolidImage(8, 8, Qt::red);
    repo.pastelBrushes = SolidImage(8, 8, Qt::green);
    host->impastoSheet.sheet = SolidImage(8, 8, Qt::blue);
    host->impastoSheet.count = 7;
    pq::ScopedEffectOverride o1(302, RecordSheet);
    pq::ScopedEffectOverride o2(304, RecordSheet);
    pq::ScopedEffectOverride o3(307, RecordSheet);
    gfx::Surface dest = gfx::Surface::make(8, 8);

    // Impasto is off: effect 304 gets the default brushes with a count of 40.
    pq::ProcessEffectOnSurface(host->source, dest, 304, 0, 0, 0, 0, 0, false);
    EXPECT_TRUE(gSeenSheet.sameAs(repo.defaultBrushes));
    EXPECT_EQ(gSeenCount, 40);

    // Impasto is on: 304 takes the host's sheet and count of 7, and that count is also published
    // to the shared fields.
    host->impastoSheet.on = true;
    pq::ProcessEffectOnSurface(host->source, dest, 304, 0, 0, 0, 0, 0, false);
    EXPECT_TRUE(gSeenSheet.sameAs(host->impastoSheet.sheet));
    EXPECT_EQ(gSeenCount, 7);
    EXPECT_EQ(host->shared->brushCount.load(), 7);

    // Stochastic painting paints from the atlas: it leaves the sheet alone.
    repo.brushes = repo.pastelBrushes;
    pq::ProcessEffectOnSurface(host->source, dest, 307, 0, 0, 0, 0, 0, false);
    EXPECT_TRUE(repo.brushes.sameAs(repo.pastelBrushes));
    host->impastoSheet.on = false;
    pq::ProcessEffectOnSurface(host->source, dest, 307, 0, 0, 0, 0, 0, false);
    EXPECT_TRUE(repo.brushes.sameAs(repo.pastelBrushes));

    pq::ProcessEffectOnSurface(host->source, dest, 302, 0, 0, 0, 0, 0, false);
    // Effect 302 gets the pastel brushes.
    EXPECT_TRUE(gSeenSheet.sameAs(repo.pastelBrushes));
    repo = saved;
    gSeenSheet = {};
}

TEST_F(RuntimeTest, AfterAbortProcessingARunEndsWithoutItsRoutineAndSavesTheDisplayedImage)
{
    pq::ScopedEffectOverride o(200, FillRed);
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    // Aborts right after starting; the routine never runs, yet the run still ends normally.
    pq::AbortProcessing(); // the worker waits for its first UI step
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(gCalls, 0);
    // The displayed image is saved as one history entry, and the effect number returns to idle
    // (-1).
    EXPECT_EQ(host->history.count(), 1);
    EXPECT_EQ(host->effectNumber, -1);

    // Starting a new run clears the abort, so this one reaches the routine.
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false); // clears the flag again
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(gCalls, 1);
}

TEST_F(RuntimeTest, AFailingRoutineLeavesNoEntryAndPerformsTheDeferredClose)
{
    pq::ScopedEffectOverride o(200, Throwing);
    // A close was deferred while the run is busy; the run's end performs it once and clears the
    // flag.
    host->closePending = true;
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(host->history.count(), 0);
    EXPECT_EQ(host->effectNumber, -1);
    EXPECT_FALSE(host->closePending);
    EXPECT_EQ(host->closeCalls, 1);
    // The user message joins the effect's name with the exception's text.
    EXPECT_EQ(host->messages, QStringList{"Effect failed: Cartoon (boom)"});
}

TEST_F(RuntimeTest, FailedFullRunsTellTheUserAndFailedPreviewsStaySilent)
{
    {
        pq::ScopedEffectOverride o(200, OutOfMemory);
        // A failed preview posts nothing; the same failure in a full run posts the memory message
        // and resets the effect number.
        pq::ProcessEffect(200, 0, 0, 0, 0, 0, true);
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(host->messages.isEmpty());
        pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(host->messages, QStringList{"Not enough memory to apply the effect."});
        EXPECT_EQ(host->effectNumber, -1);
    }
    // The next run works as usual.
    pq::ScopedEffectOverride o(200, FillRed);
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(RgbAt(host->result, 0, 0), 0xFF0000u);
    // The successful run adds no message to the earlier one.
    EXPECT_EQ(host->messages.size(), 1);
}

TEST_F(RuntimeTest, AnAllocationFailureInsideAnEffectFailsTheRun)
{
    const int before = host->history.count();
    {
        // The routine carries on after its allocation fails, yet the run still fails: memory
        // message, no new history entry.
        pq::ScopedEffectOverride o(200, FailedAllocationCarriesOn);
        pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(host->messages, QStringList{"Not enough memory to apply the effect."});
        EXPECT_EQ(host->history.count(), before);
        EXPECT_EQ(host->effectNumber, -1);

        // Scripts and pq-render run the routine on a surface: it raises.
        const gfx::Image source = SolidImage(8, 8, Qt::white);
        gfx::Surface dest = gfx::Surface::make(8, 8);
        // Called directly on a surface, the same failure reaches the caller as std::bad_alloc.
        EXPECT_THROW(pq::ProcessEffectOnSurface(source, dest, 200, 0, 0, 0, 0, 0, false), std::bad_alloc);
    }
    // The failure belongs to that run only.
    pq::ScopedEffectOverride o(200, FillRed);
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(RgbAt(host->result, 0, 0), 0xFF0000u);
    // The next run succeeds and adds exactly one history entry.
    EXPECT_EQ(host->history.count(), before + 1);
}

TEST_F(RuntimeTest, OnceShutDownBeganNothingStartsUntilAHostIsInstalled)
{
    pq::ScopedEffectOverride failing(201, GatedThrowing);
    pq::ProcessEffect(201, 0, 0, 0, 0, 0, false);
    // Waits until the gated routine is blocked inside its run before shutting down.
    ASSERT_TRUE(pumpUntil([&] { return gate.entered(); }));
    pq::ScopedEffectOverride o(200, FillRed);
    pq::BeginEngineShutdown();
    // Once released, the routine throws during shutdown; nothing reaches host->messages.
    gate.open(); // a failure while shutting down is only logged
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, true);
    // Both a preview and a full run are refused, so FillRed is never called.
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(host->effectNumber, -1);
    EXPECT_TRUE(host->messages.isEmpty());

    // Installing a host again lets runs start.
    pq::SetEngineHost(host.get()); // a new window
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(gCalls, 1);
}

TEST_F(RuntimeTest, WorkersEndWhenTheUiGoesAway)
{
    pq::ScopedEffectOverride o(200, GatedFillBlue);
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(pumpUntil([&] { return gate.entered(); }));
    // The UI bridge closes while the routine is blocked on the gate. The gate is then opened, and
    // the worker must exit on its own within about 5 s of 1 ms polls.
    bridge->shutdown(); // teardown: UI calls are refused from now on
    gate.open();
    for (int i = 0; i < 5000 && pq::EffectWorkerCount() > 0; ++i)
        platform::SleepMs(1);
    EXPECT_EQ(pq::EffectWorkerCount(), 0);
    // Puts the effect number back to idle by hand after the bridge was shut down.
    host->effectNumber = -1;
}

// ---- Runs and the thread pool ----

TEST(EffectRunContext, PoolThreadsAnswerForTheirOwnRun)
{
    auto fields = pq::SharedFields();
    // Both runs share the same fields; the cancel request below affects the full run only.
    auto full = pq::EffectRunContext::begin(false);
    auto preview = pq::EffectRunContext::begin(true);
    fields->cancel.request(); // Esc: aimed at the full run

    std::atomic<int> previewCancelled{0}, fullNotCancelled{0};
    {
        platform::ScopedRunContext scope(preview.get());
        // Under the preview's context, every pool chunk must see it as not cancelled.
        platform::ParallelForRange(0, 256, 1, [&](int, int) {
            if (pq::IsEffectCancelled())
                ++previewCancelled;
        });
    }
    {
        platform::ScopedRunContext scope(full.get());
        platform::ParallelForRange(0, 256, 1, [&](int, int) {
            if (!pq::IsEffectCancelled())
                ++fullNotCancelled;
        });
        // On the full run, CheckCancellation throws EAbort.
        EXPECT_THROW(pq::CheckCancellation(), pq::EAbort);
    }
    EXPECT_EQ(previewCancelled, 0);
    EXPECT_EQ(fullNotCancelled, 0);

    // Bumping the preview generation cancels the preview that began before the bump.
    fields->previewGeneration++;
    platform::ScopedRunContext scope(preview.get());
    EXPECT_TRUE(pq::IsEffectCancelled());
    // A full run begun after the earlier cancel request does not start cancelled.
    EXPECT_FALSE(pq::EffectRunContext::begin(false)->isCancelled()); // a new run starts fresh
}

// A script or brush stroke may draw a preview step inside its own full run;
// Esc has to stop the run afterwards all the same.
TEST_F(RuntimeTest, APreviewSurfaceCallInsideAFullRunLeavesItCancellable)
{
    pq::ScopedEffectOverride o1(200, NotePreview);
    pq::ScopedEffectOverride o2(201, NotePreviewThenThrow);
    // Effect 200 returns normally, and 201 throws std::runtime_error after noting the preview
    // flag.
    for (const int number : {200, 201}) {
        SCOPED_TRACE(number == 200 ? "routine returns" : "routine throws");
        auto full = pq::EffectRunContext::begin(false);
        ASSERT_EQ(full->fields, host->shared);
        platform::ScopedRunContext scope(full.get());
        gfx::Surface dest = gfx::Surface::make(16, 16);
        gRunPreview = -1;
        if (number == 200)
            pq::ProcessEffectOnSurface(host->source, dest, number, 0, 0, 0, 0, 0, true);
        else
            EXPECT_THROW(pq::ProcessEffectOnSurface(host->source, dest, number, 0, 0, 0, 0, 0, true),
                         std::runtime_error);
        // The routine sees preview = 1, yet the current run stays the full one with its preview
        // flag still false.
        EXPECT_EQ(gRunPreview, 1) << "the routine works as a preview";
        EXPECT_EQ(pq::CurrentRun(), full.get());
        EXPECT_FALSE(full->preview);

        // A cancel issued after the preview call still reaches the full run, both through
        // IsEffectCancelled and through CheckCancellation.
        EXPECT_FALSE(pq::IsEffectCancelled());
        host->shared->cancel.request();
        EXPECT_TRUE(pq::IsEffectCancelled());
        EXPECT_THROW(pq::CheckCancellation(), pq::EAbort);
    }
}

// ---- Preview window ----

TEST(PreviewWindow, ANarrowSourceGetsOriginZeroAndItsOwnWidth)
{
    int x = 40, y = 10;
    // At zoom 1 the extent is 225, wider than the 100-pixel source, so x is clamped to 0 and the
    // window's width is the source's 100.
    pq::ClampPreviewOrigin(QSize(100, 500), 225, 225, 1.0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(pq::PreviewWindow(QSize(100, 500), 225, 225, 1.0, x, y), QRect(0, 10, 100, 225));
}

TEST(PreviewWindow, AnOriginBeyondTheImageIsPulledBackToItsEdge)
{
    int x = 3000, y = 3000;
    pq::ClampPreviewOrigin(QSize(1000, 800), 225, 225, 5.0, x, y);
    // At zoom 5 the extent is 225/5 = 45, so the origin is pulled to 1000 − 45 = 955 and 800 − 45
    // = 755.
    EXPECT_EQ(x, 1000 - 45);
    EXPECT_EQ(y, 800 - 45);
    EXPECT_EQ(pq::PreviewWindow(QSize(1000, 800), 225, 225, 5.0, x, y), QRect(955, 755, 45, 45));
}

TEST(PreviewWindow, ZoomRoundsHalvesToEvenAndBadZoomsGiveNoWindow)
{
    // 225 / 2 = 112.5 rounds half to even, giving 112. A zoom of 0.25 gives 900, and zero or
    // negative zooms give 0.
    EXPECT_EQ(pq::PreviewExtent(225, 2.0), 112); // 112.5
    EXPECT_EQ(pq::PreviewExtent(225, 0.25), 900);
    EXPECT_EQ(pq::PreviewExtent(225, 0.0), 0);
    EXPECT_EQ(pq::PreviewExtent(225, -1.0), 0);
    EXPECT_TRUE(pq::PreviewWindow(QSize(100, 100), 0, 0, 1.0, 0, 0).isEmpty());
    // An unclamped origin at x = 150 lies past the 100-pixel width, so the window is empty.
    EXPECT_TRUE(pq::PreviewWindow(QSize(100, 100), 225, 225, 1.0, 150, 0).isEmpty());
    // The pane's own size: halves to even, nothing for a side that is no size.
    EXPECT_EQ(pq::PreviewDisplaySize(QSizeF(224.5, 225.5)), QSize(224, 226));
    EXPECT_EQ(pq::PreviewDisplaySize(QSizeF(-3, qQNaN())), QSize(0, 0));
}

// ---- Canvas step ----

TEST_F(RuntimeTest, TheCanvasStepFollowsEraseBackground)
{
    const gfx::Image opaque = SolidImage(8, 8, Qt::gray);
    const gfx::Image seeThrough = SolidImage(8, 8, QColor(0, 0, 0, 128));
    host->result = SolidImage(8, 8, Qt::red);
    gfx::Surface canvas = gfx::Surface::make(8, 8);
    auto full = pq::EffectRunContext::begin(false);
    platform::ScopedRunContext scope(full.get());

    // With the host's erase option at its default, an opaque source gives white paper and a
    // see-through one gives a transparent canvas.
    pq::PrepareCanvas(opaque, canvas, false);
    EXPECT_EQ(canvas.row(3)[3], 0xFFFFFFFFu);
    pq::PrepareCanvas(seeThrough, canvas, false);
    EXPECT_EQ(canvas.row(3)[3], 0u);

    host->eraseOn = false;
    // With erase off, the host's current result (red) is copied underneath.
    pq::PrepareCanvas(opaque, canvas, false);
    EXPECT_EQ(canvas.row(3)[3], 0xFFFF0000u); // the current result underneath
    // The run's backgroundImage takes precedence over the host's result.
    full->backgroundImage = SolidImage(8, 8, Qt::blue);
    pq::PrepareCanvas(opaque, canvas, false);
    EXPECT_EQ(canvas.row(3)[3], 0xFF0000FFu); // the brush's region instead

    // Previews never start from the result.
    pq::PrepareCanvas(opaque, canvas, true);
    EXPECT_EQ(canvas.row(3)[3], 0xFFFFFFFFu);
    pq::PrepareCanvas(seeThrough, canvas, true);
    EXPECT_EQ(canvas.row(3)[3], 0u);
}

namespace {
// Shows its canvas before preparing it, as an effect that reports a picture
// early in a long run does, then keeps what the canvas step gave it.
void ShowsItsCanvasFirst(const gfx::Image& source, gfx::Surface& dest, int, int, int, int, int, bool)
{
    // The canvas is shown before it is prepared.
    pq::ShowIntermediateImage(dest.snapshot(), -1, pq::Delivery::Synchronous);
    pq::PrepareCanvas(source, dest, false);
}
} // namespace

TEST_F(RuntimeTest, EraseBackgroundOffPaintsOverTheResultTheRunStartedFrom)
{
    pq::ScopedEffectOverride o(200, ShowsItsCanvasFirst);
    host->result = SolidImage(64, 48, Qt::red);
    host->eraseOn = false;
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    // The shown empty canvas must not become the base; the red result the run started from must
    // stay underneath.
    EXPECT_EQ(host->result.pixel(3, 3), 0xFFFF0000u) << "not the empty canvas shown on the way";
    // With the option on the run starts from white paper.
    host->result = SolidImage(64, 48, Qt::red);
    host->eraseOn = true;
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(host->result.pixel(3, 3), 0xFFFFFFFFu);
}

// A full run with an end report, as the batch starts its steps.
TEST_F(RuntimeTest, AReportingFullRunTellsHowItEndedOnce)
{
    std::vector<pq::EffectRunEnd> ends;
    // Gathers every end report in arrival order, to check that each run reports once.
    const auto told = [&ends](const pq::EffectRunEnd& end) { ends.push_back(end); };
    using Outcome = pq::EffectRunEnd::Outcome;
    {
        pq::ScopedEffectOverride o(200, FillRed);
        // The callback takes the place of the preview flag.
        pq::ProcessEffect(200, 0, 0, 0, 0, 0, told);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].outcome, Outcome::Done);
        // Told after the result was stored and the busy state ended.
        EXPECT_EQ(RgbAt(host->result, 0, 0), 0xFF0000u);
    }
    {
        pq::ScopedEffectOverride o(200, IntermediateThenWait);
        pq::ProcessEffect(200, 0, 0, 0, 0, 0, told);
        ASSERT_TRUE(pumpUntil([&] { return gate.entered(); }));
        // While the routine waits at the gate, no report for this run has arrived yet.
        EXPECT_EQ(ends.size(), 1u);
        // Cancelling through the shared fields ends the run with Cancelled.
        host->shared->cancel.request();
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[1].outcome, Outcome::Cancelled);
    }
    {
        pq::ScopedEffectOverride o(200, Throwing);
        pq::ProcessEffect(200, 0, 0, 0, 0, 0, told);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(ends.size(), 3u);
        EXPECT_EQ(ends[2].outcome, Outcome::Failed);
        // The report carries the bare exception text, without the effect-name prefix of the user
        // message.
        EXPECT_EQ(ends[2].message, "boom");
    }
    {
        // An effect number with no routine also ends as Failed.
        const pq::ScopedEffectOverride unbuilt(300, nullptr);
        pq::ProcessEffect(300, 0, 0, 0, 0, 0, told);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(ends.size(), 4u);
        EXPECT_EQ(ends[3].outcome, Outcome::Failed);
    }
    EXPECT_EQ(host->effectNumber, -1);
}

TEST_F(RuntimeTest, ARefusedReportingRunTellsAtOnce)
{
    // A null result makes ProcessEffect refuse the run.
    host->result = {};
    std::vector<pq::EffectRunEnd> ends;
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, [&ends](const pq::EffectRunEnd& end) { ends.push_back(end); });
    // The report arrives before ProcessEffect returns, and no worker is started.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, pq::EffectRunEnd::Outcome::Failed);
    EXPECT_EQ(ends[0].message, "No image loaded");
    EXPECT_EQ(pq::EffectWorkerCount(), 0);
}
