// The overlay panels over the main window: opening and closing through the
// host, the resize and combine panels as a user drives them, and the
// full-screen viewer.
#include "app/document_panels.h"
#include "app/selector_panels.h"
#include "app/main_window.h"
#include "app/panel_host.h"
#include "engine/runtime/effect_runtime.h"
#include "image_compare.h"
#include "panels/combine_panel.h"
#include "panels/full_screen_view.h"
#include "panels/lut_selector.h"
#include "panels/number_box.h"
#include "panels/overlay_host.h"
#include "panels/resize_panel.h"
#include "platform/ui_bridge.h"
#include "workspace/canvas_area.h"
#include "workspace/canvas_view.h"
#include "workspace/document_actions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <functional>

#include "event_loop.h"
#include "main_window_fixture.h"

namespace {

using testloop::ProcessUntil;
using testimg::MakeSolid;
using testimg::Premul;

// Each test gets a 1400 by 900 main window with a result document shown through openDocument, and
// drives panels through the window's panel host or its key and command layer.
class Panels : public testwindow::MainWindowTest {
protected:
    void prepare() override { window->resize(1400, 900); }

    // Shows the source as a new document; when the result differs, it becomes the result image and
    // is saved to history together with the source, so a test that later undoes has a step to go
    // back through.
    void openDocument(const gfx::Image& source, const gfx::Image& result)
    {
        // A failed assertion here returns only from this helper, and the calling test goes on.
        ASSERT_TRUE(window->documentActions().showAsNewDocument(source, 100));
        if (!result.sameAs(source)) {
            doc().resultImage = result;
            doc().history->save(result, source);
        }
    }
    pq::PanelHost& host() { return window->panels(); }
    // Yields nullptr unless a backdrop panel is open, so a test can tell "closed" from "a
    // different panel is open" by comparing pointers.
    QWidget* openPanel() { return host().backdropPanelOpen() ? host().overlay()->panel() : nullptr; }
    // Routes the key through the window's command layer; the result says whether that layer took
    // the key.
    bool key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        return window->commands().handleKey(k, text, modifiers, false);
    }
};

// With the resize panel open, opening other panels, the combine command, F11 and undo are all
// refused, and the history count stays put. Esc still raises the cancel epoch. Once the overlay
// closes, undo and combine work again.
TEST_F(Panels, WhileAPanelIsOpenOtherOpenersAndDocumentCommandsWait)
{
    const gfx::Image photo = MakeSolid(200, 100, Premul(10, 20, 30));
    openDocument(photo, photo);
    // Ctrl+R carries the text "r" as a real key press would.
    EXPECT_TRUE(key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r")));
    auto* resize = qobject_cast<pq::ResizePanel*>(openPanel());
    ASSERT_NE(resize, nullptr);

    // The other openers leave the open panel alone.
    window->documentPanels().showCombinePanel(doc().sourceImage);
    window->documentPanels().showResizePanel();
    host().chooseLUT();
    EXPECT_FALSE(window->commands().run(QStringLiteral("combine")));
    EXPECT_FALSE(key(Qt::Key_F11)) << "the key goes on to the panel";
    EXPECT_EQ(openPanel(), resize);

    // Document commands do nothing; Esc still stops work.
    const int steps = doc().history->count();
    EXPECT_FALSE(window->commands().run(QStringLiteral("undo")));
    EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z")));
    EXPECT_EQ(doc().history->count(), steps);
    // The cancel epoch only grows, so a larger value afterwards shows that Esc requested a stop
    // even though a panel held the keys.
    const uint64_t epoch = doc().shared->cancel.epoch();
    key(Qt::Key_Escape);
    EXPECT_GT(doc().shared->cancel.epoch(), epoch);

    host().closeOverlay();
    EXPECT_TRUE(window->commands().run(QStringLiteral("undo")));
    EXPECT_TRUE(window->commands().run(QStringLiteral("combine")));
    EXPECT_NE(qobject_cast<pq::CombinePanel*>(openPanel()), nullptr);
}

// The LUT selector hides an open script editor and brings it back when it
// closes; the resize panel and the frame selector hide it for good.
TEST_F(Panels, OnlyTheLUTSelectorBringsBackTheScriptEditorItHid)
{
    // The editor is held through a QPointer, so the later visibility checks would see null rather
    // than freed memory if a panel deleted it.
    const gfx::Image photo = MakeSolid(120, 90, Premul(200, 100, 0));
    openDocument(photo, photo);
    ASSERT_TRUE(window->commands().run(QStringLiteral("scriptEditor")));
    const QPointer<QWidget> editor = host().scriptEditor;
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->isVisible());

    host().chooseLUT();
    auto* selector = qobject_cast<pq::LUTSelector*>(openPanel());
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(editor->isVisible());
    selector->cancelButton->click();
    // The cancel click closes the overlay later from the event loop, so the test waits for the
    // overlay to hide before checking the editor.
    ASSERT_TRUE(ProcessUntil([&] { return !host().overlay()->isVisible(); }));
    EXPECT_TRUE(editor->isVisible());

    // Hidden before the selector opened: it stays hidden.
    editor->hide();
    host().chooseLUT();
    ASSERT_NE(qobject_cast<pq::LUTSelector*>(openPanel()), nullptr);
    host().closeOverlay();
    EXPECT_FALSE(editor->isVisible());

    // Each of the other openers is tried with the editor visible. Both the opening and the later
    // close must leave it hidden.
    const std::function<void()> otherOpeners[] = {
        [&] { window->documentPanels().showResizePanel(); },
        [&] { window->selectorPanels().showFrameSelector(); },
    };
    for (const auto& open : otherOpeners) {
        editor->show();
        open();
        ASSERT_NE(openPanel(), nullptr);
        EXPECT_FALSE(editor->isVisible());
        host().closeOverlay();
        EXPECT_FALSE(editor->isVisible());
    }
}

// Cancel is clicked, and the panel must still exist when the clicked signal is delivered. Deletion
// is deferred to the event loop, and the document keeps its 120 by 90 size.
TEST_F(Panels, APanelClosesAfterItsHandlerHasReturned)
{
    const gfx::Image photo = MakeSolid(120, 90, Premul(200, 100, 0));
    openDocument(photo, photo);
    window->documentPanels().showResizePanel();
    QPointer<pq::ResizePanel> panel = qobject_cast<pq::ResizePanel*>(openPanel());
    ASSERT_TRUE(panel);
    bool aliveAfterClick = false;
    // This slot is connected after the panel's own handlers, and Qt calls slots in connection
    // order. So it runs after cancel has been handled and records whether the panel survived that
    // handling.
    QObject::connect(panel->cancelButton, &QPushButton::clicked, panel, [&] { aliveAfterClick = !panel.isNull(); });
    panel->cancelButton->click();
    EXPECT_TRUE(aliveAfterClick);
    EXPECT_FALSE(panel.isNull()) << "freed inside its own click";
    ASSERT_TRUE(ProcessUntil([&] { return panel.isNull(); }));
    EXPECT_FALSE(host().overlay()->isVisible());
    EXPECT_EQ(doc().sourceImage.size(), QSize(120, 90));
}

TEST_F(Panels, TheBackdropIsAPictureOfTheWindowAndOpeningClosesTheManualBrush)
{
    const gfx::Image photo = MakeSolid(120, 90, Premul(200, 100, 0));
    openDocument(photo, photo);
    // A plain widget parented to the overlay and registered as the manual brush panel. Opening the
    // resize panel must delete it and clear the host's pointer.
    QPointer<QWidget> brush = new QWidget(host().overlay());
    host().manualBrushPanel = brush;
    host().overlay()->show();
    window->documentPanels().showResizePanel();
    EXPECT_TRUE(brush.isNull());
    EXPECT_TRUE(host().manualBrushPanel.isNull());
    ASSERT_TRUE(host().backdropPanelOpen());
    const QImage& backdrop = host().overlay()->backdrop();
    const QWidget* client = window->centralWidget();
    // The backdrop is in device pixels. For example, a 1400 by 860 client area at ratio 2 gives a
    // 2800 by 1720 image.
    EXPECT_EQ(backdrop.size(), client->size() * client->devicePixelRatioF());
    // The corner is fully transparent and the centre fully opaque.
    EXPECT_EQ(qAlpha(backdrop.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(backdrop.pixel(backdrop.width() / 2, backdrop.height() / 2)), 255);

    // A click beside the panel reaches nothing below.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 300), QPointF(5, 300), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The overlay accepts the press at (5, 300), beside the panel, so no widget beneath it
    // receives the press.
    QApplication::sendEvent(host().overlay(), &press);
    EXPECT_TRUE(press.isAccepted());
}

// A 1000 by 750 source and a 640 by 480 result are resized to 50 percent by typing into the
// percent box.
TEST_F(Panels, ResizingScalesBothImagesWithOneStepThatUndoRemoves)
{
    const gfx::Image source = MakeSolid(1000, 750, Premul(0, 0, 255));
    const gfx::Image result = MakeSolid(640, 480, Premul(255, 0, 0));
    openDocument(source, result);
    const int steps = doc().history->count();
    window->activateWindow();
    EXPECT_TRUE(key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r")));
    auto* panel = qobject_cast<pq::ResizePanel*>(openPanel());
    ASSERT_NE(panel, nullptr);
    // The box starts from the source size, not the result's 640.
    EXPECT_EQ(panel->widthBox->value(), 1000) << "the source photo's size";
    // Focus reaches the percent box through the event loop, so the key presses are sent only once
    // it is there.
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() && panel->widthPercentBox->isAncestorOf(QApplication::focusWidget()); }));
    // Selecting everything first makes the typed "5" and "0" replace the old value, so the box
    // reads 50.
    panel->widthPercentBox->selectAll();
    for (const char* k : {"5", "0"}) {
        QKeyEvent press(QEvent::KeyPress, k[0], Qt::NoModifier, QString::fromLatin1(k));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    ASSERT_TRUE(ProcessUntil([&] { return !host().backdropPanelOpen(); }));
    // 50 percent of 1000 by 750 is 500 by 375. The result is scaled to that same size, not to half
    // of its own 640 by 480 (320 by 240).
    EXPECT_EQ(doc().sourceImage.size(), QSize(500, 375));
    EXPECT_EQ(doc().resultImage.size(), QSize(500, 375)) << "the result takes the new size too";
    EXPECT_EQ(doc().resultImage.pixel(250, 180), Premul(255, 0, 0));
    // Both images change in a single history step, so one undo restores both original sizes.
    EXPECT_EQ(doc().history->count(), steps + 1);
    window->documentActions().undo();
    EXPECT_EQ(doc().resultImage.size(), QSize(640, 480));
    EXPECT_EQ(doc().sourceImage.size(), QSize(1000, 750));
}

TEST_F(Panels, AResizeThatCannotBeAllocatedSaysSo)
{
    const gfx::Image photo = MakeSolid(100, 80, Premul(9, 9, 9));
    openDocument(photo, photo);
    window->documentPanels().showResizePanel();
    ASSERT_TRUE(host().backdropPanelOpen());
    // A 20000 by 20000 request cannot be allocated. The panel closes, exactly one message names
    // the size, and the document keeps 100 by 80.
    window->documentPanels().resizeDocument(20000, 20000);
    EXPECT_FALSE(host().backdropPanelOpen());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Image too large for available memory: 20000 \u00D7 20000"));
    EXPECT_EQ(doc().sourceImage.size(), QSize(100, 80));
    // A size of nothing closes without a word.
    window->documentPanels().resizeDocument(0, 50);
    EXPECT_EQ(messages.size(), 1);
}

// Without a document, and with an empty blend image, showCombinePanel only reports a message.
TEST_F(Panels, CombineSaysWhatIsMissingAndRefusesWhileWorkRuns)
{
    window->documentPanels().showCombinePanel(MakeSolid(4, 4, 0));
    EXPECT_EQ(messages, QStringList{QStringLiteral("No base image loaded.")});
    const gfx::Image photo = MakeSolid(60, 40, Premul(200, 100, 0));
    openDocument(photo, photo);
    window->documentPanels().showCombinePanel({});
    EXPECT_EQ(messages.last(), QStringLiteral("No blend image selected."));

    // Work whose end would overwrite the blend.
    doc().runningEffect = 300;
    // Passes whether F11 is refused or handled without opening a panel.
    EXPECT_FALSE(key(Qt::Key_F11) && host().backdropPanelOpen());
    doc().runningEffect = -1;
    doc().scriptRunning = true;
    window->documentPanels().showCombinePanel(photo);
    doc().scriptRunning = false;
    doc().backgroundWorkers = 1;
    window->documentPanels().showCombinePanel(photo);
    doc().backgroundWorkers = 0;
    EXPECT_FALSE(host().backdropPanelOpen());
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(Panels, ApplyingACombinationAddsOneStepThatUndoRemoves)
{
    const gfx::Image source = MakeSolid(60, 40, Premul(0, 100, 200));
    const gfx::Image result = MakeSolid(60, 40, Premul(200, 100, 0));
    openDocument(source, result);
    const int steps = doc().history->count();
    EXPECT_TRUE(key(Qt::Key_F11));
    auto* panel = qobject_cast<pq::CombinePanel*>(openPanel());
    ASSERT_NE(panel, nullptr);
    // The combine panel opens at half strength.
    EXPECT_EQ(panel->blendAmount(), 0.5f);
    // Two clicks and a Return all try to apply, yet the history grows by one, so a repeated apply
    // commits once.
    panel->applyButton->click();
    panel->applyButton->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(panel, &enter);
    ASSERT_TRUE(ProcessUntil([&] { return !host().backdropPanelOpen(); }));
    const gfx::Pixel p = doc().resultImage.pixel(30, 20);
    // Half of (0, 100, 200) and half of (200, 100, 0) is (100, 100, 100) in each channel, within 1
    // for rounding.
    EXPECT_NEAR(qRed(p), 100, 1);
    EXPECT_NEAR(qGreen(p), 100, 1);
    EXPECT_NEAR(qBlue(p), 100, 1);
    EXPECT_EQ(doc().history->count(), steps + 1) << "committed once";
    window->documentActions().undo();
    // Back through the history's JPEG snapshot.
    EXPECT_LE(testimg::MaxChannelDifference(doc().resultImage.pixel(30, 20), Premul(200, 100, 0)), 2);
}

TEST_F(Panels, TheAmountFollowsTheSliderAndTheModeTheList)
{
    const gfx::Image red = MakeSolid(30, 20, Premul(255, 0, 0));
    openDocument(MakeSolid(30, 20, Premul(0, 255, 0)), red);
    window->documentPanels().showCombinePanel(doc().sourceImage);
    auto* panel = qobject_cast<pq::CombinePanel*>(openPanel());
    ASSERT_NE(panel, nullptr);
    // Changing the mode before the amount checks that the list selection is kept while the slider
    // moves.
    panel->blendModeBox->setCurrentIndex(2); // Darken
    panel->blendAmountSlider->setValue(100);
    // The slider does not set the amount directly. It starts amountTimer, and the amount and label
    // follow only after that timer fires.
    EXPECT_TRUE(panel->amountTimer.isActive());
    ASSERT_TRUE(ProcessUntil([&] { return panel->blendAmount() == 1.0f; }));
    EXPECT_EQ(panel->amountLabel->text(), QStringLiteral("100%"));
    // Esc in the panel cancels; nothing changes.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc is sent to the combo box inside the panel, not to the panel itself, and still cancels
    // the whole panel.
    QApplication::sendEvent(panel->blendModeBox, &esc);
    ASSERT_TRUE(ProcessUntil([&] { return !host().backdropPanelOpen(); }));
    EXPECT_TRUE(doc().resultImage.sameAs(red));
}

TEST_F(Panels, AGalleryTileDroppedOnAResultIsBlendedOverIt)
{
    const gfx::Image result = MakeSolid(60, 40, Premul(200, 100, 0));
    openDocument(result, result);
    const gfx::Image tile = MakeSolid(30, 20, Premul(0, 0, 255));
    doc().gallery.add(tile, false, QString());
    // Marks gallery tile 0 as the one being dragged; the drop then uses it even with empty mime
    // data.
    window->documentActions().draggedTile = 0;
    QMimeData data;
    window->documentActions().drop(&data);
    // The combine panel opens through the event loop after the drop.
    ASSERT_TRUE(ProcessUntil([&] { return host().backdropPanelOpen(); }));
    auto* panel = qobject_cast<pq::CombinePanel*>(openPanel());
    ASSERT_NE(panel, nullptr);
    // The drop clears the dragged index back to -1.
    EXPECT_EQ(window->documentActions().draggedTile, -1);
    EXPECT_TRUE(doc().resultImage.sameAs(result)) << "the result stays the document";
    panel->apply();
    ASSERT_TRUE(ProcessUntil([&] { return !host().backdropPanelOpen(); }));
    // At (10, 10), inside the 30 by 20 tile, half of the blue (0, 0, 255) over (200, 100, 0) gives
    // (100, 50, 127.5), which is expected as (100, 50, 128) within 1.
    EXPECT_LE(testimg::MaxChannelDifference(doc().resultImage.pixel(10, 10), Premul(100, 50, 128)), 1);
    EXPECT_EQ(doc().resultImage.pixel(50, 30), Premul(200, 100, 0)) << "beyond the tile";
}

TEST(FullScreenViewer, FitsWithAMarginOnWhiteWithAShadowBelow)
{
    const gfx::Image image = MakeSolid(1000, 1000, Premul(40, 80, 160));
    pq::FullScreenViewer viewer(nullptr, image);
    // The viewer is a stack object, so deleting itself on close is switched off.
    viewer.setAttribute(Qt::WA_DeleteOnClose, false);
    viewer.resize(1920, 1080);
    // 1000 by 1000 in 1920 by 1080 with a 50 margin gives a height of 1080 - 100 = 980. The
    // picture is 980 by 980, centred at x = (1920 - 980) / 2 = 470, y = 50.
    EXPECT_EQ(viewer.imageRect(), QRectF(470, 50, 980, 980));
    const QImage shot = viewer.grab().toImage();
    // The grab may be taken at a device pixel ratio above 1, so logical coordinates are scaled
    // before reading pixels.
    const double dpr = shot.devicePixelRatio();
    const auto at = [&](int x, int y) { return shot.pixel(int(x * dpr), int(y * dpr)); };
    EXPECT_EQ(at(960, 540), qRgb(40, 80, 160));
    EXPECT_EQ(at(10, 10), qRgb(255, 255, 255));
    // The picture ends at y = 1030. Just below it, y = 1034 must be darker than y = 1040, and 1040
    // darker than the same distance above the picture at y = 40.
    EXPECT_LT(qRed(at(960, 1040)), 250) << "shadow below";
    EXPECT_GT(qRed(at(960, 1040)), qRed(at(960, 1034))) << "darker nearer the picture";
    EXPECT_LT(qRed(at(960, 1040)), qRed(at(960, 40))) << "the shadow falls downwards";
    EXPECT_EQ(at(960, 5), qRgb(255, 255, 255));

    // A small picture is enlarged to the margin.
    pq::FullScreenViewer small(nullptr, MakeSolid(100, 50, Premul(1, 2, 3)));
    small.resize(1200, 800);
    // 100 by 50 in 1200 by 800 leaves 1100 by 700. The scale is min(11, 14) = 11, giving 1100 by
    // 550 at x = 50, y = (800 - 550) / 2 = 125.
    EXPECT_EQ(small.imageRect(), QRectF(50, 125, 1100, 550));
}

TEST(FullScreenViewer, AClickClosesOnlyWhenItsPressWasInTheViewer)
{
    auto* viewer = new pq::FullScreenViewer(nullptr, MakeSolid(10, 10, Premul(1, 2, 3)));
    QPointer<pq::FullScreenViewer> alive = viewer;
    viewer->resize(400, 300);
    viewer->show();
    const auto mouse = [&](QEvent::Type type) {
        QMouseEvent event(type, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewer, &event);
    };
    // A release without a press in the viewer must not close it.
    mouse(QEvent::MouseButtonRelease);
    // What the release set off, queued or deferred, has happened after these.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull()) << "the opening double click's release";
    EXPECT_TRUE(viewer->isVisible()) << "the opening double click's release";
    // A press followed by a release inside the viewer closes it, and the viewer is then deleted,
    // which the QPointer observes.
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_TRUE(ProcessUntil([&] { return alive.isNull(); }));

    auto* keyed = new pq::FullScreenViewer(nullptr, MakeSolid(10, 10, Premul(1, 2, 3)));
    QPointer<pq::FullScreenViewer> keyedAlive = keyed;
    keyed->show();
    // Releasing Space closes and deletes the viewer in the same way.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(keyed, &release);
    EXPECT_TRUE(ProcessUntil([&] { return keyedAlive.isNull(); }));
}

TEST_F(Panels, ADoubleClickOnTheCanvasShowsTheResultOnTheWindowsScreen)
{
    const gfx::Image photo = MakeSolid(300, 200, Premul(200, 10, 10));
    openDocument(photo, photo);
    // Emitting the canvas view's double click opens the viewer over the whole screen the window is
    // on, modal. After it closes, the window's pointer clears and the window becomes active again.
    emit window->canvasArea().canvasView()->doubleClicked();
    ASSERT_FALSE(window->fullScreenViewer.isNull());
    EXPECT_EQ(window->fullScreenViewer->geometry(), window->screen()->geometry());
    EXPECT_TRUE(window->fullScreenViewer->isModal());
    window->fullScreenViewer->close();
    ASSERT_TRUE(ProcessUntil([&] { return window->fullScreenViewer.isNull(); }));
    EXPECT_TRUE(ProcessUntil([&] { return window->isActiveWindow(); })) << "the keys come back to the window";
}

} // namespace
