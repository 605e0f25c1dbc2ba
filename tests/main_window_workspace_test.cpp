// The workspace as a user drives it: choosing an effect and its sliders,
// preview and apply, opening, dropping and saving files, the canvas view,
// the split view, undo, redo and auto-enhance.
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
#include "ui/widgets/icon_button.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/auto_enhance_command.h"
#include "engine/runtime/effect_runtime.h"
#include "engine/lut/lut_choice.h"
#include "gfx/codec.h"
#include "image_compare.h"
#include "platform/ui_bridge.h"
#include "workspace/canvas_view.h"
#include "workspace/canvas_zoom.h"
#include "workspace/drop_zone.h"
#include "workspace/preview_pane.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "caption_fit_checks.h"
#include "damaged_files.h"
#include "event_loop.h"
#include "main_window_fixture.h"

#include <functional>

namespace {

using testloop::ProcessUntil;

// Builds a gradient test picture: red follows x, green follows y and blue follows x + y, each
// scaled by integer division. The last column and row therefore stop short of 255. For w = 64 at x
// = 63, red is 63 * 255 / 64 = 251.
gfx::Image Photo(int w, int h)
{
    return testimg::MakeImage(w, h, [&](int x, int y) {
        return testimg::Premul(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h));
    });
}

// Every pixel black or white.
bool BlackAndWhite(const QImage& image)
{
    // Compares each pixel with opaque black and opaque white, alpha included, so any grey or
    // translucent pixel fails. An image with no pixels passes.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255))
                return false;
        }
    return true;
}

// Black or white but for a few pixels (after a trip through the history's
// JPEG snapshots).
bool NearlyBlackAndWhite(const QImage& image)
{
    // Counts pixels whose grey level lies strictly between 40 and 215, the band that is clearly
    // neither black nor white.
    int other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            other += g > 40 && g < 215;
        }
    // Passes while fewer than one pixel in twenty is mid-grey. For 480 × 360 = 172800 pixels, up
    // to 8639 grey pixels are allowed.
    return other < image.width() * image.height() / 20;
}

// Fixture that replaces the window's file dialogs with lambdas, so a test picks what "the user"
// chooses by setting saveAs and openName before it triggers a save or an open.
class Workspace : public testwindow::MainWindowTest {
protected:
    void prepare() override
    {
        // Records each proposal with its filter index as "name|index", so a test can check what
        // the dialog would have offered. It then returns whatever saveAs holds at that moment.
        window->dialogs().saveImageFile = [this](const QString&, const QString& proposal, int filterIndex) {
            proposals << proposal + QStringLiteral("|") + QString::number(filterIndex);
            return saveAs;
        };
        window->dialogs().openFile = [this](const QString&, const QString&) { return openName; };
    }
    void started() override
    {
        // Every test starts with the texture switch unchecked. The directory check comes after it,
        // and being an ASSERT it ends only this setup step if it fails.
        window->effectPanel().addTextureSwitch()->setChecked(false);
        ASSERT_TRUE(dir.isValid());
    }

    bool workersDone() override
    {
        // The fixture's wait for background work counts both ordinary effect workers and
        // auto-enhance workers, so neither can outlive a test.
        return pq::EffectWorkerCount() == 0 && pq::AutoEnhanceCommand::workerCount() == 0;
    }

    QString writeImage(const QString& name, const gfx::Image& image)
    {
        // The encoding format comes from the name's extension, and 95 is the quality passed to the
        // encoder. A failed encode is recorded, but the path is still returned, so the caller's
        // open assertion stops the test.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(gfx::EncodeToFile(image, path, gfx::FormatFromExtension(name), 95));
        return path;
    }

    // Idle means no effect is marked as running (-1) and no effect worker thread is left. Preview
    // and apply waits combine this with a check on the picture.
    bool idle() { return window->document().runningEffect.load() == -1 && pq::EffectWorkerCount() == 0; }

    // Holds every file a test writes or opens. It is removed together with the fixture.
    QTemporaryDir dir;
    QStringList proposals;
    QString saveAs;
    QString openName;
};

TEST_F(Workspace, SelectingAnEffectShowsItsSlidersAndResetsRestoreDefaults)
{
    // In every case shown here, the effect id is the list number times 100 plus the row. For
    // example, list 2, row 1 gives 201, and list 4, row 4 gives 404.
    window->selectListedEffect(2, 1); // Stippling
    EXPECT_EQ(doc().selectedEffect, 201);
    EXPECT_EQ(window->effectPanel().sliderCaptions()[0]->text(), QStringLiteral("darkening"));
    EXPECT_TRUE(window->effectPanel().sliders()[0]->isEnabled());
    EXPECT_EQ(window->effectPanel().sliders()[0]->value(), 50);
    // Stippling uses only the first slider. The other four are disabled, set to 0 and left without
    // captions.
    for (int k = 1; k < 5; ++k) {
        EXPECT_FALSE(window->effectPanel().sliders()[size_t(k)]->isEnabled()) << k;
        EXPECT_EQ(window->effectPanel().sliders()[size_t(k)]->value(), 0) << k;
        EXPECT_TRUE(window->effectPanel().sliderCaptions()[size_t(k)]->text().isEmpty()) << k;
    }
    EXPECT_EQ(window->effectLists().list(2)->currentRow(), 1);
    // Selection is exclusive across the effect lists: choosing a row in one list clears the
    // others.
    EXPECT_EQ(window->effectLists().list(3)->currentRow(), -1) << "the other lists lose their selection";

    // The preview timer stores the sliders; a reset restores the selected
    // effect only.
    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("p.png"), Photo(64, 64))));
    // The value label follows the slider at once, but the stored parameters change only when the
    // preview timer ticks.
    window->effectPanel().sliders()[0]->setValue(90);
    EXPECT_EQ(window->effectPanel().sliderValueLabels()[0]->text(), QStringLiteral("90"));
    window->previewPanel().timerTick();
    EXPECT_EQ(pq::ParamsEntry(doc().params, 201)->value1, 90);
    window->selectListedEffect(2, 0); // Black & white
    window->effectPanel().sliders()[0]->setValue(10);
    window->effectPanel().sliders()[1]->setValue(20);
    window->previewPanel().timerTick();
    // The argument counts from one here: resetSlider(2) brings sliders()[1] back to its default of
    // 50 and leaves sliders()[0] alone.
    window->effectPanel().resetSlider(2);
    EXPECT_EQ(window->effectPanel().sliders()[1]->value(), 50);
    EXPECT_EQ(window->effectPanel().sliders()[0]->value(), 10) << "only that slider";
    // Resets every slider of the selected effect and stores the defaults for effect 200 only.
    // Effect 201 keeps the 90 stored earlier, which reselecting it shows again.
    window->effectPanel().resetEffectSliders();
    EXPECT_EQ(window->effectPanel().sliders()[0]->value(), 50);
    EXPECT_EQ(pq::ParamsEntry(doc().params, 200)->value1, 50);
    EXPECT_EQ(pq::ParamsEntry(doc().params, 201)->value1, 90) << "other effects keep their values";
    window->selectListedEffect(2, 1);
    EXPECT_EQ(window->effectPanel().sliders()[0]->value(), 90);

    // "LUTs" takes the first built-in table when none is chosen, and keeps
    // a chosen one.
    window->selectListedEffect(4, 4);
    EXPECT_EQ(doc().selectedEffect, 404);
    EXPECT_FALSE(doc().lut.data.isEmpty());
    EXPECT_EQ(doc().lut.name, pq::EmbeddedLUTNames().value(0));
    // A LUT the user loaded, here a minimal table named "Mine", must survive reselecting the LUT
    // effect rather than being replaced by the first built-in table.
    doc().lut.name = QStringLiteral("Mine");
    doc().lut.data = QByteArrayLiteral("LUT_3D_SIZE 2");
    window->selectListedEffect(4, 4);
    EXPECT_EQ(doc().lut.name, QStringLiteral("Mine"));
    EXPECT_EQ(pq::EffectDisplayName(402), QStringLiteral("Sepia"));
}

// A photo there is no memory for is told as such, not as a file that
// would not load. The open runs in a child process allowed less memory
// than the picture needs.
using WorkspaceUnderMemoryLimit = Workspace;

TEST_F(WorkspaceUnderMemoryLimit, APhotoThereIsNoMemoryForIsToldSo)
{
    if (damaged::kAddressSanitizer)
        GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
    // 250 MB of pixels, more than the process has free, in a file of a
    // megabyte; written from memory of its own, as a picture's freed memory
    // is kept for the next picture of its size.
    const QString photo = dir.filePath(QStringLiteral("large.jpg"));
    {
        // Allocates 9000 × 7000 × 4 bytes = 252,000,000 bytes. The single fill colour compresses
        // to a small JPEG. The block frees these pixels before the child process runs.
        QImage pixels(9000, 7000, QImage::Format_RGB32);
        pixels.fill(0xFF336699);
        ASSERT_TRUE(pixels.save(photo, "JPEG", 90));
    }
    // 4 << 20 bytes is 4 MiB, which keeps the file itself well within the memory the child is
    // allowed.
    ASSERT_LT(QFile(photo).size(), 4 << 20);
    const QStringList expected{QStringLiteral("Image too large for available memory: ") + photo,
                               QStringLiteral("Failed to load image: ") + photo};
    // The child runs the open under a 24 MiB allowance (24 << 20 = 25,165,824 bytes). It reports a
    // code: the index of the matching expected message (0 for too large, 1 for failed to load), 2
    // for any other message or count, and 3 if the picture opened.
    const int told = damaged::RunWithMemoryAllowance(int64_t(24) << 20, [&] {
        if (window->documentActions().openImageFile(photo))
            return 3;
        return messages.size() == 1 && expected.contains(messages[0]) ? int(expected.indexOf(messages[0])) : 2;
    });
    EXPECT_EQ(told, 0) << "1: failed to load; 2: another message; 3: opened";
    EXPECT_TRUE(messages.isEmpty()) << "told in the child only";
}

TEST_F(Workspace, OpeningAFileAndAFailedOpen)
{
    // A truncated JPEG: a message, and the empty workspace stays empty.
    QByteArray jpeg = gfx::Encode(Photo(200, 150), gfx::ImageFormat::Jpeg, 90);
    // Writes only the first half of a valid JPEG's bytes, so the file starts like a picture but
    // cannot be decoded.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg.left(jpeg.size() / 2));
    file.close();
    EXPECT_FALSE(window->documentActions().openImageFile(broken));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Failed to load image: ") + broken});
    // The drop zone stays visible, because the failed open must leave the empty state untouched.
    EXPECT_FALSE(window->canvasArea().dropZone()->isHidden());
    EXPECT_TRUE(doc().resultImage.isNull());
    messages.clear();

    const QString first = writeImage(QStringLiteral("small.png"), Photo(100, 80));
    ASSERT_TRUE(window->documentActions().openImageFile(first));
    EXPECT_EQ(doc().resultImage.size(), QSize(100, 80));
    EXPECT_TRUE(doc().resultImage.sameAs(doc().sourceImage));
    EXPECT_EQ(doc().sourceFileName, first);
    EXPECT_FALSE(doc().unsavedChanges);
    EXPECT_EQ(doc().history->count(), 1);
    EXPECT_TRUE(window->canvasArea().dropZone()->isHidden());
    // A fresh open starts at 100 % zoom with a single history step. Point (150, 150) lies outside
    // the 100 × 80 picture, so the pane shows white there.
    EXPECT_FLOAT_EQ(doc().zoom, 1.0f);
    EXPECT_EQ(doc().shared->previewX.load(), 0) << "clamped for an image smaller than the pane";
    EXPECT_EQ(doc().shared->previewY.load(), 0);
    EXPECT_EQ(window->previewPanel().pane()->bitmap().pixel(10, 10), doc().sourceImage.qimage().pixel(10, 10));
    EXPECT_EQ(window->previewPanel().pane()->bitmap().pixel(150, 150), qRgb(255, 255, 255));

    // A failed open keeps the document, its name and its history.
    const gfx::Image before = doc().resultImage;
    // Opening the same broken file again after a good one must change neither the document nor its
    // name nor its history.
    EXPECT_FALSE(window->documentActions().openImageFile(broken));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Failed to load image: ") + broken});
    EXPECT_TRUE(doc().resultImage.sameAs(before));
    EXPECT_EQ(doc().sourceFileName, first);
    EXPECT_EQ(doc().history->count(), 1);

    // The open dialog: cancelling changes nothing.
    openName.clear();
    window->openImage();
    EXPECT_TRUE(doc().resultImage.sameAs(before));
    openName = writeImage(QStringLiteral("second.jpg"), Photo(300, 200));
    // A 300 × 200 picture no longer leaves both preview offsets at zero: it gets a horizontal
    // offset of 50 while the vertical one stays 0.
    window->openImage();
    EXPECT_EQ(doc().resultImage.size(), QSize(300, 200));
    EXPECT_EQ(doc().shared->previewX.load(), 50);
    EXPECT_EQ(doc().shared->previewY.load(), 0);
}

TEST_F(Workspace, DroppingFilesOpensTheFirstAcceptedOne)
{
    const QString text = dir.filePath(QStringLiteral("x.txt"));
    // Creates an empty text file, which has to be skipped as not an image.
    QFile(text).open(QIODevice::WriteOnly);
    const QString png = writeImage(QStringLiteral("y.PNG"), Photo(64, 48));
    const QString jpg = writeImage(QStringLiteral("z.jpg"), Photo(32, 32));
    QMimeData data;
    // Three files are dropped in order: text, an upper-case .PNG and a .jpg. Only the PNG may
    // open, which shows that the drop takes the first acceptable file, matches extensions without
    // regard to case and opens nothing more.
    data.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(png), QUrl::fromLocalFile(jpg)});
    EXPECT_TRUE(window->documentActions().acceptsDrop(&data));
    window->documentActions().drop(&data);
    // The dropped file opens asynchronously, so the test spins the event loop until a result image
    // exists.
    ASSERT_TRUE(ProcessUntil([&] { return !doc().resultImage.isNull(); }));
    EXPECT_EQ(doc().sourceFileName, png);

    QMimeData webp;
    webp.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.webp")))});
    // Acceptance is decided from the name alone, so the .webp file does not even need to exist to
    // be refused.
    EXPECT_FALSE(window->documentActions().acceptsDrop(&webp));
}

TEST_F(Workspace, PreviewApplyUndoRedoAndSave)
{
    const QString source = writeImage(QStringLiteral("photo.bmp"), Photo(480, 360));
    ASSERT_TRUE(window->documentActions().openImageFile(source));
    const gfx::Image original = doc().resultImage;
    window->selectListedEffect(2, 0); // Black & white
    // Selecting an effect starts a preview in a worker. The wait ends only when the work is
    // finished and the pane's bitmap is entirely black and white.
    ASSERT_TRUE(ProcessUntil([&] { return idle() && BlackAndWhite(window->previewPanel().pane()->bitmap()); }));
    EXPECT_TRUE(doc().resultImage.sameAs(original)) << "a preview leaves the document";

    // Applying runs in a worker as well. The wait ends when the document's result differs from the
    // original photo.
    window->effectPanel().applyEffect();
    ASSERT_TRUE(ProcessUntil([&] { return idle() && !doc().resultImage.sameAs(original); }));
    EXPECT_TRUE(BlackAndWhite(doc().resultImage.qimage()));
    EXPECT_TRUE(doc().unsavedChanges);

    // Ctrl+Z and Ctrl+Shift+Z go to the shortcuts before the focused control.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    QApplication::sendEvent(focus, &undo);
    // The tolerance of 8 allows for the history storing its steps as JPEG snapshots.
    EXPECT_TRUE(testimg::ImagesNear(original, doc().resultImage, 8)) << "back to the photo";
    EXPECT_EQ(doc().pan, pq::CenteredPan(QSizeF(window->canvasArea().viewportSize()), QSize(480, 360), 1.0f))
        << "centred in the viewport";
    QKeyEvent redo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Z"));
    QApplication::sendEvent(focus, &redo);
    EXPECT_TRUE(NearlyBlackAndWhite(doc().resultImage.qimage()));

    // Saving: the name proposal, an invalid extension, then a PNG.
    saveAs = dir.filePath(QStringLiteral("x.bmp"));
    window->documentActions().saveImage();
    // The proposal is the source's base name with "_PQ.png" in the same folder, offered with
    // filter index 2.
    EXPECT_EQ(proposals.value(0), dir.filePath(QStringLiteral("photo_PQ.png")) + QStringLiteral("|2"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error saving image: Invalid extension")});
    EXPECT_TRUE(doc().unsavedChanges);
    // A full disk is named, in the system's words.
    saveAs = dir.filePath(QStringLiteral("full.png"));
    // Links the save path to /dev/full, where every write fails with ENOSPC. The expected message
    // must carry the system's own text for that error.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), saveAs));
    window->documentActions().saveImage();
    EXPECT_EQ(messages.value(1),
              QStringLiteral("Error saving image: ") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_TRUE(doc().unsavedChanges);
    // Memory that runs short while the picture is encoded: nothing is
    // written and the picture stays.
    saveAs = dir.filePath(QStringLiteral("short.png"));
    // Limits the room the encoder may use, so the save runs out of memory while encoding. The
    // limit is lifted with -1 right after, before any later save.
    gfx::SetEncodeRoomForTests(1000);
    window->documentActions().saveImage();
    gfx::SetEncodeRoomForTests(-1);
    EXPECT_EQ(messages.value(2), QStringLiteral("Error saving image: not enough memory to save the picture"));
    EXPECT_FALSE(QFileInfo::exists(saveAs));
    EXPECT_TRUE(doc().unsavedChanges);
    EXPECT_TRUE(NearlyBlackAndWhite(doc().resultImage.qimage()));
    saveAs = dir.filePath(QStringLiteral("result.png"));
    // Only a successful save clears the unsaved flag. The saved file is decoded again to confirm
    // that the black-and-white result was written.
    window->documentActions().saveImage();
    EXPECT_FALSE(doc().unsavedChanges);
    EXPECT_TRUE(NearlyBlackAndWhite(gfx::DecodeFile(saveAs).qimage()));
}

TEST_F(Workspace, CanvasZoomFitAndSplitView)
{
    // Without an image nothing zooms and the split view stays off.
    window->canvasArea().toggleSplitView();
    EXPECT_FALSE(window->canvasArea().splitView());
    EXPECT_EQ(window->toolBar().button(QStringLiteral("splitView"))->toolTip(), QStringLiteral("Split view on"));
    window->canvasArea().wheel(120, QPointF(10, 10));
    EXPECT_FLOAT_EQ(doc().zoom, 1.0f);

    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("wide.png"), Photo(1200, 600))));
    window->canvasArea().fitToView();
    const QSize view = window->canvasArea().viewportSize();
    // Fit takes the smaller of the two scale ratios. For a 1000 × 700 viewport that is min(0.833,
    // 1.167) = 0.833, and the picture is centred horizontally by pan.x = (1000 − 1200 × 0.833) / 2
    // = 0.
    const float fit = std::min(float(view.width()) / 1200, float(view.height()) / 600);
    EXPECT_NEAR(doc().zoom, fit, 1e-5);
    EXPECT_NEAR(doc().pan.x(), (view.width() - 1200 * fit) / 2, 1e-3);

    // The buttons zoom about the middle of the viewport.
    const QPointF middle(view.width() / 2.0, view.height() / 2.0);
    // Records the image point under the viewport's middle before zooming. After one 1.1× step, pan
    // + under × zoom must land on the middle again.
    const QPointF under = (middle - doc().pan) / double(doc().zoom);
    window->canvasArea().zoomIn();
    EXPECT_FLOAT_EQ(doc().zoom, fit * 1.1f);
    EXPECT_NEAR((doc().pan + under * double(doc().zoom)).x(), middle.x(), 1e-3);
    EXPECT_NEAR((doc().pan + under * double(doc().zoom)).y(), middle.y(), 1e-3);

    // The test expects exactly 1.0 rather than 0.93 × 1.1 = 1.023, so a wheel step lands on 100 %
    // when it would pass it.
    doc().zoom = 0.93f;
    window->canvasArea().wheel(120, QPointF(100, 100));
    EXPECT_FLOAT_EQ(doc().zoom, 1.0f);
    EXPECT_EQ(window->toolBar().zoomLabel()->text(), QStringLiteral("100%"));
    // The zooming flag stays set until the view settles. After that, the canvas is the picture's
    // size at 100 % or the viewport's size, whichever is larger in each direction, while the
    // widget itself does not grow past the viewport.
    EXPECT_TRUE(window->canvasArea().canvasView()->zooming);
    ASSERT_TRUE(ProcessUntil([&] { return !window->canvasArea().canvasView()->zooming; }));
    EXPECT_EQ(window->canvasArea().canvasView()->canvasSize,
              QSize(std::max(1200, view.width()), std::max(600, view.height())));
    EXPECT_LE(window->canvasArea().canvasView()->width(), view.width()) << "the widget stays the viewport's size";

    window->canvasArea().toggleSplitView();
    ASSERT_TRUE(window->canvasArea().splitView());
    EXPECT_EQ(window->toolBar().button(QStringLiteral("splitView"))->toolTip(), QStringLiteral("Split view off"));
    const QRectF shown = window->canvasArea().canvasView()->displayedImageRect();
    // Turning split view on places the divider at the horizontal centre of the picture as it is
    // displayed.
    EXPECT_DOUBLE_EQ(window->canvasArea().dividerX(), shown.center().x());
    EXPECT_TRUE(window->canvasArea().divider()->isVisible());
    // Dragging past the image's right edge stops there.
    window->canvasArea().draggingDivider = true;
    window->canvasArea().dragged(Qt::LeftButton, QPointF(shown.right() + 500, 50));
    window->canvasArea().released(Qt::LeftButton);
    EXPECT_FALSE(window->canvasArea().draggingDivider);
    EXPECT_DOUBLE_EQ(window->canvasArea().dividerX(), shown.right());
    // Fit, 100 % and Ctrl+0 move the divider along with the picture.
    const auto dividerOnPicture = [&] {
        const QRectF now = window->canvasArea().canvasView()->displayedImageRect();
        const double x = window->canvasArea().dividerX();
        return x >= now.left() && x <= now.right() && window->canvasArea().divider()->x() == qRound(x - 1) &&
               window->canvasArea().divider()->y() == qRound(std::max(now.top(), 0.0));
    };
    window->canvasArea().fitToView();
    EXPECT_TRUE(dividerOnPicture()) << "fit";
    // Zooms out and waits for the view to settle, so the 100 % step starts from a zoom other than
    // 1.
    window->canvasArea().wheel(-120, QPointF(10, 10));
    ASSERT_TRUE(ProcessUntil([&] { return !window->canvasArea().canvasView()->zooming; }));
    window->canvasArea().actualSizeAndCentre();
    EXPECT_TRUE(dividerOnPicture()) << "100 %";
    window->canvasArea().fitToView();
    // handleKey returns true when the key is handled as a command. Here Ctrl+0 must be handled and
    // must keep the divider on the picture.
    EXPECT_TRUE(window->commands().handleKey(Qt::Key_0, QStringLiteral("0"), Qt::ControlModifier, false));
    EXPECT_TRUE(dividerOnPicture()) << "Ctrl+0";
    window->canvasArea().toggleSplitView();
    EXPECT_FALSE(window->canvasArea().divider()->isVisible());

    // A double click shows the result full screen.
    window->showFullScreenViewer();
    ASSERT_NE(window->fullScreenViewer, nullptr);
    window->fullScreenViewer->close();
    ASSERT_TRUE(ProcessUntil([&] { return window->fullScreenViewer.isNull(); }));
}

TEST_F(Workspace, ZoomButtonsStepOncePerPressAndRepeatOnlyWhenHeld)
{
    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("wide.png"), Photo(1200, 600))));
    window->canvasArea().fitToView();
    const float fit = doc().zoom;
    // Spins the event loop for the given milliseconds: the condition is never true, so the wait
    // always runs until it times out.
    const auto waitMs = [](int ms) { ProcessUntil([] { return false; }, ms); };

    // A click steps the zoom once. Waiting 150 ms afterwards must not bring any repeat.
    window->toolBar().button(QStringLiteral("zoomIn"))->click();
    const float once = pq::ButtonZoomStep(fit, true);
    EXPECT_FLOAT_EQ(doc().zoom, once);
    waitMs(150);
    EXPECT_FLOAT_EQ(doc().zoom, once);

    // Held: one step at once, then a pause, then repeats until released.
    emit window->toolBar().button(QStringLiteral("zoomOut"))->pressed();
    const float held = pq::ButtonZoomStep(once, false);
    EXPECT_FLOAT_EQ(doc().zoom, held);
    waitMs(150);
    EXPECT_FLOAT_EQ(doc().zoom, held);
    ASSERT_TRUE(ProcessUntil([&] { return doc().zoom < held; }));
    // After release the zoom must stay where it was, with no further repeat.
    emit window->toolBar().button(QStringLiteral("zoomOut"))->released();
    const float released = doc().zoom;
    waitMs(150);
    EXPECT_FLOAT_EQ(doc().zoom, released);
}

TEST_F(Workspace, AutoEnhanceReplacesTheResultAndKeepsTheSource)
{
    // Without an image, auto-enhance only reports that no image is loaded.
    window->autoEnhance();
    EXPECT_EQ(messages, QStringList{QStringLiteral("no image loaded")});

    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("dull.png"), Photo(160, 120))));
    const gfx::Image source = doc().sourceImage;
    window->autoEnhance();
    // The tool is disabled while its worker runs and enabled again when the worker is done, so the
    // wait ends when the tool is enabled again.
    EXPECT_FALSE(window->leftPanel().tool(QStringLiteral("autoEnhance"))->isEnabled());
    ASSERT_TRUE(ProcessUntil([&] { return window->leftPanel().tool(QStringLiteral("autoEnhance"))->isEnabled(); }));
    EXPECT_FALSE(doc().resultImage.sameAs(source));
    EXPECT_TRUE(doc().sourceImage.sameAs(source));
    // Two history steps: the open and the enhancement. The source image stays as loaded, and the
    // busy cursor has been removed.
    EXPECT_EQ(doc().history->count(), 2);
    EXPECT_TRUE(doc().unsavedChanges);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

// The preview's zoom read-out, which shows only while the mouse is over its
// box, and the progress figure of a running preview read over a white and
// over a black picture, in both themes.
TEST_F(Workspace, ThePreviewReadOutsReadOverAnyPicture)
{
    pq::PreviewPane* pane = window->previewPanel().pane();
    QWidget* box = pane->zoomBox;
    // Grabs the whole pane and measures contrast inside the label's rectangle, trimmed by 4 pixels
    // at the top and bottom.
    const auto contrastOf = [pane](const QWidget* label) {
        const QImage shot = pane->grab().toImage();
        const QRect text(label->mapTo(pane, QPoint(0, 0)), label->size());
        return fitcheck::MeasureContrast(shot, text.adjusted(0, 4, 0, -4)).ratio;
    };
    pq::EngineFields& shared = *doc().shared;
    // Runs four cases: each theme over an all-white and an all-black picture, with the trace
    // naming the case that fails.
    for (const pq::ThemeMode mode : {pq::ThemeMode::Dark, pq::ThemeMode::Light}) {
        window->applyTheme(mode);
        for (const QRgb ground : {0xFFFFFFFFu, 0xFF000000u}) {
            SCOPED_TRACE(testing::Message() << (mode == pq::ThemeMode::Dark ? "dark " : "light ") << std::hex << ground);
            QImage picture(pq::PreviewPane::kSize, pq::PreviewPane::kSize, QImage::Format_ARGB32_Premultiplied);
            picture.fill(ground);
            pane->setBitmap(picture);
            // Entering the zoom box shows its read-out, and leaving hides it again before the
            // progress checks.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(box, &enter);
            EXPECT_GE(contrastOf(pane->zoomPercentLabel), fitcheck::kLeastContrast) << "zoom";
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(box, &leave);

            // Stores 40 % for the current preview generation, so the progress label belongs to the
            // running preview.
            shared.storePreviewProgress(shared.previewGeneration.load(), 40);
            pane->percentLabel->setText(QStringLiteral("40%"));
            pane->percentLabel->show();
            EXPECT_GE(contrastOf(pane->percentLabel), fitcheck::kLeastContrast) << "progress";
            // The figure still up for a moment after a newer preview began.
            shared.storePreviewProgress(shared.previewGeneration.load() - 1, 4);
            pane->percentLabel->setText(QStringLiteral("4%"));
            EXPECT_GE(contrastOf(pane->percentLabel), fitcheck::kLeastContrast) << "a superseded run's figure";
            pane->percentLabel->hide();
            // Clears the stored progress for the current generation before the next case.
            shared.storePreviewProgress(shared.previewGeneration.load(), 0);
        }
    }
    // Ends in the dark theme, so the light theme from the final pass of the loop does not carry
    // over.
    window->applyTheme(pq::ThemeMode::Dark);
}
