/*
 * Keeps the document's gallery store and the tile widgets in the canvas's gallery strip in step,
 * newest first, so that index i means the same picture in `tiles_` and in the store. Pictures come
 * in through the document's `onImageSaved` hook and through files the user picks; each becomes a
 * tile inserted at the front. The store's tile-ready callback queues `syncWithStore`, which trims
 * the store, drops the oldest widgets from the end and fills in missing thumbnails. Hovering a
 * tile shows the magnifier, a right press opens the menu that makes a tile the source or the
 * result, and a left press starts a drag carrying the tile's index. `magnifiedIndex_` and
 * `contextIndex_` hold tile indexes and are shifted or reset whenever tiles come or go.
 */
#include "workspace/gallery_part.h"

#include "gfx/codec.h"
#include "platform/numeric.h"
#include "ui/interface_scale.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"
#include "workspace/canvas_area.h"
#include "workspace/canvas_view.h"
#include "workspace/document.h"
#include "workspace/document_actions.h"
#include "workspace/gallery_images.h"
#include "workspace/gallery_strip.h"
#include "workspace/gallery_tiles.h"
#include "workspace/magnifier_lens.h"
#include "workspace/user_dialogs.h"

#include <QBoxLayout>
#include <QDrag>
#include <QMimeData>
#include <QScrollArea>

#include <cmath>

namespace pq {

GalleryPart::GalleryPart(Document& document, CanvasArea& canvas, DocumentActions& actions, const UserDialogs& dialogs,
                         QWidget* window, QObject* parent)
    : QObject(parent), document_(document), canvas_(canvas), actions_(actions), dialogs_(dialogs), window_(window),
      magnifier_(new GalleryMagnifier(window)), menu_(new GalleryContextMenu(window))
{
    magnifier_->setObjectName(QStringLiteral("galleryMagnifier"));
    menu_->setObjectName(QStringLiteral("galleryContextMenu"));
    // Thumbnails are made in device pixels, with the ratio product rounded up so that a fractional
    // ratio never gives a thumbnail smaller than the tile needs.
    document_.gallery.setThumbnailSide(int(std::ceil(GalleryTile::kSide * window->devicePixelRatioF())));
    // Queued, so the sync runs later from this object's event loop and not inside the store's own
    // call.
    document_.gallery.setOnTileReady([this] {
        QMetaObject::invokeMethod(this, [this] { syncWithStore(); }, Qt::QueuedConnection);
    });
    document_.onImageSaved = [this](const gfx::Image& display, const gfx::Image& source, bool sourceChange) {
        imageSaved(display, source, sourceChange);
    };
    // `tileLeftPressed` goes through this public hook, so the drag can be replaced without
    // touching the press handling.
    runDrag = [this](GalleryTile* tile) { dragTile(tile); };

    // The menu acts on the index taken at the right press, which `addTile` and `syncWithStore`
    // keep pointing at the same tile.
    connect(menu_, &GalleryContextMenu::setAsResult, this, [this] { setAsResult(contextIndex_); });
    connect(menu_, &GalleryContextMenu::setAsSource, this, [this] { setAsSource(contextIndex_); });
    connect(canvas_.galleryStrip()->addToGalleryButton, &IconButton::clicked, this,
            [this] { addImageFile(); });
}

void GalleryPart::imageSaved(const gfx::Image& displayImg, const gfx::Image& sourceImg, bool isSourceChange)
{
    // On a source change the source tile is added first and then the result, so the result ends up
    // at index 0, ahead of its source.
    if (isSourceChange) {
        if (!sourceImg.isNull())
            addTile(sourceImg, true, document_.sourceFileName);
        // A result is only added beside a new source when `ImagesDiffer` says the two differ.
        if (!displayImg.isNull() && ImagesDiffer(sourceImg, displayImg, 1000))
            addTile(displayImg, false, QString());
        return;
    }
    if (!displayImg.isNull())
        addTile(displayImg, false, QString());
}

void GalleryPart::addTile(const gfx::Image& image, bool isSource, const QString& fileName)
{
    if (image.isNull())
        return;
    // Pruning first keeps `tiles_` the same length as the store before both grow by one.
    pruneDeletedTiles();
    document_.gallery.add(image, isSource, fileName);
    GalleryStrip* strip = canvas_.galleryStrip();
    auto* tile = new GalleryTile(isSource, strip->tileRow);
    tile->setObjectName(QStringLiteral("galleryTile"));
    // The new image is read back at index 0, where its widget is inserted too.
    const GalleryStore::Tile info = document_.gallery.tile(0);
    SetLiteralHint(tile, GalleryHint(info.shortName, info.width, info.height));
    connect(tile, &GalleryTile::entered, this, &GalleryPart::tileEntered);
    connect(tile, &GalleryTile::moved, this, &GalleryPart::tileMoved);
    connect(tile, &GalleryTile::left, this, &GalleryPart::tileLeft);
    connect(tile, &GalleryTile::rightPressed, this, &GalleryPart::tileRightPressed);
    connect(tile, &GalleryTile::leftPressed, this, &GalleryPart::tileLeftPressed);
    // Built in design units; brought to the strip's interface size.
    ScaleWidgetTree(tile, WidgetScale(strip->tileRow));
    if (auto* row = qobject_cast<QBoxLayout*>(strip->tileRow->layout()))
        row->insertWidget(0, tile);
    tile->show();
    tiles_.insert(tiles_.begin(), tile);
    // Indexes shifted: an open menu or magnifier now points one further.
    if (contextIndex_ >= 0)
        ++contextIndex_;
    if (magnifiedIndex_ >= 0)
        ++magnifiedIndex_;
    // The sync trims the store at once, which may already drop the oldest tile.
    syncWithStore();
}

void GalleryPart::syncWithStore()
{
    pruneDeletedTiles();
    GalleryStore& store = document_.gallery;
    store.trim();
    // Tiles the store dropped are the oldest, at the end.
    while (int(tiles_.size()) > store.count()) {
        const int index = int(tiles_.size()) - 1;
        // A magnifier or menu open on the tile being dropped is closed and its index cleared.
        if (index == magnifiedIndex_) {
            magnifier_->hide();
            magnifiedIndex_ = -1;
        }
        if (index == contextIndex_) {
            menu_->dismiss();
            contextIndex_ = -1;
        }
        // Deleted later: a drag may still run from this tile.
        GalleryTile* gone = tiles_.back().data();
        gone->hide();
        if (QLayout* row = canvas_.galleryStrip()->tileRow->layout())
            row->removeWidget(gone);
        gone->deleteLater();
        tiles_.pop_back();
    }
    // Only tiles still without a thumbnail take one, so a thumbnail that becomes ready later is
    // picked up by the next queued sync.
    for (int i = 0; i < int(tiles_.size()); ++i)
        if (!tiles_[size_t(i)]->hasThumbnail())
            tiles_[size_t(i)]->setThumbnail(store.thumbnail(i));
    QWidget* row = canvas_.galleryStrip()->tileRow;
    // Row width is count × `kRowWidth` × the interface scale, rounded; three tiles at scale 1.5
    // take 4.5 row widths.
    row->resize(platform::Round(int(tiles_.size()) * GalleryTile::kRowWidth * WidgetScale(row)), row->height());
}

void GalleryPart::pruneDeletedTiles()
{
    // Tiles deleted elsewhere leave null pointers; after any removal both indexes may point at the
    // wrong tile, so they are cleared.
    const auto gone = std::erase_if(tiles_, [](const QPointer<GalleryTile>& tile) { return tile.isNull(); });
    if (gone > 0) {
        magnifier_->hide();
        menu_->dismiss();
        magnifiedIndex_ = -1;
        contextIndex_ = -1;
    }
}

int GalleryPart::tileCount() const
{
    return int(tiles_.size());
}

GalleryTile* GalleryPart::tile(int index) const
{
    return index >= 0 && index < int(tiles_.size()) ? tiles_[size_t(index)].data() : nullptr;
}

// Gives -1 for a tile no longer in the list, which `tileLeftPressed` uses to ignore the press.
int GalleryPart::indexOf(const GalleryTile* tile) const
{
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i] == tile)
            return int(i);
    return -1;
}

void GalleryPart::refreshHints()
{
    pruneDeletedTiles();
    for (int i = 0; i < int(tiles_.size()); ++i) {
        const GalleryStore::Tile info = document_.gallery.tile(i);
        // A tile whose store entry has no short name keeps its old hint.
        if (!info.shortName.isEmpty())
            SetLiteralHint(tiles_[size_t(i)], GalleryHint(info.shortName, info.width, info.height));
    }
    menu_->retranslate();
}

void GalleryPart::clear()
{
    magnifier_->hide();
    menu_->dismiss();
    magnifiedIndex_ = -1;
    contextIndex_ = -1;
    canvas_.clearGallery();
    tiles_.clear();
    document_.gallery.clear();
}

void GalleryPart::addImageFile()
{
    // With no open-file dialog supplied, the button does nothing.
    if (!dialogs_.openFile)
        return;
    const QString fileName = dialogs_.openFile(
        Translate(QStringLiteral("Add image to gallery")),
        QStringLiteral("Image Files (*.jpg *.jpeg *.png *.bmp *.gif *.tiff *.webp);;All Files (*.*)"));
    if (!fileName.isEmpty())
        addImageFile(fileName);
}

void GalleryPart::addImageFile(const QString& fileName)
{
    QString error;
    gfx::Image image;
    try {
        image = gfx::DecodeFile(fileName, &error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("out of memory");
    }
    if (image.isNull()) {
        dialogs_.tell(Translate(QStringLiteral("Error loading image: ")) + error);
        return;
    }
    addTile(image, false, fileName);
}

void GalleryPart::redrawCanvas()
{
    canvas_.canvasView()->update();
}

gfx::Image GalleryPart::tileImage(int index)
{
    // The store gives back a decoded copy of an encoded tile; the picture
    // still shown is the same picture, pixel for pixel.
    const uint64_t id = document_.gallery.imageId(index);
    // An id of 0 never matches, so such entries are always decoded again from the store.
    for (const gfx::Image* shown : {&document_.resultImage, &document_.sourceImage})
        if (id != 0 && shown->id() == id)
            return *shown;
    return document_.gallery.image(index);
}

void GalleryPart::setAsSource(int index)
{
    // Refused while an effect runs: the run reads the source.
    if (!document_.gallery.isValidIndex(index) || document_.resultImage.isNull() || !document_.canReplaceDocument())
        return;
    gfx::Image image = tileImage(index);
    if (image.isNull())
        return;
    const gfx::Image result = document_.resultImage;
    // The source is fitted to the result's size so that both keep the same dimensions; an 800×600
    // tile over a 1024×768 result becomes 1024×768.
    if (image.size() != result.size())
        image = FitImageToSize(image, result.width(), result.height());
    if (image.isNull() || !document_.replaceDocument(image, result))
        return;
    document_.history->save(document_.resultImage, document_.sourceImage);
    // A preview is only asked for when an effect is selected and the hook is set.
    if (document_.selectedEffect >= 0 && previewWanted)
        previewWanted();
    if (canvas_.splitView())
        redrawCanvas();
}

void GalleryPart::setAsResult(int index)
{
    if (!document_.gallery.isValidIndex(index) || !document_.canReplaceDocument())
        return;
    gfx::Image image = tileImage(index);
    if (image.isNull())
        return;
    const gfx::Image source = document_.sourceImage;
    // The result is fitted to the source's size, or taken as it is when there is no source.
    if (!source.isNull() && image.size() != source.size())
        image = FitImageToSize(image, source.width(), source.height());
    if (image.isNull() || !document_.replaceDocument(source, image))
        return;
    canvas_.fitToView();
    if (canvas_.splitView()) {
        // The divider goes to the on-screen middle of the result: pan 40, width 1000 and zoom 0.5
        // give 40 + 250 = 290.
        canvas_.dividerX() = document_.pan.x() + document_.resultImage.width() * double(document_.zoom) / 2.0;
        canvas_.updateDivider();
    }
    canvas_.updateDropZone();
    redrawCanvas();
    document_.history->save(document_.resultImage, document_.sourceImage);
}

// ---- Tile events ----

void GalleryPart::tileEntered(GalleryTile* tile)
{
    // No magnifier while the context menu is open.
    if (menu_->isVisible())
        return;
    const int index = indexOf(tile);
    magnifiedIndex_ = index;
    magnifier_->setImage(document_.gallery.image(index));
    const QRect box(tile->mapTo(window_, tile->tileRect().topLeft()), tile->tileRect().size());
    const int side = Units(kMagnifierSize);
    // The magnifier takes the size `PlaceMagnifier` returns, not the requested square, so it can
    // shrink to fit inside the window.
    const QRect place = PlaceMagnifier(box, QSize(side, side), window_->size());
    magnifier_->setFixedSize(place.size());
    magnifier_->move(place.topLeft());
    magnifier_->setSpot(QPointF(0.5, 0.5));
    magnifier_->show();
    magnifier_->raise();
}

void GalleryPart::tileMoved(GalleryTile* tile, QPointF fraction)
{
    // A move with no magnifier showing opens it first; if `tileEntered` still shows nothing (menu
    // open), the move is ignored.
    if (!magnifier_->isVisible()) {
        tileEntered(tile);
        if (!magnifier_->isVisible())
            return;
    }
    magnifier_->setSpot(fraction);
}

void GalleryPart::tileLeft(GalleryTile*)
{
    magnifier_->hide();
    magnifiedIndex_ = -1;
}

void GalleryPart::tileRightPressed(GalleryTile* tile, QPoint globalPos)
{
    magnifier_->hide();
    magnifiedIndex_ = -1;
    contextIndex_ = indexOf(tile);
    menu_->popUp(window_->mapFromGlobal(globalPos));
}

void GalleryPart::tileLeftPressed(GalleryTile* tile)
{
    const int index = indexOf(tile);
    if (index < 0)
        return;
    // Set before the drag so the canvas's drop handling can read it; `QDrag::exec` only returns
    // once the drag ends, so the check below sees whether a drop consumed it.
    actions_.draggedTile = index;
    if (runDrag)
        runDrag(tile);
    // A press that ends without a drop on the canvas leaves no dragged
    // tile behind for a later drag of files.
    if (actions_.draggedTile == index)
        actions_.draggedTile = -1;
}

void GalleryPart::dragTile(GalleryTile* tile)
{
    auto* mime = new QMimeData;
    // The tile's index travels as decimal text; the `QDrag` takes ownership of the mime data.
    mime->setData(QString::fromLatin1(kGalleryTileMime), QByteArray::number(indexOf(tile)));
    auto* drag = new QDrag(tile);
    drag->setMimeData(mime);
    drag->setPixmap(tile->grab(tile->tileRect()));
    drag->exec(Qt::CopyAction);
}

} // namespace pq
