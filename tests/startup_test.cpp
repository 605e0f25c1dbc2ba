/*
 * Checks the startup helpers on plain inputs: error wording, room for toolkit threads, the image
 * argument, the update-check draw, interface zoom and window geometry. Then it drives a real
 * MainWindow through showing, closing, shutting down, resetting, the progress bar, overlay panels
 * and the startup texture. WindowFixture swaps the yes/no dialog for a lambda that records each
 * question and returns the current answer, so tests script replies and count questions. Window
 * tests run the Qt event loop through ProcessUntil and Settle until the awaited state holds.
 * Queued calls stand in for background workers handing back to the UI thread.
 */
#include "app/main_window.h"
#include "app/left_panel.h"
#include "app/main_menu.h"
#include "app/panel_host.h"
#include "app/title_bar.h"
#include "app/tool_bar.h"
#include "panels/overlay_host.h"
#include "workspace/canvas_area.h"
#include "workspace/document_actions.h"
#include "workspace/effect_lists.h"
#include "workspace/effect_panel.h"
#include "workspace/preview_panel.h"
#include "app/startup.h"
#include "ui/widgets/expander.h"
#include "workspace/drop_zone.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "event_loop.h"
#include "refused_thread_starts.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using testloop::ProcessUntil;

// Serves what is queued so far and a pending initialisation tick: anything
// a show set off has happened once this returns.
void Settle(const pq::MainWindow& w)
{
    // Queued calls run in the order they are posted, so once this lambda has run, everything
    // queued before it has run too.
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&] { reached = true; }, Qt::QueuedConnection);
    // A failed ASSERT here only leaves Settle; the calling test goes on, marked as failed.
    ASSERT_TRUE(ProcessUntil([&] { return reached && !w.initializationPending(); }));
}

QString WritePhoto(const QTemporaryDir& dir, const char* name)
{
    // Writes a 64×48 gradient into the temporary directory; QImage::save picks the format from the
    // file suffix. A failed save is reported, but the path is still returned.
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return path;
}

// A main window with a scripted answer to every question.
struct WindowFixture {
    // The default command line holds only the program name, so no startup image is loaded.
    explicit WindowFixture(QStringList commandLine = {QStringLiteral("pastelloquin")})
    {
        window.commandLine = std::move(commandLine);
        // The lambda reads answer when asked, so a test can change its reply between questions. It
        // captures this, so it is only valid while the fixture lives.
        window.dialogs().askYesNo = [this](const QString& text) {
            questions << text;
            return answer;
        };
    }
    void showAndInitialise()
    {
        window.show();
        // Waits until the window reports itself initialised after its first show.
        ASSERT_TRUE(ProcessUntil([&] { return window.initialized; }));
    }
    pq::MainWindow window;
    QStringList questions;
    bool answer = true;
};

TEST(StartupText, ErrorMessageHasTheFixedWording)
{
    // The wording must match exactly, including both CRLF pairs.
    EXPECT_EQ(pq::StartupErrorText(QStringLiteral("out of memory")),
              QStringLiteral("Pastelloquin startup error: out of memory\r\n\r\nThe application will now exit."));
}

// The first show needs room for the toolkit's own threads: without it the
// program ends with its message before showing anything.
TEST(StartupThreads, TheFirstShowNeedsRoomForTheToolkitsThreads)
{
    pqtest::RefusedThreadStarts limit(pqtest::EveryStart);
    // One start fewer than kToolkitThreadsAtFirstShow leaves no room, and exactly that many is
    // enough, which pins the threshold.
    limit.limitTo(pq::kToolkitThreadsAtFirstShow - 1);
    EXPECT_FALSE(pq::RoomForToolkitThreads());
    limit.limitTo(pq::kToolkitThreadsAtFirstShow);
    EXPECT_TRUE(pq::RoomForToolkitThreads());
}

TEST(StartupArguments, FirstArgumentMustNameAnExistingFile)
{
    QTemporaryDir dir;
    const QString photo = WritePhoto(dir, "photo.png");
    // Only the argument after the program name counts. It must be an existing file, not a missing
    // path or a directory, and a "-psn_…" argument gives nothing even if a photo follows it.
    EXPECT_EQ(pq::StartupImageArgument({QStringLiteral("prog")}), QString());
    EXPECT_EQ(pq::StartupImageArgument({QStringLiteral("prog"), photo}), photo);
    EXPECT_EQ(pq::StartupImageArgument({QStringLiteral("prog"), photo + QStringLiteral(".missing")}), QString());
    EXPECT_EQ(pq::StartupImageArgument({QStringLiteral("prog"), dir.path()}), QString());
    EXPECT_EQ(pq::StartupImageArgument({QStringLiteral("prog"), QStringLiteral("-psn_0_12345"), photo}), QString());
    // Only the first argument counts.
    EXPECT_EQ(pq::StartupImageArgument({QStringLiteral("prog"), QStringLiteral("nothing"), photo}), QString());
}

TEST(StartupChoices, UpdateCheckRunsOnOneDrawInTen)
{
    // Exactly 10 of the draws 0..99 run the check, with 89 refusing and 90 running it. Each draw
    // from StartupUpdateDraw must fall in 0..99.
    int runs = 0;
    for (int draw = 0; draw < 100; ++draw)
        runs += pq::DrawRunsUpdateCheck(draw) ? 1 : 0;
    EXPECT_EQ(runs, 10);
    EXPECT_FALSE(pq::DrawRunsUpdateCheck(89));
    EXPECT_TRUE(pq::DrawRunsUpdateCheck(90));
    for (int i = 0; i < 50; ++i) {
        const int draw = pq::StartupUpdateDraw();
        EXPECT_GE(draw, 0);
        EXPECT_LE(draw, 99);
    }
}

TEST(StartupChoices, InterfaceZoomAtFirstShow)
{
    // The text is read as a percentage: 300 gives 1.5 and 20 gives 0.5 (the two limits), 125 gives
    // 1.25, text that is not a number gives 1.0, and empty text keeps the given 0.8.
    EXPECT_FLOAT_EQ(pq::UIZoomAtFirstShow(QStringLiteral("300"), 0.8f), 1.5f);
    EXPECT_FLOAT_EQ(pq::UIZoomAtFirstShow(QStringLiteral("20"), 0.8f), 0.5f);
    EXPECT_FLOAT_EQ(pq::UIZoomAtFirstShow(QStringLiteral("abc"), 0.8f), 1.0f);
    EXPECT_FLOAT_EQ(pq::UIZoomAtFirstShow(QStringLiteral("125"), 0.8f), 1.25f);
    EXPECT_FLOAT_EQ(pq::UIZoomAtFirstShow(QString(), 0.8f), 0.8f);
    // The automatic zoom is (work height − 16) / 1150: 1040 gives 1024 / 1150 ≈ 0.89. 2160 is held
    // at 1.0, 500 gives 484 / 1150, which is raised to 0.5, and an empty rectangle gives 1.0.
    EXPECT_FLOAT_EQ(pq::ComputeAutoUiZoom(QRect(0, 0, 1920, 1040)), float((1040.0 - 16) / 1150));
    EXPECT_FLOAT_EQ(pq::ComputeAutoUiZoom(QRect(0, 0, 3840, 2160)), 1.0f);
    EXPECT_FLOAT_EQ(pq::ComputeAutoUiZoom(QRect(0, 0, 800, 500)), 0.5f);
    EXPECT_FLOAT_EQ(pq::ComputeAutoUiZoom(QRect()), 1.0f);
}

TEST(StartupGeometry, WindowIsCentredAndRestoreRectFitsTheWorkArea)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect work(0, 0, 1920, 1040);
    // 98 % of the screen (Round(1881.6), Round(1058.4)), centred in the work
    // area with a truncating division.
    EXPECT_EQ(pq::InitialWindowRect(screen, work), QRect(19, -9, 1882, 1058));
    // 90 % of the 1920×1040 work area is 1728×936, centred at ((1920 − 1728) / 2, (1040 − 936) /
    // 2) = (96, 52). In the small case, 90 % of 1100 is 990, raised to the minimum 1080; 630 is
    // raised to 768 and then capped at 700.
    const QRect restore = pq::RestoreRectForWorkArea(work, QSize(1080, 768));
    EXPECT_EQ(restore.size(), QSize(1728, 936));
    EXPECT_EQ(restore.topLeft(), QPoint(96, 52));
    // A small work area: the minimum size wins, capped by the area.
    EXPECT_EQ(pq::RestoreRectForWorkArea(QRect(0, 0, 1100, 700), QSize(1080, 768)).size(), QSize(1080, 700));
}

TEST(MainWindowStartup, FirstShowWorkRunsOnce)
{
    QTemporaryDir dir;
    const QString photo = WritePhoto(dir, "first.png");
    WindowFixture f({QStringLiteral("pastelloquin"), photo});
    pq::MainWindow& w = f.window;
    // The title is already set before the first show.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("  Pastelloquin 4.40"));
    f.showAndInitialise();
    // The startup image loads after initialisation, so the test waits until it shows as a result.
    ASSERT_TRUE(ProcessUntil([&] { return !w.document().resultImage.isNull(); }));

    EXPECT_EQ(w.initializationRuns, 1);
    EXPECT_EQ(w.startupImageLoads, 1);
    EXPECT_TRUE(w.maximizedToWorkArea());
    EXPECT_EQ(w.document().sourceFileName, photo);
    EXPECT_FALSE(w.document().unsavedChanges);
    EXPECT_FALSE(w.canvasArea().dropZone()->isVisible());
    // Watercolor selected with its sliders and the Painting family open.
    EXPECT_EQ(w.document().selectedEffect, 300);
    EXPECT_EQ(w.effectLists().list(3)->currentRow(), 0);
    EXPECT_TRUE(w.effectLists().expander(3)->isExpanded());
    EXPECT_FALSE(w.effectLists().expander(1)->isExpanded());
    // Expected starting values of the five sliders for the selected effect.
    const int defaults[5] = {30, 40, 40, 100, 20};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(w.effectPanel().sliders()[k]->value(), defaults[k]);
    ASSERT_NE(w.effectLists().findChild<QWidget*>(QStringLiteral("effectAccentBar")), nullptr);
    EXPECT_TRUE(w.effectLists().findChild<QWidget*>(QStringLiteral("effectAccentBar"))->isVisibleTo(&w));

    // The user tunes a slider, then minimises and restores the window:
    // Qt shows it again, which must neither reload nor reset anything.
    w.effectPanel().sliders()[0]->setValue(85);
    w.document().params[3][0].value1 = 85;
    // An unchanged generation after re-showing shows the document was not reloaded.
    const uint64_t generation = w.document().documentGeneration();
    // Each change of window state is settled before the next, so any work a show triggers has run
    // before the checks.
    w.showMinimized();
    Settle(w);
    w.hide();
    Settle(w);
    w.showNormal();
    Settle(w);
    EXPECT_EQ(w.initializationRuns, 1);
    EXPECT_EQ(w.startupImageLoads, 1);
    EXPECT_EQ(w.document().documentGeneration(), generation);
    EXPECT_EQ(w.effectPanel().sliders()[0]->value(), 85);
    EXPECT_EQ(w.document().params[3][0].value1, 85);
    EXPECT_TRUE(f.questions.isEmpty());
}

TEST(MainWindowStartup, IgnoredArgumentsLeaveTheWorkspaceEmpty)
{
    // The "-psn_…" argument is ignored, so nothing loads and the empty workspace's drop zone stays
    // up.
    WindowFixture f({QStringLiteral("pastelloquin"), QStringLiteral("-psn_0_4711")});
    f.showAndInitialise();
    Settle(f.window);
    EXPECT_EQ(f.window.startupImageLoads, 0);
    EXPECT_TRUE(f.window.document().resultImage.isNull());
    EXPECT_TRUE(f.window.canvasArea().dropZone()->isVisible());
}

TEST(MainWindowStartup, ConfirmOverwriteAsksOnlyForExistingFiles)
{
    QTemporaryDir dir;
    const QString existing = WritePhoto(dir, "keep.png");
    WindowFixture f;
    // With the answer set to No, a new file is allowed without asking, while an existing one asks
    // once with its file name and returns the refusal.
    f.answer = false;
    EXPECT_TRUE(f.window.dialogs().confirmOverwrite(dir.filePath(QStringLiteral("new.png"))));
    EXPECT_TRUE(f.questions.isEmpty());
    EXPECT_FALSE(f.window.dialogs().confirmOverwrite(existing));
    ASSERT_EQ(f.questions.size(), 1);
    EXPECT_EQ(f.questions[0], QStringLiteral("The file \"keep.png\" already exists. Replace it?"));
}

TEST(MainWindowClosing, UnsavedChangesAskBeforeClosing)
{
    QTemporaryDir dir;
    WindowFixture f({QStringLiteral("pastelloquin"), WritePhoto(dir, "a.png")});
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    ASSERT_TRUE(ProcessUntil([&] { return !w.document().resultImage.isNull(); }));
    w.document().unsavedChanges = true;
    // The cancel epoch is noted so the test can see whether closing cancelled anything.
    const uint64_t cancelEpoch = w.document().shared->cancel.epoch();

    // Declining keeps the window open and cancels nothing.
    f.answer = false;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(f.questions.size(), 1);
    EXPECT_EQ(f.questions[0], QStringLiteral("There are unsaved changes.\nExit anyway?"));
    EXPECT_EQ(w.document().shared->cancel.epoch(), cancelEpoch) << "No leaves Cancel untouched";

    // Yes while an effect is applying: refused and remembered.
    f.answer = true;
    // While an effect is marked as running, Yes still refuses the close, but it bumps the cancel
    // epoch and remembers the request.
    w.document().runningEffect = 300;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_GT(w.document().shared->cancel.epoch(), cancelEpoch);
    EXPECT_TRUE(w.document().closeRequested);

    // The run ends: the deferred close closes without asking again.
    w.document().runningEffect = -1;
    // Once no effect is running, honorDeferredClose closes the window without a third question, so
    // the count stays at 2, and clears the request.
    w.document().honorDeferredClose();
    EXPECT_EQ(f.questions.size(), 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.document().closeRequested);
}

TEST(MainWindowClosing, NoQuestionWithoutAResult)
{
    // No image was loaded, so there is no result to lose and the close goes through without a
    // question despite the flag.
    WindowFixture f;
    f.showAndInitialise();
    f.window.document().unsavedChanges = true;
    EXPECT_TRUE(f.window.close());
    EXPECT_TRUE(f.questions.isEmpty());
}

TEST(MainWindowClosing, FrameWorkerEndingPerformsTheDeferredClose)
{
    WindowFixture f;
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    // A running background worker makes close() refuse and remember the request.
    w.document().beginBackgroundWorker();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.document().closeRequested);
    // The worker hands back through a queued call to the UI thread.
    std::thread worker([&w] {
        // endBackgroundWorker runs on the UI thread through the queued call; ProcessUntil pumps
        // events until the deferred close hides the window.
        QMetaObject::invokeMethod(&w, [&w] { w.document().endBackgroundWorker(); }, Qt::QueuedConnection);
    });
    worker.join();
    ASSERT_TRUE(ProcessUntil([&] { return !w.isVisible(); }));
    EXPECT_EQ(w.document().backgroundWorkers.load(), 0);
}

TEST(MainWindowShutdown, WaitsForWorkersAndFreesOnlyWhenTheyAreDone)
{
    QTemporaryDir dir;
    {
        WindowFixture f({QStringLiteral("pastelloquin"), WritePhoto(dir, "b.png")});
        pq::MainWindow& w = f.window;
        f.showAndInitialise();
        ASSERT_TRUE(ProcessUntil([&] { return !w.document().resultImage.isNull(); }));
        // A worker that never ends: after the wait nothing it shares is freed.
        w.document().beginBackgroundWorker();
        w.shutdownWaitMs = 50;
        const uint64_t epoch = w.document().shared->cancel.epoch();
        EXPECT_FALSE(w.shutDown());
        EXPECT_GT(w.document().shared->cancel.epoch(), epoch);
        EXPECT_FALSE(w.document().resultImage.isNull());
        EXPECT_FALSE(w.timersRunning());
    }
    {
        WindowFixture f({QStringLiteral("pastelloquin"), WritePhoto(dir, "c.png")});
        pq::MainWindow& w = f.window;
        f.showAndInitialise();
        ASSERT_TRUE(ProcessUntil([&] { return !w.document().resultImage.isNull(); }));
        // A worker that hands back while the shut-down waits; the wait is
        // far longer than any descheduling, so it ends by the hand-back.
        w.shutdownWaitMs = 600000;
        w.document().beginBackgroundWorker();
        std::thread worker([&w] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            QMetaObject::invokeMethod(&w, [&w] { w.document().endBackgroundWorker(); }, Qt::QueuedConnection);
        });
        const bool done = w.shutDown();
        worker.join();
        EXPECT_TRUE(done);
        EXPECT_TRUE(w.document().resultImage.isNull());
        EXPECT_TRUE(w.document().sourceImage.isNull());
    }
}

TEST(MainWindowReset, FullResetFromTheWindow)
{
    QTemporaryDir dir;
    WindowFixture f({QStringLiteral("pastelloquin"), WritePhoto(dir, "d.png")});
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    ASSERT_TRUE(ProcessUntil([&] { return !w.document().resultImage.isNull(); }));
    // Selects another effect and opens the gallery, so the reset has something to undo.
    w.selectListedEffect(2, 1); // Stippling
    EXPECT_FALSE(w.effectPanel().sliders()[1]->isEnabled()); // Stippling has one slider
    w.canvasArea().toggleGallery();

    f.answer = false;
    // Declining keeps the result image.
    EXPECT_EQ(w.fullReset(), pq::Document::ResetResult::Declined);
    EXPECT_EQ(f.questions.value(0), QStringLiteral("Do you wish to do a full reset?"));
    EXPECT_FALSE(w.document().resultImage.isNull());

    w.document().runningEffect = 300;
    // While an effect runs, the reset reports Busy without asking, so the question count stays at
    // 1.
    EXPECT_EQ(w.fullReset(), pq::Document::ResetResult::Busy);
    EXPECT_EQ(f.questions.size(), 1);
    w.document().runningEffect = -1;

    f.answer = true;
    // An accepted reset clears the image, shows the drop zone, and brings back the startup effect
    // selection and its slider states.
    EXPECT_EQ(w.fullReset(), pq::Document::ResetResult::Done);
    EXPECT_TRUE(w.document().resultImage.isNull());
    EXPECT_TRUE(w.canvasArea().dropZone()->isVisible());
    EXPECT_EQ(w.document().selectedEffect, 300);
    EXPECT_EQ(w.effectLists().list(3)->currentRow(), 0);
    EXPECT_EQ(w.effectLists().list(2)->currentRow(), -1);
    EXPECT_TRUE(w.effectPanel().sliders()[4]->isEnabled());
    EXPECT_EQ(w.effectPanel().sliders()[3]->value(), 100);
}

} // namespace

namespace {

TEST(MainWindowProgress, BarShowsARunAndHidesAtItsEnd)
{
    WindowFixture f;
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    QWidget* bar = w.titleBar().progressBar();
    // A run is working: the clean-up tick leaves its bar alone.
    w.document().runningEffect = 200;
    // Expected bar width for 60 %: the parent's width less 170, times 60 / 100; a parent 1000 wide
    // gives 498. The width is awaited through the event loop instead of being read at once.
    const int target = (bar->parentWidget()->width() - 170) * 60 / 100;
    w.titleBar().updateProgressBar(60);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(w.titleBar().shownProgress(), 60);
    ASSERT_TRUE(ProcessUntil([&] { return bar->width() == target; }));
    EXPECT_TRUE(w.titleBar().progressLabel()->isVisible());
    EXPECT_EQ(w.titleBar().progressLabel()->text(), QStringLiteral("60%"));

    // Scripts report elsewhere: even the end value is ignored then.
    w.document().scriptRunning = true;
    // While a script runs, even 101 leaves the bar showing.
    w.titleBar().updateProgressBar(101);
    EXPECT_TRUE(bar->isVisible());
    w.document().scriptRunning = false;

    // 101 ends the run: the bar is hidden with width 0, shownProgress is −1 and the label is
    // hidden.
    w.titleBar().updateProgressBar(101);
    w.document().runningEffect = -1;
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->width(), 0);
    EXPECT_EQ(w.titleBar().shownProgress(), -1);
    EXPECT_FALSE(w.titleBar().progressLabel()->isVisible());
    // A short bar shows no percentage.
    w.titleBar().updateProgressBar(1);
    // 1 % makes a bar too short to carry its percentage label.
    EXPECT_FALSE(w.titleBar().progressLabel()->isVisible());
}

} // namespace

#include "panels/overlay_host.h"

namespace {

TEST(MainWindowOverlay, PanelsOpenCentredOverABackdropAndAreFreedOnClose)
{
    WindowFixture f;
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    QPointer<QWidget> panel = new QWidget;
    panel->resize(300, 200);
    w.panels().showOverlayPanel(panel);
    pq::OverlayHost* overlay = w.panels().overlay();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->hasBackdrop());
    EXPECT_EQ(panel->parentWidget(), overlay);
    // The panel is reparented into the overlay and centred on it.
    EXPECT_EQ(panel->geometry().center(), overlay->rect().center());

    // Closing the overlay clears this flag.
    w.document().reopenScriptEditorAfterLUT = true;
    w.panels().closeOverlay();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(w.document().reopenScriptEditorAfterLUT);
}

} // namespace

#include "engine/repository/image_repository.h"

namespace {

TEST(MainWindowStartup, StartupTextureComesFromTheRepository)
{
    // The repository is shared by every test, so the built-in images are installed only if nothing
    // loaded it yet.
    if (!pq::Repository().loaded())
        pq::Repository().install(pq::DecodeBuiltInImages());
    ASSERT_GT(pq::Repository().textureList.size(), 1u);
    WindowFixture f;
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    // The first show takes the startup texture from the repository's list and leaves nothing
    // pending.
    EXPECT_TRUE(w.document().texture.image.sameAs(pq::Repository().textureList[1].image));
    EXPECT_FALSE(w.defaultTexturePending);

    // After a full reset nothing is laid until a texture is chosen again,
    // even when the repository reports late.
    f.answer = true;
    // After a full reset, even a late repositoryLoaded call leaves the texture empty.
    ASSERT_EQ(w.fullReset(), pq::Document::ResetResult::Done);
    w.repositoryLoaded();
    EXPECT_TRUE(w.document().texture.image.isNull());
}

TEST(MainWindowStartup, ALateRepositoryStillGivesTheStartupTexture)
{
    WindowFixture f;
    pq::MainWindow& w = f.window;
    f.showAndInitialise();
    // As if the tick had run before the images were installed.
    w.document().texture.image = {};
    w.defaultTexturePending = true;
    if (!pq::Repository().loaded())
        pq::Repository().install(pq::DecodeBuiltInImages());
    // repositoryLoaded fills in the pending texture and clears the pending flag.
    w.repositoryLoaded();
    EXPECT_FALSE(w.document().texture.image.isNull());
    EXPECT_FALSE(w.defaultTexturePending);
}

} // namespace
