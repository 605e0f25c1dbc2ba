/*
 * Turns user commands and drops into changes of the shared Document: opening a chosen file or the
 * built-in photo, dropping files or gallery tiles, saving the result, undo and redo, swapping
 * source and result, and adding a brush-stroke frame. Both open paths end in showAsNewDocument,
 * which replaces the document, resets zoom and pan, hides the drop zone and divider, tells the
 * preview panel and records the first history step. The Document holds the images, file name,
 * zoom, pan, history and flags that these methods read and change, and several of them return
 * early while an effect runs. Drops reach this class through the canvas handlers set in the
 * constructor, and work that may show a message box is deferred with a zero-delay timer.
 */
#include "workspace/document_actions.h"

#include "engine/repository/image_repository.h"
#include "gfx/codec.h"
#include "ui/debug_log.h"
#include "ui/translate.h"
#include "workspace/brushstrokes_frame_command.h"
#include "workspace/canvas_area.h"
#include "workspace/canvas_view.h"
#include "workspace/document.h"
#include "workspace/drop_zone.h"
#include "workspace/image_files.h"
#include "workspace/preview_panel.h"
#include "workspace/user_dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <new>

namespace pq {
namespace {

// The wait cursor for the lifetime of the guard.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set must be matched by exactly one restore; the
    // destructor does this even when the guarded code throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is forbidden because a copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Null data gives an empty list, and URLs that are not local files are skipped.
QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// The frame command's first hook writes its image into the document's source image, and the second
// fits the canvas to the view.
DocumentActions::DocumentActions(Document& document, const UserDialogs& dialogs, CanvasArea& canvas,
                                 PreviewPanel& preview, QObject* parent)
    : QObject(parent), document_(document), dialogs_(dialogs), canvas_(canvas), preview_(preview),
      frameCommand_(std::make_unique<BrushstrokesFrameCommand>(BrushstrokesFrameCommand::Hooks{
          [this](const gfx::Image& image) { document_.sourceImage = image; }, [this] { canvas_.fitToView(); }}))
{
    // Every drop runs inside GuardedCall under the "drop" context.
    canvas_.setDropHandlers([this](const QMimeData* data) { return acceptsDrop(data); },
                            [this](const QMimeData* data) {
                                GuardedCall("drop", [this, data] { drop(data); });
                            });
}

// Returns false when an effect runs, no open dialog is set or the dialog is cancelled. Once a file
// is chosen it returns true, even if loading fails and is reported.
bool DocumentActions::openImage()
{
    // The chosen file could not be opened while an effect runs.
    if (document_.isEffectRunning() || !dialogs_.openFile)
        return false;
    const QString fileName = dialogs_.openFile(Translate(QStringLiteral("Select image file")), OpenDialogFilter());
    if (fileName.isEmpty())
        return false;
    try {
        openImageFile(fileName);
    } catch (const std::exception& e) {
        dialogs_.tell(Translate(QStringLiteral("Error loading image: ")) + QString::fromLocal8Bit(e.what()));
    }
    return true;
}

// Returns false when the document may not be replaced, decoding fails or showAsNewDocument
// refuses; in the last case the previous file name is put back.
bool DocumentActions::openImageFile(const QString& fileName)
{
    if (!document_.canReplaceDocument())
        return false;
    gfx::Image image;
    QString cause;
    bool noMemory = false;
    // bad_alloc is caught on its own so the failure text can name a lack of memory. The wait
    // cursor ends with the try scope, before any message box.
    try {
        const WaitCursor wait;
        image = gfx::DecodeFile(fileName, &cause);
    } catch (const std::bad_alloc&) {
        noMemory = true;
    }
    // A null image covers both a decode failure that sets cause and an out-of-memory failure.
    if (image.isNull()) {
        dialogs_.tell(LoadFailureText(fileName, cause, noMemory));
        return false;
    }
    // The name is set first: the gallery names the source tile after it.
    const QString previousName = document_.sourceFileName;
    document_.sourceFileName = fileName;
    // The pane's window starts 100 pixels up and left of the centre.
    if (!showAsNewDocument(image, 100)) {
        // The refused image must not leave its name on the old document.
        document_.sourceFileName = previousName;
        return false;
    }
    return true;
}

void DocumentActions::openDefaultImage()
{
    if (document_.isEffectRunning())
        return;
    // The built-in photo is fetched from the repository; a null image means it is unavailable.
    const gfx::Image image = Repository().defaultImage;
    if (image.isNull()) {
        dialogs_.tell(QStringLiteral("The built-in photo is not available."));
        return;
    }
    const QString previousName = document_.sourceFileName;
    document_.sourceFileName.clear();
    // The default photo's window starts 110 pixels up and left of its centre.
    if (!showAsNewDocument(image, 110)) {
        document_.sourceFileName = previousName;
        return;
    }
    // After fitting, the divider is put at the middle of the displayed result: for example pan x
    // 40, width 800 and zoom 0.5 give 40 + 200 = 240.
    canvas_.fitToView();
    canvas_.dividerX() = document_.pan.x() + document_.resultImage.width() * double(document_.zoom) / 2.0;
}

// The same image becomes both source and result. Split view is turned off before the replacement
// is attempted, so it stays off even when the replacement is refused.
bool DocumentActions::showAsNewDocument(const gfx::Image& image, int previewInset)
{
    canvas_.setSplitView(false);
    if (!document_.replaceDocument(image, image))
        return false;
    canvas_.dropZone()->hide();
    // Zoom and pan are reset before actualSizeAndCentre, which positions the image from these
    // values.
    document_.zoom = 1.0f;
    document_.pan = QPointF(0, 0);
    canvas_.actualSizeAndCentre();
    canvas_.divider()->hide();
    canvas_.canvasView()->update();

    preview_.showNewDocument(previewInset);

    // The loaded image becomes the first history step, and because it matches its file the
    // document counts as unchanged.
    document_.history->save(document_.resultImage, document_.sourceImage);
    document_.unsavedChanges = false;
    preview_.schedule();
    return true;
}

// While a gallery tile is being dragged (draggedTile >= 0) the drop is accepted whatever the data
// holds. Otherwise at least one local file must have a droppable image name.
bool DocumentActions::acceptsDrop(const QMimeData* data) const
{
    if (draggedTile >= 0)
        return true;
    for (const QString& file : DroppedFiles(data))
        if (IsDroppableImageName(file))
            return true;
    return false;
}

void DocumentActions::drop(const QMimeData* data)
{
    // draggedTile is read and cleared before any early return, so a later file drop is not taken
    // for a tile drag.
    const int tile = draggedTile;
    draggedTile = -1;
    if (tile >= 0) {
        if (!document_.gallery.isValidIndex(tile) || !document_.canReplaceDocument())
            return;
        if (!document_.resultImage.isNull()) {
            // Over a result the tile's image is blended onto it.
            const gfx::Image image = document_.gallery.image(tile);
            if (image.isNull())
                return;
            // The blend runs after the drop has finished. The lambda holds its own copy of the
            // tile's image and does nothing if no blend hook is set.
            QTimer::singleShot(0, this, [this, image] {
                if (blendDroppedImage)
                    GuardedCall("ShowCombineImagesFrame", [&] { blendDroppedImage(image); });
            });
            return;
        }
        // A gallery tile on the empty workspace becomes the document.
        const gfx::Image image = document_.gallery.image(tile);
        // Unlike showAsNewDocument, this path fits the canvas to the view and does not tell the
        // preview panel or clear unsavedChanges.
        if (!image.isNull() && document_.replaceDocument(image, image)) {
            canvas_.fitToView();
            canvas_.canvasView()->update();
            document_.history->save(document_.resultImage, document_.sourceImage);
            canvas_.dropZone()->hide();
        }
        return;
    }
    // The first droppable name that exists as a regular file; an empty result means nothing to
    // open.
    const QString file =
        FirstDroppableFile(DroppedFiles(data), [](const QString& name) { return QFileInfo(name).isFile(); });
    if (file.isEmpty())
        return;
    // Opened once the drop has finished: a message box must not run inside
    // the drag-and-drop exchange.
    QTimer::singleShot(0, this, [this, file] { GuardedCall("openImageFile", [&] { openImageFile(file); }); });
}

// Nothing happens without a result image or a save dialog hook. The proposal supplies a file name
// and a filter index taken from the source file name.
void DocumentActions::saveImage()
{
    const gfx::Image image = document_.resultImage;
    if (image.isNull() || !dialogs_.saveImageFile)
        return;
    const SaveProposal proposal = ProposeSaveName(document_.sourceFileName);
    const QString fileName =
        dialogs_.saveImageFile(Translate(QStringLiteral("Save image file")), proposal.fileName, proposal.filterIndex);
    if (fileName.isEmpty() || !dialogs_.confirmOverwrite(fileName))
        return;
    QString error;
    bool saved = false;
    {
        // The wait cursor is limited to the write by its own scope, so it is gone before any error
        // box.
        const WaitCursor wait;
        saved = SaveImageTo(image, fileName, &error);
    }
    if (!saved) {
        dialogs_.tell(Translate(QStringLiteral("Error saving image: ")) + error);
        return;
    }
    // Unsaved changes are cleared only after a successful write.
    document_.unsavedChanges = false;
}

DocumentActions::~DocumentActions() = default;

void DocumentActions::addBrushstrokesFrame(QRgb color, int width, int brushSize)
{
    frameCommand_->run(color, width, brushSize);
}

void DocumentActions::undo()
{
    restoreFromHistory(true);
}

void DocumentActions::redo()
{
    restoreFromHistory(false);
}

// back chooses undo, otherwise redo; the history fills in both the display image and the source
// image.
void DocumentActions::restoreFromHistory(bool back)
{
    if (document_.isEffectRunning())
        return;
    gfx::Image display;
    gfx::Image source;
    const bool found = back ? document_.history->undo(display, source) : document_.history->redo(display, source);
    if (!found || display.isNull())
        return;
    // A history step with no source keeps the current source image.
    if (source.isNull())
        source = document_.sourceImage;
    if (!document_.replaceDocument(source, display))
        return;
    // If no brush-panel hook is set, or the hook returns false, the canvas is resized and
    // recentred.
    if (!brushPanelTakesImage || !brushPanelTakesImage()) {
        // The zoom stays; a step of another size (rotate, frame, crop)
        // needs a canvas of its size.
        canvas_.updateCanvasSize();
        canvas_.centreImage();
    }
    canvas_.canvasView()->update();
}

// Both images must exist and no effect may run. onImagesReplaced is called so listeners learn that
// the images changed places.
void DocumentActions::swapSourceAndResult()
{
    if (document_.sourceImage.isNull() || document_.resultImage.isNull() || document_.isEffectRunning())
        return;
    std::swap(document_.sourceImage, document_.resultImage);
    if (document_.onImagesReplaced)
        document_.onImagesReplaced();
    canvas_.canvasView()->update();
}

} // namespace pq
