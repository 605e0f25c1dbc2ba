/*
 * Positions the workspace's children: the viewport over the whole area, the drop zone and the
 * registered boxes centred, and the gallery strip with its tab along the bottom. relayout places
 * everything at once. It runs on setup, when the workspace is resized and when a watched strip,
 * tab or box is resized, and it queues fitCentred, which rescales the centred parts and places
 * them again.
 */
#include "workspace/workspace_layout.h"

#include "ui/fit_inside.h"
#include "ui/interface_scale.h"

#include <QEvent>

#include <algorithm>

namespace pq {
namespace {

// Room kept free around a centred part.
constexpr int kMargin = 10;

QRect RoomIn(const QRect& area)
{
    const int margin = Units(kMargin);
    // With a margin of m, an 800x600 area becomes (800-2m)x(600-2m), starting m in from the
    // top-left corner.
    return area.adjusted(margin, margin, -margin, -margin);
}

} // namespace

WorkspaceLayout::WorkspaceLayout(QWidget* parent) : QWidget(parent) {}

void WorkspaceLayout::setGalleryStrip(QWidget* strip, QWidget* toggle)
{
    strip_ = strip;
    toggle_ = toggle;
    // The strip and the tab change size when the gallery opens or closes.
    strip_->installEventFilter(this);
    toggle_->installEventFilter(this);
    relayout();
}

void WorkspaceLayout::addCentredBox(QWidget* box)
{
    // A box may reach over the panels beside a narrow workspace: it lies on
    // the window's frame, centred over the workspace as far as the frame
    // lets it.
    QWidget* frame = this;
    // Climbs to the highest ancestor below the window. When there is no such ancestor, the box
    // lies on this widget.
    while (frame->parentWidget() && !frame->parentWidget()->isWindow())
        frame = frame->parentWidget();
    if (box->parentWidget() != frame)
        box->setParent(frame);
    centred_ << box;
    box->installEventFilter(this);
    relayout();
}

void WorkspaceLayout::relayout()
{
    if (viewport_)
        viewport_->setGeometry(rect());
    placeCentred();
    if (dropZone_)
        dropZone_->raise();
    if (dropZone_ || !centred_.isEmpty())
        queueFit();
    if (strip_ && toggle_) {
        const int stripHeight = strip_->height();
        strip_->setGeometry(0, height() - stripHeight, width() - 1, stripHeight);
        // For width 1000, height 700, strip height 100 and a 40x30 tab: x = 1000-40-13 = 947 and y
        // = 700-100-30+4 = 574, so the tab overlaps the strip's top by 4 pixels.
        toggle_->move(width() - toggle_->width() - 1 - 12, height() - stripHeight - toggle_->height() + 4);
        strip_->raise();
        toggle_->raise();
    }
}

void WorkspaceLayout::placeCentred()
{
    if (dropZone_)
        dropZone_->move((width() - dropZone_->width()) / 2, std::max(0, (height() - dropZone_->height()) / 2 - 20));
    for (QWidget* box : centred_) {
        const QWidget* frame = box->parentWidget();
        QRect place(QPoint(), box->size());
        // The box is positioned on the frame, so the workspace's centre is mapped into the frame's
        // coordinates.
        place.moveCenter(mapTo(frame, rect().center()));
        box->move(KeepInside(place, RoomIn(frame->rect())).topLeft());
    }
}

void WorkspaceLayout::queueFit()
{
    // Many relayouts in one event pass lead to a single fit.
    if (fitQueued_)
        return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { fitCentred(); }, Qt::QueuedConnection);
}

void WorkspaceLayout::fitCentred()
{
    // The flag is cleared first so that resizes caused by the rescaling below can queue a new
    // pass.
    fitQueued_ = false;
    if (dropZone_)
        ScaleTreeToFit(dropZone_, InterfaceScale(), RoomIn(rect()).size());
    for (QWidget* box : centred_)
        ScaleTreeToFit(box, InterfaceScale(), RoomIn(box->parentWidget()->rect()).size());
    placeCentred();
}

void WorkspaceLayout::resizeEvent(QResizeEvent*)
{
    relayout();
}

bool WorkspaceLayout::eventFilter(QObject* watched, QEvent* event)
{
    // Viewport resizes are skipped because relayout sets the viewport's geometry itself.
    if (event->type() == QEvent::Resize && watched != viewport_)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace pq
