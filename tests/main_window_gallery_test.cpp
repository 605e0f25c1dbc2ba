// The history gallery in the window: tiles from history saves, names and
// badges, the strip's flow, set as source or result, drags, adding files
// and the magnifier.
#include "app/interface_zoom.h"
#include "app/main_window.h"
#include "engine/runtime/effect_runtime.h"
#include "gfx/codec.h"
#include "image_compare.h"
#include "platform/ui_bridge.h"
#include "workspace/auto_enhance_command.h"
#include "workspace/canvas_area.h"
#include "workspace/document_actions.h"
#include "workspace/effect_panel.h"
#include "workspace/gallery_part.h"
#include "workspace/gallery_strip.h"
#include "workspace/gallery_tiles.h"
#include "ui/widgets/toggle_switch.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "event_loop.h"
#include "main_window_fixture.h"

namespace {

using testimg::MakeSolid;
using testimg::Premul;
using testloop::ProcessUntil;

// Builds a gradient test picture whose channels rise with position, all at the given alpha: red
// across x, green down y, blue along the diagonal. For example, pixel (60, 40) of a 120 × 80 photo
// gets red 127, green 127 and blue 100 × 255 / 200 = 127. An alpha below 255 gives the translucent
// picture that the set-as-result test expects back exactly.
gfx::Image Photo(int w, int h, int alpha = 255)
{
    // The lambda is called with each pixel's coordinates; since x stays below w, x * 255 / w never
    // reaches 255, so no channel overflows.
    return testimg::MakeImage(w, h, [&](int x, int y) {
        return Premul(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h), alpha);
    });
}

// Adds to the window fixture a temporary folder for test files, a scripted answer for the
// open-file dialog, and a teardown wait that also covers auto-enhance workers.
class Gallery : public testwindow::MainWindowTest {
protected:
    // Runs before the window shows, so every open-file dialog in a test returns whatever openName
    // holds at that moment, which is empty until the test sets it.
    void prepare() override
    {
        window->dialogs().openFile = [this](const QString&, const QString&) { return openName; };
    }
    void started() override
    {
        // Turns the effect panel's add-texture switch off before any test applies an effect.
        window->effectPanel().addTextureSwitch()->setChecked(false);
        // The folder is created when the fixture is built; tests write their files into it, so an
        // unusable folder stops the test here.
        ASSERT_TRUE(dir.isValid());
        // Emptying the gallery lets each test count tiles from zero.
        gallery().clear();
    }

    // TearDown resets the window only after this returns true, so auto-enhance threads must be
    // finished as well as effect workers.
    bool workersDone() override
    {
        return pq::EffectWorkerCount() == 0 && pq::AutoEnhanceCommand::workerCount() == 0;
    }

    // The encoder is picked from the name's extension, at quality 95. The path is returned even if
    // encoding failed; the EXPECT records that failure.
    QString writeImage(const QString& name, const gfx::Image& image)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(gfx::EncodeToFile(image, path, gfx::FormatFromExtension(name), 95));
        return path;
    }

    // A runningEffect of -1 means no effect is marked as running; the worker count must also be
    // zero.
    bool idle() { return doc().runningEffect.load() == -1 && pq::EffectWorkerCount() == 0; }
    pq::GalleryPart& gallery() { return window->gallery(); }
    pq::GalleryStrip& strip() { return *window->canvasArea().galleryStrip(); }
    // Reads the name from the document's gallery model, not from the tile widget.
    QString tileName(int i) { return doc().gallery.tile(i).shortName; }

    QTemporaryDir dir;
    QString openName;
};

TEST_F(Gallery, OpeningAPhotoAddsOneBadgeTileNamedAfterTheFile)
{
    // Opening the file is what adds the tile; it becomes the source tile.
    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("cat.png"), Photo(120, 80))));
    ASSERT_EQ(gallery().tileCount(), 1);
    EXPECT_EQ(doc().gallery.count(), 1);
    EXPECT_TRUE(gallery().tile(0)->isSource());
    EXPECT_EQ(tileName(0), QStringLiteral("cat.png"));
    // The tooltip starts with the file name, then CRLF, then the size with a multiplication sign.
    EXPECT_TRUE(gallery().tile(0)->toolTip().startsWith(QStringLiteral("cat.png\r\n120 \u00D7 80 px")));
    EXPECT_TRUE(gallery().tile(0)->toolTip().endsWith(QStringLiteral("Drag & drop: blend with current")));
}

TEST_F(Gallery, AnApplyAddsAResultTileInFront)
{
    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("p.png"), Photo(96, 64))));
    const gfx::Image original = doc().resultImage;
    // Index 2, 0 of the effect list is the black-and-white effect, as the comment says.
    window->selectListedEffect(2, 0); // Black & white
    window->effectPanel().applyEffect();
    // Also waiting for the result to differ keeps the loop from stopping before the effect has
    // changed the picture.
    ASSERT_TRUE(ProcessUntil([&] { return idle() && !doc().resultImage.sameAs(original); }));
    ASSERT_EQ(gallery().tileCount(), 2);
    EXPECT_EQ(tileName(0), QStringLiteral("Pastelloquin image"));
    EXPECT_FALSE(gallery().tile(0)->isSource());
    EXPECT_EQ(tileName(1), QStringLiteral("p.png")) << "the older tile moved right";
    EXPECT_TRUE(gallery().tile(1)->isSource());
    // The store encodes on its own thread; waiting lets image(i) return the stored pictures that
    // are compared below.
    doc().gallery.waitForWork();
    // The JPEG rings a little at black and white edges.
    EXPECT_TRUE(testimg::ImagesNear(doc().resultImage, doc().gallery.image(0), 40));
    EXPECT_TRUE(testimg::ImagesNear(original, doc().gallery.image(1), 8));
}

TEST_F(Gallery, ASourceChangeWithADifferingResultAddsResultLeftOfSource)
{
    const gfx::Image first = Photo(50, 40);
    // Result equal to source: only the source is stored.
    doc().history->save(first, first);
    ASSERT_EQ(gallery().tileCount(), 1) << "equal result: only the source";
    const gfx::Image source = MakeSolid(50, 40, Premul(0, 90, 0));
    const gfx::Image result = MakeSolid(50, 40, Premul(90, 0, 0));
    // A new source with a different result adds two tiles: the result at index 0 and the source at
    // index 1, so 1 + 2 = 3.
    doc().history->save(result, source);
    ASSERT_EQ(gallery().tileCount(), 3);
    EXPECT_FALSE(gallery().tile(0)->isSource());
    EXPECT_TRUE(gallery().tile(1)->isSource());
    EXPECT_EQ(doc().gallery.image(0).pixel(3, 3), result.pixel(3, 3));
    EXPECT_EQ(doc().gallery.image(1).pixel(3, 3), source.pixel(3, 3));
    doc().history->save(result, source);
    // Saves are not deduplicated: the repeat adds one more tile, the result only, since the source
    // is unchanged.
    EXPECT_EQ(gallery().tileCount(), 4) << "the same result saved again adds again";
}

TEST_F(Gallery, FlowWidthAndTilesAddedWhileCollapsed)
{
    ASSERT_FALSE(strip().isExpanded());
    for (int i = 0; i < 5; ++i)
        doc().history->save(MakeSolid(20, 20, Premul(i * 40, 0, 0)), {});
    ASSERT_EQ(gallery().tileCount(), 5);
    // Each tile takes 106 pixels of the row, so five tiles make 530, even while the strip is
    // collapsed.
    EXPECT_EQ(strip().tileRow->width(), 5 * 106);
    EXPECT_FALSE(gallery().tile(0)->isVisible());
    // Expanding the strip is what makes the existing tiles visible.
    window->canvasArea().toggleGallery();
    EXPECT_TRUE(gallery().tile(0)->isVisible());
    EXPECT_TRUE(gallery().tile(4)->isVisible());
    doc().gallery.waitForWork();
    // Thumbnails appear once the store has encoded the images, so the wait comes after
    // waitForWork.
    ASSERT_TRUE(ProcessUntil([&] { return gallery().tile(4)->hasThumbnail(); }));
}

TEST_F(Gallery, SetAsResultBringsBackAnImageOlderThanTheHistory)
{
    const gfx::Image opaque = Photo(64, 48);
    const gfx::Image clear = Photo(64, 48, 90);
    // The new document adds the opaque photo as the one source tile; each save below keeps that
    // source and adds only its result, giving 1 + 1 + 105 = 107 tiles.
    ASSERT_TRUE(window->documentActions().showAsNewDocument(opaque, 100));
    doc().history->save(clear, opaque);
    for (int i = 0; i < 105; ++i)
        doc().history->save(MakeSolid(64, 48, Premul(i, i, i)), opaque);
    const int n = gallery().tileCount();
    ASSERT_EQ(n, 107);
    doc().gallery.waitForWork();

    // Index n - 2 is the translucent save, stored losslessly, so tolerance 0; n - 1 is the
    // original photo, stored as JPEG, so tolerance 6.
    gallery().setAsResult(n - 2); // the transparent one: PNG, exact
    EXPECT_TRUE(testimg::ImagesNear(clear, doc().resultImage, 0));
    gallery().setAsResult(gallery().tileCount() - 1); // the photo: JPEG
    EXPECT_TRUE(testimg::ImagesNear(opaque, doc().resultImage, 6));
    // Setting a result goes through the history, which adds a tile at the front.
    EXPECT_EQ(tileName(0), QStringLiteral("Pastelloquin image")) << "the history saved it";
}

TEST_F(Gallery, SetAsResultAndSourceFitToTheOtherImage)
{
    const gfx::Image big = Photo(800, 600);
    ASSERT_TRUE(window->documentActions().showAsNewDocument(big, 100));
    // Tiles are taken as the store gives them back once encoded (JPEG for
    // opaque pictures), whenever its thread gets to them.
    gallery().addTile(MakeSolid(400, 300, Premul(0, 0, 255)), false, QString());
    doc().gallery.waitForWork();
    const gfx::Image blue = doc().gallery.image(0);
    // The 400 × 300 tile is placed at its own size in the middle of the 800 × 600 result, covering
    // 200..600 by 150..450. Pixel (10, 10) is outside it and white, and (400, 300) maps to (200,
    // 150).
    gallery().setAsResult(0);
    ASSERT_EQ(doc().resultImage.size(), QSize(800, 600));
    EXPECT_EQ(doc().resultImage.pixel(10, 10), Premul(255, 255, 255));
    EXPECT_EQ(doc().resultImage.pixel(400, 300), blue.pixel(200, 150));

    ASSERT_TRUE(window->documentActions().showAsNewDocument(MakeSolid(200, 200, Premul(9, 9, 9)), 100));
    gallery().addTile(Photo(400, 300), false, QString());
    doc().gallery.waitForWork();
    const gfx::Image photo = doc().gallery.image(0);
    // For a smaller source the tile is cut from the middle: the offset is ((400 - 200) / 2, (300 -
    // 200) / 2) = (100, 50). So source (0, 0) is photo (100, 50), and (199, 199) is photo (299,
    // 249).
    gallery().setAsSource(0);
    ASSERT_EQ(doc().sourceImage.size(), QSize(200, 200));
    EXPECT_EQ(doc().sourceImage.pixel(0, 0), photo.pixel(100, 50));
    EXPECT_EQ(doc().sourceImage.pixel(199, 199), photo.pixel(299, 249));
    EXPECT_EQ(doc().resultImage.pixel(0, 0), Premul(9, 9, 9)) << "the result stays";
}

// Tiles are stored re-encoded; the tile of the picture shown is still that
// picture, so making it the source adds only the source tile.
TEST_F(Gallery, SetAsSourceAddsAResultTileOnlyWhenTheResultDiffers)
{
    ASSERT_TRUE(window->documentActions().openImageFile(writeImage(QStringLiteral("p.png"), Photo(96, 64))));
    const gfx::Image original = doc().resultImage;
    window->selectListedEffect(2, 0); // Black & white
    window->effectPanel().applyEffect();
    ASSERT_TRUE(ProcessUntil([&] { return idle() && !doc().resultImage.sameAs(original); }));
    const gfx::Image result = doc().resultImage;
    ASSERT_EQ(gallery().tileCount(), 2);
    doc().gallery.waitForWork();
    // Tile 0 must hold its encoded form before it is compared with the result shown.
    ASSERT_TRUE(doc().gallery.isEncoded(0));

    // The stored tile is taken as equal to the result shown, so only a source tile is added: 2 + 1
    // = 3.
    gallery().setAsSource(0); // the result shown
    ASSERT_EQ(gallery().tileCount(), 3) << "identical: the source tile alone";
    EXPECT_TRUE(gallery().tile(0)->isSource());
    EXPECT_TRUE(doc().sourceImage.sameAs(result));
    EXPECT_TRUE(doc().resultImage.sameAs(result));

    doc().gallery.waitForWork();
    // After that insertion the original photo has moved to index 2.
    gallery().setAsSource(2); // the photo: the result differs from it
    ASSERT_EQ(gallery().tileCount(), 5) << "different: source and result tiles";
    EXPECT_FALSE(gallery().tile(0)->isSource());
    EXPECT_TRUE(gallery().tile(1)->isSource());
    EXPECT_TRUE(testimg::ImagesNear(original, doc().sourceImage, 8));
}

TEST_F(Gallery, RefusedWhileAnEffectRuns)
{
    const gfx::Image photo = Photo(40, 30);
    ASSERT_TRUE(window->documentActions().showAsNewDocument(photo, 100));
    gallery().addTile(MakeSolid(40, 30, Premul(0, 0, 255)), false, QString());
    const int tiles = gallery().tileCount();
    // Any value other than -1 marks an effect as running; set-as-result, set-as-source and drops
    // are all refused then.
    doc().runningEffect = 300;
    gallery().setAsResult(0);
    gallery().setAsSource(0);
    // A refused drop still resets draggedTile to -1.
    window->documentActions().draggedTile = 0;
    QMimeData data;
    window->documentActions().drop(&data);
    // Restored so that idle checks and teardown do not wait on an effect that never runs.
    doc().runningEffect = -1;
    EXPECT_TRUE(doc().resultImage.sameAs(photo));
    EXPECT_TRUE(doc().sourceImage.sameAs(photo));
    EXPECT_EQ(gallery().tileCount(), tiles) << "nothing was saved";
    EXPECT_EQ(window->documentActions().draggedTile, -1);
    // Index 99 is beyond the tile count.
    gallery().setAsResult(99);
    EXPECT_TRUE(doc().resultImage.sameAs(photo)) << "an invalid index does nothing";
}

TEST_F(Gallery, APressWithoutADropClearsTheDraggedTile)
{
    gallery().addTile(MakeSolid(20, 20, Premul(1, 2, 3)), false, QString());
    gallery().addTile(MakeSolid(20, 20, Premul(4, 5, 6)), false, QString());
    int during = -1;
    // Replacing runDrag avoids a real drag loop and records draggedTile while the drag runs; it is
    // 1 there and -1 once the press returns.
    gallery().runDrag = [&](pq::GalleryTile*) { during = window->documentActions().draggedTile; };
    gallery().tileLeftPressed(gallery().tile(1));
    EXPECT_EQ(during, 1);
    EXPECT_EQ(window->documentActions().draggedTile, -1);
}

TEST_F(Gallery, AddingFiles)
{
    openName = writeImage(QStringLiteral("extra.png"), Photo(30, 20));
    // With no file name, the open-file hook supplies openName.
    gallery().addImageFile();
    ASSERT_EQ(gallery().tileCount(), 1);
    EXPECT_EQ(tileName(0), QStringLiteral("extra.png"));
    EXPECT_FALSE(gallery().tile(0)->isSource());
    // A file added this way becomes a non-source tile only.
    EXPECT_TRUE(doc().resultImage.isNull()) << "the document is not changed";

    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // A file that fails to decode adds no tile and reports through the showMessage hook.
    gallery().addImageFile(broken.fileName());
    EXPECT_EQ(gallery().tileCount(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error loading image: ")));
}

TEST_F(Gallery, MagnifierFollowsTheMouseAndStepsAsideForTheMenu)
{
    window->canvasArea().toggleGallery();
    gallery().addTile(Photo(900, 700), false, QString());
    pq::GalleryTile* tile = gallery().tile(0);
    gallery().tileEntered(tile);
    EXPECT_TRUE(gallery().magnifier()->isVisible());
    EXPECT_EQ(gallery().magnifiedIndex(), 0);
    // A move to the tile's corner puts the magnifier spot at (0, 0).
    gallery().tileMoved(tile, QPointF(0.0, 0.0));
    EXPECT_EQ(gallery().magnifier()->spot(), QPointF(0, 0));
    gallery().tileLeft(tile);
    EXPECT_FALSE(gallery().magnifier()->isVisible());

    // A right press opens the context menu at the given global point for that tile.
    gallery().tileRightPressed(tile, tile->mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(gallery().contextMenu()->isVisible());
    EXPECT_EQ(gallery().contextMenuIndex(), 0);
    gallery().tileEntered(tile);
    EXPECT_FALSE(gallery().magnifier()->isVisible()) << "not while the menu is open";
    // Moving the reported cursor far away makes checkMouse close the menu.
    gallery().contextMenu()->cursorPos = [] { return QPoint(-500, -500); };
    gallery().contextMenu()->checkMouse();
    EXPECT_FALSE(gallery().contextMenu()->isVisible());
}

// A tile added at an interface size is built at it, its picture box too,
// and both follow the next change of size.
TEST_F(Gallery, ATileAddedAtAnInterfaceSizeIsDrawnAtIt)
{
    // At zoom 0.5 a tile is 106 / 2 = 53 pixels square, with its picture box inset by 1 and 51
    // wide.
    window->zoom().apply(0.5f, false);
    gallery().addTile(MakeSolid(300, 300, Premul(250, 20, 20)), false, QString());
    pq::GalleryTile* tile = gallery().tile(0);
    ASSERT_NE(tile, nullptr);
    QApplication::processEvents();
    // Event processing lets the resize from the zoom reach the tile.
    EXPECT_EQ(tile->size(), QSize(53, 53));
    EXPECT_EQ(tile->tileRect(), QRect(1, 1, 51, 51));
    EXPECT_EQ(strip().tileRow->width(), 53);
    // Returning to full size restores the constant sizes, with the box inset by 2.
    window->zoom().apply(1.0f, false);
    EXPECT_EQ(tile->size(), QSize(pq::GalleryTile::kRowWidth, pq::GalleryTile::kRowHeight));
    EXPECT_EQ(tile->tileRect(), QRect(2, 2, pq::GalleryTile::kSide, pq::GalleryTile::kSide));
}

TEST_F(Gallery, TheStripShowsThroughTheRoundCornersAndAfterTheLastTile)
{
    window->resize(1400, 900);
    gallery().addTile(MakeSolid(300, 300, Premul(250, 250, 250)), false, QString());
    strip().setExpanded(true);
    QApplication::processEvents();
    pq::GalleryTile* tile = gallery().tile(0);
    ASSERT_NE(tile, nullptr);
    // The window lays the strip out once its resize is served.
    ASSERT_TRUE(ProcessUntil([&] { return strip().tileScroll->viewport()->width() > pq::GalleryTile::kRowWidth + 20; }));
    // An open strip's tiles follow the window's width both ways.
    const int wide = strip().tileScroll->viewport()->width();
    window->resize(1100, 900);
    // Narrowing the window by 300 pixels narrows the viewport by exactly 300.
    ASSERT_TRUE(ProcessUntil([&] { return strip().tileScroll->viewport()->width() == wide - 300; }))
        << strip().tileScroll->viewport()->width() << " after " << wide;
    window->resize(1400, 900);
    ASSERT_TRUE(ProcessUntil([&] { return strip().tileScroll->viewport()->width() == wide; }));
    // The grab renders the whole window; the at lambda maps a point in a child widget to the
    // window's coordinates in that image.
    const QImage shot = window->grab().toImage();
    const auto at = [&](QWidget* w, QPoint p) { return shot.pixel(w->mapTo(window.get(), p)); };
    // The strip's own colour, beside the add button.
    const QRgb ground = at(strip().addButtonArea, QPoint(3, 3));
    const QRect box = tile->tileRect();
    // Colours count as near the ground when no channel differs by more than the tolerance.
    const auto near = [&](QRgb c, int tolerance) { return testimg::MaxChannelDifference(c, ground) <= tolerance; };
    // The top corners lie outside the 15-pixel rounding; the shadow falls
    // to the bottom right.
    EXPECT_TRUE(near(at(tile, box.topLeft() + QPoint(1, 1)), 24)) << std::hex << at(tile, box.topLeft());
    EXPECT_TRUE(near(at(tile, box.topRight() + QPoint(-1, 1)), 24)) << std::hex << at(tile, box.topRight());
    // Inside the picture it is the picture.
    EXPECT_FALSE(near(at(tile, box.center()), 24));
    // Past the last tile the strip goes on.
    QWidget* viewport = strip().tileScroll->viewport();
    // A point 12 pixels past the tile's right edge, at half its height, is strip background; the
    // tighter tolerance of 8 applies there.
    const QPoint after = tile->mapTo(viewport, QPoint(tile->width() + 12, tile->height() / 2));
    EXPECT_TRUE(near(at(viewport, after), 8)) << std::hex << at(viewport, after);
}

} // namespace
