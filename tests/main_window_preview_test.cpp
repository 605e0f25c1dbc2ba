// The live preview against a running Apply, as the user meets it in the
// window: asking for a fresh preview (the contour options, the pane's zoom)
// or pressing the pane stops the full run the way Esc does, and the preview
// then runs; slider changes and the gallery's preview leave the run alone,
// and so does the contour colour window while a script sets the colour.
#include "app/main_window.h"
#include "app/panel_host.h"
#include "app/script_editor/script_editor.h"
#include "engine/runtime/effect_runtime.h"
#include "engine/runtime/effect_table.h"
#include "engine/runtime/progress.h"
#include "image_compare.h"
#include "ui/widgets/color_panel.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/contour_color_window.h"
#include "workspace/document_actions.h"
#include "workspace/effect_panel.h"
#include "workspace/gallery_part.h"
#include "workspace/preview_pane.h"
#include "workspace/preview_panel.h"

#include <QPlainTextEdit>
#include <QSlider>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "event_loop.h"
#include "main_window_fixture.h"

namespace {

using testimg::MakeSolid;
using testimg::Premul;
using testloop::ProcessUntil;

const gfx::Pixel kGrey = Premul(128, 128, 128);
const gfx::Pixel kBlue = Premul(0, 0, 255);

std::atomic<int> gPreviews{0};
std::atomic<bool> gApplying{false};

// A preview paints blue at once; a full run works until it is cancelled.
void BluePreviewEndlessApply(const gfx::Image&, gfx::Surface& dest, int, int, int, int, int, bool preview)
{
    if (preview) {
        dest.clearPixel(kBlue);
        ++gPreviews;
        return;
    }
    gApplying = true;
    for (;;) {
        pq::CheckCancellation();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class PreviewAgainstApply : public testwindow::MainWindowTest {
protected:
    void prepare() override { window->resize(1400, 900); }
    void started() override
    {
        gPreviews = 0;
        gApplying = false;
        ASSERT_TRUE(window->documentActions().showAsNewDocument(MakeSolid(400, 300, kGrey), 100));
        doc().addTexture = false;
        window->selectListedEffect(5, 0); // Mosaic
        ASSERT_EQ(doc().selectedEffect, 500);
        // The preview the choice asked for has run.
        ASSERT_TRUE(ProcessUntil([&] { return gPreviews > 0 && idle(); }));
    }

    bool idle() { return doc().runningEffect.load() == -1 && pq::EffectWorkerCount() == 0; }
    pq::PreviewPanel& preview() { return window->previewPanel(); }
    pq::PreviewPane& pane() { return *preview().pane(); }

    // Apply, held in the routine until something cancels it.
    void startApply()
    {
        gApplying = false;
        window->effectPanel().applyEffect();
        ASSERT_TRUE(ProcessUntil([] { return gApplying.load(); }));
        ASSERT_EQ(doc().runningEffect.load(), 500);
        pictureBefore = doc().resultImage;
        entriesBefore = doc().history->count();
        previewsBefore = gPreviews;
        blankPane();
    }

    // The run ended as a cancelled apply does: the picture it found stays,
    // saved once more as a step, and the busy state is over.
    void expectCancelledApply()
    {
        ASSERT_TRUE(ProcessUntil([&] { return doc().runningEffect.load() == -1; })) << "the apply still runs";
        EXPECT_TRUE(doc().resultImage.sameAs(pictureBefore));
        EXPECT_EQ(doc().history->count(), entriesBefore + 1);
        doc().history->waitForEncoding();
        const auto newest = doc().history->snapshotAt(0);
        ASSERT_TRUE(newest.has_value());
        EXPECT_TRUE(testimg::ImagesNear(pq::ImageHistory::decodeSnapshotImage(newest->displayData), pictureBefore, 2));
    }

    // A preview runs afterwards and reaches the pane.
    void expectPreviewThen()
    {
        ASSERT_TRUE(ProcessUntil([&] {
            const QImage shown = pane().bitmap();
            return gPreviews > previewsBefore && shown.pixel(shown.width() / 2, shown.height() / 2) == 0xFF0000FFu;
        }));
    }

    // White, so that the next preview shows.
    void blankPane()
    {
        QImage white(pq::PreviewPane::kSize, pq::PreviewPane::kSize, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        pane().setBitmap(white);
    }

    void esc() { window->commands().handleKey(Qt::Key_Escape, QString(), Qt::NoModifier, false, 0); }

    const pq::ScopedEffectOverride fake_{500, BluePreviewEndlessApply};
    gfx::Image pictureBefore;
    int entriesBefore = 0;
    int previewsBefore = 0;
};

} // namespace

TEST_F(PreviewAgainstApply, TheContourSwitchStopsTheApplyThenPreviews)
{
    startApply();
    window->effectPanel().contourSwitch()->click();
    EXPECT_TRUE(doc().drawContours.load());
    expectCancelledApply();
    expectPreviewThen();
}

TEST_F(PreviewAgainstApply, AContourColourStopsTheApplyThenPreviews)
{
    window->effectPanel().contourSwitch()->click();
    ASSERT_TRUE(ProcessUntil([&] { return !preview().timer().isActive() && idle(); }));
    startApply();
    // A new colour reported by the colour window (Apply hid it).
    window->effectPanel().contourColorWindow()->colorPanel->setColor(QColor(200, 40, 40));
    window->effectPanel().contourColorChanged();
    expectCancelledApply();
    EXPECT_EQ(doc().contourColor.load(), qRgb(200, 40, 40));
    expectPreviewThen();
}

TEST_F(PreviewAgainstApply, ZoomingThePaneStopsTheApplyThenPreviews)
{
    const std::vector<std::pair<const char*, std::function<void()>>> zooms = {
        {"wheel", [&] { emit pane().wheelTurned(120); }},
        {"zoom in", [&] { emit pane().zoomInClicked(); }},
        {"zoom out", [&] { emit pane().zoomOutClicked(); }},
        {"100 %", [&] { emit pane().zoomResetClicked(); }},
    };
    for (const auto& [name, zoom] : zooms) {
        SCOPED_TRACE(name);
        startApply();
        zoom();
        expectCancelledApply();
        expectPreviewThen();
        if (HasFailure())
            break;
    }
}

TEST_F(PreviewAgainstApply, PressingThePaneStopsTheApplyAndTheReleasePreviews)
{
    startApply();
    emit pane().mousePressed(Qt::LeftButton, QPointF(100, 100));
    expectCancelledApply();
    emit pane().mouseReleased(Qt::LeftButton, QPointF(100, 100));
    expectPreviewThen();
}

TEST_F(PreviewAgainstApply, ASliderChangePreviewsWithoutStoppingTheApply)
{
    startApply();
    QSlider* slider = window->effectPanel().sliders()[0];
    slider->setValue(slider->value() == slider->minimum() ? slider->maximum() : slider->minimum());
    expectPreviewThen();
    EXPECT_EQ(doc().runningEffect.load(), 500) << "the apply still runs";
    esc();
    expectCancelledApply();
}

TEST_F(PreviewAgainstApply, TheGalleryPreviewsAtOnceAndLeavesCancelAlone)
{
    // A new source from the gallery (refused during an Apply, but not during
    // a script, which Cancel would stop).
    window->gallery().addTile(MakeSolid(400, 300, Premul(9, 9, 9)), false, QString());
    doc().gallery.waitForWork();
    const uint64_t epoch = doc().shared->cancel.epoch();
    previewsBefore = gPreviews;
    blankPane();
    window->gallery().setAsSource(0);
    EXPECT_EQ(doc().shared->cancel.epoch(), epoch);
    EXPECT_FALSE(preview().timer().isActive()) << "started, not scheduled";
    EXPECT_GT(pq::EffectWorkerCount(), 0);
    expectPreviewThen();
}

TEST_F(PreviewAgainstApply, TheColourWindowDoesNotTakeBackAScriptsContourColour)
{
    window->effectPanel().contourSwitch()->click();
    ASSERT_TRUE(window->effectPanel().contourColorWindow()->isVisible());
    ASSERT_EQ(doc().contourColor.load(), 0xFF000000u);
    window->commands().run(QStringLiteral("scriptEditor"));
    auto* editor = qobject_cast<pq::ScriptEditor*>(window->panels().scriptEditor);
    ASSERT_NE(editor, nullptr);
    editor->memo()->setPlainText(QStringLiteral("CONTOUR ON #FF112233\nEFFECT Mosaic 10 10 10 10 10\n"));
    gApplying = false;
    editor->run();
    ASSERT_TRUE(ProcessUntil([] { return gApplying.load(); }));
    const uint64_t epoch = doc().shared->cancel.epoch();
    // What the window's poll does.
    window->effectPanel().contourColorChanged();
    EXPECT_EQ(doc().contourColor.load(), 0xFF112233u);
    EXPECT_EQ(window->effectPanel().contourPanelColor(), 0xFF112233u);
    EXPECT_EQ(doc().shared->cancel.epoch(), epoch) << "the script goes on";
    editor->cancel();
    ASSERT_TRUE(ProcessUntil([&] { return !editor->isRunning(); }));
}
