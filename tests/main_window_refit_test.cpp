// The picture follows the window: a window of another size or a resize
// fits it to the view again, undo and redo keep the zoom and centre it, and
// the zoom read-out tells the zoom shown, in every language.
#include "app/interface_languages.h"
#include "app/interface_zoom.h"
#include "app/manual_brush.h"
#include "app/main_window.h"
#include "app/document_panels.h"
#include "app/selector_panels.h"
#include "app/tool_bar.h"
#include "app/window_edges.h"
#include "app/window_geometry.h"
#include "gfx/codec.h"
#include "panels/brush_canvas.h"
#include "panels/brush_panel.h"
#include "image_compare.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"
#include "workspace/canvas_area.h"
#include "workspace/canvas_view.h"
#include "workspace/canvas_zoom.h"
#include "workspace/document_actions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "event_loop.h"
#include "main_window_fixture.h"

namespace {

using testloop::ProcessUntil;

// Fixture for checks of zoom and pan after window, interface and document changes. It reuses the
// main window fixture and opens its photos from files in its own temporary folder.
class Refit : public testwindow::MainWindowTest {
protected:
    void started() override
    {
        ASSERT_TRUE(dir.isValid());
        // With no minimum size, the shrinking resizes and the edge drag in these tests take effect
        // instead of being clamped.
        window->setMinimumSize(0, 0);
    }
    void TearDown() override
    {
        // A test may leave another language active; switching back before the base TearDown keeps
        // the next test in English.
        window->languages().switchLanguage(QStringLiteral("en"));
        MainWindowTest::TearDown();
    }

    // The photo goes through the real open path, not showAsNewDocument, so the zoom an opened
    // photo gets is what the tests see. The size in the file name keeps each photo in its own
    // file.
    void open(int w, int h)
    {
        const QString file = dir.filePath(QStringLiteral("photo_%1x%2.png").arg(w).arg(h));
        ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(w, h, 5), file, gfx::ImageFormat::Png, 80));
        ASSERT_TRUE(window->documentActions().openImageFile(file));
    }

    pq::CanvasArea& canvas() { return window->canvasArea(); }
    QString zoomText() { return window->toolBar().zoomLabel()->text(); }

    // The view a fit gives the current picture in the current viewport.
    pq::CanvasTransform fitted()
    {
        // The expected view is recomputed from the current viewport and result image each time it
        // is asked for, so it follows every resize.
        return pq::FitAndCenter(QSizeF(canvas().viewportSize()), doc().resultImage.size());
    }
    // The picture is fitted to the viewport it has now, and the read-out
    // says so.
    ::testing::AssertionResult isFitted()
    {
        const pq::CanvasTransform fit = fitted();
        // Zoom may differ by 1e-5 and pan by 1e-3 pixels, which absorbs float rounding but not a
        // view that was left unfitted.
        if (std::abs(doc().zoom - fit.zoom) > 1e-5f)
            return ::testing::AssertionFailure() << "zoom " << doc().zoom << ", fit " << fit.zoom;
        if (std::abs(doc().pan.x() - fit.pan.x()) > 1e-3 || std::abs(doc().pan.y() - fit.pan.y()) > 1e-3)
            return ::testing::AssertionFailure() << "pan " << doc().pan.x() << "," << doc().pan.y();
        // The read-out must be ZoomPercent of the fitted zoom followed by "%" with no space, as in
        // "100%".
        const QString shown = QString::number(pq::ZoomPercent(fit.zoom)) + QStringLiteral("%");
        if (zoomText() != shown)
            return ::testing::AssertionFailure() << "read-out " << zoomText().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The zoom and its read-out are those before the step, the picture is
    // centred at that zoom, and the canvas is that of the picture shown.
    ::testing::AssertionResult keptAndCentred(float zoom, const QString& readOut)
    {
        const QSize image = doc().resultImage.size();
        const QSize view = canvas().viewportSize();
        // The zoom is compared exactly, because a kept zoom must be the very value from before the
        // step, not one computed again.
        if (doc().zoom != zoom)
            return ::testing::AssertionFailure() << "zoom " << doc().zoom << ", was " << zoom;
        if (zoomText() != readOut)
            return ::testing::AssertionFailure() << "read-out " << zoomText().toStdString();
        const QPointF centred = pq::CenteredPan(QSizeF(view), image, doc().zoom);
        if (std::abs(doc().pan.x() - centred.x()) > 1e-3 || std::abs(doc().pan.y() - centred.y()) > 1e-3)
            return ::testing::AssertionFailure() << "pan " << doc().pan.x() << "," << doc().pan.y();
        const QSize canvasSize = canvas().canvasView()->canvasSize;
        // The canvas widget must already have the size PaintBoxSize gives for this image and zoom,
        // so a stale canvas from the previous picture fails here.
        if (canvasSize != pq::PaintBoxSize(image, doc().zoom, view))
            return ::testing::AssertionFailure() << "canvas " << canvasSize.width() << "x" << canvasSize.height();
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir;
};

TEST_F(Refit, ANewWindowSizeFitsThePictureAMoveDoesNot)
{
    open(1200, 900);
    // A 1200x900 photo opens at zoom 1.0, so any later change of zoom comes from a refit.
    ASSERT_FLOAT_EQ(doc().zoom, 1.0f) << "an opened photo shows at 100 %";
    const QRect start = window->geometry();

    // Both a smaller and a larger window refit, so fitting is not limited to shrinking.
    window->resize(start.width() - 150, start.height() - 100);
    EXPECT_TRUE(isFitted()) << "smaller";
    window->resize(start.width() - 20, start.height() - 10);
    EXPECT_TRUE(isFitted()) << "larger";

    // The same size at another place keeps the user's zoom.
    canvas().zoomIn();
    const float zoomed = doc().zoom;
    // Move, then a setGeometry with the same size: a geometry change without a size change must
    // keep the user's zoom.
    window->move(window->pos() + QPoint(30, 20));
    window->setGeometry(QRect(window->pos(), window->size()));
    EXPECT_FLOAT_EQ(doc().zoom, zoomed);
}

TEST_F(Refit, RestoreMaximiseAndAnEdgeDragFitThePicture)
{
    open(1600, 1000);
    // The window starts maximised to the work area, so the first toggle restores it.
    ASSERT_TRUE(window->maximizedToWorkArea());
    window->toggleMaximized(); // restore
    ASSERT_FALSE(window->maximizedToWorkArea());
    EXPECT_TRUE(isFitted()) << "restored";

    // Zooming in first makes a refit on maximise visible as a change of zoom.
    canvas().zoomIn();
    window->toggleMaximized();
    ASSERT_TRUE(window->maximizedToWorkArea());
    EXPECT_TRUE(isFitted()) << "maximised";

    window->toggleMaximized();
    canvas().zoomIn();
    window->setMinimumSize(0, 0); // a drag stops at the minimum width
    QWidget* right = window->edges().strip(pq::ResizeTag::Right);
    ASSERT_TRUE(right->isVisible());
    // Press, move and release all carry the same local position, so the 120-pixel narrowing can
    // only come from the global positions of the events.
    const QPoint from = right->mapToGlobal(QPoint(2, 10));
    const QPointF local = right->mapFromGlobal(from);
    const QSize before = window->size();
    QMouseEvent press(QEvent::MouseButtonPress, local, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(right, &press);
    QMouseEvent move(QEvent::MouseMove, local, QPointF(from - QPoint(120, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(right, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(from - QPoint(120, 0)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(right, &release);
    ASSERT_EQ(window->width(), before.width() - 120);
    EXPECT_TRUE(isFitted()) << "edge dragged";
}

TEST_F(Refit, AnotherInterfaceSizeFitsThePictureToTheViewItLeaves)
{
    open(1600, 1000);
    for (const float zoom : {0.5f, 1.5f, 0.93f}) {
        // Each interface zoom changes the space left for the view; processing events lets the
        // layout settle before the check.
        window->zoom().apply(zoom, false);
        QCoreApplication::processEvents();
        EXPECT_TRUE(isFitted()) << zoom;
    }
}

TEST_F(Refit, UndoAndRedoOfAnotherSizeKeepTheZoomAndCentreThePicture)
{
    open(800, 600);
    const QSize photo = doc().resultImage.size();
    // Solid wood round a transparent opening.
    const gfx::Image frame = testimg::MakeImage(300, 300, [](int x, int y) {
        return QRect(60, 60, 180, 180).contains(x, y) ? gfx::Pixel(0) : testimg::Premul(90, 60, 30);
    });
    window->selectorPanels().frameChosen(frame, 20, 0xFFFFFFFF);
    // The framed result has a new size; the wait, up to 20 s, ends only when that size has arrived
    // and no background work is left.
    ASSERT_TRUE(ProcessUntil(
        [&] { return doc().resultImage.size() != photo && !doc().isBackgroundWorkRunning(); }, 20000));
    EXPECT_TRUE(isFitted()) << "framed";

    canvas().zoomIn();
    const float framedZoom = doc().zoom;
    const QString framedText = zoomText();
    // The zoom must differ from the fitted one; otherwise a refit could not be told apart from a
    // kept zoom.
    ASSERT_NE(framedText, QString::number(pq::ZoomPercent(fitted().zoom)) + QStringLiteral("%"));
    window->documentActions().undo();
    ASSERT_EQ(doc().resultImage.size(), photo);
    EXPECT_TRUE(keptAndCentred(framedZoom, framedText)) << "frame undone";
    window->documentActions().redo();
    ASSERT_NE(doc().resultImage.size(), photo);
    EXPECT_TRUE(keptAndCentred(framedZoom, framedText)) << "frame redone";

    window->documentActions().undo();
    canvas().zoomOut();
    canvas().zoomOut();
    const float zoom = doc().zoom;
    const QString text = zoomText();
    // Rotating 800x600 left gives 600x800, another size, so undo and redo change the image size
    // without a frame.
    window->commands().run(QStringLiteral("rotateLeft"));
    ASSERT_EQ(doc().resultImage.size(), photo.transposed());
    window->documentActions().undo();
    ASSERT_EQ(doc().resultImage.size(), photo);
    EXPECT_TRUE(keptAndCentred(zoom, text)) << "rotation undone";
    window->documentActions().redo();
    ASSERT_EQ(doc().resultImage.size(), photo.transposed());
    EXPECT_TRUE(keptAndCentred(zoom, text)) << "rotation redone";
}

// With the manual brush open the view stays as it is; the brush takes the
// image of the step.
TEST_F(Refit, UndoWithTheBrushOpenKeepsTheViewAndBindsTheBrush)
{
    open(800, 600);
    window->commands().run(QStringLiteral("rotateLeft"));
    canvas().zoomIn();
    window->manualBrush().open();
    pq::BrushPanel* brush = window->manualBrush().panel();
    ASSERT_NE(brush, nullptr);
    // The pan is moved by (35, -20) so that any centring on undo would show up as a different pan.
    doc().pan += QPointF(35, -20);
    const float zoom = doc().zoom;
    const QPointF pan = doc().pan;
    window->documentActions().undo();
    ASSERT_EQ(doc().resultImage.size(), QSize(800, 600));
    EXPECT_FLOAT_EQ(doc().zoom, zoom);
    EXPECT_EQ(doc().pan, pan) << "not centred";
    // The brush mask takes the size of the undone 800x600 image, not that of the rotated one.
    EXPECT_EQ(brush->mask().imageSize(), QSize(800, 600));
}

TEST_F(Refit, UndoOfAStepOfTheSameSizeKeepsTheZoom)
{
    open(800, 600);
    canvas().fitToView();
    // A second step of the same size.
    doc().resultImage = testimg::MakeNoise(800, 600, 9);
    doc().history->save(doc().resultImage, doc().sourceImage);
    canvas().zoomIn();
    canvas().zoomIn();
    const float zoomed = doc().zoom;
    window->documentActions().undo();
    EXPECT_FLOAT_EQ(doc().zoom, zoomed);
    // The zoom is kept, but the pan is still centred at that zoom.
    const QPointF centred = pq::CenteredPan(QSizeF(canvas().viewportSize()), QSize(800, 600), zoomed);
    EXPECT_NEAR(doc().pan.x(), centred.x(), 1e-3);
    EXPECT_NEAR(doc().pan.y(), centred.y(), 1e-3);
}

TEST_F(Refit, AResizedImageIsFittedToTheView)
{
    open(800, 600);
    // Enlarging to 2400x1800 and shrinking to 100x75 both leave the picture fitted to the view.
    window->documentPanels().resizeDocument(2400, 1800);
    ASSERT_EQ(doc().resultImage.size(), QSize(2400, 1800));
    EXPECT_TRUE(isFitted()) << "enlarged";
    window->documentPanels().resizeDocument(100, 75);
    ASSERT_EQ(doc().resultImage.size(), QSize(100, 75));
    EXPECT_TRUE(isFitted()) << "shrunk";
}

TEST_F(Refit, TheReadOutShowsTheFittedZoomOfALargePhoto)
{
    open(2560, 1600);
    EXPECT_EQ(zoomText(), QStringLiteral("100%"));
    // Opened at 100%, a 2560x1600 photo is pushed below zoom 1 by a window only 40 pixels smaller
    // each way.
    window->resize(window->width() - 40, window->height() - 40);
    ASSERT_LT(doc().zoom, 1.0f);
    EXPECT_TRUE(isFitted());
    EXPECT_NE(zoomText(), QStringLiteral("100%"));
}

TEST_F(Refit, ALanguageSwitchKeepsTheReadOutAndTheSplitHintTrue)
{
    open(1200, 900);
    pq::IconButton* split = window->toolBar().button(QStringLiteral("splitView"));
    window->languages().switchLanguage(QStringLiteral("fr"));
    const QString frenchOn = pq::Translate(QStringLiteral("Split view on"));
    const QString frenchOff = pq::Translate(QStringLiteral("Split view off"));
    // If French had no translation for these strings, the tooltip checks below would pass in
    // English and prove nothing.
    ASSERT_NE(frenchOff, QStringLiteral("Split view off"));
    EXPECT_EQ(split->toolTip(), frenchOn);

    canvas().toggleSplitView();
    EXPECT_EQ(split->toolTip(), frenchOff) << "the toggle keeps the language";
    canvas().toggleSplitView();
    EXPECT_EQ(split->toolTip(), frenchOn);

    // Zoomed and split since the last switch: the next one shows both as
    // they are, not as they were recorded. The window is wider than any
    // language's least width, so the switch does not resize it (the test
    // screen is narrower than that).
    window->resize(1400, 900);
    // The resize may reach the window only after events are handled, so the test waits until the
    // width is 1400.
    ASSERT_TRUE(ProcessUntil([&] { return window->width() == 1400; }));
    canvas().fitToView();
    canvas().zoomIn();
    canvas().toggleSplitView();
    // The read-out is taken after the zoom and the split change, so the switch must show the
    // current state, not one recorded earlier.
    const QString zoomed = QString::number(pq::ZoomPercent(doc().zoom)) + QStringLiteral("%");
    ASSERT_EQ(zoomText(), zoomed);
    window->languages().switchLanguage(QStringLiteral("de"));
    EXPECT_EQ(zoomText(), zoomed);
    EXPECT_EQ(split->toolTip(), pq::Translate(QStringLiteral("Split view off")));
    window->languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(zoomText(), zoomed);
    EXPECT_EQ(split->toolTip(), QStringLiteral("Split view off"));
}

} // namespace
