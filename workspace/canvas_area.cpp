/*
 * Builds the workspace widget tree: a WorkspaceLayout holding a viewport with the CanvasView, a
 * divider bar as a child of the canvas, the drop zone, and the gallery strip with its toggle. Zoom
 * and pan live in the shared Document; the methods here change them and then ask the canvas to
 * repaint. Mouse input arrives both from canvas signals and from the divider's event filter, and
 * both paths go through pressed, dragged and released. A 150 ms single-shot timer restarted by
 * each zoom step recomputes the canvas size and refits the divider once a gesture stops.
 */
#include "workspace/canvas_area.h"

#include "ui/debug_log.h"
#include "workspace/canvas_view.h"
#include "workspace/canvas_zoom.h"
#include "workspace/document.h"
#include "workspace/drop_zone.h"
#include "workspace/gallery_strip.h"
#include "workspace/workspace_layout.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pq {

CanvasArea::CanvasArea(Document& document, QWidget* parent) : QWidget(parent), document_(document)
{
    setObjectName(QStringLiteral("workspaceArea"));
    // Lets a style-sheet background paint on a plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);

    layout_ = new WorkspaceLayout(this);
    layout_->setObjectName(QStringLiteral("workspaceLayout"));
    fill->addWidget(layout_);

    viewport_ = new QWidget(layout_);
    viewport_->setObjectName(QStringLiteral("canvasViewport"));
    auto* viewportLayout = new QVBoxLayout(viewport_);
    viewportLayout->setContentsMargins(0, 0, 0, 0);
    canvas_ = new CanvasView(document_, viewport_);
    canvas_->setObjectName(QStringLiteral("canvasView"));
    viewportLayout->addWidget(canvas_);
    // The viewport is parented to the layout widget, which positions it.
    layout_->setViewport(viewport_);

    // The split view's divider: a white bar 3 wide with a soft shadow.
    divider_ = new QWidget(canvas_);
    // As a child of the canvas, the divider shares canvas coordinates with dividerX and the pan.
    divider_->setObjectName(QStringLiteral("divider"));
    divider_->setAttribute(Qt::WA_StyledBackground);
    divider_->setStyleSheet(QStringLiteral("#divider { background: white; }"));
    divider_->setCursor(Qt::SplitHCursor);
    auto* shadow = new QGraphicsDropShadowEffect(divider_);
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(4);
    shadow->setColor(QColor(0, 0, 0, 217));
    divider_->setGraphicsEffect(shadow);
    // Zero height and hidden until the split view places it.
    divider_->setGeometry(0, 0, 3, 0);
    divider_->hide();
    // Routes mouse input on the divider to dragged and released through eventFilter.
    divider_->installEventFilter(this);

    dropZone_ = new DropZone(layout_);
    dropZone_->setObjectName(QStringLiteral("dropZone"));
    layout_->setDropZone(dropZone_);
    connect(dropZone_, &DropZone::browseClicked, this, &CanvasArea::browseClicked);

    strip_ = new GalleryStrip(layout_);
    strip_->setObjectName(QStringLiteral("galleryStrip"));
    toggle_ = new GalleryToggle(layout_);
    toggle_->setObjectName(QStringLiteral("galleryToggle"));
    layout_->setGalleryStrip(strip_, toggle_);
    connect(strip_, &GalleryStrip::clicked, this, [this] { GuardedCall("toggleGallery", [this] { toggleGallery(); }); });
    connect(toggle_, &GalleryToggle::clicked, this,
            [this] { GuardedCall("toggleGallery", [this] { toggleGallery(); }); });

    // Each zoomStep restarts the timer, so zoomGestureEnded runs once, 150 ms after the last step.
    zoomDebounce_.setInterval(150);
    zoomDebounce_.setSingleShot(true);
    connect(&zoomDebounce_, &QTimer::timeout, this,
            [this] { GuardedCall("zoomGestureEnded", [this] { zoomGestureEnded(); }); });
    connect(canvas_, &CanvasView::mousePressed, this, [this](Qt::MouseButton button, QPointF pos) {
        GuardedCall("canvasPressed", [&] { pressed(button, pos); });
    });
    connect(canvas_, &CanvasView::mouseMoved, this, [this](Qt::MouseButtons buttons, QPointF pos) {
        GuardedCall("canvasDragged", [&] { dragged(buttons, pos); });
    });
    connect(canvas_, &CanvasView::mouseReleased, this,
            [this](Qt::MouseButton button, QPointF) { GuardedCall("canvasReleased", [&] { released(button); }); });
    connect(canvas_, &CanvasView::wheelTurned, this,
            [this](int delta, QPointF pos) { GuardedCall("canvasWheel", [&] { wheel(delta, pos); }); });
    // A resize changes the canvas size bound and the divider's room.
    connect(canvas_, &CanvasView::resized, this, [this] {
        GuardedCall("canvasResized", [this] {
            updateCanvasSize();
            updateDivider();
        });
    });
    connect(canvas_, &CanvasView::doubleClicked, this, &CanvasArea::fullScreenRequested);
}

void CanvasArea::setDropHandlers(std::function<bool(const QMimeData*)> accepts,
                                 std::function<void(const QMimeData*)> drop)
{
    // The canvas and the drop zone take the same handlers, so a drop behaves alike on either.
    canvas_->acceptsDrop = accepts;
    dropZone_->acceptsDrop = accepts;
    canvas_->dropped = drop;
    dropZone_->dropped = drop;
}

QSize CanvasArea::viewportSize() const
{
    return viewport_->size();
}

bool CanvasArea::hasBothImages() const
{
    return !document_.sourceImage.isNull() && !document_.resultImage.isNull();
}

void CanvasArea::showZoom()
{
    emit zoomTextChanged(QString::number(ZoomPercent(document_.zoom)) + QStringLiteral("%"));
}

void CanvasArea::zoomStep(float newZoom, QPointF anchor)
{
    // The canvas keeps its size until the gesture ends; meanwhile it samples
    // the nearest pixel.
    canvas_->zooming = true;
    zoomDebounce_.start();
    // Zoom and pan change together from the old view, the anchor and the new zoom.
    const CanvasTransform view = ZoomAbout({document_.zoom, document_.pan}, anchor, newZoom);
    document_.zoom = view.zoom;
    document_.pan = view.pan;
    if (splitOn_) {
        // The divider keeps its screen position inside the grown or shrunk
        // image; fitting it to the viewport waits for the gesture's end.
        const QSizeF displayed = canvas_->displayedImageRect().size();
        double& x = dividerX();
        x = ClampDividerX(x, view.pan.x(), displayed.width());
        // The 3-pixel bar's left edge sits at x − 1 so it centres on dividerX. Example: dividerX
        // 200.4 puts the bar at 199.
        divider_->setGeometry(qRound(x - 1), qRound(view.pan.y()), 3, qRound(displayed.height()));
    }
    canvas_->update();
    showZoom();
}

void CanvasArea::zoomIn()
{
    if (!hasBothImages())
        return;
    // The anchor is the middle of what the viewport shows.
    const QSize view = viewportSize();
    // Example: an 800×600 viewport anchors at (400, 300).
    zoomStep(ButtonZoomStep(document_.zoom, true), QPointF(view.width() / 2.0, view.height() / 2.0));
}

void CanvasArea::zoomOut()
{
    if (!hasBothImages())
        return;
    const QSize view = viewportSize();
    zoomStep(ButtonZoomStep(document_.zoom, false), QPointF(view.width() / 2.0, view.height() / 2.0));
}

void CanvasArea::wheel(int delta, QPointF anchor)
{
    if (!hasBothImages())
        return;
    zoomStep(WheelZoomStep(document_.zoom, delta), anchor);
}

void CanvasArea::zoomGestureEnded()
{
    // Leaving zooming mode makes the canvas size and divider follow the final zoom.
    canvas_->zooming = false;
    updateCanvasSize();
    if (splitOn_)
        updateDivider();
    canvas_->update();
}

void CanvasArea::fitToView()
{
    const gfx::Image& image = document_.resultImage;
    if (image.isNull())
        return;
    const CanvasTransform view = FitAndCenter(QSizeF(viewportSize()), image.size());
    document_.zoom = view.zoom;
    document_.pan = view.pan;
    updateCanvasSize();
    updateDivider();
    canvas_->update();
    showZoom();
}

void CanvasArea::centreImage()
{
    const gfx::Image& image = document_.resultImage;
    if (image.isNull())
        return;
    // The canvas is never scrolled: centred means centred in what the
    // viewport shows, however large the zoomed image is.
    document_.pan = CenteredPan(QSizeF(viewportSize()), image.size(), document_.zoom);
    updateDivider();
    canvas_->update();
}

void CanvasArea::actualSizeAndCentre()
{
    const gfx::Image& image = document_.resultImage;
    if (image.isNull())
        return;
    // The read-out is set directly, because zoom is exactly 1.
    document_.zoom = 1.0f;
    document_.pan = CenteredPan(QSizeF(viewportSize()), image.size(), 1.0f);
    updateCanvasSize();
    updateDivider();
    canvas_->update();
    emit zoomTextChanged(QStringLiteral("100%"));
}

void CanvasArea::followWindowSize(QSize windowSize)
{
    // An unchanged size skips the refit, so a zoom or pan the user set survives repeated calls.
    if (windowSize == lastFitWindowSize_)
        return;
    lastFitWindowSize_ = windowSize;
    if (!document_.resultImage.isNull())
        fitToView();
}

void CanvasArea::updateCanvasSize()
{
    const gfx::Image& image = document_.resultImage;
    if (image.isNull())
        return;
    canvas_->canvasSize = PaintBoxSize(image.size(), document_.zoom, viewportSize());
}

void CanvasArea::pressed(Qt::MouseButton button, QPointF pos)
{
    // With no image there is nothing to pan or compare.
    if (document_.resultImage.isNull())
        return;
    if (button == Qt::LeftButton) {
        canvas_->panning = true;
        lastMousePos_ = pos;
        canvas_->setCursor(Qt::SizeAllCursor);
    } else if (button == Qt::RightButton) {
        // The source stays visible only while the right button is held; released clears it.
        canvas_->showingSource = true;
        canvas_->update();
    }
}

void CanvasArea::dragged(Qt::MouseButtons buttons, QPointF pos)
{
    if (!draggingDivider && !canvas_->panning)
        canvas_->unsetCursor();
    if (draggingDivider) {
        const QRectF displayed = canvas_->displayedImageRect();
        // The divider is kept inside the displayed image's horizontal span.
        dividerX() = ClampDividerX(pos.x(), displayed.x(), displayed.width());
        divider_->move(qRound(dividerX() - 1), divider_->y());
        canvas_->setCursor(Qt::SplitHCursor);
        updateDivider();
        canvas_->update();
        return;
    }
    if (!canvas_->panning)
        return;
    // Panning ends here if the left button is up without a release having arrived.
    if (!(buttons & Qt::LeftButton)) {
        // The release happened elsewhere (another window took the mouse).
        canvas_->panning = false;
        return;
    }
    // Example: last position (100, 45) and new position (110, 50) shift the pan by (10, 5).
    const QPointF d = pos - lastMousePos_;
    document_.pan += d;
    lastMousePos_ = pos;
    if (splitOn_) {
        // The divider moves with the image, keeping its place over the same image column.
        dividerX() += d.x();
        divider_->move(qRound(dividerX() - 1), divider_->y());
        updateDivider();
    }
    canvas_->update();
}

void CanvasArea::released(Qt::MouseButton button)
{
    // Any button's release ends a divider drag.
    draggingDivider = false;
    if (button == Qt::LeftButton)
        canvas_->panning = false;
    if (button == Qt::RightButton) {
        canvas_->showingSource = false;
        canvas_->update();
    }
}

double& CanvasArea::dividerX()
{
    return canvas_->dividerX;
}

void CanvasArea::toggleSplitView()
{
    if (document_.resultImage.isNull())
        return;
    setSplitView(!splitOn_);
    if (splitOn_) {
        // Starts at the middle of the displayed image. Example: pan.x 40, width 1000, zoom 0.5
        // gives 290.
        dividerX() = document_.pan.x() + document_.resultImage.width() * double(document_.zoom) / 2.0;
        updateDivider();
        canvas_->update();
    }
}

void CanvasArea::setSplitView(bool on)
{
    // The signal fires only on a real change, not on a repeated setting.
    const bool changed = on != splitOn_;
    splitOn_ = on;
    canvas_->splitOn = on;
    divider_->setVisible(on);
    if (on)
        updateDivider();
    canvas_->update();
    if (changed)
        emit splitViewChanged(on);
}

void CanvasArea::updateDivider()
{
    if (document_.resultImage.isNull() || !splitOn_) {
        divider_->hide();
        return;
    }
    const DividerPlacement placement = PlaceDivider(dividerX(), document_.pan, canvas_->displayedImageRect().size(),
                                                    viewportSize().height());
    if (!placement.visible) {
        divider_->hide();
        return;
    }
    // The placed, possibly clamped, position is written back so later drags start from it.
    dividerX() = placement.dividerX;
    divider_->setGeometry(qRound(placement.dividerX - 1), qRound(placement.top), 3, qRound(placement.height));
    divider_->show();
    // Keeps the bar above any sibling the canvas has.
    divider_->raise();
}

void CanvasArea::toggleGallery()
{
    // Strip and toggle are flipped together, so they always agree.
    const bool expand = !strip_->isExpanded();
    strip_->setExpanded(expand);
    toggle_->setExpanded(expand);
    layout_->relayout();
    canvas_->update();
}

void CanvasArea::clearGallery()
{
    const auto tiles = strip_->tileRow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
        delete *it;
    // The tile row's width drops to zero and its height stays.
    strip_->tileRow->resize(0, strip_->tileRow->height());
    // toggleGallery flips the state, so it is called only when the strip is expanded.
    if (strip_->isExpanded())
        toggleGallery();
}

void CanvasArea::updateDropZone()
{
    dropZone_->setVisible(document_.resultImage.isNull());
}

bool CanvasArea::eventFilter(QObject* watched, QEvent* event)
{
    // Only the divider is handled here; everything else goes to the base class.
    if (watched != divider_)
        return QWidget::eventFilter(watched, event);
    // Non-mouse events on the divider pass through unhandled.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    // Positions are mapped into canvas coordinates, the same ones the canvas signals deliver.
    const QPointF pos = divider_->mapTo(canvas_, mouse->position());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            draggingDivider = true;
            divider_->setCursor(Qt::SplitHCursor);
        }
        // Presses of any button are consumed; only the left one starts a drag.
        return true;
    case QEvent::MouseMove:
        GuardedCall("canvasDragged", [&] { dragged(mouse->buttons(), pos); });
        return true;
    case QEvent::MouseButtonRelease:
        GuardedCall("canvasReleased", [&] { released(mouse->button()); });
        return true;
    default: return false;
    }
}

} // namespace pq
